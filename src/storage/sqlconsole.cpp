/*
 * Runs one SQL statement typed in the console, keeps its rows in memory and lets single cells be
 * written back. Run splits the text with Statements, refuses more than one, executes the rest and
 * has FindEditTargets link each result column to a table whose key is also in the result.
 * WriteBack builds its update from those links and the kept rows, so it needs a result filled by
 * Run and a connection to the same data. AttachReestr and ShowServerDetail put the registry or the
 * current detail within reach of typed queries, each on one backend only.
 */
#include "storage/sqlconsole.h"

#include "platform/db/dberror.h"
#include "platform/db/resultorigins.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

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
    // The key is read from the base table, but its columns are then looked for in the result under
    // the name the query used, which may be the view's.
    const QStringList keys = Platform::KeyColumns(c, keyed.Schema, keyed.Table);
    if (keys.isEmpty()) {
        reason =
            QStringLiteral("У таблицы %1 нет ключа: её столбцы изменить нельзя").arg(table.Table);
        return -1;
    }
    TConsoleEditTable target{table.Schema, table.Table, keys, {}};
    // Every key column must be in the result. With a key (A, B) and only A shown, a condition on A
    // could match several rows, so the table is refused.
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
    // Added only once the whole key is found, so a refused table leaves no entry and the indexes
    // already given out stay valid.
    r.EditTables << target;
    return int(r.EditTables.size()) - 1;
}

// Fills the write-back part of a result: each column goes to the table it comes from, when
// that table's key is among the result's columns.
void FindEditTargets(Platform::TADOConnection &c, const QString &sql, TConsoleResult &r) {
    const qsizetype n = r.FieldNames.size();
    const QList<Platform::TDbColumnOrigin> origins = Platform::ResultOrigins(c, sql);
    // Origins are matched to columns by position. If the counts differ no pairing can be relied
    // on, so all columns become read-only; the three lists still get one entry per column, as
    // WriteBack indexes them by column.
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
    // Both lists run parallel to tables. For "select a.id, b.name, a.name" where only a's key is
    // id and b's is not shown, targets is [0, -1] and ColumnTables becomes [0, -1, 0].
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
        // EditTarget runs for the first column of a table only; later columns reuse its index and
        // reason, so a table gets no second entry in EditTables.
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

// A letter, digit or "_" of a name or a keyword; on PostgreSQL "$" goes on a name too.
bool IsWordChar(QChar ch, bool pg) {
    return ch.isLetterOrNumber() || ch == QLatin1Char('_') || ch.unicode() >= 0x80 ||
           (pg && ch == QLatin1Char('$'));
}

// The end of the opening "$tag$" of a dollar quote at i, or -1 when none starts there ("$1"
// is a parameter).
qsizetype DollarTagEnd(const QString &s, qsizetype i) {
    qsizetype j = i + 1;
    if (j < s.size() && s.at(j).isDigit())
        return -1;
    // "$" is not taken as a word character here, because it closes the tag: "$$" at 0 gives 2,
    // "$fn$" gives 4, and "$a b" gives -1 at the blank.
    while (j < s.size() && s.at(j) != QLatin1Char('$') && IsWordChar(s.at(j), false))
        ++j;
    return j < s.size() && s.at(j) == QLatin1Char('$') ? j + 1 : -1;
}

// The end of a quoted text at i (its closing quote doubled inside it); a backslash escapes
// the next character when backslash is set. An unclosed text runs to the end.
qsizetype QuotedEnd(const QString &s, qsizetype i, QChar close, bool backslash) {
    for (qsizetype j = i + 1; j < s.size(); ++j) {
        if (backslash && s.at(j) == QLatin1Char('\\')) {
            // Skips the escaped character, so a quote after a backslash doesn't close the text.
            ++j;
        } else if (s.at(j) == close) {
            // A doubled quote is stepped over as one character: 'it''s' is read to its end at 7. A
            // "]" has no doubled form, so the first one closes the name.
            if (j + 1 < s.size() && s.at(j + 1) == close && close != QLatin1Char(']'))
                ++j;
            else
                return j + 1;
        }
    }
    return s.size();
}

} // namespace

QStringList TSqlConsole::Statements(Platform::TDbDriver driver, const QString &sql,
                                    bool backslashEscapes) {
    const bool pg = driver == Platform::TDbDriver::PostgreSQL;
    const qsizetype n = sql.size();
    QStringList out;
    qsizetype start = 0;
    bool content = false;
    // The piece's first word and last word, whether it names a trigger, the depth of the
    // BEGIN ... END body (CASE ... END inside it) and of parentheses (a rule's actions), whose
    // ";" do not end it.
    QString first, last;
    bool trigger = false;
    int block = 0, parens = 0;
    // Closes the piece that ends before position end and resets the state for the next. A piece of
    // only blanks and comments is dropped, so "select 1; -- note" is one statement; comments in
    // front of a statement stay in its text.
    const auto endPiece = [&](qsizetype end) {
        if (content)
            out << sql.mid(start, end - start).trimmed();
        start = end + 1;
        content = false;
        first.clear();
        last.clear();
        trigger = false;
        block = 0;
        parens = 0;
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar ch = sql.at(i);
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        // Comments and blanks are passed before content is set, so they never make a statement by
        // themselves, and a ";" inside a comment splits nothing.
        if (ch == QLatin1Char('-') && next == QLatin1Char('-')) {
            i = sql.indexOf(QLatin1Char('\n'), i);
            if (i < 0)
                i = n;
            continue;
        }
        if (ch == QLatin1Char('/') && next == QLatin1Char('*')) {
            // PostgreSQL nests block comments, SQLite does not.
            int depth = 1;
            i += 2;
            while (i < n && depth > 0) {
                const QChar a = sql.at(i), b = i + 1 < n ? sql.at(i + 1) : QChar();
                if (pg && a == QLatin1Char('/') && b == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else if (a == QLatin1Char('*') && b == QLatin1Char('/')) {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
            continue;
        }
        if (ch.isSpace()) {
            ++i;
            continue;
        }
        // Inside a body or parentheses the ";" fails this test and is passed over below as an
        // ordinary character.
        if (ch == QLatin1Char(';') && block == 0 && parens == 0) {
            endPiece(i);
            ++i;
            continue;
        }
        content = true;
        if (ch == QLatin1Char('(')) {
            ++parens;
            ++i;
        } else if (ch == QLatin1Char(')')) {
            // Held at zero: a stray ")" would otherwise make the depth negative, and no later ";"
            // would split the text.
            parens = std::max(0, parens - 1);
            ++i;
        } else if (ch == QLatin1Char('\'')) {
            i = QuotedEnd(sql, i, ch, pg && backslashEscapes);
        } else if (ch == QLatin1Char('"') || (!pg && ch == QLatin1Char('`'))) {
            i = QuotedEnd(sql, i, ch, false);
        } else if (!pg && ch == QLatin1Char('[')) {
            i = QuotedEnd(sql, i, QLatin1Char(']'), false);
        } else if (pg && ch == QLatin1Char('$') && DollarTagEnd(sql, i) > 0) {
            // The tag includes both "$" signs, and the text runs to the next identical tag, so
            // each ";" in a function body is skipped. Without a closing tag it runs to the end.
            const qsizetype open = DollarTagEnd(sql, i);
            const QString tag = sql.mid(i, open - i);
            const qsizetype close = sql.indexOf(tag, open);
            i = close < 0 ? n : close + tag.size();
        } else if (IsWordChar(ch, false)) {
            // On PostgreSQL a "$" inside a word belongs to it, so "a$b$" is one name and opens no
            // dollar quote.
            qsizetype j = i + 1;
            while (j < n && IsWordChar(sql.at(j), pg))
                ++j;
            const QString word = sql.mid(i, j - i).toUpper();
            i = j;
            // E'...': a backslash escapes inside it.
            if (pg && word == QLatin1String("E") && i < n && sql.at(i) == QLatin1Char('\'')) {
                i = QuotedEnd(sql, i, QLatin1Char('\''), true);
                continue;
            }
            if (first.isEmpty())
                first = word;
            if (word == QLatin1String("TRIGGER"))
                trigger = true;
            // In "create trigger ... begin update t set x = case when y then 1 else 2 end; end;"
            // BEGIN makes the depth 1, CASE 2, the first END 1, and the last END 0, so only the
            // final ";" splits. A BEGIN that opens a transaction is not counted, since the piece
            // must start with CREATE.
            if (block > 0) {
                if (word == QLatin1String("CASE"))
                    ++block;
                else if (word == QLatin1String("END"))
                    --block;
            } else if (first == QLatin1String("CREATE") &&
                       ((!pg && trigger && word == QLatin1String("BEGIN")) ||
                        (pg && last == QLatin1String("BEGIN") &&
                         word == QLatin1String("ATOMIC")))) {
                block = 1;
            }
            last = word;
        } else {
            ++i;
        }
    }
    // The last piece needs no ";" after it.
    endPiece(n);
    return out;
}

QString TSqlConsole::MultipleStatementsMessage(int count) {
    return QStringLiteral("Запрос не выполнен: в тексте несколько SQL-выражений (%1), а консоль "
                          "выполняет одно выражение за раз. Оставьте в запросе одно выражение "
                          "или разнесите выражения по вкладкам.")
        .arg(count);
}

void TSqlConsole::AttachReestr(Platform::TADOConnection &c, const QString &reestrFile) {
    if (c.Driver() != Platform::TDbDriver::SQLite || reestrFile.isEmpty())
        return;
    // The other attachments are kept and an earlier one under the registry's schema name is left
    // out, so a repeated call replaces the file instead of attaching it twice.
    QList<Platform::TDbAttachment> wanted;
    for (const Platform::TDbAttachment &a : c.Attachments())
        if (a.Schema.compare(ReestrSchema(), Qt::CaseInsensitive) != 0)
            wanted << a;
    wanted << Platform::TDbAttachment{ReestrSchema(), reestrFile, true};
    c.SetAttachments(wanted);
}

void TSqlConsole::ShowServerDetail(Platform::TADOConnection &c, const QString &detailTable) {
    // Inside an open PostgreSQL transaction a failed statement would abort the user's work, and a
    // rollback would undo the view, so nothing is done then.
    if (c.Driver() != Platform::TDbDriver::PostgreSQL || c.InTransaction())
        return;
    // The pg_temp prefix limits the drop to this session's temporary view; a permanent view or
    // table of the same name is not touched.
    if (detailTable.isEmpty())
        c.Execute(QStringLiteral("drop view if exists pg_temp.Detail"));
    else
        c.Execute(QStringLiteral("create or replace temporary view Detail as select * from ") +
                  detailTable);
}

TConsoleResult TSqlConsole::Run(Platform::TADOConnection &c, const QString &typed) {
    TConsoleResult r;
    if (typed.trimmed().isEmpty())
        return r;
    c.Prepare();
    // A server runs every statement of a text it is given, SQLite refuses more than one:
    // neither is let run, and a lone statement runs without the blanks and comments after it.
    bool backslash = false;
    // With standard_conforming_strings off, a backslash escapes in plain quotes too, which decides
    // where a text ends and whether a ";" splits. If the setting can't be read, backslashes count
    // as ordinary characters.
    if (c.Driver() == Platform::TDbDriver::PostgreSQL) {
        QSqlQuery q(c.Database());
        if (q.exec(QStringLiteral("show standard_conforming_strings")) && q.next())
            backslash = q.value(0).toString() != QLatin1String("on");
    }
    const QStringList statements = Statements(c.Driver(), typed, backslash);
    if (statements.size() > 1)
        Platform::RaiseDbError(MultipleStatementsMessage(int(statements.size())));
    // Text with nothing but comments gives no statements and goes to the driver as typed.
    const QString sql = statements.isEmpty() ? typed : statements.first();
    {
        // The block ends the query before FindEditTargets uses the same connection.
        QSqlQuery q(c.Database());
        // Each row is read once and copied into r.Rows, so the driver needn't keep the result for
        // scrolling back.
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
            // next() returns false at the end of the rows and on an error alike; without this
            // check a result cut short would pass for a complete one.
            if (q.lastError().isValid())
                Platform::RaiseDbError(ErrorText(q));
        } else {
            r.RowsAffected = q.numRowsAffected();
        }
    }
    // The statement ran on a QSqlQuery of its own and not through c.Execute, so it is reported
    // here, after it has succeeded.
    c.NotifyCommand(sql);
    if (r.HasRows)
        FindEditTargets(c, sql, r);
    return r;
}

void TSqlConsole::WriteBack(Platform::TADOConnection &c, TConsoleResult &r, int row, int col,
                            const QVariant &value) {
    // Row and column are used below as indexes without another check, so a bad position has to
    // stop here.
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
    // Parameters follow the placeholders: the new value, the key values, then the old value. For
    // column Name with key Id the text is: update T set Name = ? where Id = ? and Name is ?.
    QVariantList params{value};
    for (int k = 0; k < target.KeyColumns.size(); ++k) {
        // The trailing "and" needs no trimming, as the condition on the old value always follows.
        sql += c.QuoteIdentifier(target.KeyColumns.at(k)) + QStringLiteral(" = ? and ");
        params << r.Rows.at(row).at(target.KeyIndexes.at(k));
    }
    // The row must still hold what the grid showed.
    sql += c.QuoteIdentifier(column) + (c.Driver() == Platform::TDbDriver::SQLite
                                            ? QStringLiteral(" is ?")
                                            : QStringLiteral(" is not distinct from ?"));
    // The old value may be null, which "=" would never match; both operators used above treat two
    // nulls as equal.
    params << r.Rows.at(row).at(col);
    const int changed = c.Execute(sql, params);
    // Zero means that the row is gone or that its key or this cell no longer holds what was read;
    // r is left unchanged in that case.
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
            // When the edited column is itself part of the key, the row is now found under the new
            // value: after changing Id from 5 to 7 the search must use 7.
            keys << (idx == col ? value : r.Rows.at(row).at(idx));
        }
        QSqlQuery q(c.Database());
        q.prepare(read);
        for (const QVariant &v : keys)
            q.addBindValue(v);
        // If the row can't be read again, the value passed in stays as the one to show; the update
        // itself has already succeeded, so no error is raised.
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
