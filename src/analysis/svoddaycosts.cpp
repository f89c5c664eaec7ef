/*
 * Has the database do the adding up: one grouped query over the detail tables, limited by the
 * period condition, yields a row per day that is copied into the list.
 */
#include "analysis/svoddaycosts.h"

#include "analysis/svodbuild.h"
#include "platform/db/connection.h"
#include "platform/db/dialect.h"
#include "platform/db/query.h"
#include "storage/tbase.h"

namespace Korimo::Classes::CalcPhoneSvod {

QList<TSvodDayCost> SvodCostsByDays(Platform::TADOConnection *Detail, const TBase &Base,
                                    const QString &DateBegin, const QString &DateEnd) {
    QVariantList values;
    const QString where = SvodPeriodCondition(DateBegin, DateEnd, values);
    const QString day = Platform::TSqlDialect::Left(
        Detail->Driver(), QStringLiteral("CallDateTime"), QStringLiteral("8"));
    Platform::TADOQuery q(Detail);
    // The grouping repeats the day expression, not its alias; texts starting 20240105 fall into
    // one group whatever follows.
    q.SetSQL(QStringLiteral("select %1 as CallDate, sum(cost) as cost from %2 where %3 group by %1")
                 .arg(day, Base.OneOrManyDetailTablesForSelect(), where));
    // Bound in the order of the condition's question marks; with either date unset there are none.
    for (const QVariant &v : values)
        q.AddParameter(v);
    q.Open();
    QList<TSvodDayCost> days;
    for (; !q.Eof(); q.Next())
        days.append({q.Fields(0).AsString(), q.Fields(1).AsCurrency()});
    q.Close();
    return days;
}

} // namespace Korimo::Classes::CalcPhoneSvod
