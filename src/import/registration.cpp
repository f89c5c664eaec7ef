/*
 * Adds Prepared_TXT's loader type to the registrar the caller passes in.
 */
#include "import/registration.h"

#include "import/prepared_txt.h"

namespace Korimo::Loaders::Universal {

void RegisterLoaders(TLoaderRegistrar &Loaders) {
    Loaders.Add<Prepared_TXT::TLoader>();
}

} // namespace Korimo::Loaders::Universal
