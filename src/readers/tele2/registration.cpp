#include "readers/groups.h"

#include "readers/tele2/corporate_xml.h"
#include "readers/tele2/onephone_html.h"

namespace Korimo::Loaders::Tele2 {

// The group's readers, in the order the load window lists them: one Loaders.Add<...>() each.
void RegisterLoaders(TLoaderRegistrar &Loaders) {
    Loaders.Add<Corporate_XML::TLoader>();
    Loaders.Add<OnePhone_HTML::TLoader>();
}

} // namespace Korimo::Loaders::Tele2
