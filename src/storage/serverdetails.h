#pragma once

// The details of server mode: one table per detail, named by it, in the registry's database.

#include <QString>
#include <QStringList>

namespace Platform {
class TADOConnection;
}

namespace Korimo::Storage {

class TServerDetails {
public:
    TServerDetails() = delete;

    // The detail tables of the connection's schema, by name: the tables with every call
    // column of a detail whose names are not reserved.
    static QStringList Names(Platform::TADOConnection &reestr);
    // True for a name Names never lists: a detail of that name would be a registry or client
    // table.
    static bool IsReservedName(const QString &name);
    // An empty detail table; the name must be a valid server detail name.
    static void Create(Platform::TADOConnection &reestr, const QString &name);
    // The rows of the detail in the client tables follow each change (TCustomerWriter).
    // The table and its catalogue row get the new name together.
    static void Rename(Platform::TADOConnection &reestr, const QString &oldName,
                       const QString &newName);
    static void Drop(Platform::TADOConnection &reestr, const QString &name);
    // Drops and creates the table in one transaction: the old rows stay on failure.
    static void Recreate(Platform::TADOConnection &reestr, const QString &name);
};

} // namespace Korimo::Storage
