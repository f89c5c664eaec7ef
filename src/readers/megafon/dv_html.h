#pragma once

#include "readers/megafon/center_html_var_2.h"

namespace Korimo::Loaders::Megafon::DV_HTML {

// The Far East branch's pages: the layout of the Centre (variant 2) reader.
class TLoader : public Center_HTML_var_2::TLayoutLoader {
public:
    TLoader();
};

} // namespace Korimo::Loaders::Megafon::DV_HTML
