#pragma once

#include "readers/megafon/povolzhe_fixed.h"

namespace Korimo::Loaders::Megafon::Povolzhe_TXT {

// The Volga call statement as a fixed-column text.
class TLoader : public Povolzhe_Fixed::TFixedColumnsLoader {
public:
    TLoader();
};

} // namespace Korimo::Loaders::Megafon::Povolzhe_TXT
