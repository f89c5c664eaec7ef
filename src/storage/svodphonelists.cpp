#include "storage/svodphonelists.h"

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "storage/tbase.h"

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
    const QString binary = Detail->Driver() == Platform::TDbDriver::SQLite
                               ? QStringLiteral(" collate binary")
                               : QStringLiteral(" collate \"C\"");
    Platform::TADOQuery q(Detail);
    q.SetSQL(QStringLiteral("select distinct coalesce(PhoneNum, '') as PhoneNum from %1 "
                            "order by 1%2")
                 .arg(Base.OneOrManyDetailTablesForSelect(), binary));
    QStringList phones = FirstColumn(q);
    phones.removeDuplicates(); // NULL and "" read alike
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
