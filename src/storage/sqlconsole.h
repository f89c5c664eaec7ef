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

struct TConsoleResult {
    // The statement returned a result set (possibly empty).
    bool HasRows = false;
    QStringList FieldNames;
    QList<QVariantList> Rows;
    // A statement without a result set: the rows it changed.
    int RowsAffected = 0;

    // Write-back: the one table every column of the result that comes from a table comes
    // from, with its key among the result's columns. Empty table: nothing can be written.
    QString EditSchema;
    QString EditTable;
    // Per result column: the table's column it shows, empty for computed ones.
    QStringList OriginColumns;
    // The key columns of the table and the result columns that hold them.
    QStringList KeyColumns;
    QList<int> KeyIndexes;

    bool Editable() const { return !EditTable.isEmpty(); }
    bool ColumnEditable(int col) const {
        return Editable() && col >= 0 && col < OriginColumns.size() &&
               !OriginColumns.at(col).isEmpty();
    }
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
    // empty text runs nothing and changes no rows.
    static TConsoleResult Run(Platform::TADOConnection &c, const QString &sql);
    // Writes a new value of cell (row, col) of the result back into its table, with bound
    // values, keyed by the row's key values and guarded by the value it showed; exactly one
    // row must change, else it raises and the result is left as it was. On success the
    // result holds the new value.
    static void WriteBack(Platform::TADOConnection &c, TConsoleResult &r, int row, int col,
                          const QVariant &value);
};

} // namespace Korimo::Storage
