#pragma once

#include "connection.h"

#include <QString>

namespace Platform {

// SQL that SQLite and PostgreSQL read alike, for the Jet idioms the program used.
class TSqlDialect {
public:
    // The last n characters of a text expression (Jet "Right(x, n)").
    static QString Right(TDbDriver driver, const QString &expr, const QString &n);
    // The first n characters (Jet "Left(x, n)").
    static QString Left(TDbDriver driver, const QString &expr, const QString &n);
    // Jet "IIF(c, a, b)".
    static QString Iif(const QString &condition, const QString &whenTrue, const QString &whenFalse);
    // The clause that ends a statement to keep its first n rows (Jet "select TOP n").
    static QString Limit(int n);
    // A quoted identifier; inner double quotes doubled.
    static QString QuoteIdentifier(const QString &name);
    // A name as a statement writes it: a plain identifier (ASCII letter or "_", then letters,
    // digits, "_") stays unquoted, so that both backends read it without regard to case, as
    // they read the names of the creation scripts; any other name is quoted.
    static QString Identifier(const QString &name);
    // The column type of case-insensitive text of at most width characters, as local mode
    // keys and compares it: SQLite "text(n) collate nocase" (the Unicode NOCASE of the
    // connection); PostgreSQL the domain citext_<n> over citext (CreateNoCaseTypes).
    static QString NoCaseText(TDbDriver driver, int width);
    // The statements that create the extension citext and the domains citext_<n> for the
    // given widths where they are missing (PostgreSQL; nothing on SQLite).
    static QString CreateNoCaseTypes(TDbDriver driver, const QList<int> &widths);

    // Rewrites Jet text for the driver: Right( and Left( calls, IIF( calls, a leading
    // "select [distinct] top n" (becomes a trailing limit) and double-quoted strings
    // (become single-quoted when the driver needs it). Texts in quotes and comments stay.
    static QString TranslateJet(TDbDriver driver, const QString &sql);
};

} // namespace Platform
