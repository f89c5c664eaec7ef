#pragma once

#include "analysis/abcdefdecoder.h"

namespace Korimo::Classes::AbcDefDecoder {

// Display names and icon names of the plan's operators, as the main window sets them at
// start-up: the large mobile operators get their short names and own icons, every other
// operator the common icon. Names are compared exactly.
void AdjustOperatorNames(TOperators &Operators);

} // namespace Korimo::Classes::AbcDefDecoder
