/*
 * Finds out which stored column each result column of a statement comes from, which columns form a
 * table's primary key, and what a view reads. ResultOrigins chooses a path by driver: both have
 * the database compile the statement without running it, then turn its column description into one
 * TDbColumnOrigin per result column, in result order. KeyColumns and ViewBaseTable are separate
 * lookups by schema and table name, the names such an origin carries. Failures are not raised
 * here: a statement or lookup that fails gives an empty result.
 */
#include "resultorigins.h"

#include "connection.h"
#include "pgcopy.h"

#include <QSqlQuery>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace Platform {

namespace {

QList<TDbColumnOrigin> SqliteOrigins(TADOConnection &c, const QString &sql) {
    QList<TDbColumnOrigin> out;
    // Rows an appender is still writing on the handle are written first.
    c.FinishPendingResult();
    sqlite3 *h = c.SqliteHandle();
    if (!h)
        return out;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK ||
        !stmt) {
        // A blank or comment-only text compiles to SQLITE_OK with a null stmt, hence the second
        // test above. Finalizing a null statement does nothing, so both cases can share this exit.
        sqlite3_finalize(stmt);
        return out;
    }
    const int n = sqlite3_column_count(stmt);
    for (int i = 0; i < n; ++i) {
        TDbColumnOrigin o;
        // For an expression SQLite returns null for all three names, which fromUtf8 turns into
        // empty strings. The names belong to stmt, so they are copied before it is finalized.
        o.Schema = QString::fromUtf8(sqlite3_column_database_name(stmt, i));
        o.Table = QString::fromUtf8(sqlite3_column_table_name(stmt, i));
        o.Column = QString::fromUtf8(sqlite3_column_origin_name(stmt, i));
        out << o;
    }
    sqlite3_finalize(stmt);
    return out;
}

QList<TDbColumnOrigin> ServerOrigins(TADOConnection &c, const QString &sql) {
    QList<TDbColumnOrigin> out;
    if (c.InTransaction())
        return out;
    c.Prepare();
    PGconn *h = TPgCopy::Handle(&c);
    if (!h)
        return out;
    // The unnamed statement: the driver names its own.
    PGresult *prepared = PQprepare(h, "", sql.toUtf8().constData(), 0, nullptr);
    // The status is taken out first because PQclear frees the result it is read from.
    const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
    PQclear(prepared);
    if (!ok)
        return out;
    PGresult *d = PQdescribePrepared(h, "");
    if (PQresultStatus(d) != PGRES_COMMAND_OK) {
        PQclear(d);
        return out;
    }
    const int n = PQnfields(d);
    // The table and column numbers are copied out so that the description can be freed before the
    // catalogue query runs.
    QList<QPair<Oid, int>> columns;
    for (int i = 0; i < n; ++i)
        columns.append({PQftable(d, i), PQftablecol(d, i)});
    PQclear(d);
    QSqlQuery q(c.Database());
    q.prepare(QStringLiteral(
        "select n.nspname, t.relname, a.attname, t.relkind = 'v' from pg_class t join "
        "pg_namespace n on n.oid = t.relnamespace join pg_attribute a on a.attrelid = t.oid "
        "where t.oid = ? and a.attnum = ?"));
    for (const auto &[table, column] : columns) {
        TDbColumnOrigin o;
        // An expression has no table oid and column number 0, and system columns have negative
        // numbers; neither is looked up. For "select id, id + 1 from t" with id as first column,
        // the pairs are (oid of t, 1) and (0, 0), so the second origin stays empty.
        if (table != InvalidOid && column > 0) {
            q.addBindValue(qint64(table));
            q.addBindValue(column);
            if (q.exec() && q.next()) {
                o.Schema = q.value(0).toString();
                o.Table = q.value(1).toString();
                o.Column = q.value(2).toString();
                // Only relkind 'v' counts as a view; a materialized view has another kind and
                // leaves this false.
                o.View = q.value(3).toBool();
            }
            // Ends this result so that the prepared query can be run again with the next pair of
            // values.
            q.finish();
        }
        // Added even when nothing was looked up or found, so that position i here is always result
        // column i.
        out << o;
    }
    return out;
}

} // namespace

QStringList KeyColumns(TADOConnection &c, const QString &schema, const QString &table) {
    QStringList keys;
    if (c.Driver() == TDbDriver::SQLite) {
        for (const TDbColumnInfo &info : c.ColumnInfo(table, schema))
            if (info.PrimaryKey)
                keys << info.Name;
        return keys;
    }
    c.Prepare();
    QSqlQuery q(c.Database());
    // indkey lists the table's column numbers in key order, and k is the position in that list.
    // For a table (a, b) with primary key (b, a) it holds 2, 1, and ordering by k gives b, a
    // rather than the table's order.
    q.prepare(QStringLiteral(
        "select a.attname from pg_index i join pg_class t on t.oid = i.indrelid join "
        "pg_namespace n on n.oid = t.relnamespace cross join generate_subscripts(i.indkey, 1) "
        "k join pg_attribute a on a.attrelid = t.oid and a.attnum = i.indkey[k] where "
        "i.indisprimary and n.nspname = coalesce(nullif(?, ''), current_schema()) and "
        "t.relname = ? order by k"));
    q.addBindValue(schema);
    q.addBindValue(table);
    // A failed query leaves the list empty, just as a table without a primary key does.
    if (q.exec())
        while (q.next())
            keys << q.value(0).toString();
    return keys;
}

TDbColumnOrigin ViewBaseTable(TADOConnection &c, const QString &schema, const QString &view) {
    TDbColumnOrigin base;
    if (c.Driver() == TDbDriver::SQLite)
        return base;
    c.Prepare();
    // The relations the view's rule depends on, other than the view itself.
    QSqlQuery q(c.Database());
    // A view can depend on the same relation through many columns, one pg_depend row for each, so
    // "distinct" folds them into one. The schema is compared as given: unlike in KeyColumns, an
    // empty one is not replaced by the current schema.
    q.prepare(QStringLiteral(
        "select distinct bn.nspname, b.relname, b.relkind = 'v' from pg_class v join "
        "pg_namespace vn on vn.oid = v.relnamespace join pg_rewrite r on r.ev_class = v.oid "
        "join pg_depend d on d.classid = 'pg_rewrite'::regclass and d.objid = r.oid and "
        "d.refclassid = 'pg_class'::regclass join pg_class b on b.oid = d.refobjid and b.oid <> "
        "v.oid join pg_namespace bn on bn.oid = b.relnamespace where vn.nspname = ? and "
        "v.relname = ? and v.relkind = 'v' and b.relkind in ('r', 'p', 'v')"));
    q.addBindValue(schema);
    q.addBindValue(view);
    if (!q.exec() || !q.next())
        return base;
    base.Schema = q.value(0).toString();
    base.Table = q.value(1).toString();
    base.View = q.value(2).toBool();
    // A second row means the view reads several relations. A new origin is returned because base
    // already holds the first one.
    if (q.next())
        return TDbColumnOrigin();
    return base;
}

QList<TDbColumnOrigin> ResultOrigins(TADOConnection &c, const QString &sql) {
    return c.Driver() == TDbDriver::SQLite ? SqliteOrigins(c, sql) : ServerOrigins(c, sql);
}

} // namespace Platform
