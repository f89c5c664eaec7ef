#include "readers/loaderregistry.h"

#include "import/prepared_txt.h"

#include <memory>

namespace Korimo::Loaders {

namespace {

template <class Loader> TLoadersCollection::TRegistration Row(const char *group) {
    return {QString::fromUtf8(group), []() -> ILoaderPtr { return std::make_shared<Loader>(); }};
}

} // namespace

// One row per reader, in the order the load window lists them. The groups "Ростелеком" and
// "Скайлинк" are registered in this order although the group list names "Скайлинк" first.
QList<TLoadersCollection::TRegistration> RegisteredLoaders() {
    return {
        // "МТС"
        // "БиЛайн"
        // "Мегафон"
        // "Теле2"
        // "Ростелеком"
        // "Скайлинк"
        // "Украина"
        // "Другие"
        // "Универсальный"
        Row<Universal::Prepared_TXT::TLoader>("Универсальный"),
    };
}

} // namespace Korimo::Loaders
