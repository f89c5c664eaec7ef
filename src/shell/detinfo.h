#pragma once

// The detail catalogue dialog "Выбор детализации": lists the detail databases with their
// catalogue rows, filters them, creates, renames, describes and deletes details.

#include "platform/grid/advstringgrid.h"
#include "shell/windowcontext.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

#include <functional>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace Platform {
class TADOConnection;
}

namespace Korimo::Forms::Dialogs::DetailExistsMessage {

// "Детализация уже существует": Yes "Создать заново", No "Добавить", Cancel "Отмена".
class TfrmDetailExistsMessage {
public:
    TfrmDetailExistsMessage() = delete;
    static int Ask(QWidget *parent);
    enum { mrRecreate = 1, mrAppend = 2, mrCancel = 0 };
};

} // namespace Korimo::Forms::Dialogs::DetailExistsMessage

namespace Korimo::Forms::OpenDetail {

class TfrmOpenDetailDialog : public QDialog {
    Q_OBJECT
public:
    // Reads the base, data module and settings file of the window context.
    TfrmOpenDetailDialog(QWidget *owner, const Korimo::Forms::TWindowContext &context);
    ~TfrmOpenDetailDialog() override;

    // Shows the dialog modally; on Yes DetailNames gets the chosen names and the result is
    // true, otherwise DetailNames stays as it was.
    bool Execute(const QString &ACaption, bool LoadNewDetail, QStringList &DetailNames);
    const QStringList &DetailNames() const { return FDetailNames; }

    // What the detail chosen for a new load was: listed before the dialog opened and kept,
    // created in the dialog ("Создать"), or listed and created anew ("Создать заново").
    enum class TChosenDetail { Listed, Created, Recreated };
    TChosenDetail ChosenDetail() const { return FChosenDetail; }
    // Deletes a detail and its catalogue row, as "Удалить" does without asking.
    void RemoveDetail(const QString &name);

    // Appends a row for a detail name (an extension is removed) with its catalogue data.
    void AddDetailToList(const QString &DetName);

    // The refused characters of a new name, and the text of the refusal.
    static bool HasBadNameChars(const QString &name);
    static QString BadNameMessage();
    // Names whose files would pass the file system's 255 bytes are refused with this text.
    static constexpr int NameMax = 255;
    static int MaxNameBytes();
    static QString LongNameMessage();
    // On a server, names longer than its table names (TBase::MaxServerNameBytes).
    static QString ServerLongNameMessage();
    // Names that the registry's own file or tables take are refused with this text.
    bool IsReservedName(const QString &name) const;
    static QString ReservedNameMessage(const QString &name);

    // The steps behind the buttons, public so that the tests can drive them.
    void FormShow();
    void bnSelectClick();
    void bnCreateClick();
    void bnRenameClick();
    void bnDeleteClick();
    void EditComment();
    void edFilterChange();
    void UpdateButtons();

private:
    Platform::TAdvStringGrid *ASG;
    QLineEdit *edFilter;
    QToolButton *bnFilterClearLeft;
    QToolButton *bnFilterClearRight;
    QPushButton *bnSelect;
    QPushButton *bnCreate;
    QPushButton *bnRename;
    QPushButton *bnDelete;
    QPushButton *bnCancel;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LoadDetailList();
    void CreateDetailStorage(const QString &name);
    void DeleteDetailStorage(const QString &name);
    void RenameDetailStorage(const QString &oldName, const QString &newName);
    void RecreateDetailStorage(const QString &name);
    QString FileOf(const QString &name) const;
    QString BaseDir() const;
    // Server mode: the details are tables of the registry's database.
    bool ServerMode() const;
    Platform::TADOConnection &Reestr() const;
    bool CurrentDataRow(int &row) const;
    bool NameListed(const QString &name) const;
    bool AcceptName(QString &name, const QString &errorCaption);
    void Renumber();
    void CurrentCellChanged(int col, int row);
    // Runs a command handler; an error goes to the error box and the dialog stays open.
    void Guard(const std::function<void()> &step);

    Korimo::Classes::TBase *FBase;
    Korimo::DataModules::DatBaseConnections::TfrmDM *FDM;
    Platform::TMemIniFile *FIniFile;
    bool FLoadNewDetail = false;
    QStringList FDetailNames;
    QStringList FPreselection;
    QHash<QString, QString> FFiles;
    int FButtonRow = -1;
    // The details created in this dialog, under their current names.
    QStringList FCreated;
    TChosenDetail FChosenDetail = TChosenDetail::Listed;
};

} // namespace Korimo::Forms::OpenDetail
