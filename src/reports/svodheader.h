#pragma once

// The header of the summary report window: the VAT note, the labels of the current row, the
// drawing-mode buttons, the three command buttons and the find panel under them. The page
// owns these widgets; the window and its commands set them through the operations below.

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace Korimo::Forms::SvodReport {

class TSvodHeader : public QWidget {
    Q_OBJECT
public:
    // Tools: buttons shown after the labels, before the command buttons.
    TSvodHeader(const QList<QToolButton *> &Tools, QWidget *Parent);
    ~TSvodHeader() override;

    void SetNdsCaption(const QString &Caption);
    // The three command buttons; off while a build runs.
    void SetCommandsEnabled(bool Enabled);

    // What the labels of the current row show on a sheet.
    enum class TRowLabels { Phone, Department, None };
    // The labels, the two detail buttons and the find panel as a sheet wants them.
    void ShowSheetCommands(TRowLabels Labels, bool DetailButtons, bool Find);
    // The current row: a phone and its employee, or a department.
    void ShowPhoneRow(const QString &Phone, const QString &Name);
    // Name: the row's second cell, kept in the hidden employee label.
    void ShowDepartmentRow(const QString &Department, const QString &Name);
    // Empties the labels of the current row.
    void ClearRow();
    // The phone label alone (after a build).
    void SetPhoneText(const QString &Phone);
    QString PhoneText() const;
    QString AliasText() const;

    // The find box's text and its mark for a text that was not found.
    QString FindText() const;
    void MarkFind(bool Found);

signals:
    void DetailOneClicked();
    void DetailAllClicked();
    void ExportClicked();
    // The find box's text changed; Enter or the button asks for the next hit.
    void FindChanged();
    void FindNextClicked();

private:
    QLabel *lblNDS;
    QLabel *lblPhoneOrPodrazd;
    QLabel *lblPhoneNum;
    QLabel *lblSotrud;
    QLabel *lblAlias;
    QPushButton *bnShowDetailByOnePhoneOrDep;
    QPushButton *bnShowDetailByAllPhonesOrChecked;
    QPushButton *bnExportSvodReports;
    QWidget *plTools;
    QLineEdit *edFind;
};

// Colours a find box: the window colour, or the miss colour for a text not found.
void MarkFindBox(QLineEdit &Box, bool Found);
// The miss colour of the find boxes.
QColor FindMissColor();

} // namespace Korimo::Forms::SvodReport
