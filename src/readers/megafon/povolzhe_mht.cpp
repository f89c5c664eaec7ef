/*
 * Sets up the shared fixed-column reader with the MHT layout.
 */
#include "readers/megafon/povolzhe_mht.h"

namespace Korimo::Loaders::Megafon::Povolzhe_MHT {

TLoader::TLoader() : TFixedColumnsLoader(Povolzhe_Fixed::MhtLayout()) {}

} // namespace Korimo::Loaders::Megafon::Povolzhe_MHT
