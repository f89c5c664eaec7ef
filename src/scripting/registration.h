#pragma once

#include "import/loaderscollection.h"

namespace Korimo::Loaders::Universal {

// The universal readers that need the script engine, in the load window's order; they come
// after those of RegisterLoaders.
void RegisterScriptLoaders(TLoaderRegistrar &Loaders);

} // namespace Korimo::Loaders::Universal
