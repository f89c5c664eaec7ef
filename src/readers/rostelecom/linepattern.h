#pragma once

#include "import/simpleexpr.h"

namespace Korimo::Loaders::Rostelecom {

// The line expressions of the Rostelecom readers: the simple-expression matcher in its text
// form (Cyrillic literals and nested groups; no classes and no "$").
class TLinePattern : public TSimpleExpr {
public:
    explicit TLinePattern(const QString &Expression) : TSimpleExpr(Expression, Form::Text) {}

    // Lines longer than this are searched by the expression engine.
    static constexpr qsizetype LongLine = MaxOwnLength;
};

} // namespace Korimo::Loaders::Rostelecom
