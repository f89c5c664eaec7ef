#include "storage/storagevalues.h"

namespace Korimo {

QDateTime LastReestrBaseChanged;

} // namespace Korimo
