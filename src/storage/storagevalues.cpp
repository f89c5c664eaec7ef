#include "storage/storagevalues.h"

namespace Korimo {

QDateTime LastReestrBaseChanged;
QString PhoneDetailCaptionSuffix;

} // namespace Korimo
