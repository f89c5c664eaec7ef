#pragma once

// The directory entry of one number as the phone type dialog reads and writes it: one
// statement per change on reestr_Phones, values bound.

#include "storage/reestrphones.h"

#include <QString>

#include <optional>

namespace Platform {
class TADOConnection;
}

namespace Korimo::Storage {

class TPhoneTypeStore {
public:
    explicit TPhoneTypeStore(Platform::TADOConnection *Connection);

    // phone_type and Alias of the row of the key; none when the key is in no directory.
    std::optional<TKnownPhone> Find(const QString &PhoneNum10) const;
    // Another directory and alias for the rows of the key.
    void Update(const QString &PhoneNum10, const QString &PhoneType, const QString &Alias);
    // A new row with only the key, the number, the directory and the alias.
    void Insert(const QString &PhoneNum10, const QString &PhoneNum, const QString &PhoneType,
                const QString &Alias);
    // The rows of the key.
    void Delete(const QString &PhoneNum10);

private:
    Platform::TADOConnection *FConnection;
};

} // namespace Korimo::Storage
