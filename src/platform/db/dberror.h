#pragma once

#include "platform/rtl/exception.h"

#include <QString>

namespace Platform {

enum class TDbErrorKind { Other, DuplicateKey };

// Every error of the database layer: the run-time library's database error, with the kind
// of failure for callers that treat a duplicate key on their own.
class EDbError : public Rtl::EDatabaseError {
public:
    explicit EDbError(const QString &message, TDbErrorKind kind = TDbErrorKind::Other)
        : Rtl::EDatabaseError(message), FKind(kind) {}
    TDbErrorKind Kind() const { return FKind; }
    bool IsDuplicateKey() const { return FKind == TDbErrorKind::DuplicateKey; }

private:
    TDbErrorKind FKind;
};

// The kind of a driver error from its native code (SQLite extended result code, PostgreSQL
// SQLSTATE) and text.
TDbErrorKind ClassifyDbError(const QString &nativeCode, const QString &text);

[[noreturn]] inline void RaiseDbError(const QString &message,
                                      TDbErrorKind kind = TDbErrorKind::Other) {
    throw EDbError(message, kind);
}

} // namespace Platform
