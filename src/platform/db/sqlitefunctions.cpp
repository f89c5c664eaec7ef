#include "sqlitefunctions.h"

#include <QString>

#include <sqlite3.h>

#include <cstring>

namespace Platform {

namespace {

bool IsAscii(const char *s, int len) {
    for (int i = 0; i < len; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            return false;
    return true;
}

QString ValueText(sqlite3_value *v) {
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

void ResultText(sqlite3_context *ctx, const QString &s) {
    const QByteArray utf8 = s.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void LowerFunc(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    ResultText(ctx, ValueText(argv[0]).toLower());
}

void UpperFunc(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    ResultText(ctx, ValueText(argv[0]).toUpper());
}

void LikeFunc(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    // like(pattern, text [, escape]), as SQLite calls it for "text LIKE pattern".
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    QChar escape;
    if (argc == 3) {
        const QString e = ValueText(argv[2]);
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e.at(0);
    }
    sqlite3_result_int(ctx, LikeNoCase(ValueText(argv[0]), ValueText(argv[1]), escape) ? 1 : 0);
}

int NoCaseCollation(void *, int lenA, const void *a, int lenB, const void *b) {
    return CompareNoCase(static_cast<const char *>(a), lenA, static_cast<const char *>(b), lenB);
}

} // namespace

int CompareNoCase(const char *a, int lenA, const char *b, int lenB) {
    if (IsAscii(a, lenA) && IsAscii(b, lenB)) {
        const int n = qMin(lenA, lenB);
        for (int i = 0; i < n; ++i) {
            int ca = static_cast<unsigned char>(a[i]);
            int cb = static_cast<unsigned char>(b[i]);
            if (ca >= 'A' && ca <= 'Z')
                ca += 'a' - 'A';
            if (cb >= 'A' && cb <= 'Z')
                cb += 'a' - 'A';
            if (ca != cb)
                return ca - cb;
        }
        return lenA - lenB;
    }
    const QString sa = QString::fromUtf8(a, lenA).toCaseFolded();
    const QString sb = QString::fromUtf8(b, lenB).toCaseFolded();
    return sa.compare(sb, Qt::CaseSensitive);
}

bool LikeNoCase(const QString &patternIn, const QString &textIn, QChar escape) {
    const QString p = patternIn.toCaseFolded();
    const QString t = textIn.toCaseFolded();
    // Iterative matcher with backtracking to the last "%".
    qsizetype pi = 0, ti = 0, starP = -1, starT = 0;
    while (ti < t.size()) {
        if (pi < p.size()) {
            const QChar c = p.at(pi);
            if (!escape.isNull() && c == escape && pi + 1 < p.size()) {
                if (p.at(pi + 1) == t.at(ti)) {
                    pi += 2;
                    ++ti;
                    continue;
                }
            } else if (c == QLatin1Char('%')) {
                starP = pi++;
                starT = ti;
                continue;
            } else if (c == QLatin1Char('_') || c == t.at(ti)) {
                ++pi;
                ++ti;
                continue;
            }
        }
        if (starP < 0)
            return false;
        pi = starP + 1;
        ti = ++starT;
    }
    while (pi < p.size() && p.at(pi) == QLatin1Char('%'))
        ++pi;
    return pi == p.size();
}

bool RegisterUnicodeFunctions(sqlite3 *db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    bool ok = true;
    ok &= sqlite3_create_function_v2(db, "lower", 1, flags, nullptr, LowerFunc, nullptr, nullptr,
                                     nullptr) == SQLITE_OK;
    ok &= sqlite3_create_function_v2(db, "upper", 1, flags, nullptr, UpperFunc, nullptr, nullptr,
                                     nullptr) == SQLITE_OK;
    ok &= sqlite3_create_function_v2(db, "like", 2, flags, nullptr, LikeFunc, nullptr, nullptr,
                                     nullptr) == SQLITE_OK;
    ok &= sqlite3_create_function_v2(db, "like", 3, flags, nullptr, LikeFunc, nullptr, nullptr,
                                     nullptr) == SQLITE_OK;
    ok &= sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, NoCaseCollation,
                                      nullptr) == SQLITE_OK;
    return ok;
}

} // namespace Platform
