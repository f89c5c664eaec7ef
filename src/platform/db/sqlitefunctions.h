#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>

struct sqlite3;

namespace Platform {

// Replaces SQLite's ASCII-only case handling on one connection: lower(), upper(), the
// NOCASE collation and LIKE fold every Unicode letter (Cyrillic included). Also adds the
// aggregate distinct_texts(x): the distinct texts of x (NULL as "") in one value, compared
// byte by byte, read back with DistinctTextsOf.
// Returns false when SQLite refused a registration.
bool RegisterUnicodeFunctions(sqlite3 *db);

// The texts of a distinct_texts() value in the order they first came.
QList<QByteArray> DistinctTextsOf(const QByteArray &Packed);

// Case-insensitive comparison as the NOCASE collation does it (<0, 0, >0).
int CompareNoCase(const char *a, int lenA, const char *b, int lenB);
// LIKE with "%" and "_" over case-folded text; escape is 0 or the escape character.
bool LikeNoCase(const QString &pattern, const QString &text, QChar escape);

} // namespace Platform
