#pragma once

// The value added tax the reports add to costs on request.

#include "platform/rtl/currency.h"

namespace Korimo::Reports {

// Costs times this factor include the tax (18%).
constexpr Rtl::Currency VatFactor() {
    return Rtl::Currency::FromRaw(11800);
}

} // namespace Korimo::Reports
