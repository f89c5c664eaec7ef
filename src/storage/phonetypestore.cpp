/*
 * Looks up, changes, adds and removes directory entries by their PhoneNum10 key, which the caller
 * passes ready made. Reading goes through TReestrPhones, while each change is a single statement
 * run directly on the same connection, with no transaction opened here.
 */
#include "storage/phonetypestore.h"

#include "platform/db/connection.h"

namespace Korimo::Storage {

TPhoneTypeStore::TPhoneTypeStore(Platform::TADOConnection *Connection) : FConnection(Connection) {}

std::optional<TKnownPhone> TPhoneTypeStore::Find(const QString &PhoneNum10) const {
    return TReestrPhones(FConnection).FindKey(PhoneNum10);
}

// Key and PhoneNum stay as they are; only the directory and alias change. A key without a row
// changes nothing and raises no error by itself.
void TPhoneTypeStore::Update(const QString &PhoneNum10, const QString &PhoneType,
                             const QString &Alias) {
    FConnection->Execute(
        QStringLiteral("update reestr_Phones set phone_type=?, Alias=? where PhoneNum10=?"),
        {PhoneType, Alias, PhoneNum10});
}

void TPhoneTypeStore::Insert(const QString &PhoneNum10, const QString &PhoneNum,
                             const QString &PhoneType, const QString &Alias) {
    FConnection->Execute(QStringLiteral("insert into reestr_Phones (PhoneNum10, PhoneNum, "
                                        "phone_type, Alias) values(?, ?, ?, ?)"),
                         {PhoneNum10, PhoneNum, PhoneType, Alias});
}

void TPhoneTypeStore::Delete(const QString &PhoneNum10) {
    FConnection->Execute(QStringLiteral("delete from reestr_Phones where PhoneNum10=?"),
                         {PhoneNum10});
}

} // namespace Korimo::Storage
