/*
 * Counts and inserts phones in the registry's directory, deletes the rows of chosen numbers from
 * the chosen details, and reads one value of a client table. The deletion takes one detail at a
 * time: its distinct numbers are read first, the caller's predicate picks among them in memory,
 * and the picked ones are deleted in chunks inside one transaction. On a server the details are
 * tables of the connection passed in; locally each file gets a connection of its own.
 */
#include "storage/svodcommands.h"

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "storage/customertables.h"
#include "storage/tbase.h"

#include <QStringList>

namespace Korimo::Storage {

namespace {

// Numbers bound into one statement.
constexpr int ChunkSize = 200;

// The table goes into the statement as text, so the caller passes it already quoted where needed.
// The query is closed before returning, so no reader is left open when the delete starts on the
// same connection.
QStringList DistinctNumbers(Platform::TADOConnection *c, const QString &table) {
    Platform::TADOQuery q(c);
    q.SetSQL(QStringLiteral("select distinct PhoneNum from %1").arg(table));
    q.Open();
    QStringList numbers;
    for (; !q.Eof(); q.Next()) {
        const Platform::TField f = q.Fields(0);
        numbers << (f.IsNull() ? QString() : f.AsString());
    }
    q.Close();
    numbers.removeDuplicates(); // NULL and "" read alike
    return numbers;
}

int DeleteNumbers(Platform::TADOConnection *c, const QString &table, const QStringList &numbers) {
    int rows = 0;
    c->BeginTrans();
    try {
        // 450 numbers make three statements with 200, 200 and 50 marks; mid stops at the end of
        // the list. The transaction spans them all, so a failure in the third also undoes the
        // first two.
        for (qsizetype from = 0; from < numbers.size(); from += ChunkSize) {
            const QStringList part = numbers.mid(from, ChunkSize);
            QStringList marks;
            QVariantList params;
            bool empty = false;
            for (const QString &n : part) {
                marks << QStringLiteral("?");
                params << n;
                // An "in" list never matches NULL, yet DistinctNumbers gives NULL as "". The chunk
                // holding "" therefore adds "or PhoneNum is null", so that both kinds of row go.
                empty = empty || n.isEmpty();
            }
            rows += c->Execute(QStringLiteral("delete from %1 where PhoneNum in (%2)%3")
                                   .arg(table, marks.join(QStringLiteral(", ")),
                                        empty ? QStringLiteral(" or PhoneNum is null") : QString()),
                               params);
        }
        c->CommitTrans();
    } catch (...) {
        c->RollbackTrans();
        throw;
    }
    return rows;
}

} // namespace

int CountReestrPhones(Platform::TADOConnection *Reestr, const QString &PhoneType,
                      const QString &PhoneNum) {
    Platform::TADOQuery q(Reestr);
    q.SetSQL(
        QStringLiteral("select count(*) from reestr_Phones where phone_type=? and PhoneNum=?"));
    q.AddParameter(PhoneType);
    q.AddParameter(PhoneNum);
    q.Open();
    // An aggregate without "group by" gives one row even when nothing matches, so no match reads
    // as 0 from that row.
    const int n = q.Eof() ? 0 : q.Fields(0).AsInteger();
    q.Close();
    return n;
}

void InsertReestrPhone(Platform::TADOConnection *Reestr, const QString &PhoneNum10,
                       const QString &PhoneNum, const QString &PhoneType, const QString &Alias) {
    Reestr->Execute(QStringLiteral("insert into reestr_Phones (PhoneNum10, PhoneNum, phone_type, "
                                   "Alias) values (?, ?, ?, ?)"),
                    {PhoneNum10, PhoneNum, PhoneType, Alias});
}

QList<TDeletedDetailRows> DeleteDetailPhones(Platform::TADOConnection *Detail, Classes::TBase &Base,
                                             const std::function<bool(const QString &)> &IsChosen) {
    const QStringList names = Base.CurrentDetailNames();
    const bool server = Base.CurrentBaseDir().isEmpty();
    QList<TDeletedDetailRows> deleted;
    for (int i = 0; i < names.size(); ++i) {
        TDeletedDetailRows d;
        d.DetailName = names[i];
        // The predicate runs once per distinct number, not per row, and before anything is
        // deleted. When it accepts none, no transaction is opened and Rows stays 0.
        const auto run = [&](Platform::TADOConnection *c, const QString &table) {
            for (const QString &n : DistinctNumbers(c, table))
                if (IsChosen(n))
                    d.Numbers << n;
            if (!d.Numbers.isEmpty())
                d.Rows = DeleteNumbers(c, table, d.Numbers);
        };
        if (server) {
            run(Detail, Classes::TBase::DetailTable(names[i]));
        } else {
            // Each detail file through a connection of its own, whatever the FROM expression.
            Platform::TADOConnection c(QStringLiteral("svod_delete_phones_%1").arg(i));
            // Opened as the main database, the file has its table under the plain name Detail,
            // also for a detail that the shared connection reaches only through an attached
            // schema.
            c.SetDatabaseFile(Classes::TBase::DetailFileName(Base.CurrentBaseDir(), names[i]));
            run(&c, QStringLiteral("Detail"));
            c.Close();
        }
        // A detail without a match is reported too, with no numbers and 0 rows, so the result runs
        // parallel to the chosen names.
        deleted << d;
    }
    // A union of many details is a copy: it is made again from the changed files.
    if (!server && names.size() > Classes::TBase::MaxAttachedDetails)
        Base.SetConnectionString(names);
    return deleted;
}

// A row whose FieldValue is NULL still gives a value, the text AsString makes of it; only a
// missing row gives none.
std::optional<QString> Customer213Value(Platform::TADOConnection *Detail,
                                        const QString &FieldName) {
    Platform::TADOQuery q(Detail);
    TCustomerWriter::SelectRows(q, TCustomerTable::Customer_213, QStringLiteral("FieldValue"),
                                QStringLiteral("FieldName=?"), {FieldName});
    q.Open();
    std::optional<QString> value;
    if (!q.Eof())
        value = q.Fields(0).AsString();
    q.Close();
    return value;
}

} // namespace Korimo::Storage
