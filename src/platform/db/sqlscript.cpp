/*
 * Walks the script once, gathering the current statement in cur and noting in hasCode whether it
 * holds more than blanks and comments. The branches for comments, dollar bodies and quoted text
 * copy a whole span and move i past it, so the ";" test meets only characters outside them.
 * Comments are copied too and stay with the statement around them.
 */
#include "sqlscript.h"

namespace Platform {

QStringList SplitSqlScript(const QString &script) {
    QStringList out;
    QString cur;
    bool hasCode = false;
    const qsizetype n = script.size();
    auto flush = [&] {
        if (hasCode)
            out << cur.trimmed();
        cur.clear();
        hasCode = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = script.at(i);
        if (c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')) {
            // Stops on the line break, or at n when the script ends first. hasCode is left alone,
            // so "-- a;b" by itself yields no statement.
            while (i < n && script.at(i) != QLatin1Char('\n'))
                cur += script.at(i++);
            if (i < n)
                cur += script.at(i);
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && script.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = script.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            cur += script.mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        // A PostgreSQL dollar-quoted body: $$ ... $$ or $tag$ ... $tag$.
        if (c == QLatin1Char('$') && (i == 0 || !(script.at(i - 1).isLetterOrNumber() ||
                                                  script.at(i - 1) == QLatin1Char('_')))) {
            qsizetype j = i + 1;
            while (j < n && (script.at(j).isLetterOrNumber() || script.at(j) == QLatin1Char('_')))
                ++j;
            // A name that starts with a digit is no tag: "$1" is a parameter and goes on as plain
            // characters.
            if (j < n && script.at(j) == QLatin1Char('$') &&
                !(j > i + 1 && script.at(i + 1).isDigit())) {
                // The tag keeps both dollars, so a body opened by "$f$" may hold "$$" and ";" and
                // ends only at the next "$f$".
                const QString tag = script.mid(i, j - i + 1);
                const qsizetype end = script.indexOf(tag, j + 1);
                const qsizetype stop = end < 0 ? n : end + tag.size();
                cur += script.mid(i, stop - i);
                hasCode = true;
                i = stop - 1;
                continue;
            }
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            cur += c;
            hasCode = true;
            for (++i; i < n; ++i) {
                cur += script.at(i);
                if (script.at(i) == close) {
                    // A doubled quote stands for one inside the text: 'it''s; ok' stays whole. A
                    // "]" ends the name at once.
                    if (close != QLatin1Char(']') && i + 1 < n && script.at(i + 1) == close) {
                        cur += script.at(++i);
                        continue;
                    }
                    break;
                }
            }
            continue;
        }
        if (c == QLatin1Char(';')) {
            flush();
            continue;
        }
        if (!c.isSpace())
            hasCode = true;
        cur += c;
    }
    // The last statement needs no ";" after it.
    flush();
    return out;
}

} // namespace Platform
