// The cost per day of the summary's day chart and the directory look-ups of its commands, on
// both backends.

#include "svod_fixture.h"

#include "analysis/svoddaycosts.h"
#include "storage/svodnavigationlookups.h"

#include <algorithm>

namespace SvodTest {
namespace {

using Korimo::Classes::CalcPhoneSvod::SvodCostsByDays;
using Korimo::Classes::CalcPhoneSvod::TSvodDayCost;

// A class of its own because TEST_P groups tests under the name of the fixture class: these tests
// form a suite apart from that of the summary tests and need their own backend list.
class SvodDaysTest : public SvodFixture {};
TARVEXA_BACKENDS(SvodDaysTest);

// Writes each day as "date=cost" in date order. The list is taken by value and sorted here, so the
// tests do not depend on the order in which the days come back; dates of year, month and day sort
// as text as they do in time, and an empty one comes first.
QStringList Days(QList<TSvodDayCost> days) {
    std::sort(days.begin(), days.end(),
              [](const TSvodDayCost &a, const TSvodDayCost &b) { return a.CallDate < b.CallDate; });
    QStringList l;
    for (const TSvodDayCost &d : days)
        l << d.CallDate + QLatin1Char('=') + d.Cost.ToString();
    return l;
}

TEST_P(SvodDaysTest, CostPerDayOverEveryPhoneOfThePeriod) {
    MakeDetail({
        {PhoneA, "20260430235959", "9031234567", 60, "O", "Исходящий", "CALL", "LOCAL", 9.00},
        {PhoneA, "20260501000000", "9031234567", 60, "O", "Исходящий", "CALL", "LOCAL", 2.00},
        {PhoneB, "20260501120000", "9031234567", 60, "O", "Исходящий", "CALL", "LOCAL", 0.3333},
        {"", "20260502120000", "9031234567", 60, "O", "Исходящий", "CALL", "LOCAL", 1.25},
        {PhoneB, "20260531235959", "9031234567", 60, "O", "Исходящий", "CALL", "LOCAL", 4.00},
        {PhoneB, "", "", 0, "", "Абонентская плата", "ABON_PLATA", "", 100.00},
    });
    // Two empty bounds leave the period open: the charge without a date stays, under an empty day
    // ("=100"), and 1 May adds 2.00 of one phone to 0.3333 of the other.
    const auto all = SvodCostsByDays(DM.ADOConnectionDetail, Base, {}, {});
    EXPECT_EQ(Days(all), (QStringList{"=100", "20260430=9", "20260501=2.3333", "20260502=1.25",
                                      "20260531=4"}));
    // The period holds the midnight of its first day and the last second of its last.
    const auto may = SvodCostsByDays(DM.ADOConnectionDetail, Base, QStringLiteral("20260501"),
                                     QStringLiteral("20260531"));
    // The last second of May is kept although "20260531235959" sorts after the bound "20260531";
    // the last second of April and the charge without a date drop out.
    EXPECT_EQ(Days(may), (QStringList{"20260501=2.3333", "20260502=1.25", "20260531=4"}));
}

TEST_P(SvodDaysTest, DirectoryLookUpsOfTheCommands) {
    // Employees of a department in key order, the department as written; other types left out.
    DM.ADOConnectionReestr->Execute(
        QStringLiteral("insert into reestr_Phones (PhoneNum10, PhoneNum, phone_type, Department) "
                       "values (?, ?, ?, ?)"),
        {QStringLiteral("9160000000"), QStringLiteral("9160000000"), QStringLiteral("S"),
         QStringLiteral("Продажи")});
    DM.ADOConnectionReestr->Execute(
        QStringLiteral("insert into reestr_Phones (PhoneNum10, PhoneNum, phone_type, Department) "
                       "values (?, ?, ?, ?)"),
        {QStringLiteral("4950000999"), QStringLiteral("4950000999"), QStringLiteral("P"),
         QStringLiteral("Продажи")});
    EXPECT_EQ(Korimo::Storage::SvodDepartmentEmployeeKeys(DM.ADOConnectionReestr,
                                                          QStringLiteral("Продажи")),
              (QStringList{QStringLiteral("9160000000"), QString::fromLatin1(PhoneA)}));
    EXPECT_EQ(Korimo::Storage::SvodDepartmentEmployeeKeys(DM.ADOConnectionReestr,
                                                          QStringLiteral("Продажи' or '1'='1")),
              QStringList());
    // The number is compared as the PhoneNum column holds it: the formatted text is found once,
    // the ten digits of the same phone, kept in PhoneNum10, not at all.
    EXPECT_EQ(Korimo::Storage::ReestrPhoneNumCount(DM.ADOConnectionReestr,
                                                   QStringLiteral("+7 (916) 000-00-01")),
              1);
    EXPECT_EQ(
        Korimo::Storage::ReestrPhoneNumCount(DM.ADOConnectionReestr, QString::fromLatin1(PhoneA)),
        0);
}

} // namespace
} // namespace SvodTest
