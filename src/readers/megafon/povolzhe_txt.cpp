/*
 * Sets up the shared fixed-column reader with the plain text layout.
 */
#include "readers/megafon/povolzhe_txt.h"

namespace Korimo::Loaders::Megafon::Povolzhe_TXT {

TLoader::TLoader() : TFixedColumnsLoader(Povolzhe_Fixed::TextLayout()) {}

} // namespace Korimo::Loaders::Megafon::Povolzhe_TXT
