#pragma once

#include "platform/rtl/formatsettings.h"

namespace Korimo::Loaders {

// The date, time and decimal separators the conversions read a file's texts with; a reader
// sets them as its load begins.
inline void SetSeparators(char Date, char Time, char Decimal) {
    Rtl::TFormatSettings &fs = Rtl::FormatSettings();
    fs.DateSeparator = QLatin1Char(Date);
    fs.TimeSeparator = QLatin1Char(Time);
    fs.DecimalSeparator = QLatin1Char(Decimal);
}

} // namespace Korimo::Loaders
