/*
 * Keeps the per-detail tables of server mode: finds them among the tables of the registry's
 * database, and creates, renames, drops or empties them. A table counts as a detail by its columns
 * and not by any list, so Names asks the database catalogue and then removes the reserved names.
 * Table names can't be bound as parameters and are joined into the SQL, which is why each changing
 * method calls CheckServerDetailName first. Changes that also touch client rows run through
 * InTransaction, so the table and those rows change together or not at all.
 */
#include "storage/serverdetails.h"

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "storage/customertables.h"
#include "storage/detailwriter.h"
#include "storage/schema.h"
#include "storage/tbase.h"

#include <functional>

namespace Korimo::Storage {

using Classes::TBase;

namespace {

// Runs the steps in one transaction of the connection.
void InTransaction(Platform::TADOConnection &c, const std::function<void()> &steps) {
    c.BeginTrans();
    try {
        steps();
        c.CommitTrans();
    } catch (...) {
        // A failure of the rollback is swallowed so that the rethrow below passes on the first
        // error, the one that tells why the steps or the commit failed.
        try {
            c.RollbackTrans();
        } catch (...) {
        }
        throw;
    }
}

} // namespace

bool TServerDetails::IsReservedName(const QString &name) {
    const QString lower = name.toLower();
    if (lower.startsWith(QLatin1String("reestr_")))
        return true;
    // The client tables are listed by hand: a further one has to be added here, or its name would
    // not be reserved.
    for (TCustomerTable t :
         {TCustomerTable::Customer, TCustomerTable::Customer_151_152, TCustomerTable::Customer_213})
        if (TCustomerWriter::TableName(t).toLower() == lower)
            return true;
    return false;
}

QStringList TServerDetails::Names(Platform::TADOConnection &reestr) {
    // A detail is a table made with the call columns (TSchema::CreateDetailTable); other
    // tables of the schema are someone else's.
    const QStringList &columns = TDetailWriter::DetailColumns();
    const QStringList marks(columns.size(), QStringLiteral("?"));
    Platform::TADOQuery q(&reestr);
    // The filter keeps just the call columns, so extra columns of a table don't matter, while one
    // missing column makes the count too small.
    q.SetSQL(
        (reestr.Driver() == Platform::TDbDriver::SQLite
             ? QStringLiteral("select m.name from sqlite_master m join pragma_table_info(m.name) p "
                              "where m.type = 'table' and lower(p.name) in (%1) group by m.name "
                              "having count(distinct lower(p.name)) = ?")
             : QStringLiteral(
                   "select c.table_name::text from information_schema.columns c join "
                   "information_schema.tables t on t.table_schema = c.table_schema and "
                   "t.table_name = c.table_name where c.table_schema = current_schema() and "
                   "t.table_type = 'BASE TABLE' and lower(c.column_name) in (%1) group by "
                   "c.table_name having count(distinct lower(c.column_name)) = ?"))
            .arg(marks.join(QStringLiteral(", "))));
    // Values are bound in the order of the placeholders: the lower-case column names, then their
    // number for the "having" clause.
    for (const QString &c : columns)
        q.AddParameter(c.toLower());
    q.AddParameter(int(columns.size()));
    q.Open();
    QStringList names;
    for (; !q.Eof(); q.Next()) {
        const QString t = q.Fields(0).AsString();
        if (!IsReservedName(t))
            names << t;
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

void TServerDetails::Create(Platform::TADOConnection &reestr, const QString &name) {
    TBase::CheckServerDetailName(name);
    TSchema::CreateDetailTable(reestr, name);
}

void TServerDetails::Rename(Platform::TADOConnection &reestr, const QString &oldName,
                            const QString &newName) {
    TBase::CheckServerDetailName(oldName);
    TBase::CheckServerDetailName(newName);
    InTransaction(reestr, [&] {
        reestr.Execute(QStringLiteral("alter table %1 rename to %2")
                           .arg(TBase::DetailTable(oldName), TBase::DetailTable(newName)));
        reestr.Execute(QStringLiteral("update reestr_DetInfo set DetName=? where DetName=?"),
                       {newName, oldName});
        TCustomerWriter::RenameDetail(reestr, oldName, newName);
    });
}

void TServerDetails::Drop(Platform::TADOConnection &reestr, const QString &name) {
    TBase::CheckServerDetailName(name);
    InTransaction(reestr, [&] {
        reestr.Execute(QStringLiteral("drop table ") + TBase::DetailTable(name));
        TCustomerWriter::DeleteDetail(reestr, name);
    });
}

void TServerDetails::Recreate(Platform::TADOConnection &reestr, const QString &name) {
    TBase::CheckServerDetailName(name);
    InTransaction(reestr, [&] {
        // With "if exists" this also works for a detail that has no table yet; Drop, without it,
        // treats that as an error.
        reestr.Execute(QStringLiteral("drop table if exists ") + TBase::DetailTable(name));
        TSchema::CreateDetailTable(reestr, name);
        TCustomerWriter::DeleteDetail(reestr, name);
    });
}

} // namespace Korimo::Storage
