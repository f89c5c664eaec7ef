#include "readers/groups.h"

#include "readers/skylink/moscow_svod_html.h"
#include "readers/skylink/ural_html.h"
#include "readers/skylink/ural_txt.h"

namespace Korimo::Loaders::Skylink {

// The group's readers, in the order the load window lists them: one Loaders.Add<...>() each.
void RegisterLoaders(TLoaderRegistrar &Loaders) {
    Loaders.Add<Moscow_SVOD_HTML::TLoader>();
    Loaders.Add<Ural_TXT::TLoader>();
    Loaders.Add<Ural_HTML::TLoader>();
}

} // namespace Korimo::Loaders::Skylink
