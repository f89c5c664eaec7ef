#include "storage/sqlconsole.h"

#include "platform/db/dberror.h"
#include "platform/db/resultorigins.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace Korimo::Storage {

namespace {

QString ErrorText(const QSqlQuery &q) {
    const QSqlError e = q.lastError();
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    return text;
}

// Fills the write-back part of a result: one table, every key column present.
void FindEditTarget(Platform::TADOConnection &c, const QString &sql, TConsoleResult &r) {
    const QList<Platform::TDbColumnOrigin> origins = Platform::ResultOrigins(c, sql);
    if (origins.size() != r.FieldNames.size())
        return;
    QString schema, table;
    bool view = false;
    for (const Platform::TDbColumnOrigin &o : origins) {
        if (o.Table.isEmpty())
            continue;
        if (table.isEmpty()) {
            schema = o.Schema;
            table = o.Table;
            view = o.View;
        } else if (o.Schema.compare(schema, Qt::CaseInsensitive) != 0 ||
                   o.Table.compare(table, Qt::CaseInsensitive) != 0) {
            return;
        }
    }
    if (table.isEmpty())
        return;
    // The registry's view of a server table writes through to the table: the table's key
    // (the table of that name in the current schema).
    const bool registryView =
        view && schema.compare(TSqlConsole::ReestrSchema(), Qt::CaseInsensitive) == 0;
    if (view && !registryView)
        return;
    const QStringList keys = Platform::KeyColumns(c, registryView ? QString() : schema, table);
    if (keys.isEmpty())
        return;
    QList<int> keyIndexes;
    for (const QString &k : keys) {
        int found = -1;
        for (int i = 0; i < origins.size() && found < 0; ++i)
            if (!origins[i].Table.isEmpty() &&
                origins[i].Column.compare(k, Qt::CaseInsensitive) == 0)
                found = i;
        if (found < 0)
            return;
        keyIndexes << found;
    }
    r.EditSchema = schema;
    r.EditTable = table;
    r.KeyColumns = keys;
    r.KeyIndexes = keyIndexes;
    for (const Platform::TDbColumnOrigin &o : origins)
        r.OriginColumns << (o.Table.isEmpty() ? QString() : o.Column);
}

} // namespace

void TSqlConsole::AttachReestr(Platform::TADOConnection &c, const QString &reestrFile) {
    if (c.Driver() != Platform::TDbDriver::SQLite || reestrFile.isEmpty())
        return;
    QList<Platform::TDbAttachment> wanted;
    for (const Platform::TDbAttachment &a : c.Attachments())
        if (a.Schema.compare(ReestrSchema(), Qt::CaseInsensitive) != 0)
            wanted << a;
    wanted << Platform::TDbAttachment{ReestrSchema(), reestrFile, true};
    c.SetAttachments(wanted);
}

void TSqlConsole::ShowServerDetail(Platform::TADOConnection &c, const QString &detailTable) {
    if (c.Driver() != Platform::TDbDriver::PostgreSQL || c.InTransaction())
        return;
    if (detailTable.isEmpty())
        c.Execute(QStringLiteral("drop view if exists pg_temp.Detail"));
    else
        c.Execute(QStringLiteral("create or replace temporary view Detail as select * from ") +
                  detailTable);
}

TConsoleResult TSqlConsole::Run(Platform::TADOConnection &c, const QString &sql) {
    TConsoleResult r;
    if (sql.trimmed().isEmpty())
        return r;
    c.Prepare();
    {
        QSqlQuery q(c.Database());
        q.setForwardOnly(true);
        if (!q.exec(sql))
            Platform::RaiseDbError(
                ErrorText(q),
                Platform::ClassifyDbError(q.lastError().nativeErrorCode(), q.lastError().text()));
        if (q.isSelect()) {
            r.HasRows = true;
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i)
                r.FieldNames << rec.fieldName(i);
            while (q.next()) {
                QVariantList row;
                row.reserve(rec.count());
                for (int i = 0; i < rec.count(); ++i)
                    row << q.value(i);
                r.Rows << row;
            }
            if (q.lastError().isValid())
                Platform::RaiseDbError(ErrorText(q));
        } else {
            r.RowsAffected = q.numRowsAffected();
        }
    }
    c.NotifyCommand(sql);
    if (r.HasRows)
        FindEditTarget(c, sql, r);
    return r;
}

void TSqlConsole::WriteBack(Platform::TADOConnection &c, TConsoleResult &r, int row, int col,
                            const QVariant &value) {
    if (!r.ColumnEditable(col) || row < 0 || row >= r.Rows.size())
        Platform::RaiseDbError(QStringLiteral("Это поле результата нельзя изменить"));
    QString sql = QStringLiteral("update ");
    if (!r.EditSchema.isEmpty())
        sql += c.QuoteIdentifier(r.EditSchema) + QLatin1Char('.');
    sql += c.QuoteIdentifier(r.EditTable) + QStringLiteral(" set ") +
           c.QuoteIdentifier(r.OriginColumns.at(col)) + QStringLiteral(" = ? where ");
    QVariantList params{value};
    for (int k = 0; k < r.KeyColumns.size(); ++k) {
        sql += c.QuoteIdentifier(r.KeyColumns.at(k)) + QStringLiteral(" = ? and ");
        params << r.Rows.at(row).at(r.KeyIndexes.at(k));
    }
    // The row must still hold what the grid showed.
    sql += c.QuoteIdentifier(r.OriginColumns.at(col)) +
           (c.Driver() == Platform::TDbDriver::SQLite ? QStringLiteral(" is ?")
                                                      : QStringLiteral(" is not distinct from ?"));
    params << r.Rows.at(row).at(col);
    const int changed = c.Execute(sql, params);
    if (changed != 1)
        Platform::RaiseDbError(
            QStringLiteral("Значение не записано: строка таблицы %1 не найдена или уже изменена")
                .arg(r.EditTable));
    // Re-read the stored value so the grid shows what the table holds.
    QVariant stored = value;
    {
        QString read = QStringLiteral("select ") + c.QuoteIdentifier(r.OriginColumns.at(col)) +
                       QStringLiteral(" from ");
        if (!r.EditSchema.isEmpty())
            read += c.QuoteIdentifier(r.EditSchema) + QLatin1Char('.');
        read += c.QuoteIdentifier(r.EditTable) + QStringLiteral(" where ");
        QVariantList keys;
        for (int k = 0; k < r.KeyColumns.size(); ++k) {
            if (k > 0)
                read += QStringLiteral(" and ");
            const int idx = r.KeyIndexes.at(k);
            read += c.QuoteIdentifier(r.KeyColumns.at(k)) + QStringLiteral(" = ?");
            keys << (idx == col ? value : r.Rows.at(row).at(idx));
        }
        QSqlQuery q(c.Database());
        q.prepare(read);
        for (const QVariant &v : keys)
            q.addBindValue(v);
        if (q.exec() && q.next())
            stored = q.value(0);
    }
    // The same column may be shown more than once.
    for (int i = 0; i < r.OriginColumns.size(); ++i)
        if (r.OriginColumns.at(i).compare(r.OriginColumns.at(col), Qt::CaseInsensitive) == 0)
            r.Rows[row][i] = stored;
}

} // namespace Korimo::Storage
