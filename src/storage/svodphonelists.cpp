#include "storage/svodphonelists.h"

#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "storage/tbase.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Korimo::Storage {

namespace {

QStringList FirstColumn(Platform::TADOQuery &q) {
    QStringList values;
    q.Open();
    for (; !q.Eof(); q.Next())
        values << q.Fields(0).AsString();
    q.Close();
    return values;
}

} // namespace

QStringList SvodDetailPhones(Platform::TADOConnection *Detail, const Classes::TBase &Base) {
    if (Detail->Driver() != Platform::TDbDriver::SQLite) {
        Platform::TADOQuery q(Detail);
        // A position with a collation would order by the constant, hence the named column.
        q.SetSQL(QStringLiteral("select PhoneNum from (select distinct coalesce(PhoneNum, '') as "
                                "PhoneNum from %1) as p order by PhoneNum collate \"C\"")
                     .arg(Base.OneOrManyDetailTablesForSelect()));
        QStringList phones = FirstColumn(q);
        phones.removeDuplicates(); // NULL and "" read alike
        return phones;
    }
    // SQLite: one plain pass, each number kept once here (a run of one number costs a
    // comparison), then put in byte order; a distinct in the statement would look every row up
    // in a temporary index.
    Detail->Prepare();
    sqlite3 *db = Detail->SqliteHandle();
    const QByteArray sql = QStringLiteral("select PhoneNum from %1")
                               .arg(Base.OneOrManyDetailTablesForSelect())
                               .toUtf8();
    sqlite3_stmt *raw = nullptr;
    const int prepared = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &raw, nullptr);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> stmt(raw, &sqlite3_finalize);
    if (prepared != SQLITE_OK)
        Platform::RaiseDbError(QStringLiteral("Ошибка в SQL-выражении: %1")
                                   .arg(QString::fromUtf8(sqlite3_errmsg(db))));
    std::unordered_set<std::string> seen;
    std::string last;
    bool haveLast = false;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        // NULL reads as "".
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 0));
        const std::string_view value(p ? p : "",
                                     p ? size_t(sqlite3_column_bytes(stmt.get(), 0)) : 0);
        if (haveLast && value == last)
            continue;
        last.assign(value);
        haveLast = true;
        seen.insert(last);
    }
    if (rc != SQLITE_DONE)
        Platform::RaiseDbError(QStringLiteral("Ошибка чтения номеров детализации: %1")
                                   .arg(QString::fromUtf8(sqlite3_errmsg(db))));
    std::vector<std::string> keys(seen.begin(), seen.end());
    std::sort(keys.begin(), keys.end()); // bytewise, as SQLite's binary order
    QStringList phones;
    phones.reserve(qsizetype(keys.size()));
    for (const std::string &k : keys)
        phones << QString::fromUtf8(k.data(), qsizetype(k.size()));
    phones.removeDuplicates(); // texts that read alike
    return phones;
}

QStringList SvodDepartmentPhones(Platform::TADOConnection *Reestr, const QStringList &Departments) {
    if (Departments.isEmpty())
        return {};
    QStringList marks;
    Platform::TADOQuery q(Reestr);
    q.AddParameter(QStringLiteral("S"));
    for (const QString &d : Departments) {
        marks << QStringLiteral("?");
        q.AddParameter(d);
    }
    q.SetSQL(QStringLiteral("select PhoneNum10 from reestr_Phones where phone_type=? and "
                            "Department in (%1) order by PhoneNum10")
                 .arg(marks.join(QStringLiteral(", "))));
    return FirstColumn(q);
}

bool SvodHasOperatorTotals(Platform::TADOConnection *Detail, const Classes::TBase &Base) {
    Platform::TADOQuery q(Detail);
    q.AddParameter(QStringLiteral("TOTAL_PLATA"));
    q.SetSQL(QStringLiteral("select 1 from %1 where (ServicePrep=?) and (Cost<>0) limit 1")
                 .arg(Base.OneOrManyDetailTablesForSelect()));
    q.Open();
    const bool found = !q.Eof();
    q.Close();
    return found;
}

} // namespace Korimo::Storage
