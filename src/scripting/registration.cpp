/*
 * Adds the script plug-in reader to the loaders through the given registrar.
 */
#include "scripting/registration.h"

#include "scripting/pascalplugin.h"

namespace Korimo::Loaders::Universal {

void RegisterScriptLoaders(TLoaderRegistrar &Loaders) {
    Loaders.Add<PascalPlugin::TLoader>();
}

} // namespace Korimo::Loaders::Universal
