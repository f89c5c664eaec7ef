/*
 * Sorts a driver error into a duplicate key or any other failure, by its native code first and by
 * the message text when the code does not settle it.
 */
#include "dberror.h"

namespace Platform {

TDbErrorKind ClassifyDbError(const QString &nativeCode, const QString &text) {
    // SQLite: SQLITE_CONSTRAINT_PRIMARYKEY (1555), SQLITE_CONSTRAINT_UNIQUE (2067);
    // PostgreSQL: unique_violation 23505.
    const QString code = nativeCode.trimmed();
    if (code == QLatin1String("1555") || code == QLatin1String("2067") ||
        code == QLatin1String("23505"))
        return TDbErrorKind::DuplicateKey;
    // SQLite's wording still identifies a duplicate reported under another code.
    if (text.contains(QLatin1String("UNIQUE constraint failed")))
        return TDbErrorKind::DuplicateKey;
    return TDbErrorKind::Other;
}

} // namespace Platform
