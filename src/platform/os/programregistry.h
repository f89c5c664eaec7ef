#pragma once

#include <QString>

namespace Platform {

// The per-user values the program keeps outside its working folder (the "registry"): a
// QSettings store of organisation "Korimo", application "Tarvexa".
class TProgramRegistry {
public:
    TProgramRegistry() = delete;

    static QString Organization() { return QStringLiteral("Korimo"); }
    static QString Application() { return QStringLiteral("Tarvexa"); }

    // Writes and flushes a string value; false with the reason in error when the store
    // cannot be written.
    static bool WriteString(const QString &name, const QString &value, QString *error = nullptr);
    static QString ReadString(const QString &name, const QString &defaultValue = QString());
    // The file that holds the values.
    static QString StoreFileName();
};

} // namespace Platform
