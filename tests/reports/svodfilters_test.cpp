// Column filters: the lists built from a column, the menu, applying and clearing, and the
// footer over the shown rows.

#include "svodcommands_kit.h"
#include "svodpages_probe.h"
#include "svodreport_kit.h"
#include "svodstand_kit.h"

#include "core/commonmethods.h"
#include "core/globals.h"
#include "core/txexception.h"
#include "forms/gridcells.h"
#include "platform/grid/gridfilter.h"
#include "platform/grid/stickymenu.h"
#include "reports/svodfilters.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Korimo::Forms::SvodReport::SvodChild;
using Korimo::Forms::SvodReport::TSvodGridKind;
using namespace SvodCommandsKit;
using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Forms::SvodReport::TMyFilterData;
using Korimo::Forms::SvodReport::TSvodColumnFilters;
using Platform::TAdvStringGrid;

// Filter row, one caption row, the values in column 1, a footer.
void Fill(TAdvStringGrid &g, const QStringList &values) {
    // Column 0 stays unused. The three extra rows are the filter row 0, the caption row 1 and the
    // footer, so four values give seven rows: values in rows 2 to 5 and the footer in row 6.
    g.SetColCount(2);
    g.SetRowCount(int(values.size()) + 3);
    g.SetFixedRows(2);
    g.SetFixedFooters(1);
    for (int i = 0; i < values.size(); ++i)
        g.SetCells(1, i + 2, values[i]);
    // The footer holds a figure that must not reach the lists. If a build counted this row, a text
    // list would gain an entry "999" and the numeric ranges would stretch far past the values.
    g.SetCells(1, int(values.size()) + 2, QStringLiteral("999"));
}

// One list entry copied out of the grid. The defaulted comparison covers caption, condition and
// count, and comparing whole vectors also fixes the order of the entries.
struct TEntry {
    QString Caption;
    QString Condition;
    int Count;
    bool operator==(const TEntry &) const = default;
};

// Gives an empty vector when the column has no list, so a missing list and a list without entries
// look alike here. Tests that care about the difference ask FilterList for null themselves.
std::vector<TEntry> Entries(const TAdvStringGrid &g, int col) {
    std::vector<TEntry> e;
    TMyFilterData *list = TSvodColumnFilters::FilterList(g, col);
    if (!list)
        return e;
    for (int i = 0; i < list->Count(); ++i)
        e.push_back({list->Strings(i), list->GetParam(i).Condition, list->GetParam(i).Count});
    return e;
}

// GoogleTest finds this function by argument-dependent lookup and uses it to print entries when a
// comparison fails; without it the message would show raw bytes.
void PrintTo(const TEntry &e, std::ostream *os) {
    *os << e.Caption.toStdString() << " " << e.Condition.toStdString() << " [" << e.Count << "]";
}

// Compares the button in the filter row with a named resource picture by their pixels. Two null
// images are equal too, so a test that needs a real picture also checks the glyph for null.
bool Glyph(const TAdvStringGrid &g, int col, const char *name) {
    return g.ButtonGlyph(col, 0).toImage() ==
           CommonMethods::GetBmpFromResource(QString::fromLatin1(name)).toImage();
}

TEST(ColumnFilterLists, TextsMergeLetterCaseAndCountEmptyCells) {
    TAdvStringGrid g;
    Fill(g, {QStringLiteral("SvodfiltersA"), QStringLiteral("SvodfiltersA"), QString(),
             QStringLiteral("SvodfiltersB")});
    TSvodColumnFilters::BuildColumnFilter(g, 1, Platform::ssAlphabetic);
    // The general entries come before the texts and overlap them: "<не пусто>" counts 3, which is
    // again the 2 + 1 of the two texts below. The counts therefore add up to more than the four
    // rows.
    EXPECT_EQ(Entries(g, 1), (std::vector<TEntry>{{"<не пусто>", "(>\"\")", 3},
                                                  {"<пусто>", "(=\"\")", 1},
                                                  {"SvodfiltersA", "(=\"SvodfiltersA\")", 2},
                                                  {"SvodfiltersB", "(=\"SvodfiltersB\")", 1}}));
    EXPECT_TRUE(g.HasButton(1, 0));
    EXPECT_TRUE(Glyph(g, 1, "filter_not_active"));
    // A cell is compared as a whole. The "a" of the next check is, apart from its case, just the
    // last letter of two cells, and that gives 0.
    EXPECT_EQ(TSvodColumnFilters::CountCellsEqual(QStringLiteral("SvodfiltersA"), g, 1), 2);
    EXPECT_EQ(TSvodColumnFilters::CountCellsEqual(QStringLiteral("a"), g, 1), 0);

    // Letter-case variants share the first one's entry; a quote survives the condition.
    TAdvStringGrid q;
    Fill(q, {QStringLiteral("ООО \"Ромашка\""), QStringLiteral("abc"), QStringLiteral("ABC"),
             QStringLiteral("ABC")});
    TSvodColumnFilters::BuildColumnFilter(q, 1, Platform::ssAlphabetic);
    const auto e = Entries(q, 1);
    // No cell is empty here, so the two general entries are absent and just the distinct texts
    // remain. The entry shows the spelling met first, "abc", while its condition is written with
    // "ABC" and its count is the two cells spelt that way.
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0], (TEntry{"abc", "(=\"ABC\")", 2}));
    EXPECT_EQ(e[1].Caption, QStringLiteral("ООО \"Ромашка\""));
    // The condition is parsed again from its text, as it has to be when it is applied. If the
    // parser took the first inner quote for the end of the text, the condition would keep "ООО "
    // and lose the real cell, which is what the last two checks tell apart.
    Platform::TGridCondition cond(e[1].Condition);
    EXPECT_TRUE(cond.IsValid());
    EXPECT_TRUE(cond.Matches(QStringLiteral("ООО \"Ромашка\"")));
    EXPECT_FALSE(cond.Matches(QStringLiteral("ООО ")));
}

// One column of values with the full list it must give. An empty Expected demands that there is
// neither a list nor a button in the filter row.
struct TRangeCase {
    const char *Name;
    QStringList Values;
    std::vector<TEntry> Expected; // empty: no list
};

TEST(ColumnFilterLists, NumericRangesCoverTheValuesWithoutEmptyOrInvertedRanges) {
    // The lower bound of a range is excluded and the upper one included, and empty cells count as
    // zero. The ranges have equal steps except the last, which is fitted to the largest value. In
    // "fractions" the bounds go from -1 by 3 up to 17 and the last range ends at 21, so 20.9 falls
    // into it; in "negatives" the last one is narrower, from 11 to 13.
    const std::vector<TRangeCase> cases = {
        {"zeros and five",
         {"", "", "5"},
         {{"=0", "(=\"\")", 2},
          {">0", ">0", 1},
          {">0 && <=2", "(>0 & <=2)", 0},
          {">2 && <=4", "(>2 & <=4)", 0},
          {">4 && <=6", "(>4 & <=6)", 1}}},
        {"fractions",
         {"0.5", "3", "20.9"},
         {{">0", ">0", 3},
          {">-1 && <=2", "(>-1 & <=2)", 1},
          {">2 && <=5", "(>2 & <=5)", 1},
          {">5 && <=8", "(>5 & <=8)", 0},
          {">8 && <=11", "(>8 & <=11)", 0},
          {">11 && <=14", "(>11 & <=14)", 0},
          {">14 && <=17", "(>14 & <=17)", 0},
          {">17 && <=21", "(>17 & <=21)", 1}}},
        {"negatives",
         {"-3.5", "", "12"},
         {{"<0", "(<0)", 1},
          {"=0", "(=\"\")", 1},
          {">0", ">0", 1},
          {">-4 && <=-1", "(>-4 & <=-1)", 1},
          {">-1 && <=2", "(>-1 & <=2)", 1},
          {">2 && <=5", "(>2 & <=5)", 0},
          {">5 && <=8", "(>5 & <=8)", 0},
          {">8 && <=11", "(>8 & <=11)", 0},
          {">11 && <=13", "(>11 & <=13)", 1}}},
        {"one range", {"100", "101"}, {{">0", ">0", 2}, {">99 && <=102", "(>99 & <=102)", 2}}},
        {"within one unit", {"1", "1.9"}, {}},
        {"dash reads as zero", {"-", "0.5"}, {}},
    };
    for (const TRangeCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TAdvStringGrid g;
        Fill(g, c.Values);
        TSvodColumnFilters::BuildColumnFilter(g, 1, Platform::ssNumeric);
        // Values that lie within one unit of each other give nothing to divide, so the column gets
        // no filter at all. "-" and 0.5 belong here because the dash is read as 0.
        if (c.Expected.empty()) {
            EXPECT_EQ(TSvodColumnFilters::FilterList(g, 1), nullptr);
            EXPECT_FALSE(g.HasButton(1, 0));
            continue;
        }
        EXPECT_EQ(Entries(g, 1), c.Expected);
    }
}

// Checks the numeric lists by their rules and not by fixed expectations: counts agree with
// conditions, ranges join without gaps, and together they cover the column. A new column can be
// added without working out its ranges by hand.
TEST(ColumnFilterLists, EveryCountIsWhatItsConditionKeeps) {
    const QList<QStringList> columns = {
        {"", "", "5"},
        {"0.5", "3", "20.9", "7", "7.5", "14"},
        {"-12", "-0.5", "", "3", "1 250.75", "999"},
        {"1000", "1001", "1002.5"},
    };
    for (const QStringList &values : columns) {
        SCOPED_TRACE(values.join(QLatin1Char(' ')).toStdString());
        TAdvStringGrid g;
        Fill(g, values);
        TSvodColumnFilters::BuildColumnFilter(g, 1, Platform::ssNumeric);
        TMyFilterData *list = TSvodColumnFilters::FilterList(g, 1);
        ASSERT_NE(list, nullptr);
        // The smallest and largest value of the column, with an empty cell taken as 0 just as the
        // lists take it. The flag makes the first value set both, otherwise a column from 1000 up
        // would wrongly get 0 as its smallest.
        long double lo = 0, hi = 0;
        bool first = true;
        for (const QString &v : values) {
            long double x = 0;
            if (!v.isEmpty()) {
                ASSERT_TRUE(Platform::TGridCondition::ReadNumber(v, x));
            }
            lo = first ? x : std::min(lo, x);
            hi = first ? x : std::max(hi, x);
            first = false;
        }
        qint64 previous = 0;
        bool anyRange = false;
        for (int i = 0; i < list->Count(); ++i) {
            const auto &p = list->GetParam(i);
            Platform::TGridCondition cond(p.Condition);
            ASSERT_TRUE(cond.IsValid()) << p.Condition.toStdString();
            // Counted anew by running the parsed condition over the source texts, so a count that
            // the builder reaches by another rule than its own condition is caught.
            int kept = 0;
            for (const QString &v : values)
                kept += cond.Matches(v) ? 1 : 0;
            EXPECT_EQ(p.Count, kept) << list->Strings(i).toStdString();
            // Entries such as "=0", "<0" and ">0" overlap the ranges, so they are left out of the
            // chain of bounds checked below.
            if (!list->Strings(i).contains(QLatin1String("&&")))
                continue;
            // Takes the bounds out of the caption: ">2 && <=4" splits into ">2" and "4", and
            // dropping the first sign leaves 2 and 4.
            const QStringList b = list->Strings(i).split(QStringLiteral(" && <="));
            const qint64 g0 = b[0].mid(1).toLongLong(), h = b[1].toLongLong();
            EXPECT_LT(g0, h);
            if (anyRange) {
                EXPECT_EQ(g0, previous); // no gap, no overlap
            } else {
                // The lower bound is excluded, so the first range has to start below the smallest
                // value. A column whose smallest value is 0 may start at 0, because its zeros have
                // the entry "=0".
                EXPECT_TRUE(g0 < lo || (lo == 0 && g0 == 0));
            }
            previous = h;
            anyRange = true;
        }
        EXPECT_GT(previous, hi); // the last range ends above the largest value
    }
}

TEST(ColumnFilterLists, NumberColumnWithTextFails) {
    TAdvStringGrid g;
    Fill(g, {QStringLiteral("1"), QStringLiteral("abc"), QStringLiteral("5")});
    EXPECT_THROW(TSvodColumnFilters::BuildColumnFilter(g, 1, Platform::ssNumeric), TxException);
    // The failed build must not leave a half-made list on the column.
    EXPECT_EQ(TSvodColumnFilters::FilterList(g, 1), nullptr);
}

// Opens a report window on the standard data for each test and keeps pointers to the parts that
// filtering touches: the filters, the shared menu, the clear button and the note.
class ColumnFilterWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.MakeStandardDetail();
        w = std::make_unique<SvodStandKit::TStand>(env.Context());
        w->CreateReport({}, {}, SvodReportKit::List(), SvodReportKit::List(), SvodReportKit::List(),
                        false, 10);
        f = w->ColumnFilters();
        menu = SvodChild<Platform::TAdvStickyPopupMenu>(*w, "AdvFilterMenu");
        clear = SvodChild<QPushButton>(*w, "bnClearFilters");
        note = SvodChild<QLabel>(*w, "lblTableFiltered");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use these
        // three pointers without checking them again.
        ASSERT_TRUE(menu && clear && note);
    }
    // Opens the menu of a column and clicks its entry Index.
    void Click(TAdvStringGrid &g, int col, int index) {
        // The columns share one menu, so it must be opened for the column before an index means
        // anything. It stays with that column afterwards, and a test can go on clicking entries
        // without opening it again.
        f->ShowColumnFilterMenu(SvodKindOf(w->Tables(), &g), col);
        menu->ClickItem(index);
    }
    // The order of these members matters. They are destroyed from the last to the first, so the
    // window goes before the Env whose context it was built with, and the hooks go last.
    TInstalledHooks hooks;
    SvodReportKit::Env env;
    std::unique_ptr<SvodStandKit::TStand> w;
    TSvodColumnFilters *f = nullptr;
    Platform::TAdvStickyPopupMenu *menu = nullptr;
    QPushButton *clear = nullptr;
    QLabel *note = nullptr;
};

// Phones as column 1 shows them, in the order of the grid's rows. One more row, without a phone,
// stands before them.
const QString SvodfiltersA = QStringLiteral("+7 (916) 000-00-01");
const QString SvodfiltersB = QStringLiteral("+7 (916) 000-00-02");
const QString SvodfiltersX = QStringLiteral("9160000009");

TEST_F(ColumnFilterWindowTest, EveryBuildGivesTheColumnsOfTheTable) {
    TAdvStringGrid &p = *SvodGrid(w->Tables(), TSvodGridKind::Prostoy);
    EXPECT_EQ(Entries(p, 5), (std::vector<TEntry>{{"<не пусто>", "(>\"\")", 2},
                                                  {"<пусто>", "(=\"\")", 2},
                                                  {"Бухгалтерия", "(=\"Бухгалтерия\")", 1},
                                                  {"Продажи", "(=\"Продажи\")", 1}}));
    // Calls 1, 3, 3, 1.
    EXPECT_EQ(Entries(p, 6), (std::vector<TEntry>{{">0", ">0", 4},
                                                  {">0 && <=2", "(>0 & <=2)", 2},
                                                  {">2 && <=4", "(>2 & <=4)", 2}}));
    for (int c : {3, 4, 5, 6, 8, 17})
        EXPECT_TRUE(p.HasButton(c, 0)) << c;
    for (int c : {1, 2, 7})
        EXPECT_FALSE(p.HasButton(c, 0)) << c;
    EXPECT_NE(TSvodColumnFilters::FilterList(*SvodGrid(w->Tables(), TSvodGridKind::Polniy), 6),
              nullptr);
    EXPECT_EQ(TSvodColumnFilters::FilterList(*SvodGrid(w->Tables(), TSvodGridKind::Polniy), 7),
              nullptr);
    // No roaming: every value 0, no filter.
    EXPECT_EQ(TSvodColumnFilters::FilterList(*SvodGrid(w->Tables(), TSvodGridKind::Rouming), 7),
              nullptr);
    EXPECT_TRUE(clear->isHidden());
}

TEST_F(ColumnFilterWindowTest, OneColumnFiltersAtATimeAndTheFooterFollowsTheShownRows) {
    TAdvStringGrid &p = *SvodGrid(w->Tables(), TSvodGridKind::Prostoy);
    // The signal is emitted by hand to test the connection from the grid's button to the menu;
    // Click skips it and calls the filters directly.
    emit p.ButtonClick(5, 0); // the column's filter button
    ASSERT_EQ(menu->ItemCount(), 4);
    // The menu pads the caption with trailing blanks; the list itself keeps it without them.
    EXPECT_EQ(menu->Item(2).Caption, QStringLiteral("Бухгалтерия          "));
    EXPECT_EQ(menu->Item(2).Tag, 1);
    // The second click adds to the first and does not replace it. Both conditions go into one
    // filter entry joined by "^", which keeps a row that meets either of them.
    menu->ClickItem(2);
    menu->ClickItem(3);
    EXPECT_EQ(ShownPhones(p), (QStringList{SvodfiltersA, SvodfiltersB}));
    EXPECT_TRUE(p.FilterActive());
    EXPECT_EQ(p.Filter().size(), 1);
    EXPECT_EQ(p.Filter()[0].Condition, QStringLiteral("(=\"Бухгалтерия\") ^ (=\"Продажи\")"));
    EXPECT_TRUE(Glyph(p, 5, "filter_active"));
    EXPECT_FALSE(clear->isHidden());
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text(), QStringLiteral("Отчет отфильтрован"));
    // Three calls each for the two shown phones, out of 8 in the whole grid.
    EXPECT_EQ(Footer(p, 6), QStringLiteral("6"));
    EXPECT_EQ(Footer(p, 1), QStringLiteral("ИТОГО: "));

    // An entry of another column moves the filter there and unchecks the first column.
    Click(p, 4, 1); // "<пусто>"
    EXPECT_EQ(ShownPhones(p), (QStringList{QString(), SvodfiltersB, SvodfiltersX}));
    EXPECT_EQ(p.Filter().size(), 1);
    EXPECT_TRUE(Glyph(p, 4, "filter_active"));
    EXPECT_TRUE(Glyph(p, 5, "filter_not_active"));
    // The check marks are kept in the list of the column, apart from its picture, so both have to
    // be reset when the filter moves to another column.
    TMyFilterData *departments = TSvodColumnFilters::FilterList(p, 5);
    for (int i = 0; i < departments->Count(); ++i)
        EXPECT_FALSE(departments->GetParam(i).Checked);
    // The calls without a number count in the footer too: 1 + 3 + 1.
    EXPECT_EQ(Footer(p, 6), QStringLiteral("5"));

    // SvodfiltersA second click on the only checked entry shows the grid whole again.
    menu->ClickItem(1);
    EXPECT_FALSE(p.FilterActive());
    EXPECT_EQ(ShownPhones(p), (QStringList{QString(), SvodfiltersA, SvodfiltersB, SvodfiltersX}));
    EXPECT_TRUE(Glyph(p, 4, "filter_not_active"));
    EXPECT_TRUE(clear->isHidden());
    EXPECT_EQ(Footer(p, 6), QStringLiteral("8"));
}

TEST_F(ColumnFilterWindowTest, ClearFiltersRestoresTheWholeGridAndItsTotals) {
    TAdvStringGrid &p = *SvodGrid(w->Tables(), TSvodGridKind::Prostoy);
    // Kept as text before any filter is set, to show first that the footer changes with the filter
    // and later that clearing brings the same total back.
    const QString total17 = Footer(p, 17);
    Click(p, 6, 2); // calls in (2, 4]: SvodfiltersA and SvodfiltersB
    EXPECT_EQ(ShownPhones(p), (QStringList{SvodfiltersA, SvodfiltersB}));
    EXPECT_NE(Footer(p, 17), total17);
    // The tab of another grid shows its own, unfiltered state.
    SvodTabs(w->Tables())->setCurrentWidget(SvodSheet(w->Tables(), TSvodGridKind::Polniy));
    EXPECT_TRUE(clear->isHidden());
    // The button follows the grid of the current tab, and the filter of this grid outlives the
    // change of tabs. Its tab has to be in front again before the button can be clicked.
    SvodTabs(w->Tables())->setCurrentWidget(SvodSheet(w->Tables(), TSvodGridKind::Prostoy));
    EXPECT_FALSE(clear->isHidden());
    clear->click();
    EXPECT_FALSE(p.FilterActive());
    EXPECT_EQ(ShownPhones(p).size(), 4);
    EXPECT_EQ(Footer(p, 17), total17);
    EXPECT_EQ(Footer(p, 6), QStringLiteral("8"));
    EXPECT_TRUE(clear->isHidden());
    EXPECT_TRUE(note->isHidden());
    TMyFilterData *calls = TSvodColumnFilters::FilterList(p, 6);
    for (int i = 0; i < calls->Count(); ++i)
        EXPECT_FALSE(calls->GetParam(i).Checked);

    // SvodfiltersA new build of the window drops a filter left on.
    Click(p, 6, 2);
    // Also proves that clearing took the check mark off: a click on an entry still checked would
    // have switched it off and left the grid unfiltered.
    ASSERT_TRUE(p.FilterActive());
    w->CreateReport({}, {}, SvodReportKit::List(), SvodReportKit::List(), SvodReportKit::List(),
                    false, 10);
    EXPECT_FALSE(p.FilterActive());
    EXPECT_EQ(ShownPhones(p).size(), 4);
    EXPECT_TRUE(p.HasButton(6, 0));
    EXPECT_NE(TSvodColumnFilters::FilterList(p, 6), nullptr);
    // Needed beside the picture check that follows, which two null images would pass.
    EXPECT_FALSE(p.ButtonGlyph(6, 0).isNull());
    EXPECT_TRUE(Glyph(p, 6, "filter_not_active"));

    // The full report's footer follows its filter too.
    TAdvStringGrid &full = *SvodGrid(w->Tables(), TSvodGridKind::Polniy);
    SvodTabs(w->Tables())->setCurrentWidget(SvodSheet(w->Tables(), TSvodGridKind::Polniy));
    Click(full, 5, 3); // "Продажи": SvodfiltersA only
    EXPECT_EQ(ShownPhones(full), QStringList{SvodfiltersA});
    // Cells are addressed by the rows of the whole grid even under a filter: four fixed rows, the
    // row without a phone in row 4, then this phone in row 5. It is the one row shown, so each
    // footer figure must equal its cell.
    ASSERT_EQ(full.Cells(1, 5), SvodfiltersA);
    for (int c : {7, 11, 50})
        EXPECT_EQ(Footer(full, c), full.Cells(c, 5)) << c;
}

TEST_F(ColumnFilterWindowTest, RowWithoutItsSummaryStopsTheFooter) {
    TAdvStringGrid &p = *SvodGrid(w->Tables(), TSvodGridKind::Prostoy);
    // Puts a phone into the second data row that no summary has. That row has a department, so the
    // entry "<не пусто>" clicked below keeps it, and the footer then meets a shown row it cannot
    // find figures for.
    p.SetCells(1, 4, QStringLiteral("1234567"));
    f->ShowColumnFilterMenu(TSvodGridKind::Prostoy, 5);
    try {
        menu->ClickItem(0);
        FAIL() << "no error";
    } catch (const TxException &e) {
        EXPECT_TRUE(Rtl::ExceptionMessage(e).contains(
            QStringLiteral("4636: Ошибка, которой не должно быть!!!")));
    }
    // The filter is set before the footer is summed, so it stays on when the summing throws.
    EXPECT_TRUE(p.FilterActive());
}

} // namespace
