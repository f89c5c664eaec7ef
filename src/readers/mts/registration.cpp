#include "readers/groups.h"

#include "readers/mts/html_var_1.h"
#include "readers/mts/html_var_2.h"
#include "readers/mts/xls.h"
#include "readers/mts/xml_sax.h"

namespace Korimo::Loaders::MTS {

// The group's readers, in the order the load window lists them: one Loaders.Add<...>() each.
void RegisterLoaders(TLoaderRegistrar &Loaders) {
    Loaders.Add<HTML_var_1::TLoader>();
    Loaders.Add<HTML_var_2::TLoader>();
    Loaders.Add<XML_SAX::TLoader>();
    Loaders.Add<XLS::TLoader>();
}

} // namespace Korimo::Loaders::MTS
