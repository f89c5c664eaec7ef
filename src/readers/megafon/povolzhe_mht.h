#pragma once

#include "readers/megafon/povolzhe_fixed.h"

namespace Korimo::Loaders::Megafon::Povolzhe_MHT {

// The Volga call statement in fixed columns inside an MHT archive, read as raw lines.
class TLoader : public Povolzhe_Fixed::TFixedColumnsLoader {
public:
    TLoader();
};

} // namespace Korimo::Loaders::Megafon::Povolzhe_MHT
