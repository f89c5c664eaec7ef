#pragma once

#include "core/clienttables.h"
#include "platform/db/connection.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

namespace Platform {
class TADOQuery;
}

namespace Korimo::Storage {

using TCustomerTable = Korimo::Types::TClientTable;

// Appends rows to one client table of the database behind a detail connection, creating the
// table on first use (an existing table of that name in any letter case counts as present).
// Rows are only appended; values are bound. On a server database, which holds every detail,
// each row carries the connection's detail (TADOConnection::DetailName) in DetailColumn, and
// the readers of the tables (SelectRows) see only the rows of their own detail.
class TCustomerWriter : public Korimo::Types::IClientTableWriter {
public:
    TCustomerWriter(Platform::TADOConnection &detail, TCustomerTable table);

    static QString TableName(TCustomerTable table);
    static const QList<TCustomerTable> &Tables();

    // The column that keys the rows by their detail, and whether the connection's tables
    // have it (server mode).
    static QString DetailColumn() { return QStringLiteral("DetName"); }
    static bool Keyed(const Platform::TADOConnection &c) {
        return c.Driver() == Platform::TDbDriver::PostgreSQL;
    }
    // Server mode: adds the key column to a table made before rows were keyed (its rows keep
    // no detail and are read by none). True when added; false when the table has it, does
    // not exist, or the database is not keyed.
    static bool AddDetailColumn(Platform::TADOConnection &c, TCustomerTable table);
    // Points q at the rows of the table that belong to the detail of q's connection, first
    // appended first: "select <columns> from <table> [where <condition>] order by id"; the
    // condition's values are bound before the detail's.
    static void SelectRows(Platform::TADOQuery &q, TCustomerTable table, const QString &columns,
                           const QString &condition = QString(), const QVariantList &values = {});
    // Server mode: the rows of a detail follow it to its new name, or go with it.
    static void RenameDetail(Platform::TADOConnection &c, const QString &oldName,
                             const QString &newName);
    static void DeleteDetail(Platform::TADOConnection &c, const QString &name);

    // Creates the table when the database lacks it (on a server, adds the key column to an
    // older one).
    void EnsureCustomerTable();
    // Customer_151_152 and Customer_213 (Customer: no account, bill or phone).
    void StoreCustomerField(const QString &fieldName, const QString &fieldValue) override;
    // Customer: the writer's current account and bill numbers, the fact and its phone.
    void StoreCustomerField(const QString &licNum, const QString &billNum, const QString &fieldName,
                            const QString &phoneNum, const QString &fieldValue) override;

private:
    // Runs the insert of the given columns, with the detail key on a server.
    void Insert(const QStringList &columns, QVariantList values);
    // The client tables of the database that carry the key column.
    static QStringList KeyedTables(Platform::TADOConnection &c);

    Platform::TADOConnection &FDetail;
    TCustomerTable FTable;
    bool FEnsured = false;
};

// The client tables of one detail connection, as a load hands them to its reader.
class TDetailClientTables : public Korimo::Types::IClientTables {
public:
    explicit TDetailClientTables(Platform::TADOConnection &detail) : FDetail(detail) {}
    std::unique_ptr<Korimo::Types::IClientTableWriter>
    OpenTable(Korimo::Types::TClientTable table) override {
        return std::make_unique<TCustomerWriter>(FDetail, table);
    }

private:
    Platform::TADOConnection &FDetail;
};

} // namespace Korimo::Storage
