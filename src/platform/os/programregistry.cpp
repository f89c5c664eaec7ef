/*
 * Reads and writes single string values in a native per-user QSettings store. Each call opens its
 * own store object, so no state is kept between calls.
 */
#include "platform/os/programregistry.h"

#include <QSettings>

namespace Platform {

bool TProgramRegistry::WriteString(const QString &name, const QString &value, QString *error) {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, Organization(), Application());
    if (!store.isWritable()) {
        if (error)
            *error = QStringLiteral("Нет доступа на запись к \"%1\"").arg(store.fileName());
        return false;
    }
    store.setValue(name, value);
    // setValue by itself may leave the change in memory; sync pushes it to the store, so the
    // status tested next covers the actual write.
    store.sync();
    if (store.status() != QSettings::NoError) {
        if (error)
            *error = QStringLiteral("Не удалось записать \"%1\"").arg(store.fileName());
        return false;
    }
    return true;
}

QString TProgramRegistry::ReadString(const QString &name, const QString &defaultValue) {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, Organization(), Application());
    return store.value(name, defaultValue).toString();
}

QString TProgramRegistry::StoreFileName() {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, Organization(), Application());
    return store.fileName();
}

} // namespace Platform
