#include "readers/groups.h"

#include "readers/megafon/center_html_var_1.h"
#include "readers/megafon/center_html_var_2.h"
#include "readers/megafon/dv_html.h"
#include "readers/megafon/federal_txt.h"
#include "readers/megafon/kavkaz_html.h"

namespace Korimo::Loaders::Megafon {

// The group's readers, in the order the load window lists them: one Loaders.Add<...>() each.
void RegisterLoaders(TLoaderRegistrar &Loaders) {
    Loaders.Add<Center_HTML_var_1::TLoader>();
    Loaders.Add<Center_HTML_var_2::TLoader>();
    Loaders.Add<Kavkaz_HTML::TLoader>();
    Loaders.Add<DV_HTML::TLoader>();
    Loaders.Add<Federal_TXT::TLoader>();
}

} // namespace Korimo::Loaders::Megafon
