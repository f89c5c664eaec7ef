#pragma once

#include "platform/rtl/currency.h"

#include <QString>

#include <functional>

// Routines that the MTS Excel and XML readers share.
namespace Korimo::Loaders::MTS::Common {

// The text between StartMarker and EndMarker (an empty or missing marker leaves that end),
// HTML entities decoded, trimmed.
QString ExtractText(const QString &Text, const QString &StartMarker, const QString &EndMarker);

// Walks the discount text of a bill: each amount after "-" is a net discount for the numbers
// listed before it. Sets the process-wide decimal separator "." as it reads amounts.
void ForEachDiscount(const QString &Discount,
                     const std::function<void(const QString &Phone, Rtl::Currency Amount)> &Apply);

} // namespace Korimo::Loaders::MTS::Common
