#pragma once

#include "readers/mts/html_common.h"

namespace Korimo::Loaders::MTS::HTML_var_2 {

// The bill and call detail as an HTML page, second layout (a fifth charge, "CALLS_PLATA");
// a failed file shows the error box.
class TLoader : public HtmlCommon::TMtsHtmlLoader {
public:
    TLoader();
};

} // namespace Korimo::Loaders::MTS::HTML_var_2
