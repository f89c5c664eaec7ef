/*
 * Appends field rows to the customer tables and builds the queries that read them back. A writer
 * is tied to one connection and one table; its first store makes sure the table exists, and Insert
 * then runs a bound statement. Whether rows carry a detail name is decided by Keyed from the
 * driver, and inserting, selecting, renaming and deleting all follow that one decision. On other
 * drivers the rename and delete calls find no keyed table and do nothing.
 */
#include "storage/customertables.h"

#include "platform/db/query.h"
#include "storage/schema.h"

namespace Korimo::Storage {

TCustomerWriter::TCustomerWriter(Platform::TADOConnection &detail, TCustomerTable table)
    : FDetail(detail), FTable(table) {}

// The name goes into the SQL as text and also forms the name of the creation script, so it has to
// match both. The empty result is reached only by a value outside the enumeration.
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

// KeyedTables walks this list, so a table added to the enumeration must be added here as well, or
// renaming and deleting a detail would pass it by.
const QList<TCustomerTable> &TCustomerWriter::Tables() {
    static const QList<TCustomerTable> tables = {
        TCustomerTable::Customer, TCustomerTable::Customer_151_152, TCustomerTable::Customer_213};
    return tables;
}

namespace {

// Case is ignored because PostgreSQL folds unquoted names to lower case, so DetName can come back
// as detname.
bool HasColumn(Platform::TADOConnection &c, const QString &table, const QString &column) {
    for (const Platform::TDbColumnInfo &i : c.ColumnInfo(table))
        if (i.Name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

bool TCustomerWriter::AddDetailColumn(Platform::TADOConnection &c, TCustomerTable table) {
    const QString name = TableName(table);
    // The driver is tested first, which spares an unkeyed database the catalogue queries.
    if (!Keyed(c) || !c.TableNames().contains(name, Qt::CaseInsensitive) ||
        HasColumn(c, name, DetailColumn()))
        return false;
    TSchema::AddTextColumn(c, name, DetailColumn(), 150);
    return true;
}

QStringList TCustomerWriter::KeyedTables(Platform::TADOConnection &c) {
    QStringList out;
    if (!Keyed(c))
        return out;
    const QStringList present = c.TableNames();
    for (TCustomerTable t : Tables()) {
        const QString name = TableName(t);
        // A table that exists but lacks the key column is left out, as a statement naming DetName
        // would fail on it.
        if (present.contains(name, Qt::CaseInsensitive) && HasColumn(c, name, DetailColumn()))
            out << name;
    }
    return out;
}

void TCustomerWriter::SelectRows(Platform::TADOQuery &q, TCustomerTable table,
                                 const QString &columns, const QString &condition,
                                 const QVariantList &values) {
    // A query without a connection is treated as unkeyed and gets no detail filter.
    Platform::TADOConnection *c = q.Connection();
    QStringList where;
    if (!condition.isEmpty())
        where << condition;
    const bool keyed = c && Keyed(*c);
    // The detail test goes last, matching the parameter order below. With the condition
    // "FieldName=?" the text ends in "where FieldName=? and DetName=? order by id". The condition
    // is joined as it stands, so one containing "or" has to bring its own brackets.
    if (keyed)
        where << DetailColumn() + QStringLiteral("=?");
    QString sql = QStringLiteral("select ") + columns + QStringLiteral(" from ") + TableName(table);
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    q.SetSQL(sql + QStringLiteral(" order by id"));
    for (const QVariant &v : values)
        q.AddParameter(v);
    if (keyed)
        q.AddParameter(c->DetailName());
}

void TCustomerWriter::RenameDetail(Platform::TADOConnection &c, const QString &oldName,
                                   const QString &newName) {
    for (const QString &t : KeyedTables(c))
        c.Execute(QStringLiteral("update %1 set %2=? where %2=?").arg(t, DetailColumn()),
                  {newName, oldName});
}

void TCustomerWriter::DeleteDetail(Platform::TADOConnection &c, const QString &name) {
    for (const QString &t : KeyedTables(c))
        c.Execute(QStringLiteral("delete from %1 where %2=?").arg(t, DetailColumn()), {name});
}

void TCustomerWriter::EnsureCustomerTable() {
    const QString table = TableName(FTable);
    if (!FDetail.TableNames().contains(table, Qt::CaseInsensitive))
        FDetail.ExecuteScript(TSchema::Script(
            QStringLiteral("create_") + table + QStringLiteral("_sql"), FDetail.Driver()));
    else
        AddDetailColumn(FDetail, FTable);
    // Reached only when nothing above has thrown, so a failed creation is tried again by the next
    // store. The flag belongs to this writer; another writer on the same table checks for itself.
    FEnsured = true;
}

// values is taken by copy because the detail name may be appended. Column and value must be added
// together to keep the marks in step: two columns give "values (?, ?)", or three marks on a keyed
// database.
void TCustomerWriter::Insert(const QStringList &columns, QVariantList values) {
    QStringList names = columns;
    if (Keyed(FDetail)) {
        names << DetailColumn();
        values << FDetail.DetailName();
    }
    QStringList marks;
    for (qsizetype i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    FDetail.Execute(QStringLiteral("insert into %1 (%2) values (%3)")
                        .arg(TableName(FTable), names.join(QStringLiteral(", ")),
                             marks.join(QStringLiteral(", "))),
                    values);
}

// The two overloads hand over to each other on opposite tests of FTable, so a call is forwarded at
// most once. For Customer the account, bill and phone are passed as null strings.
void TCustomerWriter::StoreCustomerField(const QString &fieldName, const QString &fieldValue) {
    if (FTable == TCustomerTable::Customer) {
        StoreCustomerField(QString(), QString(), fieldName, QString(), fieldValue);
        return;
    }
    if (!FEnsured)
        EnsureCustomerTable();
    Insert({QStringLiteral("FieldName"), QStringLiteral("FieldValue")}, {fieldName, fieldValue});
}

void TCustomerWriter::StoreCustomerField(const QString &licNum, const QString &billNum,
                                         const QString &fieldName, const QString &phoneNum,
                                         const QString &fieldValue) {
    // The other tables have no columns for account, bill and phone, so these three arguments are
    // dropped here.
    if (FTable != TCustomerTable::Customer) {
        StoreCustomerField(fieldName, fieldValue);
        return;
    }
    if (!FEnsured)
        EnsureCustomerTable();
    Insert({QStringLiteral("LicNum"), QStringLiteral("BillNum"), QStringLiteral("FieldName"),
            QStringLiteral("PhoneNum"), QStringLiteral("FieldValue")},
           {licNum, billNum, fieldName, phoneNum, fieldValue});
}

} // namespace Korimo::Storage
