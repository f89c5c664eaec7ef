#pragma once

// The directory of the employees' phones: a grid of the phones and the card of the employee
// in the current row with the attached documents, the limits and who pays what. Every change
// is written at once, one statement per change.

#include "analysis/limits.h"
#include "shell/windowcontext.h"
#include "storage/assigneddocuments.h"
#include "storage/reestrphones.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;

namespace Platform {
class TAdvStringGrid;
class TADOQuery;
} // namespace Platform

class QMdiSubWindow;

namespace Korimo::Forms::Progress {
class TProgressForm;
}

namespace Korimo::Forms::SotrudPhones {

// A static text whose caption ends in an ellipsis when it does not fit; the hint is then the
// whole caption.
class TStaticText : public QLabel {
    Q_OBJECT
public:
    explicit TStaticText(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return FText; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

Q_SIGNALS:
    void clicked();

private:
    QString FText;
};

class TfrmSotrudPhonesEditor : public QWidget {
    Q_OBJECT
public:
    TfrmSotrudPhonesEditor(QWidget *owner, const TWindowContext &context);
    ~TfrmSotrudPhonesEditor() override;

    static QString Caption() { return QStringLiteral("Телефоны сотрудников"); }
    static QString Section() { return QStringLiteral("Phone Editor: ") + Caption(); }

    void FillTable();
    void ShowPhone(const QString &PhoneNum);
    void ShowEmployeeCard(const QString &PhoneNum);

    // Grid and buttons.
    void ASGButtonClick(int col, int row);
    void bnAddClick();
    void bnDelClick();
    void edFindChange();
    void bnFindClick();
    // Card fields.
    void bnPhoneNumClick();
    void bnTabelNumClick();
    void bnAliasClick();
    void bnDepartmentClick();
    void bnPositionClick();
    void bnEMailClick();
    void bnSvodCommentClick();
    void bnCommentsClick();
    void bnPhoneNumDocsClick();
    void bnTabNumDocsClick();
    // Limits.
    void rb_limit_type_click(QRadioButton *Sender);
    void rb_org_pay_org_Click(QRadioButton *Sender);
    void EditLimitField(int index);
    void UpdateLimitControls();
    // Workbooks.
    void bnExportClick();
    void bnImportClick();

    // The number of the current data row ("" when none).
    QString CurrentPhone() const;
    // The shown text of a limit and whether its button edits it (index: EditLimitField's).
    QString LimitText(int index) const;
    bool LimitEditable(int index) const;
    Storage::TReestrPhones &Phones() { return FPhones; }
    const Classes::CalcPhoneSvod::TLimits &CurrentLimits() const { return *FCurrentPhoneLimits; }
    std::shared_ptr<Classes::AssignedDocuments::IAssignedDocuments> PhoneDocuments() const {
        return FPhoneDocuments;
    }
    std::shared_ptr<Classes::AssignedDocuments::IAssignedDocuments> TabelNumDocuments() const {
        return FTabelNumDocuments;
    }

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The department picker (value in and out, add and rename shown; DepNamesChanged out):
    // the departments list.
    std::function<bool(const TWindowContext &, QString &Value, bool &DepNamesChanged)>
        QueryDepartment;

    struct TLimitControl {
        TStaticText *Text = nullptr;
        QToolButton *Button = nullptr;
        QString Column;
        int Classes::CalcPhoneSvod::TLimits::*Field = nullptr;
        QString Prompt;
    };

    Platform::TAdvStringGrid *ASG;
    QMenu *PopupMenu1;
    QPushButton *bnAdd, *bnDel, *bnFind, *bnExport, *bnImport;
    QLineEdit *edFind;
    TStaticText *stPhoneNum, *stTabelNum, *stAlias, *stDepartment, *stPosition, *stEMail,
        *stSvodComment;
    QToolButton *bnPhoneNum, *bnTabelNum, *bnAlias, *bnDepartment, *bnPosition, *bnEMail,
        *bnSvodComment, *bnComments;
    QPlainTextEdit *memComments;
    QPushButton *bnPhoneNumDocs, *bnTabNumDocs;
    QLabel *lblPhoneNumDocsCount, *lblTabNumDocsCount;
    QGroupBox *grpLimits, *grpPayOrg;
    QRadioButton *rb_limit_all, *rb_limit_None, *rb_limit_full, *rb_limit_total, *rb_limit_money,
        *rb_limit_volume;
    QList<TLimitControl> Limits; // in the order of the limit table
    QRadioButton *rb_abon_plata_pay_org, *rb_abon_plata_pay_sotr, *rb_other_plata_pay_org,
        *rb_other_plata_pay_sotr, *rb_call_to_sotrud_pay_org, *rb_call_to_sotrud_pay_sotr,
        *rb_call_to_partner_pay_org, *rb_call_to_partner_pay_sotr;
    QWidget *plExInfo;

    void CreateControls();
    QWidget *CreateCard();
    QWidget *CreateLimits();
    QWidget *CreatePayOrg();
    void CurrentCellChanged(int oldCol, int oldRow, int col, int row);
    void MoveKeyButton(int oldCol, int oldRow, int col, int row);
    void Renumber();
    // Edits one text column of the card through the input box.
    void EditCardField(TStaticText *text, const QString &column, const QString &caption,
                       const QString &prompt, int maxLength, bool proposals);
    bool RunInsert(const std::function<void()> &statement);
    void ShowLimitValue(int value, TStaticText *text);
    void SetDocsLook(QPushButton *button, QLabel *label, int count);
    void Guarded(const std::function<void()> &f);

    TWindowContext FContext;
    Storage::TReestrPhones FPhones;
    bool FUpdateLimitTypeInBase = true;
    bool FUpdateOrgPayInBase = true;
    std::shared_ptr<Classes::AssignedDocuments::IAssignedDocuments> FPhoneDocuments;
    std::shared_ptr<Classes::AssignedDocuments::IAssignedDocuments> FTabelNumDocuments;
    std::unique_ptr<Classes::CalcPhoneSvod::TLimits> FCurrentPhoneLimits;
    Progress::TProgressForm *FProgressForm = nullptr;
    QTimer *TimerAfterShow;
    int FLastRow = -1, FLastCol = -1;
    bool FShown = false;
    // The hint hide pause while the editor is active.
    static constexpr int ActiveHintPauseMs = 20000;
    QPointer<QMdiSubWindow> FWatchedFrame;
};

} // namespace Korimo::Forms::SotrudPhones
