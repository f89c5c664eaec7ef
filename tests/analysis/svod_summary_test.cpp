/*
 * Checks the summaries that a build makes for each phone, and their total, against sums worked out
 * by hand and against slower or older paths to the same result. Most tests store rows, call Build
 * and read the collection, in which the phones stand in number order and the total comes last. The
 * tests on SvodFixture run once per backend; those named PhoneSvod need no database and talk to a
 * summary or its limit calculator directly. Settings such as CompareDigits and the cost correction
 * are process-wide and have to be set before the build they are meant for.
 */
#include "svod_fixture.h"

#include "analysis/calclimits/calclimitsprotocol.h"
#include "analysis/calclimits/tcalclimit.h"
#include "analysis/callinfo.h"
#include "analysis/svodbuild.h"
#include "analysis/svodreestr.h"
#include "core/commonmethods.h"
#include "core/globals.h"
#include "core/iprogress.h"
#include "core/settings.h"
#include "core/txexception.h"
#include "platform/db/forwardcursor.h"
#include "platform/ini/memini.h"
#include "storage/reestrphonetype.h"

#include <QMap>

#include <functional>
#include <string_view>

using namespace SvodTest;
using namespace Korimo::Classes::CalcPhoneSvod;
using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Common::TSimpleJSON;
using Korimo::Classes::Exceptions::TxException;
using Rtl::Currency;

namespace {

QString Str(qint64 v) {
    return QString::number(v);
}
QString Str(quint64 v) {
    return QString::number(v);
}
// Money is written by Currency itself, without trailing zeros: the expected texts below are "112"
// and "40.4", not "112.0000" and "40.4000".
QString Str(Currency v) {
    return v.ToString();
}

// Every sum of the summary by name, the zero ones left out.
QMap<QString, QString> NonZeroSums(const TPhoneSvod &s) {
    QMap<QString, QString> m;
// The list macro calls this once for each sum with its type and name. The name serves both as the
// accessor to call and, turned into text, as the key of the map, so a sum added to the list is
// taken up here without a change to the tests.
#define TARVEXA_TEST_SUM(type, name)                                                               \
    if (s.name() != type{})                                                                        \
        m.insert(QStringLiteral(#name), Str(s.name()));
    TARVEXA_PHONESVOD_SUMS(TARVEXA_TEST_SUM)
#undef TARVEXA_TEST_SUM
    return m;
}

// Compares in both directions. The first loop checks the named sums and reads an absent one as
// "0"; the second fails for each sum that is not zero and was not named. A test therefore lists
// only the sums it expects to have a value, and a cost that also lands in a wrong sum is still
// noticed.
void ExpectSums(const TPhoneSvod &s, const QMap<QString, QString> &want) {
    const QMap<QString, QString> got = NonZeroSums(s);
    for (auto it = want.begin(); it != want.end(); ++it)
        EXPECT_EQ(got.value(it.key(), QStringLiteral("0")).toStdString(), it.value().toStdString())
            << s.SvodID().toStdString() << "." << it.key().toStdString();
    for (auto it = got.begin(); it != got.end(); ++it)
        EXPECT_TRUE(want.contains(it.key()))
            << s.SvodID().toStdString() << "." << it.key().toStdString() << " = "
            << it.value().toStdString() << ", expected 0";
}

// Builds the key with the function of the program rather than by hand, so the tests compare
// operator and region without fixing the markup in which they are joined.
QString OperKey(const char *oper, const char *region) {
    return CommonMethods::PrepareOperAndRegToHtml(QString::fromUtf8(oper),
                                                  QString::fromUtf8(region));
}

} // namespace

TARVEXA_BACKENDS(SvodFixture);

// A's thirteen usage rows cost 44.90. The weekend, 9 and 10 May, has 1.50 + 3.00 = 4.50 of it; the
// rest hours have 4.90, because the call of 0.40 at 20:00 on a Monday joins the weekend. Outgoing
// calls last 125, 61, 200, 30 and 40 seconds, 456 in all: raising the two short ones to 60 gives
// 506, and whole minutes give 180 + 120 + 240 + 60 + 60 = 660.
TEST_P(SvodFixture, PhonesOfTheDetailGiveTheirExactSums) {
    MakeStandardDetail();
    TPhoneSvodCollection svods;
    Build(svods);
    // Three numbers and the total. The rows without a number form a phone of their own, which
    // sorts before the others.
    ASSERT_EQ(svods.Count(), 4);
    EXPECT_EQ(svods.Items(0)->SvodID(), EmptySvodId());
    EXPECT_EQ(svods.Items(1)->SvodID(), QLatin1String(PhoneA));
    EXPECT_EQ(svods.Items(2)->SvodID(), QLatin1String(PhoneB));
    EXPECT_EQ(svods.Items(3)->SvodID(), QLatin1String("TOTAL"));

    const TPhoneSvod &a = *svods.GetSvodByID(QLatin1String(PhoneA));
    EXPECT_TRUE(a.InReestr);
    EXPECT_EQ(a.PhoneNum, QLatin1String(PhoneA));
    EXPECT_EQ(a.SotrudName(), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(a.PhoneAliasFromAnySprav(), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(a.Department(), QStringLiteral("Продажи"));
    EXPECT_EQ(a.Posit(), QStringLiteral("Менеджер"));
    EXPECT_EQ(a.Email(), QStringLiteral("ivanov@example.com"));
    EXPECT_EQ(a.TabelNum(), QStringLiteral("101"));
    EXPECT_EQ(a.SvodComment(), QStringLiteral("сверх 100 руб."));
    EXPECT_EQ(a.Comments(), QStringLiteral("на испытательном сроке"));
    EXPECT_EQ(a.Limits().limit_type, QLatin1String("F"));
    EXPECT_EQ(a.Limits().limit_money_Full, 100);
    // The days come from the rows inside the period: the first call on the 4th and the charges
    // dated the 31st. A's rows of 30 April and 1 June do not widen them.
    EXPECT_EQ(a.DateBegin.Text(), QLatin1String("20260504"));
    EXPECT_EQ(a.DateEnd.Text(), QLatin1String("20260531"));
    ASSERT_NE(a.CalcLimit(), nullptr);
    EXPECT_FALSE(a.UseTotalPlataFromDetail());
    // "F", limit 100: the organisation pays 100 of the counted 171.90 (usage with the old
    // code, and the two fees).
    ExpectSums(a, {{"InpCallsCount", "4"},
                   {"OutCallsCount", "9"},
                   {"TotalCallsCount", "13"},
                   {"abon_plata", "112"}, // 100 + the old "PLATA" code's 12
                   {"other_plata", "15"},
                   {"total_plata", "200"},
                   {"calls_plata", "50"},
                   {"nds_plata", "30"},
                   {"WeekDays_Work", "40.4"},
                   {"WeekDays_Rest", "4.5"},
                   {"Hours_Work", "40"},
                   {"Hours_Rest", "4.9"},
                   {"Total_Inp_Sec", "90"},
                   {"Total_Inp_Sec_Count", "2"},
                   {"Total_Inp_Sec_Count_Payed", "2"},
                   {"Total_Inp_Sec_Money", "1.4"},
                   {"Total_Out_Sec", "456"},
                   {"Total_Out_Sec_Count", "5"},
                   {"Total_Out_Sec_Count_Payed", "4"},
                   {"Total_Out_Sec_Money", "33.25"},
                   {"Total_Out_Sec_RoundBySecAfter60", "506"},
                   {"Total_Out_Sec_RoundByMinutes", "660"},
                   {"Local_Inp_Sec", "60"},
                   {"Local_Inp_Money", "0.4"},
                   {"Local_Out_Sec", "195"},
                   {"Local_Out_Money", "3.25"},
                   {"SMS_Inp_Count", "2"}, // the roaming message with Duration 0 counts 1
                   {"SMS_Inp_Money", "0.5"},
                   {"SMS_Out_Count", "1"},
                   {"SMS_Out_Money", "1.5"},
                   {"Internet_Out_Bytes", "6144"},
                   {"Internet_Out_Money", "8"},
                   {"ShortNumbers_Count", "3"},
                   {"ShortNumbers_Count_Payed", "2"},
                   {"ShortNumbers_Cost", "1"},
                   {"UnknownService_Money", "0.25"},
                   {"MG_Out_Sec", "91"}, // the incoming long-distance call too
                   {"MG_Out_Money", "11"},
                   {"Rouming_Out_Sec", "200"},
                   {"Rouming_Out_Sec_Money", "20"},
                   {"Rouming_Bytes", "4096"},
                   {"Rouming_Bytes_Money", "5"},
                   {"Rouming_Inp_SMS_Money", "0.5"},
                   {"Rouming_Out_UnknownService_Money", "0.25"},
                   {"Rouming_Total_Money", "25.75"},
                   {"Sotrud_Out_Sec", "125"},
                   {"Sotrud_Out_Money", "2.5"},
                   {"Sotrud_Total_Money", "2.5"},
                   {"Partner_Inp_Sec", "60"},
                   {"Partner_Inp_Money", "0.4"},
                   {"Partner_Total_Money", "0.4"},
                   {"Known_Inp_Sec", "30"},
                   {"Known_Inp_Money", "1"},
                   {"Known_Total_Money", "1"},
                   {"Personal_Total_Sec", "331"},
                   {"Personal_Total_Money", "40"}, // internet excepted, DETAIL_PLATA included
                   {"TotalMoney_only_calls", "44.9"},
                   {"TotalMoneyCalculated_with_abon_and_other", "171.9"},
                   {"na_sotrudnika_with_abon_and_other", "71.9"},
                   {"na_organizaciyu_with_abon_and_other", "100"}});
    // Days count from Monday as 1 to Sunday as 7, and element 0 stays zero. Monday adds the 4th
    // and the 11th: 2.50 + 0.40 + 20.00 + 0.50 + 5.00 = 28.4. Charges are left out; otherwise the
    // 12.00 and 7.00 of Wednesday the 20th would stand in element 3.
    const std::array<const char *, 8> weekDays{"0", "28.4", "10.75", "1.25", "0", "0", "1.5", "3"};
    for (int d = 0; d < 8; ++d)
        EXPECT_EQ(a.WeekDays_Cost()[d].ToString(), QLatin1String(weekDays[d])) << "day " << d;
    // Hours not named here are expected to be zero. Hour 10 adds 2.50 + 20.00 + 0.50 + 0 + 0.75 =
    // 23.75. Hour 12 has only 1.00 + 0.25, although a charge of 7.00 is dated 12:00 on the 20th,
    // and the six values together give the 44.9 of the usage.
    const QMap<int, const char *> hours{{9, "10"},    {10, "23.75"}, {11, "6.5"},
                                        {12, "1.25"}, {15, "3"},     {20, "0.4"}};
    for (int h = 0; h < 24; ++h)
        EXPECT_EQ(a.Hours_Cost()[h].ToString(), QLatin1String(hours.value(h, "0"))) << "hour " << h;

    // One Services item per row of the period in date order; charges under their code.
    QStringList services;
    Currency servicesSum;
    for (const auto &item : a.Services.Items()) {
        services << item.Text;
        servicesSum += item.Object.value;
    }
    // Usage is listed by its service text. Charges are listed by their code, except the old
    // "PLATA", which keeps its text as usage does.
    EXPECT_EQ(services, QStringList({"Исходящий",    "Входящий",
                                     "Исходящий",    "Входящий",
                                     "SMS",          "SMS",
                                     "Интернет",     "Роуминг",
                                     "Роуминг SMS",  "Роуминг интернет",
                                     "Исходящий",    "Исходящий",
                                     "Прочее",       "Абон. плата (старая)",
                                     "DETAIL_PLATA", "ABON_PLATA",
                                     "OTHER_PLATA",  "TOTAL_PLATA",
                                     "NDS_PLATA",    "CALLS_PLATA"}));
    // The list holds every charge, also those that the counted total leaves out: 44.90 of usage +
    // 12 + 7 + 100 + 15 + 200 + 30 + 50 = 458.90. It must not be taken for the amount that is
    // split between employee and organisation.
    EXPECT_EQ(servicesSum, Money("458.9"));

    // One item per row with a short or service number, in date order, and not one per distinct
    // number and price: the free call to 0611 is kept with a zero cost.
    ASSERT_EQ(a.ShortNumbers.Count(), 3);
    EXPECT_EQ(a.ShortNumbers.Strings(0), QLatin1String("0611"));
    EXPECT_EQ(a.ShortNumbers.Objects(0).value, Currency());
    EXPECT_EQ(a.ShortNumbers.Strings(2), QLatin1String("MEGAF"));
    EXPECT_EQ(a.ShortNumbers.Objects(2).value, Money("0.25"));

    // Usage, the old code and the two fees count in their month; the other charges do not.
    ASSERT_EQ(a.Monthes.Count(), 1);
    EXPECT_EQ(a.Monthes.Strings(0), QLatin1String("202605"));
    // Thirteen usage rows, the old charge and the two fees make 16, and 44.90 + 12 + 100 + 15 =
    // 171.90.
    EXPECT_EQ(a.Monthes.Objects(0).count, 16);
    EXPECT_EQ(a.Monthes.Objects(0).cost, Money("171.9"));

    struct Oper {
        const char *oper;
        const char *region;
        int count;
        const char *cost;
        const char *icon;
    };
    // In the order in which the operators were first met, not by name or cost. The first item
    // gathers three rows of different days, 2.50 + 1.50 + 0 = 4. The last, without a name, is the
    // old charge of 12.00: it is handled as usage and has no number to decode. The counts add up
    // to 14, the thirteen usage rows and this one.
    const Oper opers[] = {
        {"МТС", "", 3, "4", "oper_mts"},
        {"МТС (стац.)", "Московская обл., Одинцовский р-н, Одинцово", 1, "0.4", "oper_common"},
        {"БиЛайн", "", 1, "10", "oper_bee"},
        {"ООО \"Городская связь\"", "г. Москва", 1, "1", "oper_common"},
        {"Internet", "", 2, "8", "oper_internet"},
        {"МегаФон", "", 2, "20.5", "oper_mgf"},
        {"Короткий номер", "", 1, "0", "oper_service_free"},
        {"Короткий номер (платный)", "", 1, "0.75", "oper_service_payed"},
        {"Сервисный номер (платный)", "", 1, "0.25", "oper_service_payed"},
        {"", "", 1, "12", "oper_unknown"},
    };
    ASSERT_EQ(a.OperAndReg.Count(), int(std::size(opers)));
    // The count asserted above keeps the index inside the table of expected items.
    for (int i = 0; i < a.OperAndReg.Count(); ++i) {
        const Oper &o = opers[i];
        SCOPED_TRACE(o.oper);
        EXPECT_EQ(a.OperAndReg.Strings(i), OperKey(o.oper, o.region));
        EXPECT_EQ(a.OperAndReg.Objects(i).count, o.count);
        EXPECT_EQ(a.OperAndReg.Objects(i).cost.ToString(), QLatin1String(o.cost));
        EXPECT_EQ(a.OperAndReg.Objects(i).icon.Text(), QLatin1String(o.icon));
    }

    const TPhoneSvod &b = *svods.GetSvodByID(QLatin1String(PhoneB));
    EXPECT_TRUE(b.InReestr);
    EXPECT_EQ(b.SotrudName(), QStringLiteral("Петрова А.С."));
    EXPECT_EQ(b.Limits().limit_type, QLatin1String("N"));
    // B's usage is 0 + 0.90 + 4.00 + 1.10 = 6.00. Its rest hours hold 5.10, because the call and
    // the message just after 18:00 on a Friday count as rest already. With 50 and 5 of charges the
    // counted total is 61: the employee pays the 50 and the organisation 6 + 5 = 11.
    EXPECT_EQ(b.DateBegin.Text(), QLatin1String("20260507"));
    // "N" with the subscription fee on the employee and other charges on the organisation.
    ExpectSums(b, {{"InpCallsCount", "1"},
                   {"OutCallsCount", "3"},
                   {"TotalCallsCount", "4"},
                   {"abon_plata", "50"},
                   {"other_plata", "5"},
                   {"WeekDays_Work", "6"},
                   {"Hours_Work", "0.9"},
                   {"Hours_Rest", "5.1"},
                   {"Total_Inp_Sec", "90"},
                   {"Total_Inp_Sec_Count", "1"},
                   {"Total_Out_Sec", "345"},
                   {"Total_Out_Sec_Count", "2"},
                   {"Total_Out_Sec_Count_Payed", "2"},
                   {"Total_Out_Sec_Money", "4.9"},
                   {"Total_Out_Sec_RoundBySecAfter60", "360"},
                   {"Total_Out_Sec_RoundByMinutes", "360"},
                   {"Local_Inp_Sec", "90"},
                   {"Local_Out_Sec", "345"},
                   {"Local_Out_Money", "4.9"},
                   {"SMS_Out_Count", "1"},
                   {"SMS_Out_Money", "1.1"},
                   {"Sotrud_Inp_Sec", "90"},
                   {"Partner_Out_Sec", "45"},
                   {"Partner_Out_Money", "0.9"},
                   {"Partner_Total_Money", "0.9"},
                   {"Known_Out_Money", "1.1"}, // a message: money, no seconds
                   {"Known_Total_Money", "1.1"},
                   {"Personal_Total_Sec", "300"},
                   {"Personal_Total_Money", "4"},
                   {"TotalMoney_only_calls", "6"},
                   {"TotalMoneyCalculated_with_abon_and_other", "61"},
                   {"na_sotrudnika_with_abon_and_other", "50"},
                   {"na_organizaciyu_with_abon_and_other", "11"}});

    // An empty number is in no directory: type "A", no flags, the employee pays it all.
    const TPhoneSvod &e = *svods.GetSvodByID(EmptySvodId());
    EXPECT_FALSE(e.InReestr);
    EXPECT_TRUE(e.PhoneNum.isEmpty());
    EXPECT_EQ(e.Limits().limit_type, QLatin1String("A"));
    EXPECT_FALSE(e.Limits().abon_plata_pay_org);
    // 0.30 of usage and 1.00 of subscription fee.
    EXPECT_EQ(e.na_sotrudnika_with_abon_and_other(), Money("1.3"));
    EXPECT_EQ(e.na_organizaciyu_with_abon_and_other(), Currency());
}

TEST_P(SvodFixture, TotalIsTheSumOfThePhones) {
    MakeStandardDetail();
    TPhoneSvodCollection svods;
    Build(svods);
    ASSERT_EQ(svods.Count(), 4);
    const TPhoneSvod &t = *svods.Items(3);
    EXPECT_EQ(t.SvodID(), QLatin1String("TOTAL"));
    EXPECT_EQ(t.PhoneNum, QLatin1String("TOTAL"));
    EXPECT_EQ(t.DateBegin.Text(), QLatin1String("20260504"));
    EXPECT_EQ(t.DateEnd.Text(), QLatin1String("20260531"));
    // The total has no calculator: what employee and organisation pay is added up from the phones.
    // A limit applied to the common sum would give another split, as each phone has a limit of its
    // own.
    EXPECT_EQ(t.CalcLimit(), nullptr);

    std::vector<const TPhoneSvod *> phones{svods.Items(0), svods.Items(1), svods.Items(2)};
// Adds each sum of the list over the three phones in the sum's own type and compares it with the
// total, so a sum that the total fails to take over is found by its name.
#define TARVEXA_TEST_TOTAL(type, name)                                                             \
    {                                                                                              \
        type sum{};                                                                                \
        for (const TPhoneSvod *p : phones)                                                         \
            sum += p->name();                                                                      \
        EXPECT_EQ(t.name(), sum) << #name;                                                         \
    }
    TARVEXA_PHONESVOD_SUMS(TARVEXA_TEST_TOTAL)
#undef TARVEXA_TEST_TOTAL
    EXPECT_EQ(t.nds_plata(), Money("30"));
    // 71.90 of A + 50 of B + 1.30 of the empty number.
    EXPECT_EQ(t.na_sotrudnika_with_abon_and_other(), Money("123.2"));
    for (int d = 1; d <= 7; ++d) {
        Currency sum;
        for (const TPhoneSvod *p : phones)
            sum += p->WeekDays_Cost()[d];
        EXPECT_EQ(t.WeekDays_Cost()[d], sum) << "day " << d;
    }
    for (int h = 0; h < 24; ++h) {
        Currency sum;
        for (const TPhoneSvod *p : phones)
            sum += p->Hours_Cost()[h];
        EXPECT_EQ(t.Hours_Cost()[h], sum) << "hour " << h;
    }
    // Lists merged by text; Services and ShortNumbers stay with the phones.
    ASSERT_EQ(t.Monthes.Count(), 1);
    // The items written 202605 of the three phones become one: 24 rows, and 171.90 + 61 + 1.30 =
    // 234.20.
    EXPECT_EQ(t.Monthes.Objects(0).count, 16 + 6 + 2);
    EXPECT_EQ(t.Monthes.Objects(0).cost, Money("171.9") + Money("61") + Money("1.3"));
    const int mts = t.OperAndReg.IndexOf(OperKey("МТС", ""));
    ASSERT_GE(mts, 0);
    // The first operator occurs in three rows of A, two of B (the call from A and one to another
    // number) and one of the empty number. The phones list it at different positions, so it is
    // looked up by its text.
    EXPECT_EQ(t.OperAndReg.Objects(mts).count, 3 + 2 + 1);
    EXPECT_EQ(t.Services.Count(), 0);
    EXPECT_EQ(t.ShortNumbers.Count(), 0);
    EXPECT_TRUE(t.SotrudName().isEmpty());
}

// Each phone's operator items follow its own rows, in the order it met them, though the
// phones before it met the same operators in another order; the day and month texts of a phone
// are its own.
TEST_P(SvodFixture, OperatorItemsAndDaysOfEachPhoneAreItsOwn) {
    // A meets its operators in the order 916, 903, internet; B in the order 903, internet, 916. If
    // B reused the positions of A, its 11 (4 + 7) and 14 (6 + 8) would stand under the wrong
    // names. Both begin on the same day but end on different ones.
    MakeDetail({
        {PhoneA, "20260504100000", "9161234567", 10, "O", "Исходящий", "CALL", "LOCAL", 1.00},
        {PhoneA, "20260504110000", "9031234567", 10, "O", "Исходящий", "CALL", "LOCAL", 2.00},
        {PhoneA, "20260505100000", "9161234567", 10, "I", "Входящий", "CALL", "LOCAL", 0.50},
        {PhoneA, "20260506100000", "", 100, "O", "Интернет", "INTERNET", "LOCAL", 3.00},
        {PhoneB, "20260504120000", "9031234567", 10, "O", "Исходящий", "CALL", "LOCAL", 4.00},
        {PhoneB, "20260507100000", "", 100, "O", "Интернет", "INTERNET", "LOCAL", 5.00},
        {PhoneB, "20260507110000", "9161234567", 10, "O", "Исходящий", "CALL", "LOCAL", 6.00},
        {PhoneB, "20260508100000", "9031234567", 10, "I", "Входящий", "CALL", "LOCAL", 7.00},
        {PhoneB, "20260508110000", "9161234567", 10, "O", "Исходящий", "CALL", "LOCAL", 8.00},
    });
    TPhoneSvodCollection svods;
    Build(svods);
    struct Item {
        const char *oper;
        int count;
        const char *cost;
    };
    // An ASSERT inside the lambda leaves only the lambda, so the check of the second phone still
    // runs when the first one fails. The count has to be asserted before the loop, which indexes
    // the expected items.
    const auto expect = [&](const char *phone, const std::vector<Item> &items, const char *begin,
                            const char *end) {
        SCOPED_TRACE(phone);
        const TPhoneSvod *s = svods.GetSvodByID(QLatin1String(phone));
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->OperAndReg.Count(), int(items.size()));
        for (int i = 0; i < s->OperAndReg.Count(); ++i) {
            EXPECT_EQ(s->OperAndReg.Strings(i), OperKey(items[size_t(i)].oper, ""));
            EXPECT_EQ(s->OperAndReg.Objects(i).count, items[size_t(i)].count);
            EXPECT_EQ(s->OperAndReg.Objects(i).cost, Money(items[size_t(i)].cost));
        }
        EXPECT_EQ(s->DateBegin.Text(), QLatin1String(begin));
        EXPECT_EQ(s->DateEnd.Text(), QLatin1String(end));
        ASSERT_EQ(s->Monthes.Count(), 1);
        EXPECT_EQ(s->Monthes.Strings(0), QLatin1String("202605"));
    };
    expect(PhoneA, {{"МТС", 2, "1.5"}, {"БиЛайн", 1, "2"}, {"Internet", 1, "3"}}, "20260504",
           "20260506");
    expect(PhoneB, {{"БиЛайн", 2, "11"}, {"Internet", 1, "5"}, {"МТС", 2, "14"}}, "20260504",
           "20260508");
}

// A build reads the registry once; each phone still gets what its own lookup in the query
// finds: the first row of its key (two rows share one when fewer digits are compared), or none.
TEST_P(SvodFixture, ABuildReadsTheRegistryAsEachPhonesOwnLookup) {
    MakeStandardDetail();
    // The added key ends in the same seven digits as PhoneA: 916 0000001 and 111 0000001. They are
    // different phones at 10 digits and one key at 7 and at 3. Name, department and limit differ
    // from PhoneA's, so taking the other row would show in nearly every field compared below.
    DM.ADOConnectionReestr->Execute(
        QStringLiteral("insert into reestr_Phones (PhoneNum10, PhoneNum, Alias, Department, "
                       "phone_type, limit_type, limit_money_Total) values (?, ?, ?, ?, ?, ?, ?)"),
        {QStringLiteral("1110000001"), QStringLiteral("x1"), QStringLiteral("Двойник"),
         QStringLiteral("Склад"), QStringLiteral("S"), QStringLiteral("T"), 5});
    const int digits = Korimo::CompareDigits;
    for (const int d : {10, 7, 3}) {
        SCOPED_TRACE(d);
        // Set before the build, and the query for the comparison is opened with the same number,
        // as both have to cut the numbers alike.
        Korimo::CompareDigits = d;
        TPhoneSvodCollection svods;
        Build(svods);
        Platform::TADOQuery reestr(DM.ADOConnectionReestr);
        OpenSvodReestr(reestr, d);
        ASSERT_GE(svods.Count(), 3);
        // The last item is the total, which has no row in the registry and is left out.
        for (int i = 0; i + 1 < svods.Count(); ++i) {
            const TPhoneSvod &s = *svods.Items(i);
            // A second summary that is given only the number and looks itself up in the query. The
            // number is copied from the first one, because the identifier of the phone without a
            // number is "Empty ID" and would be looked up as such.
            TPhoneSvod own(s.SvodID());
            own.PhoneNum = s.PhoneNum;
            own.GetSotrudInfoFromReestr(reestr);
            SCOPED_TRACE(s.SvodID().toStdString());
            EXPECT_EQ(s.InReestr, own.InReestr);
            EXPECT_EQ(s.SotrudName(), own.SotrudName());
            EXPECT_EQ(s.PhoneAliasFromAnySprav(), own.PhoneAliasFromAnySprav());
            EXPECT_EQ(s.Department(), own.Department());
            EXPECT_EQ(s.Posit(), own.Posit());
            EXPECT_EQ(s.Email(), own.Email());
            EXPECT_EQ(s.TabelNum(), own.TabelNum());
            EXPECT_EQ(s.SvodComment(), own.SvodComment());
            EXPECT_EQ(s.Comments(), own.Comments());
            EXPECT_TRUE(s.Limits() == own.Limits());
        }
    }
    // Reached only when no ASSERT has left the test; TearDown resets the setting in the other
    // case.
    Korimo::CompareDigits = digits;
}

namespace {

// No rows: a summary of the directory data and limits alone.
class TNoRows : public TSvodRowSource {
public:
    // At its end from the start, so a loop over the rows makes no step and the zero values below
    // add nothing.
    bool Eof() const override { return true; }
    void Next() override {}
    int ColumnIndex(const QString &, bool) const override { return -1; }
    QString Text(int) const override { return QString(); }
    qint64 Integer(int) const override { return 0; }
    Currency Money(int) const override { return Currency(); }
};

// What a summary took of the directory, or the error it raised.
QString DirectoryPart(const QString &phone, Platform::TADOQuery &reestr, const TSvodReestr *table) {
    // An empty identifier is refused by the constructor, so the phone without a number gets the
    // substitute one here, while the calculation below still receives the empty number.
    TPhoneSvod s(phone.isEmpty() ? EmptySvodId() : phone);
    TNoRows rows;
    TSvodRowAids aids;
    // Null makes the summary look itself up in the query; otherwise it reads the table. The rest
    // of the call is the same for both, so a difference in the result can come only from the
    // lookup.
    aids.Reestr = table;
    try {
        s.CalcSvodForPhone(phone, {}, reestr, rows, Currency(1), Korimo::CompareDigits, false, {},
                           aids);
    } catch (const std::exception &e) {
        // An error becomes a text like the data, so the same comparison covers phones that raise
        // and phones that do not, message included. The caller recognises it by this prefix.
        return QStringLiteral("raised: ") + QString::fromUtf8(e.what());
    }
    const TLimits &l = s.Limits();
    // One text for all fields, so a failed comparison prints both sides whole. The first part
    // tells whether the phone was found, which keeps an unregistered phone apart from a registered
    // one with empty fields.
    return QStringList{QString::number(s.InReestr),
                       s.SotrudName(),
                       s.PhoneAliasFromAnySprav(),
                       s.Department(),
                       s.Posit(),
                       s.Email(),
                       s.TabelNum(),
                       s.SvodComment(),
                       s.Comments(),
                       l.limit_type,
                       l.limit_type_descript,
                       QString::number(l.limit_money_Full),
                       QString::number(l.limit_money_Total),
                       QString::number(l.limit_volume_Internet),
                       QString::number(l.call_to_sotrud_pay_org),
                       QString::number(l.abon_plata_pay_org),
                       QString::number(l.other_plata_pay_org)}
        .join(QLatin1Char('|'));
}

} // namespace

// The registry read into a table (from the query, or once through a forward cursor) gives each
// phone and counterpart what the query's own lookups give: the first row of the compared key,
// texts as stored (Cyrillic, "Ё"/"ё", empty, NULL), the limits, and the same error where a
// value is no number or a column is missing, raised only for the phone that reads it.
TEST_P(SvodFixture, TheRegistryTableGivesWhatTheQueryLookupsGive) {
    const QString insert = QStringLiteral(
        "insert into reestr_Phones (PhoneNum10, PhoneNum, Alias, Department, Posit, phone_type, "
        "limit_type, limit_money_Total, limit_volume_Internet, abon_plata_pay_org) values (?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?)");
    // The first two keys end like PhoneA's, so three rows share a key at 7 digits and at 3. The
    // third row has NULL texts, an empty phone type and a limit type unlike those of the other
    // rows. Flags are given as "Y", "y" and an empty text, to be read alike by every path.
    const QVariantList rows[] = {
        {"1110000001", "x1", "Двойник Ёлкин", "Склад", "", "S", "T", 5, QVariant(), "Y"},
        {"2220000001", "x2", "ёжик", "СКЛАД", QVariant(), "P", "V", QVariant(), 300, "y"},
        {"4440000004", QVariant(), QVariant(), QVariant(), "Ё", "", "Q", QVariant(), 0, ""},
    };
    for (const QVariantList &r : rows)
        DM.ADOConnectionReestr->Execute(insert, r);
    if (!IsServer()) // only SQLite keeps a text in a number column
        DM.ADOConnectionReestr->Execute(
            QStringLiteral("insert into reestr_Phones (PhoneNum10, PhoneNum, Alias, phone_type, "
                           "limit_type, limit_money_Full) values ('3330000003', '3', 'Ошибка', "
                           "'S', 'F', '12a')"));
    // Besides the registered phones, one that is not registered, PhoneA written with its country
    // prefix, and the empty number. The fifth has a row only on the local backend, where its limit
    // holds "12a".
    const QStringList phones = {
        QString::fromLatin1(PhoneA),  QString::fromLatin1(PhoneB),    QStringLiteral("1110000001"),
        QStringLiteral("2220000001"), QStringLiteral("3330000003"),   QStringLiteral("4440000004"),
        QStringLiteral("5550000005"), QStringLiteral("+79160000001"), QString()};
    // Counterparts as a detail may hold them: a number with a leading 8, registered partners and
    // employees, a name instead of a number, a short number and nothing at all.
    const QStringList others = {QStringLiteral("84991234567"),
                                QStringLiteral("4950000201"),
                                QStringLiteral("1110000001"),
                                QStringLiteral("4440000004"),
                                QStringLiteral("Такси"),
                                QStringLiteral("0611"),
                                QString()};
    const int digits = Korimo::CompareDigits;
    // Which phones raise (a text of no number, a missing column).
    QStringList raising;
    // Compares three ways to the same registry row: the query's lookup, a table filled from the
    // query and a table read by its own cursor. The query's answer is taken as the right one. The
    // list of raising phones is cleared at each call, so it describes the last comparison only.
    // All queries and tables end with the lambda, before the test changes the registry further
    // down.
    const auto compare = [&] {
        Platform::TADOQuery reestr(DM.ADOConnectionReestr);
        OpenSvodReestr(reestr, Korimo::CompareDigits);
        const TSvodReestr fromQuery(reestr);
        const auto read = TSvodReestr::Read(DM.ADOConnectionReestr, Korimo::CompareDigits);
        ASSERT_TRUE(read);
        raising.clear();
        for (const QString &phone : phones) {
            SCOPED_TRACE(phone.toStdString());
            const QString own = DirectoryPart(phone, reestr, nullptr);
            EXPECT_EQ(DirectoryPart(phone, reestr, &fromQuery), own);
            EXPECT_EQ(DirectoryPart(phone, reestr, read.get()), own);
            if (own.startsWith(QLatin1String("raised: ")))
                raising << phone;
        }
        for (const QString &other : others) {
            SCOPED_TRACE(other.toStdString());
            QString alias;
            // Only the type is compared; the alias is an output that the call requires.
            const QChar own = Korimo::Classes::Common::ReestrPhoneType(reestr, other, alias);
            EXPECT_EQ(fromQuery.TypeOf(other), own);
            EXPECT_EQ(read->TypeOf(other), own);
        }
    };
    // 10 digits tell all keys apart, 7 and 3 let several rows share one, and 0 is the edge at
    // which no digit is left to compare.
    for (const int d : {10, 7, 3, 0}) {
        SCOPED_TRACE(d);
        Korimo::CompareDigits = d;
        compare();
    }
    // One more pass at full length: the loop ended with 0 digits, and the list of raising phones
    // has to come from a comparison in which each key means one row.
    Korimo::CompareDigits = 10;
    compare();
    EXPECT_EQ(raising, IsServer() ? QStringList() : QStringList{QStringLiteral("3330000003")});
    // A registry of an older layout: a column the summary reads is missing.
    DM.ADOConnectionReestr->Execute(
        QStringLiteral("alter table reestr_Phones drop column limit_volume_SMS"));
    DM.ADOConnectionReestr->Execute(QStringLiteral("alter table reestr_Phones drop column Posit"));
    // Seven of the nine phones have a row at 10 digits: PhoneA twice, once with its prefix,
    // PhoneB, and the keys beginning with 111, 222, 333 and 444. The one beginning with 333 is not
    // stored on the server, which leaves six. The unregistered and the empty number find no row,
    // so they do not read the dropped columns and do not raise.
    compare();
    // Every phone found raises; the others are read as before.
    EXPECT_EQ(raising.size(), IsServer() ? 6 : 7);
    Korimo::CompareDigits = digits;
}

// The registry table keeps each text in a form of its own (a byte a unit, UTF-8, UTF-16, the
// distance back to a copy met before): every text reads back unit for unit as the query
// reads it, of every form (a byte order mark at the start and within), at the lengths where a
// length takes a second byte, and texts of the key and of rows before.
TEST_P(SvodFixture, TheRegistryTableGivesBackEveryTextAsStored) {
    const QString cyrillic = QStringLiteral("Ёлкин-Палкин ё ");
    struct TCase {
        const char *Key;
        QString PhoneNum, Alias, Department, Comments;
    };
    const TCase cases[] = {
        {"1110000001", QStringLiteral("1110000001"), QStringLiteral("Straße café"),
         QStringLiteral("ё"), QString()},
        {"2220000002", QStringLiteral("+7 (222) 000-00-02"), cyrillic.repeated(4).left(63),
         cyrillic.repeated(5).left(64), QStringLiteral("x").repeated(31)},
        {"3330000003", QStringLiteral("3330000003 "), QStringLiteral("\uFEFFзаголовок"),
         QStringLiteral("😀 смайл"), QStringLiteral("y").repeated(32)},
        {"6660000006", QStringLiteral("6660000006"), QStringLiteral("за\uFEFFголовок"),
         QStringLiteral("\uFEFF"), QStringLiteral("\uFEFFabc")},
        // Texts of the rows before again, a text that is another row's key, short texts.
        {"7770000007", QStringLiteral("+1110000001"), QStringLiteral("Straße café"),
         QStringLiteral("ё"), QStringLiteral("1110000001")},
        {"8880000008", QStringLiteral("8"), cyrillic.repeated(10).left(150), QStringLiteral("8"),
         QStringLiteral("8880000008")},
        {"4440000004", QStringLiteral("4440000004"), QStringLiteral("a").repeated(150),
         cyrillic.repeated(10).left(150), QStringLiteral("\u00FF\u0100")},
        {"5550000005", QString(), QString(), QString(), QString()},
    };
    const QString insert = QStringLiteral(
        "insert into reestr_Phones (PhoneNum10, PhoneNum, Alias, Department, Comments, phone_type) "
        "values (?, ?, ?, ?, ?, 'S')");
    // A null QString is bound as NULL and not as an empty text, so the last row tests absent
    // values.
    for (const TCase &c : cases)
        DM.ADOConnectionReestr->Execute(insert, {QString::fromLatin1(c.Key),
                                                 c.PhoneNum.isNull() ? QVariant() : c.PhoneNum,
                                                 c.Alias.isNull() ? QVariant() : c.Alias,
                                                 c.Department.isNull() ? QVariant() : c.Department,
                                                 c.Comments.isNull() ? QVariant() : c.Comments});
    Platform::TADOQuery reestr(DM.ADOConnectionReestr);
    OpenSvodReestr(reestr, Korimo::CompareDigits);
    const TSvodReestr fromQuery(reestr);
    const auto read = TSvodReestr::Read(DM.ADOConnectionReestr, Korimo::CompareDigits);
    ASSERT_TRUE(read);
    for (const TCase &c : cases) {
        const QString key = QString::fromLatin1(c.Key);
        SCOPED_TRACE(key.toStdString());
        const QString own = DirectoryPart(key, reestr, nullptr);
        EXPECT_EQ(DirectoryPart(key, reestr, &fromQuery), own);
        EXPECT_EQ(DirectoryPart(key, reestr, read.get()), own);
        // Comes after the three calls above, because a lookup through the query moves its current
        // row, and field reads whichever row is current.
        ASSERT_TRUE(reestr.Locate(QStringLiteral("PhoneNum10"), key));
        const auto field = [&](const char *name) {
            return reestr.FieldByName(QString::fromLatin1(name)).AsString();
        };
        const TSvodReestr *tables[] = {&fromQuery, read.get()};
        // Both tables are read directly here, as DirectoryPart does not show the PhoneNum column
        // itself.
        for (const TSvodReestr *table : tables) {
            const int row = table->Find(key);
            ASSERT_GE(row, 0);
            EXPECT_EQ(table->Text(row, TSvodReestr::PhoneNum), field("Phonenum"));
            EXPECT_EQ(table->Text(row, TSvodReestr::Alias), field("Alias"));
            EXPECT_EQ(table->Text(row, TSvodReestr::Department), field("Department"));
            EXPECT_EQ(table->Text(row, TSvodReestr::Comments), field("Comments"));
            // The insert does not fill this column; its NULL reads back as an empty text.
            EXPECT_EQ(table->Text(row, TSvodReestr::Posit), QString());
        }
        // The checks above compare two readings of the same row. This one compares the query with
        // the text that was written, so a loss on the way into the database is noticed too.
        EXPECT_EQ(field("Phonenum"), c.PhoneNum);
    }
}

// The stream's period keeps the rows that the period condition under the column's own
// collation keeps, whatever the stored date texts hold (letters of either case, Cyrillic,
// "Ё"/"ё", full-width digits, other lengths, signs, blanks), for bounds of digits and others.
TEST_P(SvodFixture, TheStreamsPeriodKeepsWhatThePeriodConditionKeeps) {
    // Many of these differ from a bound only in the last characters, where comparing by byte and
    // comparing by collation can disagree: a letter in either case, ":" and "/" next to the digits
    // in ASCII, a trailing blank, or one digit fewer than usual.
    const char *const dates[] = {"20260501000000",
                                 "2026050100000",
                                 "20260430999999",
                                 "2026050A",
                                 "2026050a",
                                 "20260510120000",
                                 "2026051Ё",
                                 "2026051ё",
                                 "２０２６０５１０",
                                 "20260531999999",
                                 "2026053199999A",
                                 "2026053199999z",
                                 "2026053199999 ",
                                 "2026053199999",
                                 "2026-05-10",
                                 " 20260510",
                                 "",
                                 "20260601000000",
                                 "2026053:",
                                 "2026053/"};
    std::vector<TRow> rows;
    for (const char *d : dates)
        rows.push_back({PhoneA, d, "9161111111", 10, "O", "Исходящий", "CALL", "LOCAL", 1.00});
    MakeDetail(rows);
    // The whole month, a single day, and two periods with a letter at the end of one bound, so
    // that the bounds too are more than digits.
    const std::pair<const char *, const char *> periods[] = {{"20260501", "20260531"},
                                                             {"20260510", "20260510"},
                                                             {"2026050a", "20260531"},
                                                             {"20260501", "2026053Z"}};
    for (const auto &[from, to] : periods) {
        SCOPED_TRACE(std::string(from) + " " + to);
        QVariantList values;
        // The call returns the condition and appends the values for its placeholders, so it has to
        // run before the cursor that takes both.
        const QString where =
            SvodPeriodCondition(QString::fromUtf8(from), QString::fromUtf8(to), values);
        // The database counts the rows under the rules of its own column. This number is the
        // expected one; none is written out, because the two backends may order such texts
        // differently.
        Platform::TForwardCursor count(DM.ADOConnectionDetail,
                                       QStringLiteral("select count(*) from %1 where %2")
                                           .arg(Base.OneOrManyDetailTablesForSelect(), where),
                                       values);
        auto stream = OpenSvodRows(DM.ADOConnectionDetail, Base, QString::fromUtf8(from),
                                   QString::fromUtf8(to));
        qint64 n = 0;
        for (; !stream->Eof(); stream->Next())
            ++n;
        EXPECT_EQ(n, count.Int64(0));
        // Without this a condition that keeps nothing and a stream that gives nothing would agree.
        EXPECT_GT(n, 0);
    }
}

TEST_P(SvodFixture, QueryAndDirectStreamGiveTheSameSummaries) {
    MakeStandardDetail();
    TPhoneSvodCollection direct, query;
    Build(direct);
    // The last argument sends the rows through the query. The others repeat the defaults, so that
    // the source of the rows is the only difference between the two builds.
    Build(query, Currency(1), false, {}, {}, true);
    ASSERT_EQ(query.Count(), direct.Count());
    for (int i = 0; i < direct.Count(); ++i) {
        const TPhoneSvod &d = *direct.Items(i);
        const TPhoneSvod &q = *query.Items(i);
        EXPECT_EQ(q.SvodID(), d.SvodID());
        EXPECT_EQ(NonZeroSums(q), NonZeroSums(d)) << d.SvodID().toStdString();
        EXPECT_EQ(q.Services.Count(), d.Services.Count());
        EXPECT_EQ(q.OperAndReg.Count(), d.OperAndReg.Count());
        EXPECT_EQ(q.DateBegin, d.DateBegin);
    }
}

TEST_P(SvodFixture, BytesAndSecondsPastThe32BitRangeAreSummedWhole) {
    // 2147483648, one more than a signed 32-bit number holds.
    const qint64 two31 = qint64(1) << 31;
    // 4294967296, one more than an unsigned 32-bit number holds; cut to 32 bits it would read as
    // 0.
    const qint64 two32 = qint64(1) << 32;
    // An employee whose internet above 3000 MB is his own.
    const char *const phoneV = "9160000009";
    DM.ADOConnectionReestr->Execute(
        QStringLiteral("insert into reestr_Phones (PhoneNum10, PhoneNum, Alias, phone_type, "
                       "limit_type, limit_volume_Internet, abon_plata_pay_org, "
                       "other_plata_pay_org, call_to_sotrud_pay_org, call_to_partner_pay_org) "
                       "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {phoneV, phoneV, "Сидоров", "S", "V", 3000, "N", "N", "N", "N"});
    // Each phone passes a different edge. A has single values above the signed range and the
    // largest unsigned one, and its internet sum also takes in the roaming session. B's two
    // sessions give exactly 4294967296. The first phone has the volume limit, so its bytes decide
    // who pays.
    MakeDetail({
        {phoneV, "20260510100000", "", two31, "O", "Интернет", "INTERNET", "LOCAL", 20.00},
        {phoneV, "20260510110000", "", two31, "O", "Интернет", "INTERNET", "LOCAL", 20.00},
        {PhoneA, "20260510100000", "", two31, "I", "Интернет", "INTERNET", "LOCAL", 1.00},
        {PhoneA, "20260510110000", "", two32 - 1, "O", "Интернет", "INTERNET", "LOCAL", 1.00},
        {PhoneA, "20260511110000", "", two31, "O", "Роуминг интернет", "INTERNET", "ROUM", 1.00},
        {PhoneA, "20260512100000", "9031234567", two31, "O", "Исходящий", "CALL", "LOCAL", 1.00},
        {PhoneB, "20260510100000", "", two31, "O", "Интернет", "INTERNET", "LOCAL", 1.00},
        {PhoneB, "20260510110000", "", two31, "O", "Интернет", "INTERNET", "LOCAL", 1.00},
    });
    // The row sources read the duration in their own ways, so both have to carry the large values
    // whole.
    for (const bool throughQuery : {false, true}) {
        SCOPED_TRACE(throughQuery ? "query" : "stream");
        TPhoneSvodCollection svods;
        Build(svods, Currency(1), false, {}, {}, throughQuery);
        ASSERT_EQ(svods.Count(), 4);
        const TPhoneSvod &a = *svods.GetSvodByID(QString::fromLatin1(PhoneA));
        EXPECT_EQ(a.Internet_Inp_Bytes(), quint64(two31));
        EXPECT_EQ(a.Internet_Out_Bytes(), quint64(two32 - 1 + two31));
        EXPECT_EQ(a.Rouming_Bytes(), quint64(two31));
        EXPECT_EQ(a.Total_Out_Sec(), quint64(two31));
        EXPECT_EQ(a.Personal_Total_Sec(), quint64(two31));
        EXPECT_EQ(svods.GetSvodByID(QString::fromLatin1(PhoneB))->Internet_Out_Bytes(),
                  quint64(two32));
        const TPhoneSvod &total = *svods.Items(3);
        // A's 4294967295 + 2147483648, and 4294967296 for each of the two others.
        EXPECT_EQ(total.Internet_Out_Bytes(), quint64(two32 - 1 + two31 + two32 + two32));
        EXPECT_EQ(total.Internet_Inp_Bytes(), quint64(two31));
        EXPECT_EQ(total.TotalCallsCount(), 8);
        // The calculator takes a session past its 32 bits as the largest it carries: the
        // second one crosses the limit by 1 149 239 294 bytes of its 2 147 483 647.
        const TPhoneSvod &v = *svods.GetSvodByID(QString::fromLatin1(phoneV));
        EXPECT_EQ(v.Internet_Out_Bytes(), quint64(two32));
        // The first session stays below the limit of 3145728000 bytes and is paid by the
        // organisation. Of the second, 1149239294 / 2147483647 = 0.53516 lies above it, and 20.00
        // * 0.53516 = 10.7031 falls to the employee. The organisation keeps 20 + 9.2969.
        EXPECT_EQ(v.na_sotrudnika_with_abon_and_other(), Money("10.7031"));
        EXPECT_EQ(v.na_organizaciyu_with_abon_and_other(), Money("29.2969"));
    }
}

// Counts the second bar's moves, each of which pumps events.
class TPumpCount : public Korimo::Classes::Common::IProgress {
public:
    // Moves of the first bar are not counted, so the tests below see the pumping of the row loop
    // alone.
    void Progress(int, int, const QString &, const QString &) override {}
    void Progress2(int, int) override { ++Pumps; }
    void End() override {}
    // No flag, so a build with this progress cannot be stopped halfway.
    bool *StopFlag() const override { return nullptr; }
    int Pumps = 0;
};

TEST_P(SvodFixture, BuildsPumpEventsFromTheirFirstRow) {
    // A build shares one pump timer over its phones; it starts unset, so even a build faster
    // than the pump interval pumps once (the stop button and posted work are served), and so
    // does each summary of its own.
    MakeStandardDetail();
    Platform::TADOQuery reestr(DM.ADOConnectionReestr);
    OpenSvodReestr(reestr, Korimo::CompareDigits);
    TPumpCount build;
    TSvodBuildParams params;
    params.Progress = &build;
    TPhoneSvodCollection svods;
    {
        // The inner block ends this stream before the second one is opened below. The empty bounds
        // let in all thirty rows.
        auto rows = OpenSvodRows(DM.ADOConnectionDetail, Base, QString(), QString());
        BuildPhoneSvods(svods, reestr, *rows, params);
    }
    ASSERT_GE(svods.Count(), 3);
    EXPECT_GE(build.Pumps, 1);

    TPumpCount one;
    auto rows = OpenSvodRows(DM.ADOConnectionDetail, Base, QString(), QString());
    TPhoneSvod s(QString::fromUtf8(PhoneA));
    // The number is read from the row on which the stream stands, so the summary begins with rows
    // it can take. The identifier given to the constructor is separate from it and need not match.
    s.CalcSvodForPhone(rows->Text(rows->ColumnIndex(QStringLiteral("PhoneNum"), true)), {}, reestr,
                       *rows, Currency(1), Korimo::CompareDigits, false, {}, {&one, nullptr});
    EXPECT_GE(one.Pumps, 1);
}

TEST_P(SvodFixture, VatMultipliesEveryCostAfterTheCorrection) {
    MakeStandardDetail();
    TPhoneSvodCollection plain;
    Build(plain);
    // Set after the first build, which has to stay uncorrected. The correction is read from these
    // process-wide values, VAT is passed to the build, and TearDown takes the correction back.
    Korimo::CorrectCostCode = 1; // divide by 2, then VAT
    Korimo::CorrectCostFactor = Currency(2);
    TPhoneSvodCollection vat;
    Build(vat, Money("1.18"));
    ASSERT_EQ(vat.Count(), plain.Count());
    const Currency factor = Money("1.18");
    for (int i = 0; i < plain.Count(); ++i) {
        const TPhoneSvod &p = *plain.Items(i);
        const TPhoneSvod &v = *vat.Items(i);
        SCOPED_TRACE(p.SvodID().toStdString());
        // Every fixture cost halved and multiplied stays exact, so the sums scale alike.
        const auto scaled = [&](auto c) {
            // Only money is scaled; counts, seconds and bytes go through unchanged, which also
            // checks that the correction leaves them alone. The halving comes first, in the order
            // in which the build applies the two.
            if constexpr (std::is_same_v<decltype(c), Currency>)
                return c / 2 * factor;
            else
                return c;
        };
        // The limit split is no product: the limit stays 100.
        const auto isSplit = [](const char *name) {
            // Both conditions are needed: the counted total ends in the same words as the two
            // parts of the split, but it is a plain sum and has to scale, so only names that begin
            // with "na_" are left out.
            return std::string_view(name).find("_with_abon_and_other") != std::string_view::npos &&
                   std::string_view(name).rfind("na_", 0) == 0;
        };
#define TARVEXA_TEST_VAT(type, name)                                                               \
    if (!isSplit(#name)) {                                                                         \
        EXPECT_EQ(v.name(), scaled(p.name())) << #name;                                            \
    }
        TARVEXA_PHONESVOD_SUMS(TARVEXA_TEST_VAT)
#undef TARVEXA_TEST_VAT
        ASSERT_EQ(v.Services.Count(), p.Services.Count());
        for (int s = 0; s < p.Services.Count(); ++s)
            EXPECT_EQ(v.Services.Objects(s).value, scaled(p.Services.Objects(s).value));
    }
    const TPhoneSvod &a = *vat.GetSvodByID(QLatin1String(PhoneA));
    EXPECT_EQ(a.abon_plata(), Money("66.08")); // 112 / 2 * 1.18
    // 2.50 / 2 * 1.18, the first row of A.
    EXPECT_EQ(a.Services.Objects(0).value, Money("1.475"));
    // 171.90 / 2 * 1.18 = 101.421 counted: the employee pays what exceeds the limit.
    EXPECT_EQ(a.na_organizaciyu_with_abon_and_other(), Money("100"));
    EXPECT_EQ(a.na_sotrudnika_with_abon_and_other(), Money("1.421"));
}

// Amounts are kept in units of 0.0001. Both costs land exactly halfway, one below an even unit and
// one above: 29.5 goes up to 30, 88.5 goes down to 88. Rounding halves upwards would give 89 for
// the second, and cutting them off would give 29 for the first.
TEST_P(SvodFixture, HalfUnitsOfVatRoundToEven) {
    // 0.0025 * 1.18 = 0.00295: 29.5 units round to 30; 0.0075 * 1.18 = 0.00885 -> 88.
    MakeDetail({{PhoneA, "20260510120000", "9031234567", 10, "O", "s", "CALL", "LOCAL", 0.0025},
                {PhoneA, "20260510120001", "9031234567", 10, "O", "s", "CALL", "LOCAL", 1.0},
                {PhoneA, "20260510120002", "9031234567", 10, "O", "s", "CALL", "LOCAL", 0.0075}});
    TPhoneSvodCollection svods;
    Build(svods, Money("1.18"));
    const TPhoneSvod &a = *svods.GetSvodByID(QLatin1String(PhoneA));
    ASSERT_EQ(a.Services.Count(), 3);
    EXPECT_EQ(a.Services.Objects(0).value, Money("0.003"));
    // A cost without a remainder between the two, which no rounding rule may change.
    EXPECT_EQ(a.Services.Objects(1).value, Money("1.18"));
    EXPECT_EQ(a.Services.Objects(2).value, Money("0.0088"));
}

TEST_P(SvodFixture, ServiceFilterAndIgnoredEmptyRowsStillReachTheCalculator) {
    MakeDetail({
        {PhoneA, "20260504100000", "9031234567", 60, "O", "Исходящий", "CALL", "LOCAL", 150.00},
        {PhoneA, "20260504110000", "9031234567", 1, "O", "SMS", "SMS", "LOCAL", 2.00},
        {PhoneA, "20260504120000", "", 0, "O", "Исходящий", "CALL", "LOCAL", 0},
        {PhoneA, "20260531000001", "", 0, "", "Абонентская плата", "ABON_PLATA", "", 10.00},
    });
    TSvodSettings ignore;
    ignore.IgnoreEmptyAbonentAndNullCost = true;
    TPhoneSvodCollection svods;
    // The filter is written in lower case and still matches the service of the rows.
    Build(svods, Currency(1), false, {QStringLiteral("исходящий")}, ignore);
    const TPhoneSvod &a = *svods.GetSvodByID(QLatin1String(PhoneA));
    // The message is filtered out of every sum, but the limit split (F, 100) includes it.
    EXPECT_EQ(a.TotalCallsCount(), 1);
    // The message of 2.00 is filtered out and the empty row costs nothing. The subscription fee is
    // no part of the calls and is kept in its own sum in spite of the filter.
    EXPECT_EQ(a.TotalMoney_only_calls(), Money("150"));
    EXPECT_EQ(a.SMS_Out_Count(), 0u);
    EXPECT_EQ(a.abon_plata(), Money("10"));
    // The calculator was given 150 + 2 + 10 = 162. The organisation pays up to its limit of 100
    // and the employee the other 62; without the message it would be 60.
    EXPECT_EQ(a.na_organizaciyu_with_abon_and_other(), Money("100"));
    EXPECT_EQ(a.na_sotrudnika_with_abon_and_other(), Money("62"));
    // The empty free row is listed but changes no usage sum.
    ASSERT_EQ(a.Services.Count(), 3);
    EXPECT_EQ(a.Services.Strings(1), QStringLiteral("Исходящий"));
    // The call, the empty row and the subscription fee. The filtered message counts neither here
    // nor in the list of services.
    EXPECT_EQ(a.Monthes.Objects(0).count, 3);
    EXPECT_EQ(a.Total_Out_Sec_Count(), 1u);
    EXPECT_EQ(a.OperAndReg.Count(), 2);
}

TEST(PhoneSvod, SettingsComeFromTheAppliedSettings) {
    EXPECT_FALSE(TSvodSettings::Current().IgnoreEmptyAbonentAndNullCost);
    {
        Korimo::Classes::Common::TSettings settings;
        settings.IgnoreEmptyAbonentAndNullCost = true;
        // From here on this very object is the source of the current settings: the change made
        // below without a second Apply is seen at once.
        settings.Apply();
        EXPECT_TRUE(TSvodSettings::Current().IgnoreEmptyAbonentAndNullCost);
        // The build parameters take the current settings when they are created, so a change made
        // later does not reach parameters that already exist.
        EXPECT_TRUE(TSvodBuildParams().Settings.IgnoreEmptyAbonentAndNullCost);
        settings.IgnoreEmptyAbonentAndNullCost = false;
        EXPECT_FALSE(TSvodSettings::Current().IgnoreEmptyAbonentAndNullCost);
        // Set to true again, so that the check after the block cannot pass merely because the
        // object last held the default value.
        settings.IgnoreEmptyAbonentAndNullCost = true;
    }
    // The settings object is gone: the defaults again.
    EXPECT_FALSE(TSvodSettings::Current().IgnoreEmptyAbonentAndNullCost);
}

TEST_P(SvodFixture, UnknownNumberPaysTheOperatorTotal) {
    MakeDetail({
        {"9039999999", "20260504100000", "9031234567", 60, "O", "Исходящий", "CALL", "LOCAL", 5.00},
        {"9039999999", "20260531000001", "", 0, "", "Абонентская плата", "ABON_PLATA", "", 10.00},
        {"9039999999", "20260531000003", "", 0, "", "Итого", "TOTAL_PLATA", "", 80.00},
    });
    // The same rows are summarised twice. With the flag off the employee pays usage and fee, 5 +
    // 10 = 15; with it on he pays the operator's own total of 80 instead, not in addition. The
    // total is kept in its sum either way.
    for (bool useTotal : {false, true}) {
        TPhoneSvodCollection svods;
        Build(svods, Currency(1), useTotal);
        // The number is the only one in the detail, so it stands first, before the total.
        const TPhoneSvod &s = *svods.Items(0);
        EXPECT_FALSE(s.InReestr);
        EXPECT_EQ(s.Limits().limit_type, QLatin1String("A"));
        EXPECT_TRUE(s.UseTotalPlataFromDetail() == useTotal);
        EXPECT_EQ(s.na_sotrudnika_with_abon_and_other(), useTotal ? Money("80") : Money("15"));
        EXPECT_EQ(s.na_organizaciyu_with_abon_and_other(), Currency());
        EXPECT_EQ(s.total_plata(), Money("80"));
    }
}

// The second date has 10 characters where the others have 14. The failure comes only after that
// row was added: both calls and 5 + 7 = 12 are still in the summary afterwards, so a caller that
// catches the error finds a partly filled one.
TEST_P(SvodFixture, ErrorWhileSummarisingNamesThePhoneAndKeepsWhatWasSummed) {
    MakeDetail({
        {PhoneA, "20260504100000", "9031234567", 60, "O", "Исходящий", "CALL", "LOCAL", 5.00},
        {PhoneA, "2026050411", "9031234567", 60, "O", "Исходящий", "CALL", "LOCAL", 7.00},
    });
    Platform::TADOQuery reestr(DM.ADOConnectionReestr);
    OpenSvodReestr(reestr, Korimo::CompareDigits);
    Platform::TADOQuery detail(DM.ADOConnectionDetail);
    OpenSvodDetail(detail, Base, QString(), QString());
    TPhoneSvod s{QString::fromLatin1(PhoneA)};
    try {
        s.CalcSvodForPhone(QLatin1String(PhoneA), {}, reestr, detail, Currency(1), 10, false);
        // FAIL leaves the test without throwing, so the handler below does not swallow it.
        FAIL() << "a date of 10 characters must fail";
    } catch (const TxException &e) {
        EXPECT_TRUE(e.Message().contains(
            QStringLiteral("Ошибка при расчете лимита для номера 9160000001 ")));
        // The last identifier is that of the outermost place the error passed on its way up.
        EXPECT_EQ(e.GUIDs().last(), QLatin1String("{BA385ED3-B506-4778-B0D4-5871D662DE87}"));
    }
    EXPECT_EQ(s.TotalCallsCount(), 2);
    EXPECT_EQ(s.TotalMoney_only_calls(), Money("12"));
}

TEST(PhoneSvod, EmptyIdentifierIsRefused) {
    try {
        TPhoneSvod s{QString()};
        FAIL();
    } catch (const TxException &e) {
        EXPECT_TRUE(
            e.Message().contains(QStringLiteral("Попытка создать свод с пустым идентификатором")));
        EXPECT_EQ(e.GUIDs(), QStringList{"{6F3A471B-C599-40C6-ACA9-4B171429C699}"});
    }
    // The substitute for a missing number is a fixed, non-empty text, which is why the constructor
    // accepts it.
    EXPECT_EQ(EmptySvodId(), QLatin1String("Empty ID"));
}

namespace {

namespace P = Korimo::Classes::CalcPhoneSvod::Constants::CalcLimitsProtocol;

// Answers every request as told: the echoed ID may be changed, the status replaced.
class TScriptedCalc : public CalcLimits::TCalcLimit {
public:
    // The two switches choose the answer: a changed ID imitates a reply to some other request, and
    // a status other than "OK" is the calculator's own error text.
    bool WrongId = false;
    QString Status = QStringLiteral("OK");
    // The name of the last request, so a test can tell that the exchange it meant took place.
    QString LastName;

    void Process(const TSimpleJSON &request, TSimpleJSON &response) override {
        LastName = request.AsString(P::NAME);
        // The response may still hold an earlier answer, so it is emptied before anything is
        // added.
        response.Clear();
        response.AddString(P::ID, WrongId ? QStringLiteral("{00000000-0000-0000-0000-000000000000}")
                                          : request.AsString(P::ID));
        response.AddString(P::PayReason, QStringLiteral("причина"));
        // Four different amounts, so that two exchanged out values would be noticed. Every answer
        // carries all of them, whichever command was sent, and the summary picks out those it
        // needs.
        response.AddCurrency(P::PayWorker, Currency(1));
        response.AddCurrency(P::PayEmployer, Currency(2));
        response.AddCurrency(P::TotalCalculated, Currency(3));
        response.AddCurrency(P::TotalFromDetail, Currency(4));
        response.AddString(P::RESPONSE_STATUS, Status);
    }
};

} // namespace

TEST(PhoneSvod, CallerChecksTheAnswerIdAndStatus) {
    struct Case {
        const char *exchange;
        bool wrongId;
        const char *status;
        QStringList guids;
        const char *message;
    };
    const char *idText = "ID запрос не соответствует ID ответа";
    // The list of identifiers shows how far an error travels: limits are sent inside a further
    // handler, which adds a second identifier after the first, while the other two exchanges raise
    // with one alone. The message is either the fixed text about the ID or the status as the
    // calculator gave it.
    const std::vector<Case> cases = {
        {"SetLimits",
         true,
         "OK",
         {"{E1E952F7-2060-42AC-9A4A-870F35605232}", "{174485E3-5BD4-4492-93CC-543F71CC4B89}"},
         idText},
        {"SetLimits",
         false,
         "Нет ключа",
         {"{7C8265E4-6C29-4D04-AD9D-071B7F63B080}", "{174485E3-5BD4-4492-93CC-543F71CC4B89}"},
         "Нет ключа"},
        {"ProcessCall", true, "OK", {"{C35D383A-13C2-433D-8DB0-E596C8D105F2}"}, idText},
        {"ProcessCall", false, "Сбой", {"{9FFF86AD-632A-41E6-B2FF-C2460567067F}"}, "Сбой"},
        {"GetResult", true, "OK", {"{A2A2D227-DBEA-430B-A0F2-044C96651418}"}, idText},
        {"GetResult", false, "Сбой", {"{1B0DFAAF-802D-4535-9107-2645D46669C6}"}, "Сбой"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.exchange << " " << c.wrongId << " " << c.status);
        TPhoneSvod s(QStringLiteral("1"));
        // A known type, so that sending the limits gets as far as the exchange and is not refused
        // before it.
        s.Limits().limit_type = QStringLiteral("A");
        auto calc = std::make_unique<TScriptedCalc>();
        calc->WrongId = c.wrongId;
        calc->Status = QString::fromUtf8(c.status);
        // The summary takes over the calculator in the next line; this pointer is how the test
        // reads LastName afterwards, while the summary is still alive.
        TScriptedCalc *scripted = calc.get();
        s.SetCalcLimit(std::move(calc));
        Currency w, e, tc, td;
        QString reason;
        try {
            const QString name = QLatin1String(c.exchange);
            if (name == QLatin1String("SetLimits"))
                s.CalcLimit_SetLimits();
            else if (name == QLatin1String("ProcessCall"))
                s.CalcLimit_ProcessCall(TCallInfo(), w, e, reason);
            else
                s.CalcLimit_GetResult(w, e, tc, td);
            FAIL() << "no error";
        } catch (const TxException &ex) {
            EXPECT_EQ(ex.GUIDs(), c.guids);
            EXPECT_TRUE(ex.Message().contains(QString::fromUtf8(c.message)));
        }
        // Checked after the error: the request had reached the calculator, so it was the answer
        // that was refused.
        EXPECT_EQ(scripted->LastName, QLatin1String(c.exchange));
    }

    // Good answers fill the out values.
    TPhoneSvod s(QStringLiteral("1"));
    s.SetCalcLimit(std::make_unique<TScriptedCalc>());
    Currency w, e, tc, td;
    QString reason;
    s.CalcLimit_ProcessCall(TCallInfo(), w, e, reason);
    EXPECT_EQ(reason, QStringLiteral("причина"));
    EXPECT_EQ(w, Currency(1));
    EXPECT_EQ(e, Currency(2));
    s.CalcLimit_GetResult(w, e, tc, td);
    EXPECT_EQ(tc, Currency(3));
    EXPECT_EQ(td, Currency(4));

    // A limit type the summary does not know, and a summary without calculator.
    s.Limits().limit_type = QStringLiteral("Z");
    // The answers of this calculator are good, so the error can come only from the unknown type.
    // It passes the same outer handler as a bad answer to the limits, hence the same last
    // identifier.
    try {
        s.CalcLimit_SetLimits();
        FAIL();
    } catch (const TxException &ex) {
        EXPECT_EQ(ex.GUIDs(), QStringList({"{F0D97D72-EC80-42D6-85D8-CA2238ED0590}",
                                           "{174485E3-5BD4-4492-93CC-543F71CC4B89}"}));
        EXPECT_TRUE(
            ex.Message().contains(QStringLiteral("Не удалось распознать лимит типа \"Z\"")));
    }
    TPhoneSvod none(QStringLiteral("2"));
    // Without a calculator the call raises instead of returning zero amounts.
    EXPECT_THROW(none.CalcLimit_GetResult(w, e, tc, td), TxException);
}

namespace {

// A built-in calculator asked through the maps alone.
class TMapsOnlyCalc : public CalcLimits::TCalcLimit {
public:
    // Overrides nothing but Process, so the typed calls of the inner calculator stay out of reach
    // and a summary that holds this wrapper has to take the way through the maps.
    explicit TMapsOnlyCalc(const QString &type) : FInner(TLimits::CreateClassCalcLimit(type)) {}
    void Process(const TSimpleJSON &request, TSimpleJSON &response) override {
        // The request has to be sent before its answer is fetched; the two calls together make up
        // one exchange.
        FInner->SendRequest(&request);
        FInner->WaitResponse(response, 0);
    }

private:
    std::unique_ptr<CalcLimits::TCalcLimit> FInner;
};

} // namespace

// A summary's limits and closing reach the built-in calculators without the maps exactly as
// through them: every limit type, flags and limits crossed, either total, and limits of
// another type than the calculator's refused as before.
TEST(PhoneSvod, TypedLimitsAndClosingEqualTheMapProtocol) {
    // Fills every limit from two numbers, with small differences between the fields, so that a
    // value taken from a neighbouring field changes the result. The flags are set in opposite
    // pairs: when subscription and employee calls are paid by the organisation, other charges and
    // partner calls are not, and the other way round.
    const auto limits = [](const char *type, bool flags, int money, int volume) {
        TLimits l;
        l.limit_type = QLatin1String(type);
        l.abon_plata_pay_org = flags;
        l.other_plata_pay_org = !flags;
        l.call_to_sotrud_pay_org = flags;
        l.call_to_partner_pay_org = !flags;
        l.limit_money_Full = money;
        l.limit_money_Total = money + 1;
        l.limit_money_Local = money;
        l.limit_money_MG = money / 2;
        l.limit_money_rouming = money - 1;
        l.limit_money_SMS = 1;
        l.limit_money_Internet = money * 2;
        l.limit_volume_Local = volume;
        l.limit_volume_MG = volume / 2;
        l.limit_volume_rouming = volume + 1;
        l.limit_volume_SMS = 2;
        l.limit_volume_Internet = volume;
        return l;
    };
    std::vector<TLimits> cases;
    // Six types, two flag settings and three amounts make 36 cases, each run with both totals. The
    // amounts are one below zero, zero, and one small enough for the forty calls to exceed.
    for (const char *type : {"A", "N", "F", "T", "M", "V"})
        for (const bool flags : {false, true})
            for (const int money : {-1, 0, 7})
                cases.push_back(limits(type, flags, money, money < 0 ? 0 : 3));
    // Known codes, the old one, and one in lower case; the zones likewise, with an empty one
    // besides. Both ways have to treat odd texts alike, whatever they make of them.
    const char *services[] = {"CALL",        "SMS",         "INTERNET",  "OTHER", "ABON_PLATA",
                              "OTHER_PLATA", "TOTAL_PLATA", "NDS_PLATA", "PLATA", "call"};
    const char *zones[] = {"LOCAL", "MG", "ROUM", "", "local"};
    for (const TLimits &l : cases) {
        for (const bool fromDetail : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << l.limit_type.toStdString() << " " << l.abon_plata_pay_org << " "
                         << l.limit_money_Full << " " << fromDetail);
            TPhoneSvod typed(QStringLiteral("typed")), maps(QStringLiteral("maps"));
            typed.Limits() = l;
            maps.Limits() = l;
            typed.SetCalcLimit(TLimits::CreateClassCalcLimit(l.limit_type));
            maps.SetCalcLimit(std::make_unique<TMapsOnlyCalc>(l.limit_type));
            // The calculators are in place before this call, which sends them the limits, and the
            // limits have to arrive before the first row.
            typed.CalcLimit_SetLimits();
            maps.CalcLimit_SetLimits();
            for (int i = 0; i < 40; ++i) {
                TCallInfo call;
                // Steps of 7 through ten services and of 3 through five zones reach every one of
                // them within ten calls. After that the same pairs come again with other costs and
                // durations.
                call.ServicePrep = QString::fromLatin1(services[(i * 7) % 10]);
                call.local_MG_roum = QString::fromLatin1(zones[(i * 3) % 5]);
                // Raw units of 0.0001: call 1 costs 0.3371 and none reaches 2.50. Calls 0, 11, 22
                // and 33 are free.
                call.Cost = Currency::FromRaw(i % 11 == 0 ? 0 : (i * 3371) % 25000);
                // Mostly below 400; every thirteenth call gets three million more. Call 26 is an
                // internet session of 3000162 bytes, enough to press on the volume limits.
                call.Duration = (i * 37) % 400 + (i % 13 == 0 ? 3000000 : 0);
                call.Abonent_IsWorker = i % 5 == 0;
                call.Abonent_IsPartner = i % 7 == 0;
                Currency w1, e1, w2, e2;
                QString r1, r2;
                typed.CalcLimit_ProcessCall(call, w1, e1, r1);
                maps.CalcLimit_ProcessCall(call, w2, e2, r2);
                // ASSERT and not EXPECT: the calculators carry their state from call to call, so
                // after a first difference the later ones would say nothing new.
                ASSERT_EQ(w1, w2) << i;
                ASSERT_EQ(e1, e2) << i;
            }
            Currency a[4], b[4];
            if (!fromDetail) {
                typed.CalcLimit_GetResult(a[0], a[1], a[2], a[3]);
                maps.CalcLimit_GetResult(b[0], b[1], b[2], b[3]);
            } else {
                // The summary's own call has no argument for the operator's total, so both
                // calculators are asked directly here. The typed one has to report that it
                // answered; otherwise the amounts would stay zero and mean nothing.
                ASSERT_TRUE(typed.CalcLimit()->GetResult(true, a[0], a[1], a[2], a[3]));
                // The same question put by hand through the maps, with an ID, the name of the
                // command and the flag, as the wrapper understands nothing else.
                TSimpleJSON request, response;
                request.AddBool(P::UseTotalPlataFromDetail, true);
                request.AddString(P::ID, QStringLiteral("{1}"));
                request.AddString(P::NAME, P::CMD_GetResult);
                maps.CalcLimit()->SendRequest(&request);
                maps.CalcLimit()->WaitResponse(response, 0);
                b[0] = response.AsCurrency(P::PayWorker);
                b[1] = response.AsCurrency(P::PayEmployer);
                b[2] = response.AsCurrency(P::TotalCalculated);
                b[3] = response.AsCurrency(P::TotalFromDetail);
            }
            // Employee's part, organisation's part, counted total and total of the detail, in the
            // same order on both sides.
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(a[k], b[k]) << k;
        }
    }

    // A calculator of another type takes the limits through the maps, and refuses them there.
    for (const bool typedCalc : {true, false}) {
        // Limits of type "F" against a calculator of type "A", once built in and once behind the
        // wrapper. Both have to end in the handler that sends the limits, so a caller cannot tell
        // from the last identifier which of the two ways was taken.
        TPhoneSvod s(QStringLiteral("other"));
        s.Limits() = limits("F", true, 5, 1);
        if (typedCalc)
            s.SetCalcLimit(TLimits::CreateClassCalcLimit(QStringLiteral("A")));
        else
            s.SetCalcLimit(std::make_unique<TMapsOnlyCalc>(QStringLiteral("A")));
        try {
            s.CalcLimit_SetLimits();
            FAIL() << "no error";
        } catch (const TxException &ex) {
            EXPECT_EQ(ex.GUIDs().last(), QStringLiteral("{174485E3-5BD4-4492-93CC-543F71CC4B89}"));
        }
    }
}
