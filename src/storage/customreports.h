#pragma once

// The custom report programs of the registry (reestr_CustomReports): names, stored texts, and
// the layout of a stored text (the program's lines and a last line with the caret).

#include <QString>
#include <QStringList>

#include <optional>

struct sqlite3;

namespace Platform {
class TADOConnection;
}

namespace Korimo::Storage {

// Report names in name order.
QStringList CustomReportNames(Platform::TADOConnection &Reestr);
// The stored text of a report (empty when it has none); nullopt when no such report exists.
std::optional<QString> CustomReportScriptText(Platform::TADOConnection &Reestr,
                                              const QString &ReportName);
// Stores the text of an existing report; false when there is no such report.
bool SetCustomReportScriptText(Platform::TADOConnection &Reestr, const QString &ReportName,
                               const QString &ScriptText);
// A new report without text. A name already taken raises Platform::EDbError with
// IsDuplicateKey().
void InsertCustomReport(Platform::TADOConnection &Reestr, const QString &ReportName);
// A name already taken raises Platform::EDbError with IsDuplicateKey().
void RenameCustomReport(Platform::TADOConnection &Reestr, const QString &OldName,
                        const QString &NewName);
void DeleteCustomReport(Platform::TADOConnection &Reestr, const QString &ReportName);

// A stored text: the program's lines and the caret's character offset.
struct TCustomReportScript {
    QStringList Lines;
    int CursorPos = 0;
};

// The program's lines, each followed by CR LF, then "CursorPos=" + the caret and CR LF.
QString ComposeCustomReportText(const QStringList &Lines, int CursorPos);
// The lines of a stored text; a last line "CursorPos=n" gives the caret and is not part of the
// program. Any other last line stays a program line (the caret then is 0), so a text stored by
// other means keeps all its lines.
TCustomReportScript SplitCustomReportText(const QString &ScriptText);

// While it lives, statements on the connection can neither attach nor detach a database
// (ATTACH, DETACH, VACUUM INTO): a report program reaches the chosen details through the FROM
// expression and writes no other file. The connection's own attachments are applied first.
// SQLite only; on a server it does nothing.
class TCustomReportStatementGuard {
public:
    explicit TCustomReportStatementGuard(Platform::TADOConnection &Connection);
    ~TCustomReportStatementGuard();
    TCustomReportStatementGuard(const TCustomReportStatementGuard &) = delete;
    TCustomReportStatementGuard &operator=(const TCustomReportStatementGuard &) = delete;

private:
    sqlite3 *FHandle = nullptr;
};

} // namespace Korimo::Storage
