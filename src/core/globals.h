#pragma once

#include "platform/rtl/currency.h"

#include <QString>

namespace Platform {
class TMemIniFile;
}

namespace Korimo {

// Program-wide values; see CommonMethods for the command line that sets WorkDir.

// The working folder, absolute, always ending in "/".
extern QString WorkDir;
// Trailing characters of a number compared with the directory keys.
extern int CompareDigits;
// Decimals of money in grid cells.
extern int RoundCost;
// Cost correction: -1 off, 0 multiply, 1 divide by CorrectCostFactor.
extern int CorrectCostCode;
// The correction constant; never 0.
extern Rtl::Currency CorrectCostFactor;

// The settings file held in memory for the whole run (owned by the main window); null
// until it is opened. Window positions, column widths and directory names live in it.
extern Platform::TMemIniFile *IniFile;

} // namespace Korimo
