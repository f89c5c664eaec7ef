#pragma once

// Where each column of a statement's result comes from, read from the database's own
// description of the statement (it is prepared, not run).

#include <QList>
#include <QString>
#include <QStringList>

namespace Platform {

class TADOConnection;

struct TDbColumnOrigin {
    // Empty for a computed column. On PostgreSQL the names are those stored in the catalogue.
    QString Schema, Table, Column;
    // PostgreSQL: the origin is a view.
    bool View = false;
};

// One origin per result column; empty when the statement cannot be described (a syntax
// error, several statements, or, on PostgreSQL, inside a transaction, which a failed
// description would abort).
QList<TDbColumnOrigin> ResultOrigins(TADOConnection &c, const QString &sql);

// The primary key columns of a table, in key order (an empty schema: the connection's own, on
// PostgreSQL the current schema); empty when it has none or is not found.
QStringList KeyColumns(TADOConnection &c, const QString &schema, const QString &table);

// PostgreSQL: the one table or view a view reads (its schema and name, as the catalogue stores
// them); empty when it reads none or several, and on SQLite, whose origins are tables already.
TDbColumnOrigin ViewBaseTable(TADOConnection &c, const QString &schema, const QString &view);

} // namespace Platform
