#pragma once

#include "import/loaderscollection.h"

#include <QList>

namespace Korimo::Loaders {

// Every reader of the system with its group, in registration order.
QList<TLoadersCollection::TRegistration> RegisteredLoaders();

} // namespace Korimo::Loaders
