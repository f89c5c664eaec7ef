#include "readers/loaderregistry.h"

#include "import/registration.h"
#include "readers/groups.h"
#include "scripting/registration.h"

namespace Korimo::Loaders {

namespace {

// The universal readers: those of the import library, then the script plug-in reader.
void RegisterUniversal(TLoaderRegistrar &Loaders) {
    Universal::RegisterLoaders(Loaders);
    Universal::RegisterScriptLoaders(Loaders);
}

} // namespace

// The groups in registration order; each group's own file lists its readers. The group
// "Ростелеком" is registered before "Скайлинк" although the group list names "Скайлинк" first.
QList<TLoadersCollection::TRegistration> RegisteredLoaders() {
    QList<TLoadersCollection::TRegistration> table;
    const auto group = [&table](const QString &name, void (*Register)(TLoaderRegistrar &)) {
        TLoaderRegistrar loaders(table, name);
        Register(loaders);
    };
    group(QStringLiteral("МТС"), MTS::RegisterLoaders);
    group(QStringLiteral("БиЛайн"), BeeLine::RegisterLoaders);
    group(QStringLiteral("Мегафон"), Megafon::RegisterLoaders);
    group(QStringLiteral("Теле2"), Tele2::RegisterLoaders);
    group(QStringLiteral("Ростелеком"), Rostelecom::RegisterLoaders);
    group(QStringLiteral("Скайлинк"), Skylink::RegisterLoaders);
    group(QStringLiteral("Украина"), Ukraine::RegisterLoaders);
    group(QStringLiteral("Другие"), Other::RegisterLoaders);
    group(QStringLiteral("Универсальный"), RegisterUniversal);
    return table;
}

} // namespace Korimo::Loaders
