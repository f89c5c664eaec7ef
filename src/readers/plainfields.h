#pragma once

#include "platform/rtl/currency.h"

#include <QByteArrayView>

namespace Korimo::Loaders::PlainFields {

// Whole digits (up to twelve) with up to four decimals after "," or ".", in ASCII: the money
// CommonMethods::MyStrToCurr reads from the same text, exactly. False for any other text,
// which the caller hands to that routine.
bool Money(QByteArrayView text, Rtl::Currency &value);

} // namespace Korimo::Loaders::PlainFields
