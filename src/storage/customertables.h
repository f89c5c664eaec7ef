#pragma once

#include "platform/db/connection.h"

#include <QString>

namespace Korimo::Storage {

// The name-and-value tables some client installations keep beside the calls of a detail.
enum class TCustomerTable { Customer, Customer_151_152, Customer_213 };

// Appends rows to one client table of the database behind a detail connection, creating the
// table on first use (an existing table of that name in any letter case counts as present).
// Rows are only appended; values are bound.
class TCustomerWriter {
public:
    TCustomerWriter(Platform::TADOConnection &detail, TCustomerTable table);

    static QString TableName(TCustomerTable table);

    // Creates the table when the database lacks it.
    void EnsureCustomerTable();
    // Customer_151_152 and Customer_213 (Customer: no account, bill or phone).
    void StoreCustomerField(const QString &fieldName, const QString &fieldValue);
    // Customer: the writer's current account and bill numbers, the fact and its phone.
    void StoreCustomerField(const QString &licNum, const QString &billNum,
                            const QString &fieldName, const QString &phoneNum,
                            const QString &fieldValue);

private:
    Platform::TADOConnection &FDetail;
    TCustomerTable FTable;
    bool FEnsured = false;
};

} // namespace Korimo::Storage
