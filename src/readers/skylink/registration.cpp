#include "readers/groups.h"

namespace Korimo::Loaders::Skylink {

// The group's readers, in the order the load window lists them: one Loaders.Add<...>() each.
void RegisterLoaders(TLoaderRegistrar &Loaders) {
    Q_UNUSED(Loaders);
}

} // namespace Korimo::Loaders::Skylink
