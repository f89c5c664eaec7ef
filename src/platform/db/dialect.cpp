/*
 * Builds SQL fragments for SQLite or PostgreSQL and rewrites Jet statements with them.
 * TranslateJet first passes the text through TranslateCalls, which copies it piece by piece,
 * stepping over quoted texts and comments with SkipQuoted, cutting calls into arguments with
 * SplitArgs and calling itself on each argument. It then moves a leading "top n" to the end of the
 * result. The functions keep no state between calls and work on plain text without a parser, so
 * expressions are inserted exactly as given.
 */
#include "dialect.h"

#include <QRegularExpression>

namespace Platform {

// On SQLite, n = 2 turns 'abcdef' into substr(x, -(2)), which is 'ef'. With n = 0 a bare substr(x,
// 0) would return the whole text, hence the case. The brackets around n keep an expression such as
// a+1 negated as a whole.
QString TSqlDialect::Right(TDbDriver driver, const QString &expr, const QString &n) {
    if (driver == TDbDriver::PostgreSQL)
        return QStringLiteral("right(%1, %2)").arg(expr, n);
    // substr with a negative start counts from the end; (n) = 0 must give "".
    return QStringLiteral("(case when (%2) > 0 then substr(%1, -(%2)) else '' end)").arg(expr, n);
}

QString TSqlDialect::Left(TDbDriver driver, const QString &expr, const QString &n) {
    if (driver == TDbDriver::PostgreSQL)
        return QStringLiteral("left(%1, %2)").arg(expr, n);
    // substr counts characters from 1, so the start is 1 and not 0.
    return QStringLiteral("substr(%1, 1, %2)").arg(expr, n);
}

QString TSqlDialect::Iif(const QString &condition, const QString &whenTrue,
                         const QString &whenFalse) {
    // One arg call with all the values fills the places in a single pass. Chained calls would also
    // replace a "%2" that occurs inside an inserted expression, for instance in a like pattern.
    return QStringLiteral("(case when %1 then %2 else %3 end)").arg(condition, whenTrue, whenFalse);
}

// The leading blank lets the clause be appended straight after the last word of a statement.
QString TSqlDialect::Limit(int n) {
    return QStringLiteral(" limit %1").arg(n);
}

QString TSqlDialect::QuoteIdentifier(const QString &name) {
    QString s = name;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString TSqlDialect::Identifier(const QString &name) {
    // "Items_2" matches and stays bare; "2nd", "my name" and an empty name do not match and are
    // quoted.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch() ? name : QuoteIdentifier(name);
}

// Width 50 gives citext_50 on PostgreSQL and "text(50) collate nocase" on SQLite. The domain name
// must stay the same as the one CreateNoCaseTypes builds, and that script must have run for the
// width before a table uses it.
QString TSqlDialect::NoCaseText(TDbDriver driver, int width) {
    if (driver == TDbDriver::PostgreSQL)
        return QStringLiteral("citext_%1").arg(width);
    return QStringLiteral("text(%1) collate nocase").arg(width);
}

QString TSqlDialect::CreateNoCaseTypes(TDbDriver driver, const QList<int> &widths) {
    // An empty list must stop here: it would produce "array[]", which PostgreSQL rejects because
    // the element type is unknown.
    if (driver != TDbDriver::PostgreSQL || widths.isEmpty())
        return QString();
    QStringList list;
    for (int w : widths)
        list << QString::number(w);
    return QStringLiteral(
               "do $tx$\n"
               "declare w integer;\n"
               "begin\n"
               "    if not exists (select 1 from pg_extension where extname = 'citext') then\n"
               "        create extension citext;\n"
               "    end if;\n"
               "    foreach w in array array[%1] loop\n"
               "        if not exists (select 1 from pg_type where typname = 'citext_' || w and\n"
               "                typnamespace = current_schema()::regnamespace) then\n"
               "            execute format('create domain %I as citext check "
               "(char_length(value) <= %s)',\n"
               "                'citext_' || w, w);\n"
               "        end if;\n"
               "    end loop;\n"
               "end\n"
               "$tx$;\n")
        .arg(list.join(QStringLiteral(", ")));
}

namespace {

bool IsIdentChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Index just past a quoted text or comment starting at i, or i when none starts there.
qsizetype SkipQuoted(const QString &s, qsizetype i) {
    const qsizetype n = s.size();
    const QChar c = s.at(i);
    if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[') ||
        c == QLatin1Char('`')) {
        const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
        for (qsizetype j = i + 1; j < n; ++j) {
            if (s.at(j) == close) {
                // A doubled quote stands for one quote inside the text, so 'a''b' is skipped as a
                // single piece. A "]" has no such doubling here and ends the name at once.
                if (close != QLatin1Char(']') && j + 1 < n && s.at(j + 1) == close) {
                    ++j;
                    continue;
                }
                return j + 1;
            }
        }
        // Without a closing quote, everything to the end counts as quoted.
        return n;
    }
    if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
        // The newline itself is left out of the comment and is copied later as ordinary text.
        const qsizetype e = s.indexOf(QLatin1Char('\n'), i);
        return e < 0 ? n : e;
    }
    if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
        const qsizetype e = s.indexOf(QStringLiteral("*/"), i + 2);
        return e < 0 ? n : e + 2;
    }
    return i;
}

// Splits the arguments of a call whose "(" is at open; returns the index of its ")" or -1.
qsizetype SplitArgs(const QString &s, qsizetype open, QStringList &args) {
    // The scan starts on the opening bracket, which raises depth to 1, so only commas at depth 1
    // separate arguments: "(f(a, b), 2)" gives "f(a, b)" and "2". Brackets and commas inside
    // quotes or comments are skipped and do not count.
    int depth = 0;
    qsizetype start = open + 1;
    for (qsizetype i = open; i < s.size();) {
        const qsizetype skip = SkipQuoted(s, i);
        if (skip != i) {
            i = skip;
            continue;
        }
        const QChar c = s.at(i);
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')')) {
            if (--depth == 0) {
                args << s.mid(start, i - start).trimmed();
                return i;
            }
        } else if (c == QLatin1Char(',') && depth == 1) {
            args << s.mid(start, i - start).trimmed();
            start = i + 1;
        }
        ++i;
    }
    return -1;
}

QString TranslateCalls(TDbDriver driver, const QString &s) {
    QString out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype skip = SkipQuoted(s, i);
        if (skip != i) {
            QString piece = s.mid(i, skip - i);
            // Jet reads a double-quoted text as a string; PostgreSQL reads it as a name.
            if (driver == TDbDriver::PostgreSQL && piece.startsWith(QLatin1Char('"'))) {
                // The doubled double quotes are undone before single quotes are doubled: "O'Neil"
                // becomes 'O''Neil'.
                QString inner = piece.mid(1, piece.size() - 2);
                inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
                inner.replace(QLatin1Char('\''), QStringLiteral("''"));
                piece = QLatin1Char('\'') + inner + QLatin1Char('\'');
            }
            out += piece;
            i = skip;
            continue;
        }
        if (IsIdentChar(s.at(i)) && (i == 0 || !IsIdentChar(s.at(i - 1)))) {
            qsizetype e = i;
            while (e < n && IsIdentChar(s.at(e)))
                ++e;
            const QString word = s.mid(i, e - i).toLower();
            qsizetype p = e;
            while (p < n && s.at(p).isSpace())
                ++p;
            // The bracket is what marks a call, so the "left" of "left join" is copied as it is.
            if (p < n && s.at(p) == QLatin1Char('(') &&
                (word == QLatin1String("right") || word == QLatin1String("left") ||
                 word == QLatin1String("iif"))) {
                QStringList args;
                const qsizetype close = SplitArgs(s, p, args);
                const int want = word == QLatin1String("iif") ? 3 : 2;
                // A call with no closing bracket or another number of arguments is not rewritten:
                // its word is copied and the scan goes on inside the brackets, where nested calls
                // are still found.
                if (close > 0 && args.size() == want) {
                    for (QString &a : args)
                        a = TranslateCalls(driver, a);
                    if (word == QLatin1String("right"))
                        out += TSqlDialect::Right(driver, args[0], args[1]);
                    else if (word == QLatin1String("left"))
                        out += TSqlDialect::Left(driver, args[0], args[1]);
                    else
                        out += TSqlDialect::Iif(args[0], args[1], args[2]);
                    // Scanning resumes behind the call, so the generated text, which on PostgreSQL
                    // contains right( or left( itself, is not translated again.
                    i = close + 1;
                    continue;
                }
            }
            out += s.mid(i, e - i);
            i = e;
            continue;
        }
        out += s.at(i++);
    }
    return out;
}

} // namespace

QString TSqlDialect::TranslateJet(TDbDriver driver, const QString &sql) {
    QString s = TranslateCalls(driver, sql);
    // A leading "select [distinct] top n" becomes a limit at the end of the statement.
    static const QRegularExpression topRe(
        QStringLiteral(
            "^((?:\\s|--[^\\n]*\\n|/\\*.*?\\*/)*select\\s+(?:distinct\\s+)?)top\\s+(\\d+)\\s+"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = topRe.match(s);
    if (m.hasMatch()) {
        // "select distinct top 5 a from t;" becomes "select distinct a from t limit 5;". The
        // pattern is anchored at the start, so a "top" in a subquery stays.
        const int n = m.captured(2).toInt();
        s = m.captured(1) + s.mid(m.capturedEnd(0));
        // Steps back over trailing blanks and semicolons, because the limit has to stand before
        // the end of the statement.
        qsizetype end = s.size();
        while (end > 0 && (s.at(end - 1).isSpace() || s.at(end - 1) == QLatin1Char(';')))
            --end;
        s = s.left(end) + Limit(n) + s.mid(end);
    }
    return s;
}

} // namespace Platform
