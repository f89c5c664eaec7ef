// The call-detail report without its window: the statement, the main build's list and
// groups, the drill-down keys and builds, and the directory change.

#include "phonedetail_kit.h"

#include "analysis/phonedetailbuild.h"
#include "core/txexception.h"
#include "reports/phonedetailreport.h"

using namespace PhoneDetailKit;
using Korimo::Forms::PhoneDetail::TPhoneDetailListRows;
using Korimo::Forms::PhoneDetail::TPhoneDetailReport;
namespace PD = Korimo::Classes::PhoneDetail;

namespace {

// Each test makes its calls, then opens and runs a report over them. Open does this for the
// standard calls; tests with calls of their own repeat its steps in the same order.
class TPhoneDetailReportTest : public TPhoneDetailTest {
protected:
    // The report of the listed phones (none: all) over May, built.
    TPhoneDetailReport &Open(const QStringList &phones, bool addNds = false) {
        // The order matters: the calls and their summaries are made first, since SvodOf below
        // looks up the summary handed to the report, and the statement is prepared before the list
        // is opened and built.
        MakeDetail(StandardCalls());
        BuildSvods();
        // The returned reference is to the object held here, so a second Open in the same test
        // would leave an earlier reference dangling.
        Report = std::make_unique<TPhoneDetailReport>(&DM, &Base);
        Report->Open(QStringLiteral("отчет"), phones, QStringLiteral("20260501"),
                     QStringLiteral("20260531"), addNds,
                     SvodOf(phones.size() == 1 ? phones[0] : QStringLiteral("TOTAL")));
        Report->PrepareStatement();
        Report->OpenReestr();
        Report->RunMain(nullptr);
        return *Report;
    }
    // Reads one sum of a group by its key. The key is decoded as UTF-8 because zone and service
    // keys are Cyrillic, while field names are plain Latin.
    qint64 Int(PD::TGroupKind kind, const char *key, const char *name) {
        return Report->Groups().Table(kind).GetIntValue(QString::fromUtf8(key),
                                                        QLatin1String(name));
    }
    // The full-list texts of a build's record.
    static QStringList Cells(const PD::TPhoneDetailBuild &b, int index, int from, int count) {
        // Takes count columns starting at from. FullCellText expects the column before the record
        // index, the reverse of the order here.
        QStringList out;
        for (int c = from; c < from + count; ++c)
            out << TPhoneDetailReport::FullCellText(b, c, index);
        return out;
    }
    std::unique_ptr<TPhoneDetailReport> Report;
};

TEST_P(TPhoneDetailReportTest, AllPhonesListEveryCallWithTotalsAndGroups) {
    TPhoneDetailReport &r = Open({});
    EXPECT_FALSE(r.IsOnePhoneReport());
    // Without VAT the factor is 1, which leaves costs as they are.
    EXPECT_EQ(r.NdsFactor(), Rtl::Currency(1));
    EXPECT_EQ(r.NdsCaption(), QStringLiteral("Без добавления НДС"));
    // The days are widened to date-times. The end 999999 lies above 235959, the last second of a
    // day, so the closing day is included whole.
    EXPECT_EQ(r.DetailValues(),
              (QVariantList{QStringLiteral("20260501000000"), QStringLiteral("20260531999999")}));

    // The eight calls in time order (the charge is not listed).
    const PD::TPhoneDetailBuild &b = r.Build();
    ASSERT_EQ(b.Count(), 8);
    // Columns 0 to 6: number, time, weekday, phone, its alias, direction and counterpart.
    EXPECT_EQ(Cells(b, 0, 0, 7),
              (QStringList{"1", "04.05.2026 10:10:00", "пн", PhoneB, "", "исх.", "84951234567"}));
    EXPECT_EQ(Cells(b, 1, 3, 6),
              (QStringList{PhoneA, "Иванов", "исх.", Partner, "Партнер", "Партнеры"}));
    EXPECT_EQ(Cells(b, 1, 11, 6),
              (QStringList{"Зона 1", "ВТК", "Исходящий", "0:01:01", "0:01:01", "2.5000"}));
    // Column 14, which shows a duration for calls, shows a volume for an internet record: 2048
    // bytes are 2 kilobytes.
    EXPECT_EQ(TPhoneDetailReport::FullCellText(b, 14, 7), QStringLiteral("2 Кб"));
    const PD::TDetailTotals &t = b.Totals();
    // 5 outgoing and 3 incoming make up the 8 records listed.
    EXPECT_EQ(t.CountOut, 5);
    EXPECT_EQ(t.CountIn, 3);
    EXPECT_EQ(t.Seconds, 229);
    EXPECT_EQ(t.InternetBytes, 2048);
    EXPECT_EQ(t.Cost, Rtl::Currency::FromRaw(95000));

    // The groups: one counterpart for two spellings of the same last ten digits.
    EXPECT_EQ(Int(PD::gkAbon, "4951234567", "CallsCount_T"), 2);
    EXPECT_EQ(Int(PD::gkAbon, Partner, "CallsCount_T"), 3);
    // The actual seconds and the billed ones are summed apart. Record 1 has 61 in both, so what
    // remains is 10 actual seconds against 60 billed.
    EXPECT_EQ(Int(PD::gkAbon, Partner, "CallSeconds_O"), 71);
    EXPECT_EQ(Int(PD::gkAbon, Partner, "CallSeconds_Round"), 121);
    EXPECT_EQ(Int(PD::gkZonePC, "Зона 2", "InternetBytes_I"), 2048);
    EXPECT_EQ(Int(PD::gkDays, "20260504", "CallsCount_T"), 3);
    EXPECT_EQ(Int(PD::gkWeekDays, "1", "CallsCount_T"), 3);
    EXPECT_EQ(Int(PD::gkHoursWorkDays, "09", "CallsCount_T"), 0); // a Saturday
    EXPECT_EQ(Int(PD::gkSumm, "summ", "CallsCount_T"), 8);

    // The bars of the cost column over the listed records, by physical row.
    TPhoneDetailListRows rows;
    rows.Build = &r.Build();
    // The index is the physical grid row and the value is the record shown there; -1 marks a row
    // without a record. Rows 1, 2 and 3 show records 0, 1 and 7.
    rows.PhysToRow = {-1, 0, 1, 7};
    // 17 is a count of columns, so the last one measured is 16, the cost.
    rows.MeasureBars(17);
    EXPECT_EQ(rows.BarMax[16], Rtl::Currency::FromRaw(30000));
    EXPECT_EQ(TPhoneDetailReport::BarPercent(rows, 16, 3), 100);
    // Row 2 shows record 1, whose cost is 25000 raw: 25000 of 30000 is 83.3 percent.
    EXPECT_EQ(TPhoneDetailReport::BarPercent(rows, 16, 2), 83);
    EXPECT_EQ(TPhoneDetailReport::BarPercent(rows, 14, 3), -1); // internet kilobytes
    EXPECT_EQ(TPhoneDetailReport::BarPercent(rows, 16, 0), -1); // no record
    EXPECT_EQ(TPhoneDetailReport::BarPercent(rows, 2, 1), -1);  // a text column
    // Records on consecutive physical rows need no map.
    rows.PhysToRow.clear();
    // With an empty map the record is the physical row less FirstPhys, for as many rows as Listed
    // says: rows 2 and 3 give records 0 and 1.
    rows.FirstPhys = 2;
    rows.Listed = 2;
    EXPECT_EQ(rows.RecordOf(1), -1);
    EXPECT_EQ(rows.RecordOf(2), 0);
    // Row 3 now means record 1, still measured against the maximum of 30000 found above.
    EXPECT_EQ(TPhoneDetailReport::BarPercent(rows, 16, 3), 83);
    // Row 4 lies past the two listed rows, so it has no record and no bar.
    EXPECT_EQ(TPhoneDetailReport::BarPercent(rows, 16, 4), -1);
}

TEST_P(TPhoneDetailReportTest, OnePhoneWithVatSplitsItsCallsAndCharges) {
    TPhoneDetailReport &r = Open({QString::fromLatin1(PhoneA)}, true);
    EXPECT_TRUE(r.IsOnePhoneReport());
    // Raw values count ten-thousandths, so 11800 is 1.18.
    EXPECT_EQ(r.NdsFactor(), Rtl::Currency::FromRaw(11800));
    EXPECT_EQ(r.NdsCaption(), QStringLiteral("С добавлением НДС (18%)"));
    const PD::TPhoneDetailBuild &b = r.Build();
    ASSERT_EQ(b.Count(), 5);
    // The one-phone list has no phone and alias columns; the cost carries the VAT.
    EXPECT_EQ(Cells(b, 0, 3, 4), (QStringList{"исх.", Partner, "Партнер", "Партнеры"}));
    // 2.50 × 1.18 = 2.95. The cost stands in column 14 here and not 16, as two columns are gone.
    EXPECT_EQ(TPhoneDetailReport::FullCellText(b, 14, 0), QStringLiteral("2.9500"));
    EXPECT_EQ(Int(PD::gkSumm, "summ", "CallsCount_T"), 5);
}

TEST_P(TPhoneDetailReportTest, DrillDownListsTheCallsOfTheCheckedKeys) {
    TPhoneDetailReport &r = Open({});
    // Index picks the drill-down, RowText is what the checked row shows, and Key is what the
    // records are matched by. A phone is cut to its last ten characters, a date turns into
    // yyyymmdd, a weekday into its number and an hour range into its first hour.
    const struct {
        int Index;
        QString RowText, Key;
        int Calls;
    } cases[] = {
        {0, QString::fromLatin1(Partner), QString::fromLatin1(Partner), 3},
        {0, QStringLiteral("84951234567"), QStringLiteral("4951234567"), 2},
        {7, QStringLiteral("Исходящий"), QStringLiteral("Исходящий"), 4},
        {8, QStringLiteral("04.05.2026"), QStringLiteral("20260504"), 3},
        {10, QStringLiteral("Суббота"), QStringLiteral("6"), 1},
        {11, QStringLiteral("10:00 - 10:59"), QStringLiteral("10"), 3},
        {5, QStringLiteral("зона 2"), QStringLiteral("зона 2"), 2}, // without regard to case
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.RowText.toStdString());
        EXPECT_EQ(TPhoneDetailReport::DrillDownKey(c.Index, c.RowText), c.Key);
        // The keys have to be set before the run, which takes them from the report and not from an
        // argument.
        r.NeedRecords() = {c.Key};
        bool listed = false;
        // The callback has to be called during the run; the flag proves that it was.
        r.RunDrillDown(c.Index, nullptr, [&] { listed = true; });
        EXPECT_TRUE(listed);
        EXPECT_EQ(r.DrillDownBuild(c.Index).Count(), c.Calls);
    }
    // The main build is left as it was.
    EXPECT_EQ(r.Build().Count(), 8);
}

TEST_P(TPhoneDetailReportTest, DirectoryChangeReachesTheListAndTheDrillDowns) {
    TPhoneDetailReport &r = Open({});
    // The drill-down is built before the change, so that two finished builds hold the same
    // counterpart and both have to be updated.
    r.NeedRecords() = {QStringLiteral("4951234567")};
    r.RunDrillDown(0, nullptr);
    ASSERT_EQ(r.DrillDownBuild(0).Count(), 2);
    // The key is the ten-digit one of the group, while the lists below still show the number as
    // written, with its leading 8.
    r.SetAbonentDirectory(QStringLiteral("4951234567"), 'P', QStringLiteral("Офис"));
    EXPECT_EQ(Cells(r.Build(), 0, 6, 3), (QStringList{"84951234567", "Офис", "Партнеры"}));
    EXPECT_EQ(Cells(r.DrillDownBuild(0), 0, 6, 3),
              (QStringList{"84951234567", "Офис", "Партнеры"}));
}

TEST_P(TPhoneDetailReportTest, CounterpartsWrittenDifferentlyGroupAsTheirTexts) {
    // Each counterpart as written; the by-counterpart group of its last ten characters.
    const struct {
        const char *Abonent;
        const char *Group;
    } cases[] = {
        {"84951234567", "4951234567"},
        {"74951234567", "4951234567"},
        {"+74951234567", "4951234567"},
        {"4951234567", "4951234567"},
        {"0611", "0611"},
        {"611", "611"},
        {"00611", "00611"},
        {"611", "611"},
        {"MEGAF", "MEGAF"},
        {"megaf", "MEGAF"}, // one group whatever the case, under the first spelling
        {"12345678901234567", "8901234567"},  // 17 digits
        {"012345678901234567", "8901234567"}, // 18 digits: the same last ten
    };
    std::vector<TCall> calls;
    // Filled completely before the calls are made from it and kept until the end of the test, so
    // pointers taken with constData() stay valid.
    std::vector<QByteArray> times;
    // Seconds run from 10 to 21, which keeps them at two digits and makes record i of the list the
    // same as case i.
    for (size_t i = 0; i < std::size(cases); ++i)
        times.push_back(QByteArray("202605041000") + QByteArray::number(10 + int(i)));
    for (size_t i = 0; i < std::size(cases); ++i)
        calls.push_back({PhoneB, times[i].constData(), cases[i].Abonent, 10, "O", "Исходящий",
                         "CALL", "Зона 1", 1});
    MakeDetail(calls);
    BuildSvods();
    Report = std::make_unique<TPhoneDetailReport>(&DM, &Base);
    Report->Open(QStringLiteral("отчет"), {}, QStringLiteral("20260501"),
                 QStringLiteral("20260531"), false, SvodOf(QStringLiteral("TOTAL")));
    Report->PrepareStatement();
    Report->OpenReestr();
    Report->RunMain(nullptr);

    const PD::TPhoneDetailBuild &b = Report->Build();
    ASSERT_EQ(b.Count(), int(std::size(cases)));
    QHash<QString, int> calls_of;
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(TPhoneDetailReport::FullCellText(b, 6, int(i)),
                  QString::fromUtf8(cases[i].Abonent));
        // Counts the expected calls per group from the table above: 4951234567 gets 4, while 611,
        // MEGAF and 8901234567 get 2 each.
        ++calls_of[QString::fromUtf8(cases[i].Group)];
    }
    for (auto it = calls_of.begin(); it != calls_of.end(); ++it)
        EXPECT_EQ(Report->Groups()
                      .Table(PD::gkAbon)
                      .GetIntValue(it.key(), QStringLiteral("CallsCount_T")),
                  it.value())
            << it.key().toStdString();
    // The number of groups must match as well, which rules out a spelling that opened an extra
    // group of its own.
    EXPECT_EQ(Report->Groups().Table(PD::gkAbon).Count(), calls_of.size());
}

TEST_P(TPhoneDetailReportTest, DatesOutsideThePackedYearsListAsRead) {
    // Calls before 1970 and after 2102 kept beside the packed rows, in time order with others.
    const char *const dates[] = {"19691231235959", "20260504101500", "21030101000000",
                                 "21030101000001", "99991231235959"};
    std::vector<TCall> calls;
    for (const char *d : dates)
        calls.push_back({PhoneB, d, Partner, 10, "O", "Исходящий", "CALL", "Зона 1", 1});
    MakeDetail(calls);
    BuildSvods();
    Report = std::make_unique<TPhoneDetailReport>(&DM, &Base);
    // The period is stretched from 1969 to 9999, since the May range of the other tests would
    // leave out all but one of these calls.
    Report->Open(QStringLiteral("отчет"), {}, QStringLiteral("19690101"),
                 QStringLiteral("99991231"), false, SvodOf(QStringLiteral("TOTAL")));
    Report->PrepareStatement();
    Report->OpenReestr();
    Report->RunMain(nullptr);

    const PD::TPhoneDetailBuild &b = Report->Build();
    ASSERT_EQ(b.Count(), int(std::size(dates)));
    for (int i = 0; i < b.Count(); ++i) {
        const qint64 d = QByteArray(dates[i]).toLongLong();
        // The time is read both by itself and through the whole row, and the two ways must agree
        // for packed and unpacked records alike.
        EXPECT_EQ(b.RowDateTime(i), d) << dates[i];
        EXPECT_EQ(b.Row(i).DateTime, d) << dates[i];
        EXPECT_EQ(b.Row(i).Cost, Rtl::Currency(1)) << dates[i];
    }
    EXPECT_EQ(TPhoneDetailReport::FullCellText(b, 1, 0), QStringLiteral("31.12.1969 23:59:59"));
    EXPECT_EQ(TPhoneDetailReport::FullCellText(b, 1, 3), QStringLiteral("01.01.2103 00:00:01"));
}

TEST_P(TPhoneDetailReportTest, WithoutABaseTheStatementIsRefused) {
    // Open accepts the null pointers without throwing; the refusal is expected from
    // PrepareStatement.
    TPhoneDetailReport r(nullptr, nullptr);
    r.Open(QStringLiteral("x"), {}, {}, {}, false, nullptr);
    EXPECT_THROW(r.PrepareStatement(), Korimo::Classes::Exceptions::TxException);
}

TARVEXA_BACKENDS(TPhoneDetailReportTest);

} // namespace
