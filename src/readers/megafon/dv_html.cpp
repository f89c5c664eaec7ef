/*
 * Gives the Far East reader its own title and raise identifier; reading the pages is left wholly
 * to the inherited LoadDetail.
 */
#include "readers/megafon/dv_html.h"

namespace Korimo::Loaders::Megafon::DV_HTML {

TLoader::TLoader()
    : Center_HTML_var_2::TLayoutLoader(QStringLiteral("{BBB86A8C-3821-405B-9FBB-933C36A875F9}")) {
    SetLoaderInfo(QStringLiteral("Мегафон: Дальний Восток"), QStringLiteral("01.07.2014"),
                  QString(), QStringLiteral("*.html"),
                  QStringLiteral("*.HTM;*.HTML|*.HTM;*.HTML|*.*|*.*"));
}

} // namespace Korimo::Loaders::Megafon::DV_HTML
