#pragma once

// What the SQL console runs: one statement the administrator typed, on the detail connection
// with the registry reachable as the schema "Reestr" (on a server, a schema of views of the
// registry tables, made by the upgrade); and the write-back of a cell edited in its result.

#include "platform/db/connection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Korimo::Storage {

// A table the console writes edited cells back to, by its key.
struct TConsoleEditTable {
    // Where the update goes: the table, or the view of the registry or of the detail that
    // writes through to it.
    QString Schema;
    QString Table;
    // The key columns and the result columns that hold them.
    QStringList KeyColumns;
    QList<int> KeyIndexes;
};

struct TConsoleResult {
    // The statement returned a result set (possibly empty).
    bool HasRows = false;
    QStringList FieldNames;
    QList<QVariantList> Rows;
    // A statement without a result set: the rows it changed.
    int RowsAffected = 0;

    // Write-back, per result column: the table's column it shows (empty for computed ones)
    // and its table in EditTables (-1: the column cannot be written, ReadOnlyReasons says
    // why). A column is written back to its own table, by that table's key in the result.
    QList<TConsoleEditTable> EditTables;
    QStringList OriginColumns;
    QList<int> ColumnTables;
    QStringList ReadOnlyReasons;

    bool Editable() const { return !EditTables.isEmpty(); }
    bool ColumnEditable(int col) const {
        return col >= 0 && col < ColumnTables.size() && ColumnTables.at(col) >= 0;
    }
    // Why a column cannot be written (empty for one that can).
    QString ReadOnlyReason(int col) const { return ReadOnlyReasons.value(col); }
};

class TSqlConsole {
public:
    TSqlConsole() = delete;

    static QString ReestrSchema() { return QStringLiteral("Reestr"); }
    // SQLite: attaches the registry file under "Reestr" to the connection, after the
    // attachments it has (replacing an earlier "Reestr"). Server mode: nothing (the server
    // database resolves the schema itself).
    static void AttachReestr(Platform::TADOConnection &c, const QString &reestrFile);
    // Server mode: "Detail" names the given detail table (a quoted identifier; empty: none)
    // for this connection, as it names the first chosen detail of a local database.
    static void ShowServerDetail(Platform::TADOConnection &c, const QString &detailTable);
    // Runs one statement as typed; a failure raises the database's error (EDbError). An
    // empty text runs nothing and changes no rows. A text of several statements is refused
    // (EDbError, MultipleStatementsMessage) before any of them runs.
    static TConsoleResult Run(Platform::TADOConnection &c, const QString &sql);
    // The statements of a text, as the backend splits it at ";" outside string literals,
    // quoted names, comments, dollar quotes (PostgreSQL), parentheses and trigger or atomic
    // bodies; each without its ";", pieces of nothing but blanks and comments left out.
    // backslashEscapes: a backslash escapes a quote in every string literal (PostgreSQL
    // without standard_conforming_strings), not only in E'...'.
    static QStringList Statements(Platform::TDbDriver driver, const QString &sql,
                                  bool backslashEscapes = false);
    static QString MultipleStatementsMessage(int count);
    // Writes a new value of cell (row, col) of the result back into the column's table, with
    // bound values, keyed by the row's values of that table's key and guarded by the value it
    // showed; exactly one row must change, else it raises and the result is left as it was.
    // On success the result holds the stored value in every column that shows it.
    static void WriteBack(Platform::TADOConnection &c, TConsoleResult &r, int row, int col,
                          const QVariant &value);
};

} // namespace Korimo::Storage
