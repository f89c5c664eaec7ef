/*
 * Binds the shared fixed-column reader to the HTML layout, adding nothing else.
 */
#include "readers/megafon/povolzhe_html_var_1.h"

namespace Korimo::Loaders::Megafon::Povolzhe_HTML_var_1 {

TLoader::TLoader() : TFixedColumnsLoader(Povolzhe_Fixed::HtmlLayout()) {}

} // namespace Korimo::Loaders::Megafon::Povolzhe_HTML_var_1
