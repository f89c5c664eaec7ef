/*
 * Runs the phone detail window from stored call records to the cells, bars, groups and files a
 * user gets. The usual path is MakeDetail for the records, BuildSvods for the summaries, a new
 * window, and one ShowDetailBy call that builds the report; settings and kept widths have to be in
 * place before the window is made. TStopAfter and TActAt enter the build or the export through the
 * progress interface, which lets a test stop it or close the window halfway. The plain tests at
 * the end cover the kept settings and the SQL condition without any records.
 */
#include "phonedetail_kit.h"

#include "analysis/phonedetailbuild.h"
#include "core/settings.h"
#include "forms/gridcells.h"
#include "platform/excel/excelreader.h"
#include "platform/grid/advstringgrid.h"
#include "reports/warningmessage.h"
#include "storage/storagevalues.h"
#include "testkit/dialoganswerer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <utility>

using namespace PhoneDetailKit;
using Korimo::Classes::Common::GridCells;
using Korimo::Classes::Common::TSettings;
using Korimo::Forms::PhoneDetail::TfrmPhoneDetail;
using Korimo::Forms::PhoneDetail::TPhoneDetailGroupPages;
namespace PD = Korimo::Classes::PhoneDetail;

namespace {

// Stops the build when the record number reaches Limit.
class TStopAfter : public Korimo::Classes::Common::IProgress {
public:
    // The flag belongs to whoever starts the progress and is only borrowed here, so it must
    // outlive this object.
    TStopAfter(bool *stop, int limit) : FStop(stop), FLimit(limit) {}
    void Progress(int Pos, int, const QString &, const QString &) override {
        // Compares with >= so that a position that jumps over the limit still stops the run.
        if (Pos >= FLimit)
            *FStop = true;
    }
    void Progress2(int, int) override {}
    void End() override {}
    bool *StopFlag() const override { return FStop; }

private:
    bool *FStop;
    int FLimit;
};

// Runs Act once, from inside the build's progress pump, when the record number reaches At.
class TActAt : public Korimo::Classes::Common::IProgress {
public:
    TActAt(bool *stop, int at, std::function<void()> act)
        : FStop(stop), FAt(at), FAct(std::move(act)) {}
    void Progress(int Pos, int, const QString &, const QString &) override {
        // The exchange empties FAct before the action runs. If the action pumps events and
        // Progress is entered again at the same position, the empty FAct is skipped instead of
        // running twice.
        if (Pos == FAt && FAct)
            std::exchange(FAct, {})();
    }
    void Progress2(int, int) override {}
    void End() override {}
    // Only handed on: this class never sets the flag itself, so a stop seen in a test comes from
    // what the action did.
    bool *StopFlag() const override { return FStop; }

private:
    bool *FStop;
    int FAt;
    std::function<void()> FAct;
};

// Starts at column 0, so an index into the list is the grid's column number; the mid() calls in
// the tests rely on that.
QStringList WindowRow(const Platform::TAdvStringGrid &g, int row) {
    QStringList out;
    for (int c = 0; c < g.ColCount(); ++c)
        out << g.Cells(c, row);
    return out;
}

qint64 Int(TfrmPhoneDetail &w, PD::TGroupKind kind, const char *key, const char *name) {
    // The key is read as UTF-8 because group keys can be Cyrillic, such as the zone names; the
    // field names are plain ASCII.
    return w.Report().Groups().Table(kind).GetIntValue(QString::fromUtf8(key), QLatin1String(name));
}

} // namespace

TEST_P(TPhoneDetailTest, TotalListsEveryCallWithItsTotalsAndTheGroups) {
    MakeDetail(StandardCalls());
    BuildSvods();
    Svod::TPhoneSvod *total = SvodOf(QStringLiteral("TOTAL"));
    ASSERT_NE(total, nullptr);
    total->PhoneNum = QStringLiteral("Все телефоны");
    TfrmPhoneDetail &w = NewWindow();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Детализация: тест"));
    w.ShowDetailByOnePhone(QStringLiteral("Все телефоны"), QStringLiteral("TOTAL"),
                           QStringLiteral("20260501"), QStringLiteral("20260531"), false, total);

    // The page list with its two separators; the several-phones list is shown.
    ASSERT_EQ(w.lbDetails()->count(), 19);
    EXPECT_EQ(w.lbDetails()->item(2)->text(), QString());
    EXPECT_EQ(w.lbDetails()->item(17)->text(), QString());
    EXPECT_EQ(w.lbDetails()->item(18)->text(), QStringLiteral("Графики по дням"));
    EXPECT_EQ(w.PageControlMain()->currentWidget(), w.FullList().tsFullAll());
    EXPECT_FALSE(
        w.PageControlMain()->isTabVisible(w.PageControlMain()->indexOf(w.FullList().tsFull())));
    EXPECT_TRUE(w.Report().OnePhoneNum().isEmpty());
    // Only the two period bounds are bound: TOTAL stands for all phones and adds no phone value.
    EXPECT_EQ(w.Report().DetailValues(),
              (QVariantList{QStringLiteral("20260501000000"), QStringLiteral("20260531999999")}));

    // Spacer, captions, the eight calls (the charge is not listed), total.
    const Platform::TAdvStringGrid &g = *w.FullList().ASG_FULL_ALL();
    // 1 + 1 + 8 + 1 rows, so the calls are rows 2 to 9 and the total is row 10. Asserted because
    // the reads below depend on it.
    ASSERT_EQ(g.RowCount(), 11);
    EXPECT_EQ(g.Cells(1, 1), QStringLiteral("Дата/время"));
    EXPECT_EQ(WindowRow(g, 2).mid(0, 9), (QStringList{"1", "04.05.2026 10:10:00", "пн", PhoneB, "",
                                                      "исх.", "84951234567", "", ""}));
    const QStringList a = WindowRow(g, 3);
    EXPECT_EQ(a.mid(0, 9), (QStringList{"2", "04.05.2026 10:15:00", "пн", PhoneA, "Иванов", "исх.",
                                        Partner, "Партнер", "Партнеры"}));
    // With the default rounding 61 seconds are billed as 61; the one-phone test below sets whole
    // minutes and gets 0:02:00 for the same call.
    EXPECT_EQ(a.mid(11, 6),
              (QStringList{"Зона 1", "ВТК", "Исходящий", "0:01:01", "0:01:01", "2.5000"}));
    EXPECT_EQ(g.RowColor(3), PD::TPhoneDetailBuild::SpravColor('P'));
    EXPECT_EQ(g.Cells(4, 7), QString()); // the quoted number is in no directory
    // An unknown direction is incoming; internet shows kilobytes and no billed seconds.
    EXPECT_EQ(g.Cells(5, 9), QStringLiteral("вх."));
    EXPECT_EQ(g.Cells(14, 9), QStringLiteral("2 Кб"));
    EXPECT_EQ(g.Cells(15, 9), QString());
    // A call under 4 seconds is billed nothing, one of 5 a minute.
    EXPECT_EQ(g.Cells(15, 2), QString());
    EXPECT_EQ(g.Cells(15, 5), QStringLiteral("0:01:00"));

    const QStringList t = WindowRow(g, 10);
    EXPECT_EQ(t[1], QStringLiteral("ИТОГО: "));
    // Outgoing and incoming counts; together they give the 8 that the summ group holds.
    EXPECT_EQ(t[5], QStringLiteral("5/3"));
    EXPECT_EQ(t[14], QStringLiteral("0:03:49 / 2 Кб"));
    // 181 billed seconds against 229 of duration: calls under 4 seconds add nothing, short ones
    // are raised to a minute.
    EXPECT_EQ(t[15], QStringLiteral("0:03:01"));
    EXPECT_EQ(t[16], QStringLiteral("9.5000"));

    // The bars of the duration, billed and cost columns: each cell's share of its column's
    // largest value; internet kilobytes and the total row have none.
    const struct {
        // Percentages are rounded to the nearest whole: a cost of 2.5 out of 3.0 gives 83, 61
        // seconds out of 120 give 51, 60 billed out of 61 give 98. A zero value has a bar of 0,
        // which is not the same as -1, no bar at all.
        int Row, Col, Percent;
    } bars[] = {{9, 16, 100}, {3, 16, 83}, {8, 16, 50}, {6, 16, 8},  {4, 16, 0},
                {4, 14, 100}, {3, 14, 51}, {6, 14, 25}, {9, 14, -1}, {3, 15, 100},
                {5, 15, 98},  {2, 15, 0},  {10, 16, -1}};
    // BarPercent takes the column before the row, the reverse of the fields in the table above.
    for (const auto &b : bars)
        EXPECT_EQ(w.FullList().BarPercent(g, b.Col, b.Row), b.Percent) << b.Row << "," << b.Col;
    // A bar stays with its row when the list is sorted.
    w.FullList().ASG_FULL_ALL()->SortByColumn(16, Platform::TSortDirection::sdDescending);
    // This is the internet record that was row 9, so its missing duration bar has to move to row 2
    // with it. From here on g is in cost order, and checks by the earlier row numbers belong above
    // the sort.
    EXPECT_EQ(g.Cells(16, 2), QStringLiteral("3.0000"));
    EXPECT_EQ(w.FullList().BarPercent(g, 16, 2), 100);
    EXPECT_EQ(w.FullList().BarPercent(g, 14, 2), -1);

    // The groups: one counterpart for two spellings of the same last ten digits.
    EXPECT_EQ(Int(w, PD::gkAbon, "4951234567", "CallsCount_T"), 2);
    EXPECT_EQ(Int(w, PD::gkAbon, Partner, "CallsCount_T"), 3);
    EXPECT_EQ(Int(w, PD::gkAbon, Partner, "CallsCount_O"), 2);
    // 61 + 10 seconds. The billed 121 below is 61 + 60, as the 10-second call is raised to a
    // minute and the 120 incoming seconds add nothing.
    EXPECT_EQ(Int(w, PD::gkAbon, Partner, "CallSeconds_O"), 71);
    EXPECT_EQ(Int(w, PD::gkAbon, Partner, "CallSeconds_I"), 120);
    EXPECT_EQ(Int(w, PD::gkAbon, Partner, "CallSeconds_Round"), 121);
    EXPECT_EQ(w.Report().Groups().Table(PD::gkAbon).GetValue(Partner, QStringLiteral("AbonAlias")),
              QStringLiteral("Партнер"));
    EXPECT_EQ(Int(w, PD::gkZonePC, "", "CallsCount_T"), 1);
    EXPECT_EQ(Int(w, PD::gkZonePC, "Зона 2", "SmsCount_T"), 1);
    EXPECT_EQ(Int(w, PD::gkZonePC, "Зона 2", "InternetBytes_I"), 2048);
    EXPECT_EQ(Int(w, PD::gkDays, "20260504", "CallsCount_T"), 3);
    // Weekday keys run from 1 for Monday; 4 May 2026 is a Monday, so its three calls are all of
    // this count, and key 5 is Friday.
    EXPECT_EQ(Int(w, PD::gkWeekDays, "1", "CallsCount_T"), 3);
    EXPECT_EQ(Int(w, PD::gkWeekDays, "5", "CallsCount_T"), 0);
    EXPECT_EQ(Int(w, PD::gkHours, "10", "CallsCount_T"), 3);
    EXPECT_EQ(Int(w, PD::gkHours, "09", "CallsCount_T"), 1);
    EXPECT_EQ(Int(w, PD::gkHoursWorkDays, "09", "CallsCount_T"), 0); // a Saturday
    EXPECT_EQ(Int(w, PD::gkService, "Исходящий", "CallsCount_T"), 4);
    EXPECT_EQ(Int(w, PD::gkSumm, "summ", "CallsCount_T"), 8);
    // Raw currency counts ten-thousandths, so 95000 is 9.5, the same sum the list's total row
    // shows as 9.5000.
    EXPECT_EQ(w.Report()
                  .Groups()
                  .Table(PD::gkSumm)
                  .GetCurrValue(QStringLiteral("summ"), QStringLiteral("Cost_T")),
              Rtl::Currency::FromRaw(95000));
    // Money is kept as the general number format writes it.
    EXPECT_EQ(w.Report()
                  .Groups()
                  .Table(PD::gkSumm)
                  .GetValue(QStringLiteral("summ"), QStringLiteral("Cost_T")),
              QStringLiteral("9.5"));
    // A zero sum is kept as the text 0 and not as an empty string, unlike the zero counts in the
    // grids, which show as empty cells.
    EXPECT_EQ(w.Report().Groups().Table(PD::gkAbon).GetValue(Partner, QStringLiteral("Cost_I")),
              QStringLiteral("0"));
    EXPECT_EQ(w.Report().Groups().Table(PD::gkAbon).GetValue(Partner, QStringLiteral("Cost_O")),
              QStringLiteral("3.25"));

    // Seven weekdays and 24 hours, whatever was called.
    const Platform::TAdvStringGrid &wd = *w.GroupPages().ASG_ByWeekDays();
    // Two header rows, seven days and the total, so weekday key k is in row k + 1.
    ASSERT_EQ(wd.RowCount(), 10);
    EXPECT_EQ(WindowRow(wd, 2).mid(1, 2), (QStringList{"Понедельник", "3"}));
    EXPECT_EQ(WindowRow(wd, 6).mid(1, 2), (QStringList{"Пятница", ""}));
    EXPECT_EQ(WindowRow(wd, 8).mid(1, 2), (QStringList{"Воскресенье", "1"}));
    EXPECT_EQ(WindowRow(wd, 9).mid(1, 2), (QStringList{"ИТОГО: ", "8"}));
    const Platform::TAdvStringGrid &h = *w.GroupPages().ASG_ByHours();
    // Two header rows, 24 hours and the total: hour h is in row h + 2, which puts the three calls
    // of hour 10 in row 12.
    ASSERT_EQ(h.RowCount(), 27);
    EXPECT_EQ(h.Cells(1, 2), QStringLiteral("00:00 - 00:59"));
    EXPECT_EQ(h.Cells(1, 25), QStringLiteral("23:00 - 23:59"));
    EXPECT_EQ(h.Cells(2, 12), QStringLiteral("3"));

    // The days grid: the date, the weekday in red on a weekend.
    const Platform::TAdvStringGrid &d = *w.GroupPages().ASG_ByDays();
    EXPECT_EQ(WindowRow(d, 2).mid(1, 3), (QStringList{"04.05.2026", "пн", "3"}));
    // The group table and the grid hold the days in the same order, so the index plus the two
    // header rows gives the grid row.
    const int sat = 2 + w.Report().Groups().Table(PD::gkDays).IndexOf(QStringLiteral("20260509"));
    EXPECT_EQ(d.Cells(2, sat), QStringLiteral("сб"));
    EXPECT_EQ(d.FontColor(1, sat), QColor(Qt::red));

    // The short numbers' total is the sum of its rows.
    const Platform::TAdvStringGrid &s = *w.GroupPages().ASG_ByShortNumbers();
    qint64 sum = 0;
    // Skips the header rows and the total in the last row. An empty cell converts to 0 and so adds
    // nothing to the sum.
    for (int r = s.FixedRows(); r < s.RowCount() - 1; ++r)
        sum += s.Cells(2, r).toLongLong();
    EXPECT_EQ(s.Cells(2, s.RowCount() - 1).toLongLong(), sum);

    // The direction headers.
    const Platform::TAdvStringGrid &ad = *w.GroupPages().ASG_ByAbonentsAndDirect();
    EXPECT_EQ(ad.Cells(9, 2), QStringLiteral("Исх"));
    EXPECT_EQ(ad.Cells(10, 2), QStringLiteral("Исх (окр)"));
    // One caption covers columns 6 to 8 in the first header row; the direction names stand beneath
    // such captions in row 2.
    EXPECT_EQ(ad.CellSpan(6, 1), QPoint(3, 1));
}

// Every header row below the spacer is fitted to its captions once the report is shown: the
// two by-direction grids' second header row too. Fitting again changes nothing.
TEST_P(TPhoneDetailTest, EveryHeaderRowIsFittedWhenTheReportIsShown) {
    MakeDetail(StandardCalls());
    BuildSvods();
    Svod::TPhoneSvod *total = SvodOf(QStringLiteral("TOTAL"));
    ASSERT_NE(total, nullptr);
    TfrmPhoneDetail &w = NewWindow();
    // Empty dates mean no period condition, so the whole detail is listed.
    w.ShowDetailByOnePhone(QStringLiteral("Все телефоны"), QStringLiteral("TOTAL"), QString(),
                           QString(), false, total);
    const TPhoneDetailGroupPages &G = w.GroupPages();
    for (Platform::TAdvStringGrid *g : {G.ASG_ByAbonentsAndDirect(), G.ASG_ByDaysAndDirect()}) {
        ASSERT_EQ(g->FixedRows(), 3) << g->objectName().toStdString();
        // Row 0 is the spacer and has no captions to fit, so it keeps its fixed height and the
        // loop below starts at row 1.
        EXPECT_EQ(g->RowHeights(0), 19);
    }
    for (Platform::TAdvStringGrid *g :
         {w.FullList().ASG_FULL_ALL(), G.ASG_ByAbonents(), G.ASG_ByAbonentsAndDirect(),
          G.ASG_ByDays(), G.ASG_ByDaysAndDirect(), G.ASG_ByHours()}) {
        for (int r = 1; r < g->FixedRows(); ++r) {
            // The height has to be read before AutoSizeRow runs; a row that was never fitted would
            // change there and fail the comparison.
            const int shown = g->RowHeights(r);
            g->AutoSizeRow(r);
            EXPECT_EQ(g->RowHeights(r), shown) << g->objectName().toStdString() << " row " << r;
        }
    }
}

TEST_P(TPhoneDetailTest, OnePhoneSplitsEveryRecordAndListsChargesWhenAsked) {
    TSettings settings;
    settings.ShowInDetailPlates = true;
    settings.RoundMinutes = Korimo::Classes::Common::TRoundMinutes::Minutes;
    // Applied before the summaries and the window are made, so that both are built under these
    // settings.
    settings.Apply();
    MakeDetail(StandardCalls());
    BuildSvods();
    Svod::TPhoneSvod *svod = SvodOf(QString::fromLatin1(PhoneA));
    ASSERT_NE(svod, nullptr);
    TfrmPhoneDetail &w = NewWindow();
    w.ShowDetailByOnePhone(QStringLiteral("Иванов"), QString::fromLatin1(PhoneA), QString(),
                           QString(), true, svod);
    EXPECT_EQ(w.Report().OnePhoneNum(), QString::fromLatin1(PhoneA));
    // 1.18 in ten-thousandths. The costs in this list include it: the call listed at 2.5000 in the
    // total report is 2.5 * 1.18 = 2.9500 here.
    EXPECT_EQ(w.Report().NdsFactor(), Rtl::Currency::FromRaw(11800));
    EXPECT_EQ(w.lblNDS()->text(), QStringLiteral("С добавлением НДС (18%)"));
    EXPECT_EQ(w.Report().DetailValues(), (QVariantList{QString::fromLatin1(PhoneA)}));
    EXPECT_EQ(w.PageControlMain()->currentWidget(), w.FullList().tsFull());

    const Platform::TAdvStringGrid &g = *w.FullList().ASG_FULL();
    // This list has no columns for the own phone and its owner, so duration, billed time and cost
    // are columns 12 to 14, two to the left of their places in the several-phones list.
    ASSERT_EQ(g.ColCount(), 19);
    ASSERT_EQ(g.RowCount(), 9); // spacer, captions, the charge and five calls, total
    // The charge: no date, no direction, its display name.
    EXPECT_EQ(g.Cells(1, 2), QString());
    EXPECT_EQ(g.Cells(3, 2), QString());
    EXPECT_EQ(g.Cells(11, 2), QStringLiteral("Абон.плата"));
    EXPECT_EQ(g.Cells(14, 2), QStringLiteral("118.0000"));
    // 61 seconds billed as two minutes.
    EXPECT_EQ(g.Cells(12, 3), QStringLiteral("0:01:01"));
    EXPECT_EQ(g.Cells(13, 3), QStringLiteral("0:02:00"));
    EXPECT_EQ(g.Cells(14, 3), QStringLiteral("2.9500"));

    // Each share pair adds up to the cost, the running sums to the calculator's totals.
    const auto &b = w.Report().Build();
    // Five calls and the charge. Record i of the build is row i + 2 of the grid, after the spacer
    // and the captions.
    ASSERT_EQ(b.Count(), 6);
    Rtl::Currency worker, employer;
    for (int i = 0; i < b.Count(); ++i) {
        const auto &s = b.Shares(i);
        // Compared exactly: splitting a cost between worker and employer must not lose or gain
        // even the last decimal place, or the running sums would drift from the totals.
        EXPECT_EQ(s.PayWorker + s.PayEmployer, b.Row(i).Cost) << i;
        worker += s.PayWorker;
        employer += s.PayEmployer;
        EXPECT_EQ(s.SumWorker, worker);
        EXPECT_EQ(s.SumEmployer, employer);
        const QString running = g.Cells(17, i + 2);
        // A record that costs neither side anything shows an empty cell instead of repeating the
        // running sums.
        if (s.PayWorker == Rtl::Currency() && s.PayEmployer == Rtl::Currency())
            EXPECT_EQ(running, QString());
        else
            EXPECT_TRUE(running.contains(QStringLiteral(" / "))) << running.toStdString();
    }
    EXPECT_EQ(b.Totals().PayWorker, worker);
    EXPECT_EQ(b.Totals().PayEmployer, employer);
    EXPECT_NE(worker, Rtl::Currency()); // the limit of 2 is passed
    const QStringList t = WindowRow(g, 8);
    EXPECT_EQ(t[1], QStringLiteral("ИТОГО: "));
    // The counts add up to 6, so the charge is counted here along with the five calls.
    EXPECT_EQ(t[3], QStringLiteral("3/3"));
    // The charge of 118 plus 9.44 for the five calls.
    EXPECT_EQ(t[14], QStringLiteral("127.4400"));
    EXPECT_EQ(t[15], GridCells::FloatToCell(worker));
    EXPECT_EQ(t[16], GridCells::FloatToCell(employer));
    // Bars over columns 12 to 16: the charge is the largest cost, the incoming call the
    // longest; the internet record has no duration bar.
    EXPECT_EQ(w.FullList().BarPercent(g, 14, 2), 100);
    EXPECT_EQ(w.FullList().BarPercent(g, 12, 4), 100);
    EXPECT_EQ(w.FullList().BarPercent(g, 12, 7), -1);
    EXPECT_EQ(w.FullList().BarPercent(g, 13, 3), 100);
    for (int col : {15, 16}) {
        int top = 0;
        // Which record has the largest share is left open; only that the largest one fills its
        // bar. Starting from 0 also passes over rows that return -1.
        for (int r = 2; r < 8; ++r)
            top = qMax(top, w.FullList().BarPercent(g, col, r));
        EXPECT_EQ(top, 100) << col;
        EXPECT_EQ(w.FullList().BarPercent(g, col, 8), -1);
    }
    // The sheets hold the phone's figures.
    EXPECT_EQ(w.PhoneSheets().ASG_PhoneInfo()->Cells(1, 1), QString::fromLatin1(PhoneA));
    EXPECT_EQ(w.PhoneSheets().ASG_Svod()->Cells(2, 4), QString::fromLatin1(PhoneA));
}

TEST_P(TPhoneDetailTest, AListOfOnePhoneAndANumberWithAQuoteUseBoundValues) {
    MakeDetail(StandardCalls());
    BuildSvods();
    Svod::TPhoneSvod *svod = SvodOf(QString::fromLatin1(Quoted));
    ASSERT_NE(svod, nullptr);
    TfrmPhoneDetail &w = NewWindow();
    // A list holding a single phone leaves OnePhoneNum empty but still counts as a one-phone
    // report, so the records go to ASG_FULL and not to the several-phones list.
    w.ShowDetailByManyPhones(QStringLiteral("q"), {QString::fromLatin1(Quoted)}, QString(),
                             QString(), false, svod);
    EXPECT_TRUE(w.Report().OnePhoneNum().isEmpty());
    EXPECT_TRUE(w.Report().IsOnePhoneReport());
    // The number itself contains a quote, so its text pasted into the statement would show up
    // here.
    EXPECT_FALSE(w.Report().DetailSql().contains(QLatin1Char('\'')));
    ASSERT_EQ(w.FullList().ASG_FULL()->RowCount(), 4);
    EXPECT_EQ(w.FullList().ASG_FULL()->Cells(4, 2), QString::fromLatin1(Partner));
    EXPECT_EQ(w.FullList().ASG_FULL()->Cells(14, 2), QStringLiteral("0.7500"));
}

TEST_P(TPhoneDetailTest, StopAfterThreeRecordsKeepsWhatWasListedAndItsTotals) {
    MakeDetail(StandardCalls());
    BuildSvods();
    TfrmPhoneDetail &w = NewWindow(ProgressBy([](const Korimo::Classes::Common::TProgressStart &s) {
        // VarStop is the running build's own stop flag, so setting it from the progress object
        // ends that build.
        return std::unique_ptr<Korimo::Classes::Common::IProgress>(
            std::make_unique<TStopAfter>(s.VarStop, 3));
    }));
    // An empty phone list means all phones, and the null summary leaves the sheets unfilled.
    w.ShowDetailByManyPhones(QStringLiteral("all"), {}, QString(), QString(), false, nullptr);
    // The record that raises the flag is still finished: a limit of 3 gives 3 records read, not 2.
    EXPECT_EQ(w.Report().Build().RecordsRead(), 3);
    EXPECT_EQ(w.Report().Build().Count(), 2); // the first record is a charge
    const Platform::TAdvStringGrid &g = *w.FullList().ASG_FULL_ALL();
    ASSERT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.Cells(5, 4), QStringLiteral("2/0"));
    // The groups stop at the same point as the list, so the partial report agrees with itself.
    EXPECT_EQ(Int(w, PD::gkSumm, "summ", "CallsCount_T"), 2);
    // Without a summary the sheets keep their layouts.
    EXPECT_EQ(w.PhoneSheets().ASG_PhoneInfo()->Cells(1, 1), QStringLiteral("PhoneNumber"));
}

TEST_P(TPhoneDetailTest, ClosingDuringTheBuildStopsItAndFreesTheWindowAfterItReturns) {
    MakeDetail(StandardCalls());
    BuildSvods();
    // Becomes null by itself when the window is deleted, which is how the test tells a living
    // window from a freed one. It is declared ahead of the window because the action captures it
    // by reference.
    QPointer<TfrmPhoneDetail> w;
    bool aliveInPump = false;
    // Created with new and never deleted by the test: after close() the window frees itself
    // through a deferred deletion.
    w = new TfrmPhoneDetail(
        Context(), nullptr, nullptr,
        ProgressBy([&w, &aliveInPump](const Korimo::Classes::Common::TProgressStart &s) {
            return std::unique_ptr<Korimo::Classes::Common::IProgress>(
                std::make_unique<TActAt>(s.VarStop, 3, [&w, &aliveInPump] {
                    w->close();
                    // A pump that also runs deferred deletions must not free the window.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    aliveInPump = !w.isNull();
                }));
        }));
    w->ShowDetailByManyPhones(QStringLiteral("all"), {}, QString(), QString(), false, nullptr);
    EXPECT_TRUE(aliveInPump);
    // The build has returned, but the window still exists, so its report can be read until the
    // deletion below is delivered.
    ASSERT_FALSE(w.isNull());
    EXPECT_EQ(w->Report().Build().RecordsRead(), 3);
    EXPECT_TRUE(w->Report().Stopped());
    // The closed window watches no more: a registry change shows no notice over it.
    const QDateTime changed = Korimo::LastReestrBaseChanged;
    // An hour ahead, so the registry counts as changed after anything the window has seen. The
    // variable is global, hence the old value saved above and put back below.
    Korimo::LastReestrBaseChanged = QDateTime::currentDateTime().addSecs(3600);
    EXPECT_FALSE(w->TimerViewChangesInReestr()->isActive());
    // Called directly although the timer is stopped, so the handler itself has to hold back the
    // notice on a closed window.
    w->TimerViewChangesInReestrTimer();
    EXPECT_EQ(w->WarningMessageForm(), nullptr);
    Korimo::LastReestrBaseChanged = changed;
    // With the build off the stack, the pending deletion is carried out this time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

// Closing the window while it writes its workbook (the progress pumps events) stops the
// export after the sheet being written: the window goes only once the export has returned,
// and offers nothing to open.
TEST_P(TPhoneDetailTest, ClosingDuringTheExportClosesTheWindowAfterItReturns) {
    MakeDetail(StandardCalls());
    BuildSvods();
    QPointer<TfrmPhoneDetail> w;
    bool aliveInPump = false;
    // The build runs under a silent progress; the export's closes the window.
    bool exporting = false;
    w = new TfrmPhoneDetail(
        Context(), nullptr, nullptr,
        ProgressBy([&](const Korimo::Classes::Common::TProgressStart &s) {
            // Both returns spell out the base pointer because a lambda without a declared return
            // type must deduce one and the same type from every return.
            if (!exporting)
                return std::unique_ptr<Korimo::Classes::Common::IProgress>(
                    std::make_unique<Korimo::Classes::Common::TSilentProgress>(s.VarStop));
            return std::unique_ptr<Korimo::Classes::Common::IProgress>(
                std::make_unique<TActAt>(s.VarStop, 1, [&w, &aliveInPump] {
                    w->close();
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    aliveInPump = !w.isNull();
                }));
        }));
    w->ShowDetailByManyPhones(QStringLiteral("all"), {}, QString(), QString(), false, nullptr);
    QTemporaryDir out;
    TestKit::ScriptedDialogs dialogs;
    dialogs.AnswerSave(out.filePath(QStringLiteral("closed.xlsx")));
    // The factory reads this through its reference capture, so it has to change after the build
    // and before the click; set earlier, the build itself would close the window.
    exporting = true;
    w->Export().bnExportClick();
    EXPECT_TRUE(aliveInPump);
    ASSERT_FALSE(w.isNull());
    // The one logged dialog is the save question answered above.
    EXPECT_EQ(dialogs.Log().size(), 1) << "nothing offered to open";
    // The sheet in progress at the close is completed and saved, so the file is a readable
    // workbook with one sheet and not a torn one.
    EXPECT_EQ(Platform::TExcelReader(out.filePath(QStringLiteral("closed.xlsx"))).SheetCount(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

// A width kept from the last time narrower than a total of the list widens to show it whole;
// a kept width wide enough stays.
TEST_P(TPhoneDetailTest, TotalsAreShownWholeOverNarrowKeptWidths) {
    MakeDetail(StandardCalls());
    BuildSvods();
    const QString section = QStringLiteral("Phone Detail: Full All");
    // Far too narrow for the totals of these columns: the counts, the duration with kilobytes, and
    // the cost. Written before the window is made, since it takes its widths from the ini file.
    for (int c : {5, 14, 16})
        Ini.WriteInteger(section, QStringLiteral("Col%1").arg(c), 12);
    Ini.WriteInteger(section, QStringLiteral("Col15"), 333);
    TfrmPhoneDetail &w = NewWindow();
    w.ShowDetailByManyPhones(QStringLiteral("all"), {}, QString(), QString(), false, nullptr);
    const Platform::TAdvStringGrid &g = *w.FullList().ASG_FULL_ALL();
    const int total = g.RowCount() - 1;
    ASSERT_EQ(g.Cells(1, total), QStringLiteral("ИТОГО: "));
    // Measured in bold, so a width that would only hold the text in the plain font does not pass.
    QFont bold = g.font();
    bold.setBold(true);
    for (int c : {5, 14, 16}) {
        SCOPED_TRACE(c);
        // An empty total would make the width check pass without testing anything.
        ASSERT_FALSE(g.Cells(c, total).isEmpty());
        EXPECT_GE(g.ColWidths(c), QFontMetrics(bold).horizontalAdvance(g.Cells(c, total)));
    }
    EXPECT_EQ(g.ColWidths(15), 333);
}

TEST_P(TPhoneDetailTest, AWindowShowsOneReportAndAFailureRestoresItsState) {
    // Neither MakeDetail nor BuildSvods is called here, which is what makes the statement fail.
    TfrmPhoneDetail &w = NewWindow();
    // No detail chosen: the statement fails, the window stays with what it has.
    EXPECT_THROW(
        w.ShowDetailByManyPhones(QStringLiteral("x"), {}, QString(), QString(), false, nullptr),
        std::exception);
    // The failed report must leave the registry watch running, unlike a closed window, where the
    // timer is stopped.
    EXPECT_TRUE(w.TimerViewChangesInReestr()->isActive());
    // Repeated on purpose: the first failure must leave nothing behind that lets the second call
    // return quietly.
    EXPECT_THROW(
        w.ShowDetailByManyPhones(QStringLiteral("x"), {}, QString(), QString(), false, nullptr),
        std::exception);
}

// GoogleTest applies the parameters to all TEST_P bodies of a fixture wherever they stand, so the
// one at the end of the file is covered as well.
TARVEXA_BACKENDS(TPhoneDetailTest);

TEST(PhoneDetailSettings, TheSectionRoundTripsAndBadValuesGiveTheDefaults) {
    Platform::TMemIniFile ini;
    const QString s = QStringLiteral("Phone Detail");
    // Out of range, so the window falls back to 160; likewise Bars names no drawing method and
    // gives the digits-only button.
    ini.WriteInteger(s, QStringLiteral("List Width"), 1);
    ini.WriteString(s, QStringLiteral("DrawCellMethod"), QStringLiteral("Bars"));
    ini.WriteInteger(s, QStringLiteral("ByHoursDetail"), 200);
    ini.WriteBool(s, QStringLiteral("HideZero"), true);
    ini.WriteBool(s, QStringLiteral("ShowMarks"), false);
    ini.WriteInteger(QStringLiteral("Phone Detail: ByHours"), QStringLiteral("Col1"), 77);
    Korimo::Forms::TWindowContext c;
    // The window keeps using this ini file until its destructor, so ini has to outlive it.
    c.IniFile = &ini;
    TfrmPhoneDetail *self = nullptr;
    // The window gets the address of the variable that points to it and sets that variable to null
    // when destroyed.
    auto *w = new TfrmPhoneDetail(c, nullptr, &self);
    self = w;
    EXPECT_EQ(w->lbDetails()->width(), 160);
    EXPECT_TRUE(w->bnOnlyDigits()->isChecked());
    EXPECT_TRUE(w->bnHideZero()->isChecked());
    EXPECT_FALSE(w->bnShowMarks()->isChecked());
    EXPECT_EQ(w->GroupPages().ASG_ByHours()->ColWidths(1), 77);
    EXPECT_EQ(w->PhoneSheets().ASG_PhoneInfo()->RowCount(), 22);
    EXPECT_EQ(w->PhoneSheets().ASG_Svod()->RowCount(), 74);
    for (int i = 0; i < 13; ++i)
        EXPECT_FALSE(w->GroupPages().SubDetail(i).Panel->isVisible()) << i;
    w->bnWideGraph()->setChecked(true);
    w->bnHideZero()->setChecked(false);
    // The settings are written on destruction, so the delete has to come before the values are
    // read back.
    delete w;
    EXPECT_EQ(self, nullptr);
    // The default replaces the bad value in the file too, so it is not met again at the next
    // start.
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("List Width"), 0), 160);
    EXPECT_EQ(ini.ReadString(s, QStringLiteral("DrawCellMethod"), QString()),
              QStringLiteral("WideGraph"));
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("ByHoursDetail"), 0), 200);
    // Never written by the test: a missing size is saved with its default of 120, while the valid
    // 200 above is kept.
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("ByAbonDetail"), 0), 120);
    EXPECT_EQ(ini.ReadString(s, QStringLiteral("HideZero"), QString()), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadString(s, QStringLiteral("ShowMarks"), QString()), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Phone Detail: ByHours"), QStringLiteral("Col1"), 0),
              77);
}

TEST(PhoneDetailConditions, PhonesAndPeriodBecomeBoundValues) {
    QVariantList v;
    // A begin without an end adds no period condition and no value. The 1=1 stands in for each
    // absent part, so the text stays valid after a where.
    EXPECT_EQ(PD::PhoneDetailWhere({}, QStringLiteral("20260501"), QString(), v),
              QStringLiteral("1=1 and 1=1"));
    EXPECT_TRUE(v.isEmpty());
    EXPECT_EQ(PD::PhoneDetailWhere({QStringLiteral("1'2"), QStringLiteral("3")},
                                   QStringLiteral("20260501"), QStringLiteral("20260502"), v),
              QStringLiteral(" (PhoneNum in (?, ?))  and (CallDateTime>=? and CallDateTime<?)"));
    // The values follow the order of the question marks, phones before period. The end bound is
    // past any real time, so with the strict < a call at 20260502235959 still falls inside. The
    // quote in the first number arrives unchanged.
    EXPECT_EQ(v,
              (QVariantList{QStringLiteral("1'2"), QStringLiteral("3"),
                            QStringLiteral("20260501000000"), QStringLiteral("20260502999999")}));
}

TEST_P(TPhoneDetailTest, ThePhonesOwnAliasIsShownForEmployeesOrForEveryTypeOfClient175) {
    // The two calls differ in whose phone made them: first a partner's number, then an employee's.
    // Sorted by time, they are rows 2 and 3.
    MakeDetail({{Partner, "20260504101500", PhoneB, 61, "O", "Исходящий", "CALL", "Зона 1", 2.5},
                {PhoneA, "20260504103000", PhoneB, 120, "O", "Исходящий", "CALL", "Зона 1", 1}});
    BuildSvods();
    for (const int client : {-1, 175}) {
        TSettings settings;
        settings.ClientNumber = client;
        // Applied before the window of this pass is made; each pass opens its own, so nothing
        // carries over from the other client.
        settings.Apply();
        Svod::TPhoneSvod *total = SvodOf(QStringLiteral("TOTAL"));
        ASSERT_NE(total, nullptr);
        TfrmPhoneDetail &w = NewWindow();
        w.ShowDetailByOnePhone(QStringLiteral("Все телефоны"), QStringLiteral("TOTAL"),
                               QStringLiteral("20260501"), QStringLiteral("20260531"), false,
                               total);
        const Platform::TAdvStringGrid &g = *w.FullList().ASG_FULL_ALL();
        ASSERT_GE(g.RowCount(), 4) << client;
        EXPECT_EQ(g.Cells(3, 2), QString::fromLatin1(Partner)) << client;
        // Column 4 is the name of the calling phone's owner. A partner's name appears there for
        // client 175 alone, while the employee in row 3 is named for both clients.
        EXPECT_EQ(g.Cells(4, 2), client == 175 ? QStringLiteral("Партнер") : QString()) << client;
        EXPECT_EQ(g.Cells(4, 3), QStringLiteral("Иванов")) << client;
    }
}
