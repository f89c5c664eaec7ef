#pragma once

#include "platform/regexpr/regexpr.h"

namespace Korimo::Classes::Plugins::TRegExp {

// The regular expression that scripts see: the platform's class with nothing added but the
// members the script binding names.
class TRegExp : public Platform::TRegExpr {
public:
    using Platform::TRegExpr::TRegExpr;
};

} // namespace Korimo::Classes::Plugins::TRegExp
