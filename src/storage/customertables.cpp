#include "storage/customertables.h"

#include "storage/schema.h"

namespace Korimo::Storage {

TCustomerWriter::TCustomerWriter(Platform::TADOConnection &detail, TCustomerTable table)
    : FDetail(detail), FTable(table) {}

QString TCustomerWriter::TableName(TCustomerTable table) {
    switch (table) {
    case TCustomerTable::Customer:
        return QStringLiteral("Customer");
    case TCustomerTable::Customer_151_152:
        return QStringLiteral("Customer_151_152");
    case TCustomerTable::Customer_213:
        return QStringLiteral("Customer_213");
    }
    return {};
}

void TCustomerWriter::EnsureCustomerTable() {
    const QString table = TableName(FTable);
    if (!FDetail.TableNames().contains(table, Qt::CaseInsensitive))
        FDetail.ExecuteScript(
            TSchema::Script(QStringLiteral("create_") + table + QStringLiteral("_sql"),
                            FDetail.Driver()));
    FEnsured = true;
}

void TCustomerWriter::StoreCustomerField(const QString &fieldName, const QString &fieldValue) {
    if (FTable == TCustomerTable::Customer) {
        StoreCustomerField(QString(), QString(), fieldName, QString(), fieldValue);
        return;
    }
    if (!FEnsured)
        EnsureCustomerTable();
    FDetail.Execute(QStringLiteral("insert into ") + TableName(FTable) +
                        QStringLiteral(" (FieldName, FieldValue) values (?, ?)"),
                    {fieldName, fieldValue});
}

void TCustomerWriter::StoreCustomerField(const QString &licNum, const QString &billNum,
                                         const QString &fieldName, const QString &phoneNum,
                                         const QString &fieldValue) {
    if (FTable != TCustomerTable::Customer) {
        StoreCustomerField(fieldName, fieldValue);
        return;
    }
    if (!FEnsured)
        EnsureCustomerTable();
    FDetail.Execute(QStringLiteral("insert into Customer (LicNum, BillNum, FieldName, PhoneNum, "
                                   "FieldValue) values (?, ?, ?, ?, ?)"),
                    {licNum, billNum, fieldName, phoneNum, fieldValue});
}

} // namespace Korimo::Storage
