#pragma once

#include "readers/megafon/povolzhe_fixed.h"

namespace Korimo::Loaders::Megafon::Povolzhe_HTML_var_1 {

// The Volga call statement in fixed columns inside an HTML page.
class TLoader : public Povolzhe_Fixed::TFixedColumnsLoader {
public:
    TLoader();
};

} // namespace Korimo::Loaders::Megafon::Povolzhe_HTML_var_1
