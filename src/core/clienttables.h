#pragma once

// The client tables a load may write beside the calls of a detail, as the load hands them to a
// reader: a reader reaches the detail's database only through this.

#include <QString>

#include <memory>

namespace Korimo::Types {

// The name-and-value tables some client installations keep beside the calls of a detail.
enum class TClientTable { Customer, Customer_151_152, Customer_213 };

// Appends rows to one client table (creating it on first use).
class IClientTableWriter {
public:
    virtual ~IClientTableWriter() = default;
    // Customer_151_152 and Customer_213 (Customer: no account, bill or phone).
    virtual void StoreCustomerField(const QString &fieldName, const QString &fieldValue) = 0;
    // Customer: the account and bill numbers, the fact and its phone.
    virtual void StoreCustomerField(const QString &licNum, const QString &billNum,
                                    const QString &fieldName, const QString &phoneNum,
                                    const QString &fieldValue) = 0;
};

// The client tables of the detail being loaded.
class IClientTables {
public:
    virtual ~IClientTables() = default;
    // A writer of one table; it lives no longer than this object.
    virtual std::unique_ptr<IClientTableWriter> OpenTable(TClientTable table) = 0;
};

} // namespace Korimo::Types
