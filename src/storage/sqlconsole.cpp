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

bool SameTable(const Platform::TDbColumnOrigin &a, const Platform::TDbColumnOrigin &b) {
    return a.Schema.compare(b.Schema, Qt::CaseInsensitive) == 0 &&
           a.Table.compare(b.Table, Qt::CaseInsensitive) == 0;
}

// The write-back of the columns of one table of the result: its index in r.EditTables, or -1
// and the reason.
int EditTarget(Platform::TADOConnection &c, const QList<Platform::TDbColumnOrigin> &origins,
               const Platform::TDbColumnOrigin &table, TConsoleResult &r, QString &reason) {
    // A view (the registry's, the server's "Detail") writes through to its one table: that
    // table's key.
    Platform::TDbColumnOrigin keyed = table;
    if (table.View) {
        keyed = Platform::ViewBaseTable(c, table.Schema, table.Table);
        if (keyed.Table.isEmpty()) {
            reason = QStringLiteral("Представление %1 не сводится к одной таблице: его столбцы "
                                    "изменить нельзя")
                         .arg(table.Table);
            return -1;
        }
    }
    const QStringList keys = Platform::KeyColumns(c, keyed.Schema, keyed.Table);
    if (keys.isEmpty()) {
        reason =
            QStringLiteral("У таблицы %1 нет ключа: её столбцы изменить нельзя").arg(table.Table);
        return -1;
    }
    TConsoleEditTable target{table.Schema, table.Table, keys, {}};
    for (const QString &k : keys) {
        int found = -1;
        for (int i = 0; i < origins.size() && found < 0; ++i)
            if (SameTable(origins[i], table) &&
                origins[i].Column.compare(k, Qt::CaseInsensitive) == 0)
                found = i;
        if (found < 0) {
            reason = QStringLiteral("Ключ таблицы %1 (%2) не входит в результат: её столбцы "
                                    "изменить нельзя")
                         .arg(table.Table, keys.join(QStringLiteral(", ")));
            return -1;
        }
        target.KeyIndexes << found;
    }
    r.EditTables << target;
    return int(r.EditTables.size()) - 1;
}

// Fills the write-back part of a result: each column goes to the table it comes from, when
// that table's key is among the result's columns.
void FindEditTargets(Platform::TADOConnection &c, const QString &sql, TConsoleResult &r) {
    const qsizetype n = r.FieldNames.size();
    const QList<Platform::TDbColumnOrigin> origins = Platform::ResultOrigins(c, sql);
    if (origins.size() != n) {
        for (qsizetype i = 0; i < n; ++i) {
            r.OriginColumns << QString();
            r.ColumnTables << -1;
            r.ReadOnlyReasons << QStringLiteral(
                "Источник столбцов результата не определен: изменить их нельзя");
        }
        return;
    }
    // The tables in the order of their first column, with their write-back.
    QList<Platform::TDbColumnOrigin> tables;
    QList<int> targets;
    QStringList reasons;
    for (const Platform::TDbColumnOrigin &o : origins) {
        if (o.Table.isEmpty()) {
            r.OriginColumns << QString();
            r.ColumnTables << -1;
            r.ReadOnlyReasons << QStringLiteral("Столбец вычислен в запросе: изменить его нельзя");
            continue;
        }
        qsizetype t = 0;
        while (t < tables.size() && !SameTable(tables[t], o))
            ++t;
        if (t == tables.size()) {
            QString reason;
            tables << o;
            targets << EditTarget(c, origins, o, r, reason);
            reasons << reason;
        }
        r.OriginColumns << o.Column;
        r.ColumnTables << targets[t];
        r.ReadOnlyReasons << reasons[t];
    }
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
        FindEditTargets(c, sql, r);
    return r;
}

void TSqlConsole::WriteBack(Platform::TADOConnection &c, TConsoleResult &r, int row, int col,
                            const QVariant &value) {
    if (!r.ColumnEditable(col) || row < 0 || row >= r.Rows.size()) {
        const QString reason = r.ReadOnlyReason(col);
        Platform::RaiseDbError(
            reason.isEmpty() ? QStringLiteral("Это поле результата нельзя изменить") : reason);
    }
    const int table = r.ColumnTables.at(col);
    const TConsoleEditTable &target = r.EditTables.at(table);
    const QString column = r.OriginColumns.at(col);
    QString name;
    if (!target.Schema.isEmpty())
        name = c.QuoteIdentifier(target.Schema) + QLatin1Char('.');
    name += c.QuoteIdentifier(target.Table);
    QString sql = QStringLiteral("update ") + name + QStringLiteral(" set ") +
                  c.QuoteIdentifier(column) + QStringLiteral(" = ? where ");
    QVariantList params{value};
    for (int k = 0; k < target.KeyColumns.size(); ++k) {
        sql += c.QuoteIdentifier(target.KeyColumns.at(k)) + QStringLiteral(" = ? and ");
        params << r.Rows.at(row).at(target.KeyIndexes.at(k));
    }
    // The row must still hold what the grid showed.
    sql += c.QuoteIdentifier(column) + (c.Driver() == Platform::TDbDriver::SQLite
                                            ? QStringLiteral(" is ?")
                                            : QStringLiteral(" is not distinct from ?"));
    params << r.Rows.at(row).at(col);
    const int changed = c.Execute(sql, params);
    if (changed != 1)
        Platform::RaiseDbError(
            QStringLiteral("Значение не записано: строка таблицы %1 не найдена или уже изменена")
                .arg(target.Table));
    // Re-read the stored value so the grid shows what the table holds.
    QVariant stored = value;
    {
        QString read = QStringLiteral("select ") + c.QuoteIdentifier(column) +
                       QStringLiteral(" from ") + name + QStringLiteral(" where ");
        QVariantList keys;
        for (int k = 0; k < target.KeyColumns.size(); ++k) {
            if (k > 0)
                read += QStringLiteral(" and ");
            const int idx = target.KeyIndexes.at(k);
            read += c.QuoteIdentifier(target.KeyColumns.at(k)) + QStringLiteral(" = ?");
            keys << (idx == col ? value : r.Rows.at(row).at(idx));
        }
        QSqlQuery q(c.Database());
        q.prepare(read);
        for (const QVariant &v : keys)
            q.addBindValue(v);
        if (q.exec() && q.next())
            stored = q.value(0);
    }
    // The same column of the same table may be shown more than once.
    for (int i = 0; i < r.OriginColumns.size(); ++i)
        if (r.ColumnTables.at(i) == table &&
            r.OriginColumns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            r.Rows[row][i] = stored;
}

} // namespace Korimo::Storage
