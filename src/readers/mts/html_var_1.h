#pragma once

#include "readers/mts/html_common.h"

namespace Korimo::Loaders::MTS::HTML_var_1 {

// The bill and call detail as an HTML page, first layout; a failed file raises.
class TLoader : public HtmlCommon::TMtsHtmlLoader {
public:
    TLoader();
};

} // namespace Korimo::Loaders::MTS::HTML_var_1
