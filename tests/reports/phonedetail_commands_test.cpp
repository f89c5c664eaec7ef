/*
 * Drives the call detail window from the outside: the tests open it over a small set of calls, act
 * through its menus, boxes and dialogs, and read the result back from grid cells, the chart, the
 * phone type store and the settings. Most go through the fixture, whose open methods build the
 * detail, then the summaries, then the window, in that order. The drill-down, hide zero, the chart
 * and the sorts share one window state, so steps inside a test depend on those before them. One
 * test feeds the chart page with hand-made day rows and needs no database.
 */
#include "phonedetail_kit.h"

#include "core/commonmethods.h"
#include "platform/chart/barchart.h"
#include "platform/grid/advstringgrid.h"
#include "reports/phonedetaildaychart.h"
#include "reports/phonetypechange.h"
#include "reports/warningmessage.h"
#include "storage/phonetypestore.h"
#include "testkit/children.h"
#include "testkit/dialoganswerer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <thread>

using namespace PhoneDetailKit;
using Korimo::Classes::Common::CommonMethods;
using Korimo::Forms::Helpers::PhoneTypeChange::TfrmPhoneTypeChange;
using Korimo::Forms::PhoneDetail::TfrmPhoneDetail;
using Korimo::Forms::PhoneDetail::TPhoneDetailDayChart;
using Korimo::Forms::PhoneDetail::TPhoneDetailGridMenu;
using Korimo::Forms::PhoneDetail::TPhoneDetailGroupPages;
namespace PD = Korimo::Classes::PhoneDetail;

namespace {

const char *const NumZero = "9160000001"; // called once, at no cost
const char *const NumTwo = "9160000002";  // called from both phones

// 2026-05-04 is a Monday, 2026-05-09 a Saturday, 2026-05-10 a Sunday.
std::vector<TCall> DrillCalls() {
    // Many expected numbers below come from this table. By day the cost is 0 on Monday, 2 + 0.5 =
    // 2.5 on Tuesday, 1 on Saturday and 3 on Sunday; the seconds are 30, 120, 125 and 10. The
    // first call is the only free one, so hide zero acts on it and on its Monday. The fourth call
    // writes its service with a small first letter on purpose of the service grouping check.
    // Changing a row here changes counts, orders and sums in several tests.
    return {
        {PhoneA, "20260504100000", NumZero, 30, "I", "Входящий", "CALL", "Зона 1", 0},
        {PhoneA, "20260505110000", Partner, 61, "O", "Исходящий", "CALL", "Зона 1", 2},
        {PhoneA, "20260505140000", NumTwo, 59, "O", "Исходящий", "CALL", "Зона 1", 0.5},
        {PhoneB, "20260509120000", Partner, 125, "O", "исходящий", "CALL", "Зона 2", 1},
        {PhoneB, "20260510130000", NumTwo, 10, "O", "Исходящий", "CALL", "Зона 2", 3},
    };
}

// Searches from row 0, so header, hidden and total rows are looked at as well, and the first match
// wins. The result is a real row index, which stays valid for IsHiddenRow and Cells while rows are
// hidden.
int PhonedetailCommandsRowOf(const Platform::TAdvStringGrid &g, int col, const QString &text) {
    for (int r = 0; r < g.RowCount(); ++r)
        if (g.Cells(col, r) == text)
            return r;
    // No row has the text. Callers that pass the result straight on rely on the text being there.
    return -1;
}

// The counterparts (column 6 of the several-phones layout) of the data rows.
QStringList Counterparts(const Platform::TAdvStringGrid &g, int col = 6) {
    // Header and total rows are cut off by the grid's own fixed counts, but hidden rows are kept
    // in the list. The one-phone layout has the counterpart in column 4, so that caller passes the
    // column itself.
    QStringList out;
    for (int r = g.FixedRows(); r < g.RowCount() - g.FixedFooters(); ++r)
        out << g.Cells(col, r);
    return out;
}

// Reads the running number in column 0 of the rows left visible. A gap in the result would mean
// that hiding rows did not renumber the others.
QStringList ShownNumbers(const Platform::TAdvStringGrid &g) {
    QStringList out;
    for (int r = g.FixedRows(); r < g.RowCount() - g.FixedFooters(); ++r)
        if (!g.IsHiddenRow(r))
            out << g.Cells(0, r);
    return out;
}

// Holds the two ways to open the window, over the summary of several phones or of one, and the way
// to tick a row. The two openings lead to different full-list grids with different column numbers:
// the counterpart is in column 6 for several phones and in column 4 for one, the cost in columns
// 16 and 14.
class TPhoneDetailCommandsTest : public TPhoneDetailTest {
protected:
    // The summary can be looked up only after BuildSvods, and that needs the detail made first.
    // The services are taken by value and moved into the window, so a test can pass its own
    // callbacks or leave them empty.
    TfrmPhoneDetail &OpenAll(const std::vector<TCall> &calls,
                             Korimo::Forms::PhoneDetail::TPhoneDetailServices services = {}) {
        MakeDetail(calls);
        BuildSvods();
        Svod::TPhoneSvod *total = SvodOf(QStringLiteral("TOTAL"));
        TfrmPhoneDetail &w = NewWindow(std::move(services));
        w.ShowDetailByOnePhone(QStringLiteral("Все телефоны"), QStringLiteral("TOTAL"),
                               QStringLiteral("20260501"), QStringLiteral("20260531"), false,
                               total);
        return w;
    }
    // The detail still holds the calls of both phones; the phone passed here picks the summary and
    // so limits what the window shows.
    TfrmPhoneDetail &OpenOne(const std::vector<TCall> &calls, const char *phone) {
        MakeDetail(calls);
        BuildSvods();
        TfrmPhoneDetail &w = NewWindow();
        w.ShowDetailByOnePhone(QStringLiteral("Один"), QString::fromUtf8(phone),
                               QStringLiteral("20260501"), QStringLiteral("20260531"), false,
                               SvodOf(QString::fromUtf8(phone)));
        return w;
    }
    // The box gets its new state before the click handler is called, because the handler works
    // from the boxes as they stand. Passing the grid tells the handler which grouping, and so
    // which drill-down, is meant.
    void Check(TfrmPhoneDetail &w, Platform::TAdvStringGrid &g, int row, bool on) {
        g.SetCheckBoxState(0, row, on);
        w.GroupPages().GroupCheckBoxClick(g, row);
    }
};

} // namespace

TEST_P(TPhoneDetailCommandsTest, ACheckedRowListsExactlyItsCallsAlsoWithHiddenRows) {
    TfrmPhoneDetail &w = OpenAll(DrillCalls());
    Platform::TAdvStringGrid &abon = *w.GroupPages().ASG_ByAbonents();
    // Drill-downs are addressed by number: 0 belongs to the counterpart grid, and further down 2
    // to operators, 5 to zones, 7 to services, 8 to days and 10 to weekdays. The panel stays
    // hidden until a row is checked.
    const auto &sub = w.GroupPages().SubDetail(0);
    ASSERT_TRUE(sub.Panel->isHidden());

    // The partner's row: its two calls in the order of the detail, the full-list layout.
    const int partner = PhonedetailCommandsRowOf(abon, 1, QString::fromUtf8(Partner));
    ASSERT_GT(partner, 0);
    Check(w, abon, partner, true);
    EXPECT_FALSE(sub.Panel->isHidden());
    EXPECT_EQ(w.Report().NeedRecords(), QStringList{QString::fromUtf8(Partner)});
    EXPECT_EQ(sub.Grid->Cells(6, 0), QStringLiteral("Абонент"));
    EXPECT_EQ(Counterparts(*sub.Grid), (QStringList{Partner, Partner}));
    // The two calls come from different phones, so column 3 shows that the drill-down spans the
    // phones and keeps the order of the calls: the Tuesday call of the first phone, then the
    // Saturday call of the second.
    EXPECT_EQ(sub.Grid->Cells(3, 1), QString::fromUtf8(PhoneA));
    EXPECT_EQ(sub.Grid->Cells(3, 2), QString::fromUtf8(PhoneB));
    EXPECT_EQ(sub.Grid->Cells(1, sub.Grid->RowCount() - 1), QStringLiteral("ИТОГО: "));
    // Two checked rows list both keys together; the group grid keeps its rows.
    Check(w, abon, PhonedetailCommandsRowOf(abon, 1, QString::fromUtf8(NumTwo)), true);
    // The order is that of the calls, not of the checking: grouping by key would give the partner
    // twice and then the other number twice.
    EXPECT_EQ(Counterparts(*sub.Grid), (QStringList{Partner, NumTwo, Partner, NumTwo}));
    EXPECT_EQ(abon.RowCount(), 6);

    // Hide zero hides the first row; the row checked below it selects its own key.
    w.GroupPages().nUnCheckAllClick(); // not on a grouping page: nothing happens
    EXPECT_FALSE(sub.Panel->isHidden());
    // Item 4 of the page list is the counterpart page. It has to be current first, since
    // unchecking everything works on the grouping page in view, as the call just above shows by
    // changing nothing.
    w.lbDetails()->setCurrentRow(4);
    ASSERT_EQ(w.PageControlMain()->currentWidget(), w.GroupPages().tsByAbonents());
    w.GroupPages().nUnCheckAllClick();
    EXPECT_TRUE(sub.Panel->isHidden());
    // With nothing checked the drill-down is emptied down to a single row, so no calls of the
    // former selection stay behind the hidden panel.
    EXPECT_EQ(sub.Grid->RowCount(), 1);
    w.SetHideZero(true);
    ASSERT_TRUE(abon.IsHiddenRow(PhonedetailCommandsRowOf(abon, 1, QString::fromUtf8(NumZero))));
    // The index found before hiding is used again: hiding does not move real rows. A handler that
    // mixed up shown and real positions would pick the key of a neighbouring row here.
    Check(w, abon, partner, true);
    EXPECT_EQ(Counterparts(*sub.Grid), (QStringList{Partner, Partner}));

    // The weekday key is the day the row stands for, not the number column 0 shows.
    Platform::TAdvStringGrid &wd = *w.GroupPages().ASG_ByWeekDays();
    const int tuesday = PhonedetailCommandsRowOf(wd, 1, QStringLiteral("Вторник"));
    ASSERT_TRUE(wd.IsHiddenRow(PhonedetailCommandsRowOf(wd, 1, QStringLiteral("Понедельник"))));
    // Monday is hidden because its only call is free, so Tuesday becomes the first visible weekday
    // and shows 1, while its key remains 2. Selecting by the shown number would list Monday's
    // call.
    EXPECT_EQ(wd.Cells(0, tuesday), QStringLiteral("1"));
    Check(w, wd, tuesday, true);
    // The needed records hold the keys of the grid checked last, although the partner's row in the
    // counterpart grid is still checked.
    EXPECT_EQ(w.Report().NeedRecords(), QStringList{QStringLiteral("2")});
    EXPECT_EQ(Counterparts(*w.GroupPages().SubDetail(10).Grid), (QStringList{Partner, NumTwo}));
    // The first drill-down keeps its calls while another grid is checked.
    EXPECT_EQ(Counterparts(*sub.Grid), (QStringList{Partner, Partner}));

    // A service key differing only in letter case still selects the call; days as yyyymmdd.
    Platform::TAdvStringGrid &svc = *w.GroupPages().ASG_ByService();
    Check(w, svc, PhonedetailCommandsRowOf(svc, 1, QStringLiteral("Исходящий")), true);
    // Four calls are outgoing and the Saturday one is spelled with a small letter. They form one
    // group, and the drill-down has to compare the same way, or it would list three calls under a
    // row that counts four.
    EXPECT_EQ(Counterparts(*w.GroupPages().SubDetail(7).Grid),
              (QStringList{Partner, NumTwo, Partner, NumTwo}));
    Platform::TAdvStringGrid &days = *w.GroupPages().ASG_ByDays();
    Check(w, days, PhonedetailCommandsRowOf(days, 1, QStringLiteral("09.05.2026")), true);
    EXPECT_EQ(w.Report().NeedRecords(), QStringList{QStringLiteral("20260509")});
    EXPECT_EQ(Counterparts(*w.GroupPages().SubDetail(8).Grid), QStringList{Partner});
    // Operator and zone keys pass through the same texts as the groups.
    Platform::TAdvStringGrid &zone = *w.GroupPages().ASG_ByZonePC();
    Check(w, zone, PhonedetailCommandsRowOf(zone, 1, QStringLiteral("Зона 2")), true);
    EXPECT_EQ(Counterparts(*w.GroupPages().SubDetail(5).Grid), (QStringList{Partner, NumTwo}));
    Platform::TAdvStringGrid &oper = *w.GroupPages().ASG_ByOperator();
    // The first data row is checked whatever operator it stands for, and the number of listed
    // calls is compared with the count in that row's own column 2. The test so needs no operator
    // name.
    Check(w, oper, oper.FixedRows(), true);
    EXPECT_EQ(Counterparts(*w.GroupPages().SubDetail(2).Grid).size(),
              oper.Cells(2, oper.FixedRows()).toInt());
}

TEST_P(TPhoneDetailCommandsTest, OnePhoneDrillDownSplitsOnlyItsCalls) {
    TfrmPhoneDetail &w = OpenOne(DrillCalls(), PhoneA);
    Platform::TAdvStringGrid &h = *w.GroupPages().ASG_ByHours();
    // Of the first phone's three calls only the one at 14:00 on Tuesday falls into this hour; it
    // costs 0.5. The hour's key is the bare "14", not the range shown in the cell.
    Check(w, h, PhonedetailCommandsRowOf(h, 1, QStringLiteral("14:00 - 14:59")), true);
    const auto &sub = w.GroupPages().SubDetail(11);
    EXPECT_EQ(w.Report().NeedRecords(), QStringList{QStringLiteral("14")});
    EXPECT_EQ(Counterparts(*sub.Grid, 4), QStringList{NumTwo});
    // The drill-down takes over the layout of the one-phone list, so its cost is read from column
    // 14 here and has four decimals.
    EXPECT_EQ(sub.Grid->ColCount(), w.FullList().ASG_FULL()->ColCount());
    EXPECT_EQ(sub.Grid->Cells(14, 1), QStringLiteral("0.5000"));
}

TEST_P(TPhoneDetailCommandsTest, HideZeroHidesRenumbersAndRestores) {
    TfrmPhoneDetail &w = OpenAll(DrillCalls());
    Platform::TAdvStringGrid &full = *w.FullList().ASG_FULL_ALL();
    const int total = full.RowCount() - 1;
    // The button is set and then its handler called, as a click would do. The menu item and the
    // notice label have to follow, since the same mode can be switched from more than one place.
    w.bnHideZero()->setChecked(true);
    w.bnHideZeroClick();
    EXPECT_TRUE(w.GridMenu().nHideZero()->isChecked());
    EXPECT_FALSE(w.lblZerroHided()->isHidden());
    // The free Monday call is the first data row. Four of the five calls stay, and they are
    // numbered 1 to 4 without a gap.
    EXPECT_TRUE(full.IsHiddenRow(full.FixedRows()));
    EXPECT_EQ(ShownNumbers(full), (QStringList{"1", "2", "3", "4"}));
    // RealRowIndex turns a position among the visible rows into an index for Cells. The first
    // visible data row is now the partner's, one below the hidden one; reading Cells with the
    // plain position would return the hidden call.
    EXPECT_EQ(full.Cells(6, full.RealRowIndex(full.FixedRows())), QString::fromUtf8(Partner));
    EXPECT_FALSE(full.IsHiddenRow(total));
    EXPECT_EQ(full.Cells(1, total), QStringLiteral("ИТОГО: "));
    Platform::TAdvStringGrid &wd = *w.GroupPages().ASG_ByWeekDays();
    // Tuesday, Saturday and Sunday have a cost. The other four weekdays are hidden, whether they
    // have a free call or none, and the total row is never counted as a zero row.
    EXPECT_EQ(ShownNumbers(wd), (QStringList{"1", "2", "3"}));
    EXPECT_FALSE(wd.IsHiddenRow(wd.RowCount() - 1));

    w.SetHideZero(false);
    EXPECT_FALSE(w.bnHideZero()->isChecked());
    EXPECT_TRUE(w.lblZerroHided()->isHidden());
    EXPECT_EQ(ShownNumbers(full), (QStringList{"1", "2", "3", "4", "5"}));
    // The weekday grid has a row for each of the seven days even without calls, so seven numbers
    // come back, not just the days of the sample.
    EXPECT_EQ(ShownNumbers(wd), (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
}

TEST_P(TPhoneDetailCommandsTest, TheChartHasTheDaysBarsInWeekendColoursAndSavesAnImage) {
    TfrmPhoneDetail &w = OpenAll(DrillCalls());
    TPhoneDetailDayChart &page = w.DayChart();
    Platform::TBarChart &chart = *page.ByDayChart();
    // A blank measure selects the one below it.
    page.lbGraphics()->setCurrentRow(3);
    EXPECT_EQ(page.lbGraphics()->currentItem()->text(), QStringLiteral("Количество всего"));
    EXPECT_EQ(chart.Title(), QStringLiteral("Количество всего"));
    ASSERT_EQ(chart.Count(), 4);
    EXPECT_EQ(chart.Label(0), QStringLiteral("04.05.2026"));
    EXPECT_EQ(chart.Value(1), 2);

    page.lbGraphics()->setCurrentRow(0);
    ASSERT_EQ(chart.Count(), 4);
    EXPECT_EQ(chart.Value(0), 0);
    // Tuesday's bar is 2 + 0.5 = 2.5. Monday keeps a bar of height 0 as long as hide zero is off.
    EXPECT_EQ(chart.Value(1), 2.5);
    EXPECT_EQ(chart.BarColor(1), QColor(Qt::blue));
    EXPECT_EQ(chart.BarColor(2), QColor(Qt::red));
    EXPECT_EQ(chart.BarColor(3), QColor(Qt::red));
    w.SetHideZero(true);
    // The measure is the cost at this point, so the free Monday drops out and Tuesday becomes the
    // first bar.
    ASSERT_EQ(chart.Count(), 3);
    EXPECT_EQ(chart.Label(0), QStringLiteral("05.05.2026"));

    // Whole minutes of the day: 61 + 59 seconds are 2 minutes, 10 seconds are a bar of 0.
    page.lbGraphics()->setCurrentRow(8);
    // Hide zero is still on, yet Monday is back: its 30 seconds are not zero, they only round down
    // to 0 minutes. The choice is made on the seconds, not on the height of the bar.
    ASSERT_EQ(chart.Count(), 4);
    EXPECT_EQ(chart.Value(1), 2);
    EXPECT_EQ(chart.Value(3), 0);

    // The bars stand in the order the by-day grid shows its days.
    w.GroupPages().ASG_ByDaysAndDirect()->SortByColumn(1, Platform::TSortDirection::sdDescending);
    // Switching hide zero redraws the chart, and that is when the new order of the grid is read.
    // The minutes are still selected, so Monday, now last, has the value 0 again.
    w.SetHideZero(false);
    ASSERT_EQ(chart.Count(), 4);
    EXPECT_EQ(chart.Label(0), QStringLiteral("10.05.2026"));
    EXPECT_EQ(chart.Label(3), QStringLiteral("04.05.2026"));
    EXPECT_EQ(chart.Value(3), 0);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("график.bmp"));
    TestKit::ScriptedDialogs dialogs;
    // The answer has to be ready before the save command runs, because the command asks for the
    // file name while it executes. The image is then read back from disk, which proves that a
    // readable picture was written and not just a file created.
    dialogs.AnswerSave(file);
    page.bnSaveGfafClick();
    EXPECT_EQ(dialogs.Log().at(0).filter, QStringLiteral("*.bmp|*.bmp"));
    QImage image(file);
    EXPECT_FALSE(image.isNull());
}

// The bars read the report's day figures: each measure's value, and hide zero leaving out the
// days without any of it.
TEST(PhoneDetailDayChart, EachMeasureReadsItsDayFigures) {
    // Each figure is an array of two parts, and the values of the parts differ so that a mix-up
    // shows in the bars. Monday has calls 2 and 3, for example, so a bar of 5 can only be the sum,
    // 3 only part 1 and 2 only part 0.
    PD::TGroupRow monday, sunday;
    monday.Key = QStringLiteral("20260504");
    monday.Calls[0] = 2;
    monday.Calls[1] = 3;
    monday.Seconds[0] = 10; // less than a minute: a bar of 0 that stays
    monday.Seconds[1] = 150;
    monday.Bytes[1] = 1536;
    monday.Sms[0] = 4;
    monday.Cost[0] = Rtl::Currency::FromDouble(1.25);
    monday.Cost[1] = Rtl::Currency::FromDouble(2.5);
    sunday.Key = QStringLiteral("20260510");
    sunday.Calls[1] = 1;
    sunday.Seconds[1] = 61;
    sunday.Cost[1] = Rtl::Currency::FromDouble(0.1234);
    // The report gets no sources; its day rows are set by hand, which is enough for the chart
    // page.
    Korimo::Forms::PhoneDetail::TPhoneDetailReport report(nullptr, nullptr);
    report.Groups().SetRows(PD::gkDays, {monday, sunday});
    QWidget sheet;
    QStringList order;
    // The page takes the order through a callback that refers to the local list. The list can
    // therefore be filled after the page is made, and it is declared before the page so that it
    // outlives it.
    TPhoneDetailDayChart page(sheet, report, [&order] { return order; });
    Platform::TBarChart &chart = *page.ByDayChart();
    // The bars of Sunday and Monday, in that order: all of them, and those hide zero leaves.
    const struct {
        int Row;
        // Four groups of measures follow one pattern: the sum, then part 1, then part 0. For cost
        // on Monday that is 1.25 + 2.5 = 3.75, then 2.5, then 1.25. Minutes are whole: 10 + 150 =
        // 160 seconds give 2. Bytes are shown in kilobytes: 1536 / 1024 = 1.5. In row 10 Monday's
        // 10 seconds are a bar of 0 that hide zero keeps, while Sunday has no seconds in that part
        // and goes.
        QList<double> All, Shown;
    } cases[] = {
        {0, {0.1234, 3.75}, {0.1234, 3.75}},
        {1, {0.1234, 2.5}, {0.1234, 2.5}},
        {2, {0, 1.25}, {1.25}},
        {4, {1, 5}, {1, 5}},
        {5, {1, 3}, {1, 3}},
        {6, {0, 2}, {2}},
        {8, {1, 2}, {1, 2}},
        {9, {1, 2}, {1, 2}},
        {10, {0, 0}, {0}},
        {12, {0, 1.5}, {1.5}},
        {13, {0, 1.5}, {1.5}},
        {14, {0, 0}, {}},
        {16, {0, 4}, {4}},
        {17, {0, 0}, {}},
        {18, {0, 4}, {4}},
    };
    // Sunday stands first although the report was given Monday first, so the bars must follow this
    // list and not the rows. The third day has no row in the report.
    order = {QStringLiteral("20260510"), QStringLiteral("20260504"), QStringLiteral("20260511")};
    for (const bool hide : {false, true}) {
        // The switch is set before the measures are walked through, so the second round selects
        // each of them again with the days without a value left out.
        page.SetHideZero(hide);
        for (const auto &c : cases) {
            page.lbGraphics()->setCurrentRow(c.Row);
            const QString name = page.lbGraphics()->currentItem()->text();
            QList<double> bars;
            for (int i = 0; i < chart.Count(); ++i)
                bars << chart.Value(i);
            EXPECT_EQ(bars, hide ? c.Shown : c.All) << name.toStdString() << " hide " << hide;
            EXPECT_EQ(chart.Title(), name);
        }
    }
    // The day that is not in the report has no bar; the labels are the days, Sunday red.
    page.SetHideZero(false);
    page.lbGraphics()->setCurrentRow(0);
    ASSERT_EQ(chart.Count(), 2);
    EXPECT_EQ(chart.Label(0), QStringLiteral("10.05.2026"));
    EXPECT_EQ(chart.BarColor(0), QColor(Qt::red));
    EXPECT_EQ(chart.Label(1), QStringLiteral("04.05.2026"));
    EXPECT_EQ(chart.BarColor(1), QColor(Qt::blue));
}

TEST_P(TPhoneDetailCommandsTest, TheNoticeShowsOnceAfterAnInsertAndNotAfterADelete) {
    TfrmPhoneDetail &w = OpenAll(DrillCalls());
    EXPECT_TRUE(w.TimerViewChangesInReestr()->isActive());
    // The timer's handler is called directly, so the test does not wait for its interval. Nothing
    // has changed since the window was opened, and no notice may appear.
    w.TimerViewChangesInReestrTimer();
    EXPECT_EQ(w.WarningMessageForm(), nullptr);
    // The change mark is a time. The pause makes sure that anything marked from here on is later
    // than the moment the window compares with; without it a delete that wrongly set the mark
    // could go unnoticed, and the insert below could fall into the same millisecond.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Korimo::Storage::TPhoneTypeStore store(DM.ADOConnectionReestr);
    store.Delete(QString::fromUtf8(Partner));
    w.TimerViewChangesInReestrTimer();
    EXPECT_EQ(w.WarningMessageForm(), nullptr);

    store.Insert(QStringLiteral("9169999999"), QStringLiteral("9169999999"), QStringLiteral("K"),
                 QString());
    w.TimerViewChangesInReestrTimer();
    auto *notice = w.WarningMessageForm();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->Caption(), QStringLiteral("Предупреждение"));
    EXPECT_EQ(
        TestKit::Child<QLabel>(notice, "lblMessage")->text(),
        QStringLiteral(
            "\nПроизошли изменения в базе данных.\nДетализация, возможно, стала НЕ актуальной!\n"));
    EXPECT_EQ(notice->parentWidget(), &w);
    // Once the notice is up the timer is stopped. The handler is called by hand once more after an
    // update, and must keep the same notice instead of opening a second one.
    EXPECT_FALSE(w.TimerViewChangesInReestr()->isActive());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    store.Update(QStringLiteral("9169999999"), QStringLiteral("P"), QString());
    w.TimerViewChangesInReestrTimer();
    EXPECT_EQ(w.WarningMessageForm(), notice);
    // Closing the notice clears the window's field.
    delete notice;
    // The window must not hold on to a deleted form; the test asks for the pointer after the
    // delete and expects null.
    EXPECT_EQ(w.WarningMessageForm(), nullptr);
}

TEST_P(TPhoneDetailCommandsTest, FindWrapsAndMarksAMiss) {
    TfrmPhoneDetail &w = OpenAll(DrillCalls());
    ASSERT_EQ(ActiveGrid(w), w.FullList().ASG_FULL_ALL());
    Platform::TAdvStringGrid &g = *w.FullList().ASG_FULL_ALL();
    const QColor normal = w.palette().color(QPalette::Base);
    // Setting the text already searches, without the button. The button then goes on from the
    // current row, and after the second and last match it returns to the first.
    w.FindBox().edFind()->setText(QString::fromUtf8(NumTwo));
    EXPECT_EQ(g.Cells(3, g.Row()), QString::fromUtf8(PhoneA)); // the first call of it
    const int first = g.Row();
    w.FindBox().bnFindClick();
    EXPECT_EQ(g.Cells(3, g.Row()), QString::fromUtf8(PhoneB));
    EXPECT_EQ(g.Col(), 6);
    w.FindBox().bnFindClick();
    EXPECT_EQ(g.Row(), first);
    EXPECT_EQ(w.FindBox().edFind()->palette().color(QPalette::Base), normal);
    w.FindBox().edFind()->setText(QStringLiteral("нет такого"));
    // The miss is shown by the colour of the field alone. A hit or an empty field brings back the
    // normal base colour of the palette.
    EXPECT_EQ(w.FindBox().edFind()->palette().color(QPalette::Base), QColor(255, 187, 187));
    w.FindBox().edFind()->clear();
    EXPECT_EQ(w.FindBox().edFind()->palette().color(QPalette::Base), normal);
    // No search on the phone's information page.
    w.lbDetails()->setCurrentRow(0);
    EXPECT_EQ(ActiveGrid(w), nullptr);
    EXPECT_TRUE(w.FindBox().edFind()->isHidden());
}

TEST_P(TPhoneDetailCommandsTest, MenusSortAndShortDurations) {
    QString looked;
    // The progress of the workbook export reads a duration while the sheets are written.
    std::function<void()> whileExporting;
    Korimo::Forms::PhoneDetail::TPhoneDetailServices services;
    services.OpenAbcdefBrowser = [&](const QString &n) { looked = n; };
    // The progress callback runs in the middle of the export, which makes it the only point from
    // which the test can look at the grid while sheets are being written. The function is still
    // empty at other times, hence the check before the call.
    services.Progress = [&](const Korimo::Classes::Common::TProgressStart &s) {
        if (s.Caption == QStringLiteral("Запись в Excel") && whileExporting)
            whileExporting();
        return std::unique_ptr<Korimo::Classes::Common::IProgress>(
            std::make_unique<Korimo::Classes::Common::TSilentProgress>(s.VarStop));
    };
    TfrmPhoneDetail &w = OpenAll(DrillCalls(), services);
    Platform::TAdvStringGrid &days = *w.GroupPages().ASG_ByDays();
    // Row 0 of the report grids toggles the sort: cost up, cost down, then cost and date.
    Q_EMIT days.RightClickCell(7, 0);
    // Monday's cost of 0 is an empty cell and sorts first going up. The second click turns the
    // order, and Sunday with 3 comes first.
    EXPECT_EQ(days.Cells(7, days.FixedRows()), QString());
    Q_EMIT days.RightClickCell(7, 0);
    EXPECT_EQ(days.Cells(1, days.FixedRows()), QStringLiteral("10.05.2026"));
    Q_EMIT days.RightClickCell(1, 0);
    // Clicking another header does not replace the sort by cost; the date is added as the second
    // key.
    ASSERT_EQ(days.SortIndexes().size(), 2);
    EXPECT_EQ(days.SortIndexes().at(1).Column, 1);

    // The number menu of the full list: the counterpart, both copy items when they differ.
    Platform::TAdvStringGrid &full = *w.FullList().ASG_FULL_ALL();
    // The click is in column 2, yet the number offered is the counterpart of that row. The signal
    // returns with the menu still open, so it is closed by hand before going on.
    Q_EMIT full.RightClickCell(2, full.FixedRows());
    w.GridMenu().PPM_FULL()->hide();
    EXPECT_EQ(w.GridMenu().CopyToClipboard(), QString::fromUtf8(NumZero));
    EXPECT_TRUE(w.GridMenu().ppmFull_CopyAbonentToClipboard()->isVisible());
    // The number already has ten digits, so a second item copying the ten-digit form would offer
    // the same text, and it is left out.
    EXPECT_FALSE(w.GridMenu().ppmFull_CopyAbonentToClipboard10()->isVisible());
    EXPECT_EQ(w.GridMenu().ppmFull_PhoneAbcdefInfo()->text(),
              QStringLiteral("Информация по телефону ") + QString::fromUtf8(NumZero));
    w.GridMenu().ppmFull_PhoneAbcdefInfo()->trigger();
    EXPECT_EQ(looked, QString::fromUtf8(NumZero));
    // "Сортировка по убыванию" sorts the grid clicked last by its current column.
    Q_EMIT full.RightClickCell(16, full.FixedRows());
    w.GridMenu().PPM_FULL()->hide();
    w.GridMenu().nSortDesc()->trigger();
    EXPECT_EQ(full.Cells(16, full.FixedRows()), QStringLiteral("3.0000"));
    EXPECT_EQ(days.Cells(1, days.FixedRows()), QStringLiteral("10.05.2026"));

    // A duration beginning with "0" is shown without its hours; the cell keeps it.
    Platform::TAdvStringGrid &wd = *w.GroupPages().ASG_ByWeekDays();
    const int tuesday = PhonedetailCommandsRowOf(wd, 1, QStringLiteral("Вторник"));
    EXPECT_EQ(wd.Cells(3, tuesday), QStringLiteral("0:02:00"));
    EXPECT_EQ(wd.DisplayText(3, tuesday), QStringLiteral("02:00"));
    QString exported;
    // Set only now, so the export below is the one that reads the duration. In the workbook the
    // hours have to be there, 0:02:00 for Tuesday's 61 + 59 seconds; on screen the short form is
    // back afterwards.
    whileExporting = [&] { exported = wd.DisplayText(3, tuesday); };
    QTemporaryDir out;
    QString file = out.filePath(QStringLiteral("durations.xlsx"));
    ASSERT_TRUE(w.Export().ExportToExcel(file));
    EXPECT_EQ(exported, QStringLiteral("0:02:00"));
    EXPECT_EQ(wd.DisplayText(3, tuesday), QStringLiteral("02:00"));
    // A date-time text stays whole.
    EXPECT_EQ(full.DisplayText(1, full.FixedRows()), QStringLiteral("10.05.2026 13:00:00"));
}

// A right click on a data row of a group grid: the number menu for the counterpart grids,
// nothing on the zone and service grids, the menu without number items on the others, and
// the check menu on column 0; the sort commands then act on the grid clicked.
TEST_P(TPhoneDetailCommandsTest, GroupGridsOpenTheirOwnMenus) {
    TfrmPhoneDetail &w = OpenAll(DrillCalls());
    TPhoneDetailGroupPages &G = w.GroupPages();
    TPhoneDetailGridMenu &menu = w.GridMenu();
    // What a right click is expected to open: the menu with number items, the same menu without
    // them, no menu, or the check menu, which belongs to the group pages and not to the grid menu.
    enum TOpens { Number, Plain, Nothing, CheckAll };
    const struct {
        Platform::TAdvStringGrid *Grid;
        int Col;
        TOpens Opens;
    } cases[] = {
        {G.ASG_ByAbonents(), 2, Number}, {G.ASG_ByAbonentsAndDirect(), 3, Number},
        {G.ASG_ByZonePC(), 2, Nothing},  {G.ASG_ByService(), 2, Nothing},
        {G.ASG_ByWeekDays(), 3, Plain},  {G.ASG_ByOperator(), 2, Plain},
        {G.ASG_ByHours(), 0, CheckAll},
    };
    for (const auto &c : cases) {
        Platform::TAdvStringGrid &g = *c.Grid;
        const int row = g.FixedRows();
        // Kept for the cases that have no number: the number remembered from an earlier click must
        // stay as it was.
        const QString before = menu.CopyToClipboard();
        Q_EMIT g.RightClickCell(c.Col, row);
        // Both states are read before either menu is hidden, and both are hidden before the next
        // case, so a menu left open cannot count for the grid that follows.
        const bool full = menu.PPM_FULL()->isVisible();
        const bool check = G.ppm_CheckAll()->isVisible();
        menu.PPM_FULL()->hide();
        G.ppm_CheckAll()->hide();
        EXPECT_EQ(full, c.Opens == Number || c.Opens == Plain) << g.objectName().toStdString();
        EXPECT_EQ(check, c.Opens == CheckAll) << g.objectName().toStdString();
        // The clicked page is noted even where no menu opens, as on the zone and service grids.
        EXPECT_EQ(menu.ClickedPage(), &G);
        if (c.Opens == Number) {
            EXPECT_EQ(menu.CopyToClipboard(), g.Cells(1, row));
            EXPECT_TRUE(menu.ppmFull_ChangePhoneType()->isVisible());
            EXPECT_FALSE(menu.ppmFull_CopyAbonentToClipboard10()->isVisible());
        } else {
            EXPECT_EQ(menu.CopyToClipboard(), before) << g.objectName().toStdString();
        }
        if (c.Opens == Plain) {
            // An action's own visibility does not depend on its menu being open, so it can be
            // asked after the menu was hidden.
            for (QAction *a :
                 {menu.ppmFull_CopyAbonentToClipboard(), menu.ppmFull_CopyAbonentToClipboard10(),
                  menu.ppmFull_ChangePhoneType(), menu.ppmFull_PhoneAbcdefInfo()})
                EXPECT_FALSE(a->isVisible()) << g.objectName().toStdString();
        }
    }
    // The sort of the menu: the grid clicked last, by its current column.
    Platform::TAdvStringGrid &wd = *G.ASG_ByWeekDays();
    Q_EMIT wd.RightClickCell(3, wd.FixedRows());
    menu.PPM_FULL()->hide();
    menu.nSortDesc()->trigger();
    ASSERT_EQ(wd.SortIndexes().size(), 1);
    EXPECT_EQ(wd.SortIndexes().at(0).Column, 3);
    EXPECT_EQ(wd.SortIndexes().at(0).Direction, Platform::TSortDirection::sdDescending);
}

TEST_P(TPhoneDetailCommandsTest, EscapeClosesTheWindowOnceTheReportIsBuilt) {
    MakeDetail(DrillCalls());
    BuildSvods();
    TfrmPhoneDetail &w = NewWindow();
    // The window is still asked about its visibility after it closes. Deleting it on close would
    // leave the reference dangling.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &escape);
    // Before the report is built, Escape has to leave the window open; the same key closes it
    // after ShowDetailByOnePhone.
    EXPECT_TRUE(w.isVisible());
    w.ShowDetailByOnePhone(QStringLiteral("Все телефоны"), QStringLiteral("TOTAL"), QString(),
                           QString(), false, SvodOf(QStringLiteral("TOTAL")));
    QCoreApplication::sendEvent(&w, &escape);
    EXPECT_FALSE(w.isVisible());
}

TEST_P(TPhoneDetailCommandsTest, ThePhoneTypeDialogInsertsUpdatesAndDeletesWithAQuote) {
    Korimo::Storage::TPhoneTypeStore store(DM.ADOConnectionReestr);
    const QString number = QString::fromUtf8(Quoted);
    // The store is searched by the ten-digit form of the number, so the test converts it the same
    // way before looking for the row.
    const QString key = CommonMethods::PhoneNumTo10(number);
    // The blocks below build on each other: the first inserts the row, the second changes it, the
    // third cancels and leaves it, the fourth deletes it. The variables type and alias carry over
    // too. The answer for each dialog is set up before Query, which opens the dialog and waits for
    // it.
    QString type, alias;
    {
        // Not in the directories: unchecked, "Известные телефоны", the fields disabled.
        TAnswerDialog answer([](TfrmPhoneTypeChange &d) {
            EXPECT_FALSE(TestKit::Child<QCheckBox>(d, "cbAddToSprav")->isChecked());
            EXPECT_TRUE(TestKit::Child<QRadioButton>(d, "rbKnown")->isChecked());
            EXPECT_FALSE(TestKit::Child<QLineEdit>(d, "edAlias")->isEnabled());
            EXPECT_FALSE(TestKit::Child<QRadioButton>(d, "rbCustom")->isEnabled());
            EXPECT_EQ(TestKit::Child<QComboBox>(d, "cbCustom")->count(), 7);
            TestKit::Child<QCheckBox>(d, "cbAddToSprav")->click();
            EXPECT_TRUE(TestKit::Child<QLineEdit>(d, "edAlias")->isEnabled());
            TestKit::Child<QRadioButton>(d, "rbCustom")->click();
            EXPECT_TRUE(TestKit::Child<QComboBox>(d, "cbCustom")->isEnabled());
            // Index 2 of the seven custom directories is stored as type "3", so the stored number
            // is the index plus one.
            TestKit::Child<QComboBox>(d, "cbCustom")->setCurrentIndex(2);
            TestKit::Child<QLineEdit>(d, "edAlias")->setText(QStringLiteral("O'Brien"));
            return int(QDialog::Accepted);
        });
        const QDateTime before = Korimo::LastReestrBaseChanged;
        // Without the pause the insert could get the same millisecond as the time taken before it,
        // and the strict comparison below would fail by chance.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        TfrmPhoneTypeChange d(DM.ADOConnectionReestr);
        ASSERT_TRUE(d.Query(number, type, alias));
        EXPECT_EQ(type, QStringLiteral("3"));
        EXPECT_EQ(alias, QStringLiteral("O'Brien"));
        EXPECT_GT(Korimo::LastReestrBaseChanged, before);
        const auto row = store.Find(key);
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->PhoneType, QStringLiteral("3"));
        // The quote has to reach the database and come back as part of the text, not end a string
        // in the statement.
        EXPECT_EQ(row->Alias, QStringLiteral("O'Brien"));
    }
    {
        // Found: its directory and alias; Enter in the alias saves.
        TAnswerDialog answer([](TfrmPhoneTypeChange &d) {
            EXPECT_TRUE(TestKit::Child<QCheckBox>(d, "cbAddToSprav")->isChecked());
            EXPECT_TRUE(TestKit::Child<QRadioButton>(d, "rbCustom")->isChecked());
            EXPECT_EQ(TestKit::Child<QComboBox>(d, "cbCustom")->currentIndex(), 2);
            EXPECT_EQ(TestKit::Child<QLineEdit>(d, "edAlias")->text(), QStringLiteral("O'Brien"));
            TestKit::Child<QRadioButton>(d, "rbPartner")->click();
            EXPECT_FALSE(TestKit::Child<QComboBox>(d, "cbCustom")->isEnabled());
            TestKit::Child<QLineEdit>(d, "edAlias")->setText(QStringLiteral("D'Arc"));
            bool saved = false;
            QObject::connect(&d, &QDialog::accepted, [&] { saved = true; });
            // Enter in the alias field has to accept the dialog by itself; the flag is set by the
            // accepted signal, before the lambda returns its own result.
            Q_EMIT TestKit::Child<QLineEdit>(d, "edAlias")->returnPressed();
            EXPECT_TRUE(saved);
            return int(QDialog::Accepted);
        });
        TfrmPhoneTypeChange d(DM.ADOConnectionReestr);
        ASSERT_TRUE(d.Query(number, type, alias));
        EXPECT_EQ(type, QStringLiteral("P"));
        EXPECT_EQ(store.Find(key)->Alias, QStringLiteral("D'Arc"));
    }
    {
        // Cancel writes nothing and hands back what was read.
        TAnswerDialog answer([](TfrmPhoneTypeChange &d) {
            TestKit::Child<QCheckBox>(d, "cbAddToSprav")->click();
            return int(QDialog::Rejected);
        });
        TfrmPhoneTypeChange d(DM.ADOConnectionReestr);
        EXPECT_FALSE(d.Query(number, type, alias));
        // Query returns false, but both values are filled with what the directory holds, so a
        // caller must go by the result and not by whether they are empty.
        EXPECT_EQ(type, QStringLiteral("P"));
        EXPECT_EQ(alias, QStringLiteral("D'Arc"));
        EXPECT_TRUE(store.Find(key).has_value());
    }
    {
        // Unchecked: the row goes, type and alias empty; a delete marks no change.
        TAnswerDialog answer([](TfrmPhoneTypeChange &d) {
            TestKit::Child<QCheckBox>(d, "cbAddToSprav")->click();
            EXPECT_FALSE(TestKit::Child<QLineEdit>(d, "edAlias")->isEnabled());
            return int(QDialog::Accepted);
        });
        const QDateTime before = Korimo::LastReestrBaseChanged;
        TfrmPhoneTypeChange d(DM.ADOConnectionReestr);
        ASSERT_TRUE(d.Query(number, type, alias));
        EXPECT_TRUE(type.isEmpty());
        EXPECT_TRUE(alias.isEmpty());
        EXPECT_FALSE(store.Find(key).has_value());
        // The unchanged mark is what keeps the window's timer from showing its notice after a
        // delete.
        EXPECT_EQ(Korimo::LastReestrBaseChanged, before);
    }
    // The same row whichever way the number is written.
    store.Insert(QStringLiteral("9161234567"), QStringLiteral("+7 (916) 123-45-67"),
                 QStringLiteral("S"), QStringLiteral("Петров"));
    TAnswerDialog answer([](TfrmPhoneTypeChange &d) {
        EXPECT_TRUE(TestKit::Child<QRadioButton>(d, "rbSotrud")->isChecked());
        return int(QDialog::Rejected);
    });
    TfrmPhoneTypeChange d(DM.ADOConnectionReestr);
    // The number is saved with +7 and brackets and asked for with a leading 8; both come down to
    // 9161234567, so the same row is found. The alias is handed back even though the dialog is
    // cancelled.
    EXPECT_FALSE(d.Query(QStringLiteral("89161234567"), type, alias));
    EXPECT_EQ(alias, QStringLiteral("Петров"));
}

TEST_P(TPhoneDetailCommandsTest, ADirectoryChangeReachesEveryRowOfTheNumberInEveryList) {
    TfrmPhoneDetail &w = OpenAll(DrillCalls());
    Platform::TAdvStringGrid &full = *w.FullList().ASG_FULL_ALL();
    Platform::TAdvStringGrid &abon = *w.GroupPages().ASG_ByAbonents();
    // A drill-down over the number, open while the directory changes.
    Check(w, abon, PhonedetailCommandsRowOf(abon, 1, QString::fromUtf8(NumTwo)), true);
    Platform::TAdvStringGrid &drill = *w.GroupPages().SubDetail(0).Grid;
    ASSERT_EQ(Counterparts(drill), (QStringList{NumTwo, NumTwo}));

    const int row = PhonedetailCommandsRowOf(full, 6, QString::fromUtf8(NumTwo));
    // The right click sets the number the menu commands work on. It stays set after the menu is
    // closed, and the removal at the end of the test relies on it.
    Q_EMIT full.RightClickCell(6, row);
    w.GridMenu().PPM_FULL()->hide();
    TAnswerDialog answer(AddAsPartner(QStringLiteral("Новый партнер")));
    w.GridMenu().ppmFull_ChangePhoneType()->trigger();

    const QColor partner = CommonMethods::PhoneSpravColor(QStringLiteral("P"));
    int seen = 0;
    for (Platform::TAdvStringGrid *g : {&full, &drill}) {
        // The total row is left out by the upper bound.
        for (int r = g->FixedRows(); r < g->RowCount() - 1; ++r) {
            if (g->Cells(6, r) != QString::fromUtf8(NumTwo))
                continue;
            ++seen;
            EXPECT_EQ(g->Cells(7, r), QStringLiteral("Новый партнер"));
            EXPECT_EQ(g->Cells(8, r), QStringLiteral("Партнеры"));
            EXPECT_EQ(g->RowColor(r), partner);
        }
    }
    // Two calls with the number in the full list and the same two in the open drill-down. The
    // count also guards against the loop finding no rows and so checking nothing.
    EXPECT_EQ(seen, 4);
    const int a = PhonedetailCommandsRowOf(abon, 1, QString::fromUtf8(NumTwo));
    EXPECT_EQ(abon.Cells(2, a), QStringLiteral("Новый партнер"));
    EXPECT_EQ(abon.Cells(3, a), QStringLiteral("Партнеры"));
    EXPECT_EQ(abon.RowColor(a), partner);
    Platform::TAdvStringGrid &dir = *w.GroupPages().ASG_ByAbonentsAndDirect();
    EXPECT_EQ(dir.Cells(3, PhonedetailCommandsRowOf(dir, 1, QString::fromUtf8(NumTwo))),
              QStringLiteral("Партнеры"));
    // Other numbers keep theirs; a later drill-down reads the new directory too.
    EXPECT_EQ(full.Cells(8, PhonedetailCommandsRowOf(full, 6, QString::fromUtf8(NumZero))),
              QString());
    // Unchecking works on the page in view, so the counterpart page is chosen first. Checking the
    // row again then fills the drill-down anew, and it has to show the directory as it is now, not
    // as it was when the window opened.
    w.lbDetails()->setCurrentRow(4);
    w.GroupPages().nUnCheckAllClick();
    Check(w, abon, a, true);
    EXPECT_EQ(drill.Cells(8, 1), QStringLiteral("Партнеры"));

    // Taken out of the directories: empty type and alias.
    TAnswerDialog remove([](TfrmPhoneTypeChange &d) {
        TestKit::Child<QCheckBox>(d, "cbAddToSprav")->click();
        return int(QDialog::Accepted);
    });
    w.GridMenu().ppmFull_ChangePhoneType()->trigger();
    // The rows have not been sorted or hidden since, so the indexes found earlier still point to
    // the same number.
    EXPECT_EQ(full.Cells(7, row), QString());
    EXPECT_EQ(full.Cells(8, row), QString());
    EXPECT_EQ(abon.Cells(3, a), QString());
}

TEST_P(TPhoneDetailCommandsTest, ANumberWrittenWithSeparatorsIsFoundByItsCleanedKey) {
    TfrmPhoneDetail &w = OpenOne(
        {{PhoneA, "20260504100000", "+7 916 000-00-03", 30, "O", "Исходящий", "CALL", "Зона 1", 1}},
        PhoneA);
    Platform::TAdvStringGrid &full = *w.FullList().ASG_FULL();
    Q_EMIT full.RightClickCell(4, full.FixedRows());
    w.GridMenu().PPM_FULL()->hide();
    // The menu gives the number as it was written in the call, while the directory row below is
    // stored under 9160000003. Comparing cell text with the key directly would find no row to
    // update, and the alias would not show up in the list.
    ASSERT_EQ(w.GridMenu().CopyToClipboard(), QStringLiteral("+7 916 000-00-03"));
    TAnswerDialog answer([](TfrmPhoneTypeChange &d) {
        TestKit::Child<QCheckBox>(d, "cbAddToSprav")->click();
        TestKit::Child<QRadioButton>(d, "rbSotrud")->click();
        TestKit::Child<QLineEdit>(d, "edAlias")->setText(QStringLiteral("Сидоров"));
        return int(QDialog::Accepted);
    });
    w.GridMenu().ppmFull_ChangePhoneType()->trigger();
    EXPECT_EQ(Korimo::Storage::TPhoneTypeStore(DM.ADOConnectionReestr)
                  .Find(QStringLiteral("9160000003"))
                  ->Alias,
              QStringLiteral("Сидоров"));
    // In the one-phone layout alias and directory are in columns 5 and 6, two to the left of their
    // places in the list of several phones.
    EXPECT_EQ(full.Cells(5, full.FixedRows()), QStringLiteral("Сидоров"));
    EXPECT_EQ(full.Cells(6, full.FixedRows()), QStringLiteral("Сотрудники"));
}

TEST_P(TPhoneDetailCommandsTest, PagesSetTheToolsAndGridsKeepTheirColoursAndWidths) {
    TfrmPhoneDetail &w = OpenAll(DrillCalls());
    // The page list: a blank item shows the page below it; the tools follow the page.
    w.lbDetails()->setCurrentRow(17);
    EXPECT_EQ(w.PageControlMain()->currentWidget(), w.tsByDaysGraph());
    EXPECT_EQ(ActiveGrid(w), nullptr);
    EXPECT_TRUE(w.bnOnlyGraph()->isHidden());
    EXPECT_FALSE(w.bnHideZero()->isHidden());
    EXPECT_TRUE(w.FindBox().edFind()->isHidden());
    w.lbDetails()->setCurrentRow(15);
    EXPECT_EQ(ActiveGrid(w), w.GroupPages().ASG_ByWeekDays());
    EXPECT_EQ(w.GroupPages().ActiveDetailGrid(), w.GroupPages().SubDetail(10).Grid);
    EXPECT_FALSE(w.bnOnlyGraph()->isHidden());
    EXPECT_FALSE(w.FindBox().edFind()->isHidden());

    // Weekend names in red; the total row in the window colour; the direction bands.
    Platform::TAdvStringGrid &wd = *w.GroupPages().ASG_ByWeekDays();
    QColor bg, font;
    bool bold = false;
    // The colour callback is called directly, as the grid would when painting, so no pixels have
    // to be compared.
    wd.OnGetCellColor()(1, PhonedetailCommandsRowOf(wd, 1, QStringLiteral("Суббота")), bg, font,
                        bold);
    EXPECT_EQ(font, QColor(Qt::red));
    // Cleared because the callback leaves the colour alone on a weekday; otherwise the red of
    // Saturday would still be in it and the check would fail.
    font = QColor();
    wd.OnGetCellColor()(1, PhonedetailCommandsRowOf(wd, 1, QStringLiteral("Пятница")), bg, font,
                        bold);
    EXPECT_FALSE(font.isValid());
    Platform::TAdvStringGrid &dir = *w.GroupPages().ASG_ByDaysAndDirect();
    bg = QColor();
    dir.OnGetCellColor()(17, dir.FixedRows(), bg, font, bold);
    EXPECT_EQ(bg, QColor(255, 255, 215));
    dir.OnGetCellColor()(17, dir.RowCount() - 1, bg, font, bold);
    // The band colour is still in the variable from the call before, so the callback has to set
    // the window's colour for the total row and not merely skip it.
    EXPECT_EQ(bg, dir.palette().color(QPalette::Base));
    EXPECT_EQ(dir.SortStyle(7), Platform::ssCustom);
    EXPECT_EQ(dir.SortStyle(16), Platform::ssFinancial);

    // A drill-down grid's widths go to the one section all of them read.
    Platform::TAdvStringGrid &abon = *w.GroupPages().ASG_ByAbonents();
    Check(w, abon, abon.FixedRows(), true);
    Platform::TAdvStringGrid &drill = *w.GroupPages().SubDetail(0).Grid;
    // The new width is written to the settings at once, without closing the window, under a
    // section that carries no grid name.
    drill.SetColWidths(3, 133);
    EXPECT_EQ(
        Ini.ReadInteger(QStringLiteral("Phone Detail: SubDetails"), QStringLiteral("Col3"), 0),
        133);
    Check(w, abon, abon.FixedRows(), false);
    Check(w, abon, abon.FixedRows(), true);
    // Unchecking empties the drill-down and checking fills it again; the width set by the user has
    // to survive that.
    EXPECT_EQ(drill.ColWidths(3), 133);
}

// The full list's dates and weekdays of a weekend are red, asked for once or again, in the
// order of the rows or back from the last one; other columns get no colour.
TEST_P(TPhoneDetailCommandsTest, FullListShowsWeekendDaysInRed) {
    TfrmPhoneDetail &w = OpenAll(DrillCalls());
    Platform::TAdvStringGrid &full = *w.FullList().ASG_FULL_ALL();
    const int first = full.FixedRows();
    const int last = full.RowCount() - full.FixedFooters() - 1;
    // One row for each call; with fewer rows the loops below would check less than they seem to.
    ASSERT_EQ(last - first + 1, int(DrillCalls().size()));
    auto fontOf = [&](int col, int row) {
        // Fresh colours for each request, so an invalid one means that the callback set nothing
        // for this cell.
        QColor bg, font;
        bool bold = false;
        full.OnGetCellColor()(col, row, bg, font, bold);
        return font;
    };
    for (int turn = 0; turn < 2; ++turn)
        for (int k = first; k <= last; ++k) {
            // The first turn goes down the rows, the second back up: with rows 1 to 5, k = 1 gives
            // row 5 and k = 5 gives row 1. A weekend result kept from the row asked before, or
            // from the first turn, would show as a wrong colour.
            const int r = turn == 0 ? k : first + last - k;
            const QString when = full.Cells(1, r);
            const bool weekend = when.startsWith(QStringLiteral("09.05.2026")) ||
                                 when.startsWith(QStringLiteral("10.05.2026"));
            for (int col : {1, 2})
                EXPECT_EQ(fontOf(col, r), weekend ? QColor(Qt::red) : QColor())
                    << when.toStdString() << " col " << col;
            EXPECT_FALSE(fontOf(3, r).isValid()) << when.toStdString();
        }
}

// A parameterised suite runs no tests until it is instantiated, so a new fixture needs a line of
// its own like this one.
TARVEXA_BACKENDS(TPhoneDetailCommandsTest);
