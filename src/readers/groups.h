#pragma once

#include "import/loaderscollection.h"

// The registration function of each operator group, defined by the group's folder in its
// registration.cpp: it adds the group's readers in the load window's order. A group without
// readers yet defines it empty, so a new reader touches only its own folder.
namespace Korimo::Loaders {

namespace MTS {
void RegisterLoaders(TLoaderRegistrar &Loaders);
}
namespace BeeLine {
void RegisterLoaders(TLoaderRegistrar &Loaders);
}
namespace Megafon {
void RegisterLoaders(TLoaderRegistrar &Loaders);
}
namespace Tele2 {
void RegisterLoaders(TLoaderRegistrar &Loaders);
}
namespace Rostelecom {
void RegisterLoaders(TLoaderRegistrar &Loaders);
}
namespace Skylink {
void RegisterLoaders(TLoaderRegistrar &Loaders);
}
namespace Ukraine {
void RegisterLoaders(TLoaderRegistrar &Loaders);
}
namespace Other {
void RegisterLoaders(TLoaderRegistrar &Loaders);
}

} // namespace Korimo::Loaders
