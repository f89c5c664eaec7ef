#pragma once

#include "import/loaderscollection.h"

namespace Korimo::Loaders::Universal {

// The universal readers that live in this library, in the load window's order.
void RegisterLoaders(TLoaderRegistrar &Loaders);

} // namespace Korimo::Loaders::Universal
