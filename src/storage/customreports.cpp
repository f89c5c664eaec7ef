/*
 * Reads and changes the report programs stored in the registry, converts their text to and from
 * lines with a caret position, and restricts what a program's statements may do.
 * ComposeCustomReportText and SplitCustomReportText are a pair and must agree on the trailing
 * caret line. The guard works through SQLite's authorizer callback for as long as it lives.
 */
#include "storage/customreports.h"

#include "platform/db/connection.h"
#include "platform/db/query.h"

#include <sqlite3.h>

namespace Korimo::Storage {

namespace {

const QString CursorPosName = QStringLiteral("CursorPos");

// SQLite asks this callback while it compiles a statement, so a denied one fails at preparation
// and never starts to run.
int DenyAttach(void *, int action, const char *, const char *, const char *, const char *) {
    return action == SQLITE_ATTACH || action == SQLITE_DETACH ? SQLITE_DENY : SQLITE_OK;
}

} // namespace

QStringList CustomReportNames(Platform::TADOConnection &Reestr) {
    Platform::TADOQuery q(&Reestr);
    q.SetSQL(QStringLiteral("select ReportName from reestr_CustomReports order by ReportName"));
    q.Open();
    QStringList names;
    for (; !q.Eof(); q.Next())
        names << q.Fields(0).AsString();
    q.Close();
    return names;
}

std::optional<QString> CustomReportScriptText(Platform::TADOConnection &Reestr,
                                              const QString &ReportName) {
    Platform::TADOQuery q(&Reestr);
    q.AddParameter(ReportName);
    q.SetSQL(QStringLiteral(
        "select ReportName, ScriptText from reestr_CustomReports where ReportName=?"));
    q.Open();
    std::optional<QString> text;
    // A row with an empty text yields an empty string and a missing row yields nullopt, so the two
    // stay distinguishable.
    if (!q.Eof())
        text = q.Fields(1).AsString();
    q.Close();
    return text;
}

bool SetCustomReportScriptText(Platform::TADOConnection &Reestr, const QString &ReportName,
                               const QString &ScriptText) {
    // The number of changed rows tells whether the report exists.
    return Reestr.Execute(
               QStringLiteral("update reestr_CustomReports set ScriptText=? where ReportName=?"),
               {ScriptText, ReportName}) > 0;
}

void InsertCustomReport(Platform::TADOConnection &Reestr, const QString &ReportName) {
    Reestr.Execute(QStringLiteral("insert into reestr_CustomReports (ReportName) values (?)"),
                   {ReportName});
}

void RenameCustomReport(Platform::TADOConnection &Reestr, const QString &OldName,
                        const QString &NewName) {
    Reestr.Execute(
        QStringLiteral("update reestr_CustomReports set ReportName=? where ReportName=?"),
        {NewName, OldName});
}

void DeleteCustomReport(Platform::TADOConnection &Reestr, const QString &ReportName) {
    Reestr.Execute(QStringLiteral("delete from reestr_CustomReports where ReportName=?"),
                   {ReportName});
}

// The lines "a" and "b" with the caret at 5 become "a", "b" and "CursorPos=5", each ended by CR
// LF.
QString ComposeCustomReportText(const QStringList &Lines, int CursorPos) {
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    for (const QString &line : Lines)
        text += line + crlf;
    return text + CursorPosName + QLatin1Char('=') + QString::number(CursorPos) + crlf;
}

TCustomReportScript SplitCustomReportText(const QString &ScriptText) {
    TCustomReportScript s;
    QString text = ScriptText;
    // CR LF pairs go first; the other way round each pair would turn into two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Only one final break is removed, so an empty last program line survives: "a" followed by two
    // breaks gives "a" and "".
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // The original text is tested, not the shortened one: a lone line break is one empty line,
    // while an empty text has none.
    if (!ScriptText.isEmpty())
        s.Lines = text.split(QLatin1Char('\n'));
    if (s.Lines.isEmpty())
        return s;
    const QString last = s.Lines.last();
    const qsizetype eq = last.indexOf(QLatin1Char('='));
    if (eq < 0 || last.left(eq).trimmed().compare(CursorPosName, Qt::CaseInsensitive) != 0)
        return s;
    s.Lines.removeLast();
    bool ok = false;
    const int pos = last.mid(eq + 1).trimmed().toInt(&ok);
    // A caret that is not a number, or is negative, becomes 0; its line is removed from the
    // program either way.
    s.CursorPos = ok && pos > 0 ? pos : 0;
    return s;
}

TCustomReportStatementGuard::TCustomReportStatementGuard(Platform::TADOConnection &Connection) {
    if (Connection.Driver() != Platform::TDbDriver::SQLite)
        return;
    // Prepare has to precede the authorizer, which would otherwise deny the connection's own
    // attachments as well.
    Connection.Prepare();
    FHandle = Connection.SqliteHandle();
    if (FHandle)
        sqlite3_set_authorizer(FHandle, &DenyAttach, nullptr);
}

// SQLite holds one authorizer per connection, and null removes it. The handle is kept from the
// constructor, so the connection must stay open until the guard is gone.
TCustomReportStatementGuard::~TCustomReportStatementGuard() {
    if (FHandle)
        sqlite3_set_authorizer(FHandle, nullptr, nullptr);
}

} // namespace Korimo::Storage
