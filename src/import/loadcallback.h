#pragma once

#include "core/callrec.h"

#include <functional>

namespace Korimo::Types {

// The record receiver: the reader's current record (null when only progress is reported),
// which the receiver may only read and copies if it keeps anything, and the progress value,
// meant to lie in 0..100 but handed over as the reader gave it.
using TLoadCallBack = std::function<void(const TCallRec *CallRec, int LoadPercent)>;

} // namespace Korimo::Types
