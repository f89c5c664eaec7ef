#include "readers/groups.h"

#include "readers/other/orange_dbf.h"
#include "readers/other/sovintel_dbf.h"

namespace Korimo::Loaders::Other {

// The group's readers, in the order the load window lists them: one Loaders.Add<...>() each.
void RegisterLoaders(TLoaderRegistrar &Loaders) {
    Loaders.Add<Sovintel_DBF::TLoader>();
    Loaders.Add<Orange_DBF::TLoader>();
}

} // namespace Korimo::Loaders::Other
