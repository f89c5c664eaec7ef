#pragma once

// The simple directories: partners, known numbers and the seven extra directories, each a
// number, a name and a comment per row. Every change is written at once.

#include "shell/windowcontext.h"
#include "storage/reestrphones.h"

#include <QWidget>

#include <functional>

class QColor;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace Platform {
class TAdvStringGrid;
}
namespace Korimo::Forms::Progress {
class TProgressForm;
}

namespace Korimo::Forms::SimplePhones {

class TfrmSimplePhonesEditor : public QWidget {
    Q_OBJECT
public:
    TfrmSimplePhonesEditor(QWidget *owner, const TWindowContext &context);
    ~TfrmSimplePhonesEditor() override;

    static QString PartnersCaption() { return QStringLiteral("Телефоны партнеров"); }
    static QString KnownCaption() { return QStringLiteral("Известные телефоны"); }
    static QString CustomCaption() { return QStringLiteral("Дополнительный справочник"); }
    QString Section() const { return QStringLiteral("Phone Editor: ") + windowTitle(); }

    void FillTable(const QString &PhoneType);
    QString PhoneType() const { return FPhoneType; }
    // Shows the top panel with the extra directory's name and colour.
    void ShowSpravPanel(const QString &Name, const QColor &Color);

    void ASGButtonClick(int col, int row);
    void bnAddClick();
    void bnDelClick();
    void edFindChange();
    void bnFindClick();
    void bnSpravNameClick();
    void plSpravColorClick();
    void bnExportClick();
    void bnImportClick();

    // The colour dialog (initial colour in, chosen out; false on Cancel); Qt's one unless
    // the window's creator gives another.
    void SetQueryColor(std::function<bool(QColor &)> query) { QueryColor = std::move(query); }
    // Called after an extra directory was renamed (the main window recaptions its menu).
    void SetOnSpravRenamed(std::function<void()> onRenamed) {
        OnSpravRenamed = std::move(onRenamed);
    }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<bool(QColor &)> QueryColor;
    std::function<void()> OnSpravRenamed;

    Platform::TAdvStringGrid *ASG;
    QWidget *plTop;
    QLabel *stSpravName;
    QToolButton *bnSpravName;
    QPushButton *plSpravColor;
    QPushButton *bnAdd, *bnDel, *bnFind, *bnExport, *bnImport;
    QLineEdit *edFind;
    QMenu *PopupMenu1;

    void Renumber();
    void CurrentCellChanged(int col, int row);
    bool RunStatement(const QString &phone, const std::function<void()> &statement);
    void Guarded(const std::function<void()> &f);

    TWindowContext FContext;
    Storage::TReestrPhones FPhones;
    QString FPhoneType;
    Progress::TProgressForm *FProgressForm = nullptr;
    int FLastRow = -1, FLastCol = -1;
    bool FShown = false;
};

} // namespace Korimo::Forms::SimplePhones
