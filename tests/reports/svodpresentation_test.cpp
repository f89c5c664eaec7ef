// The colour, alignment and sort-style rules of the summary grids, the banding of row groups
// and the select-all boxes of the totals tables.

#include "core/commonmethods.h"
#include "forms/gridcells.h"
#include "platform/grid/advstringgrid.h"
#include "reports/svodpresentation.h"
#include "reports/svodtotals.h"

#include <gtest/gtest.h>

namespace {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Common::GridCells;
using Korimo::Forms::SvodReport::TSvodCellColors;
using Korimo::Forms::SvodReport::TSvodGridKind;
using Korimo::Forms::SvodReport::TSvodPresentation;
using Platform::TAdvStringGrid;
using K = TSvodGridKind;
using P = TSvodPresentation;

// Stands in for the directories and the working calendar with fixed answers. Days count from
// Monday as 1, so 1 to 5 are working days; hours 9 to 17 are working ones, both ends included.
class FixedDirectories : public Korimo::Classes::Common::ISetupValues {
public:
    bool WorkDay(int weekDay) const override { return weekDay <= 5; }
    bool WorkHour(int hour) const override { return hour >= 9 && hour <= 17; }
    // Each of the three letters has its own colour, so an expected colour in the tables below also
    // shows which directory the rule asked for. Any other letter gives a fourth colour, which no
    // case expects.
    QColor DirectoryColor(QChar t) const override {
        return t == QLatin1Char('S')   ? QColor(1, 1, 1)
               : t == QLatin1Char('P') ? QColor(2, 2, 2)
               : t == QLatin1Char('K') ? QColor(3, 3, 3)
                                       : QColor(4, 4, 4);
    }
};

// Stand for the grid's own colours. The text colour is deliberately near black but not black, so a
// cell that a rule painted black differs from one left alone.
const QColor Window(250, 250, 250);
const QColor WindowText(10, 10, 10);

// Runs the rule for one cell. CellColors changes the colours it is given, so they start as the
// grid's own and a cell without a rule comes back unchanged. By default the cell is in a data row.
TSvodCellColors Colors(K kind, int col, const QString &text, int row = 5, bool fixed = false) {
    TSvodCellColors c{Window, WindowText, false};
    P::CellColors(kind, col, row, fixed, 2, text, c);
    return c;
}

// Installs the fixed directories for the time of one test. CommonMethods holds them for the whole
// program, so TearDown takes the pointer back before setup is destroyed with the fixture.
class SvodPresentationTest : public ::testing::Test {
protected:
    void SetUp() override { CommonMethods::SetSetupValues(&setup); }
    void TearDown() override { CommonMethods::SetSetupValues(nullptr); }
    FixedDirectories setup;
};

TEST_F(SvodPresentationTest, CellColourRules) {
    struct TCase {
        K Kind;
        int Col;
        const char *Text;
        QColor Background, Font;
        bool Bold;
    };
    // Cases go by kind, column and text. The text matters where a rule looks at the value: a
    // negative difference is red, an empty one blue and a positive one green, while most other
    // rules go by the column alone.
    const TCase cases[] = {
        // The difference of the simple report by its sign, bold on light yellow.
        {K::Prostoy, 19, "-5.5", P::LightYellow(), P::Red(), true},
        {K::Prostoy, 19, "", P::LightYellow(), P::Blue(), true},
        {K::Prostoy, 19, "0.01", P::LightYellow(), P::Green(), true},
        {K::Prostoy, 10, "1", P::Pink(), P::Red(), false},
        {K::Prostoy, 11, "1", QColor(1, 1, 1), WindowText, false},
        {K::Prostoy, 13, "1", QColor(3, 3, 3), WindowText, false},
        {K::Prostoy, 17, "1", Window, P::Orange(), false},
        {K::Prostoy, 18, "1", P::LightYellow(), P::Blue(), false},
        {K::Prostoy, 21, "1", P::LightGreen(), WindowText, false},
        {K::Prostoy, 5, "x", Window, WindowText, false},
        {K::Polniy, 27, "1", QColor(1, 1, 1), WindowText, false},
        {K::Polniy, 28, "1", QColor(2, 2, 2), WindowText, false},
        {K::Polniy, 46, "1", P::Pink(), P::Red(), false},
        {K::Polniy, 52, "-1", P::LightYellow(), P::Red(), true},
        {K::Polniy, 54, "1", P::LightGreen(), WindowText, false},
        // The limit flags.
        {K::Limits, 8, "Да", Window, P::Green(), false},
        {K::Limits, 17, "Нет", Window, P::Red(), false},
        {K::Limits, 12, "", P::Grey(), WindowText, false},
        {K::Limits, 20, "100", Window, P::Red(), false},
        {K::Limits, 18, "", Window, WindowText, false},
        {K::Department, 8, "1", QColor(2, 2, 2), WindowText, false},
        {K::Department, 13, "1", Window, P::Red(), false},
        {K::WeekHour, 9, "1", P::WeekdayYellow(), WindowText, false},
        {K::WeekHour, 33, "1", P::HourBlue(), WindowText, false},
        {K::WeekHour, 37, "1", P::HourBlue(), WindowText, false},
        // Grids that keep the grid's colours.
        {K::ByMonth, 5, "1", Window, WindowText, false},
        {K::Rouming, 10, "-1", Window, WindowText, false},
    };
    for (const TCase &c : cases) {
        // Names the case in a failure, as the checks are shared by the whole table.
        SCOPED_TRACE(QStringLiteral("kind %1 col %2 \"%3\"")
                         .arg(int(c.Kind))
                         .arg(c.Col)
                         .arg(QString::fromUtf8(c.Text))
                         .toStdString());
        const TSvodCellColors got = Colors(c.Kind, c.Col, QString::fromUtf8(c.Text));
        EXPECT_EQ(got.Background, c.Background);
        EXPECT_EQ(got.Font, c.Font);
        EXPECT_EQ(got.Bold, c.Bold);
    }
    // Caption rows keep the grid's colours.
    EXPECT_EQ(Colors(K::Prostoy, 10, QString(), 1, true).Background, Window);
}

TEST_F(SvodPresentationTest, WeekHourCaptionsMarkTheWorkingCalendar) {
    // Columns 3..9 are Monday..Sunday, 10..33 the hours 0..23.
    for (int col = 3; col <= 9; ++col)
        EXPECT_EQ(Colors(K::WeekHour, col, {}, 2, true).Font, col <= 7 ? P::Blue() : P::Red())
            << col;
    // With hours 9 to 17 working, columns 19 to 27 are blue. The other hours are painted black,
    // not left in the grid's text colour.
    for (int col = 10; col <= 33; ++col) {
        const int hour = col - 10;
        EXPECT_EQ(Colors(K::WeekHour, col, {}, 2, true).Font,
                  hour >= 9 && hour <= 17 ? P::Blue() : QColor(Qt::black))
            << hour;
    }
    // The two columns after the hours use the same pair of colours: 34 that of the working days,
    // 35 that of the days off.
    EXPECT_EQ(Colors(K::WeekHour, 34, {}, 2, true).Font, P::Blue());
    EXPECT_EQ(Colors(K::WeekHour, 35, {}, 2, true).Font, P::Red());
    // Only the caption row above the data.
    EXPECT_EQ(Colors(K::WeekHour, 3, {}, 1, true).Font, WindowText);
}

TEST_F(SvodPresentationTest, AlignmentRules) {
    // Also passed to the rule as the grid's own alignment, so a column that no rule touches comes
    // out left.
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment centre = Qt::AlignHCenter | Qt::AlignVCenter;
    struct TCase {
        K Kind;
        int Col;
        Qt::Alignment Want;
    };
    // Many cases stand in pairs on the two sides of a boundary: in the full report column 6 is
    // still left and 7 is right, and in the limits report 17 is centred and 18 right.
    const TCase cases[] = {
        {K::Prostoy, 3, right},       {K::Prostoy, 4, left},         {K::Prostoy, 5, left},
        {K::Prostoy, 6, right},       {K::Polniy, 6, left},          {K::Polniy, 7, right},
        {K::Rouming, 3, right},       {K::ShortNumbers, 4, left},    {K::ShortNumbers, 5, right},
        {K::OperAndReg, 1, left},     {K::OperAndReg, 2, right},     {K::ServicesSummar, 3, right},
        {K::ServicesPhones, 3, left}, {K::ServicesPhones, 4, right}, {K::ServicesPhones2, 5, right},
        {K::ByMonth, 2, left},        {K::WeekHour, 3, right},       {K::Limits, 7, left},
        {K::Limits, 8, right},        {K::Limits, 14, centre},       {K::Limits, 17, centre},
        {K::Limits, 18, right},       {K::Department, 1, left},      {K::Department, 2, right},
        {K::Custom, 5, left},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(P::Alignment(c.Kind, c.Col, false, left), c.Want)
            << int(c.Kind) << " col " << c.Col;
    // Fixed rows are centred; the full report's also vertically.
    EXPECT_EQ(P::Alignment(K::Prostoy, 6, true, Qt::AlignLeft | Qt::AlignTop),
              Qt::AlignHCenter | Qt::AlignTop);
    // The top alignment passed in is replaced here, while the simple report above keeps it and
    // changes only the horizontal part.
    EXPECT_EQ(P::Alignment(K::Polniy, 6, true, Qt::AlignLeft | Qt::AlignTop), centre);
}

TEST_F(SvodPresentationTest, SortStyleRules) {
    using S = Platform::TSortStyle;
    struct TCase {
        K Kind;
        int Col;
        S Want;
    };
    // The cases mark where a style changes: in the full report columns 10 and 12 are custom and 13
    // financial, then 38 is custom and 39 financial again.
    const TCase cases[] = {
        {K::Prostoy, 0, S::ssNumeric},         {K::Prostoy, 5, S::ssAlphabetic},
        {K::Prostoy, 7, S::ssCustom},          {K::Prostoy, 13, S::ssAutomatic},
        {K::Prostoy, 15, S::ssNumeric},        {K::Prostoy, 19, S::ssAutomatic},
        {K::Prostoy, 21, S::ssFinancial},      {K::Polniy, 0, S::ssFinancial},
        {K::Polniy, 10, S::ssCustom},          {K::Polniy, 12, S::ssCustom},
        {K::Polniy, 13, S::ssFinancial},       {K::Polniy, 38, S::ssCustom},
        {K::Polniy, 39, S::ssFinancial},       {K::Polniy, 52, S::ssAutomatic},
        {K::Rouming, 7, S::ssFinancial},       {K::ShortNumbers, 6, S::ssNumeric},
        {K::ShortNumbers, 7, S::ssFinancial},  {K::ServicesPhones2, 5, S::ssFinancial},
        {K::ServicesPhones2, 6, S::ssNumeric}, {K::ByMonth, 0, S::ssFinancial},
        {K::ByMonth, 2, S::ssAlphabetic},      {K::WeekHour, 1, S::ssNumeric},
        {K::Limits, 7, S::ssAlphabetic},       {K::Limits, 8, S::ssNumeric},
        {K::Department, 4, S::ssCustom},       {K::Department, 15, S::ssFinancial},
        {K::Custom, 3, S::ssAutomatic},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(P::SortStyle(c.Kind, c.Col), c.Want) << int(c.Kind) << " col " << c.Col;
    // The duration columns sort as durations.
    TAdvStringGrid g;
    // Rows 0 and 1 are captions, 2 and 3 data, and 4 the footer, so the sort has just two rows to
    // order.
    g.SetColCount(16);
    g.SetRowCount(5);
    g.SetFixedRows(2);
    g.SetFixedFooters(1);
    // Column 4 of the department report has the custom style, and the grid must know how to
    // compare its cells before SortByColumn is called.
    P::ApplySortStyles(g, K::Department);
    // As text "10:00:00" comes before "9:59:59", because "1" is less than "9". Only a comparison
    // by duration swaps the two rows.
    g.SetCells(4, 2, QStringLiteral("10:00:00"));
    g.SetCells(4, 3, QStringLiteral("9:59:59"));
    g.SortByColumn(4, Platform::TSortDirection::sdAscending);
    EXPECT_EQ(g.Cells(4, 2), QStringLiteral("9:59:59"));
}

// Fills the grid with one data row for each phone, between two caption rows and a footer. The
// phones go to column 1, and column 7 gets falling values without repeats: 10, 9, 8 and so on.
// Returns the same grid.
TAdvStringGrid &PresentationList(TAdvStringGrid &g, const QStringList &phones) {
    g.SetColCount(8);
    g.SetRowCount(2 + int(phones.size()) + 1);
    g.SetFixedRows(2);
    g.SetFixedFooters(1);
    for (int i = 0; i < phones.size(); ++i) {
        g.SetCells(1, 2 + i, phones[i]);
        g.SetCells(7, 2 + i, QString::number(10 - i));
    }
    return g;
}

TEST_F(SvodPresentationTest, GroupShadingFollowsTheSortedColumn) {
    TAdvStringGrid g;
    PresentationList(g, {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2"),
                         QStringLiteral("3"), QStringLiteral("3")});
    // Neighbouring rows with the same phone form a group, and the colour alternates from group to
    // group, starting with yellow: rows 2 and 3 yellow, row 4 white, rows 5 and 6 yellow.
    P::ShadeGroupRows(g, 1);
    const QColor y = P::GroupYellow(), w = Qt::white;
    const QList<QColor> want = {y, y, w, y, y};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(g.RowColor(2 + i), want[i]) << i;
    // AfterSort only colours the rows and does not sort, so the phones stay in place. A sort on a
    // column other than the phones breaks the groups up, and the bands are taken away.
    P::AfterSort(g, 7);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(g.RowColor(2 + i), w) << i;
    // A sort on column 1 reported with the top bit set bands again.
    P::AfterSort(g, int(0x80000001u));
    EXPECT_EQ(g.RowColor(4), w);
    // The previous step left the rows white, so yellow here shows that the bands were drawn anew.
    EXPECT_EQ(g.RowColor(5), y);
}

TEST_F(SvodPresentationTest, SelectAllOfTheOperatorTableEmptiesBarsAndTotal) {
    using Korimo::Forms::SvodReport::TSvodTotals;
    TAdvStringGrid g;
    // The layout comes from the code that fills the real table, so the columns of boxes, sums and
    // bars are the ones the click handler expects.
    TSvodTotals::PrepareOperAndRegGrid(g);
    g.SetRowCount(5);
    // Rows 2 and 3 are data with the sums 2 and 3, both checked; row 4 is the total.
    for (int r = 2; r < 4; ++r) {
        g.AddCheckBox(0, r, true);
        g.SetCells(3, r, GridCells::FloatToCell(Rtl::Currency::FromUnits(r)));
    }
    // A click on the box in the caption row stands for the whole column: the handler passes its
    // state on to the boxes of the data rows and works out the bars and the total again.
    P::TotalsCheckBoxClick(g, 0, 1, false, true);
    for (int r = 2; r < 4; ++r) {
        EXPECT_FALSE(g.GetCheckBoxState(0, r));
        EXPECT_EQ(g.Cells(4, r), QStringLiteral("0"));
    }
    // With nothing checked the total is an empty cell, while the bars are "0".
    EXPECT_EQ(g.Cells(3, 4), QString());
    P::TotalsCheckBoxClick(g, 0, 1, true, true);
    // A bar is the sum as a percentage of the largest checked one: 2 of 3 gives 66.7, rounded to
    // 67, and 3 of 3 gives 100. Shares of the total would be 40 and 60.
    EXPECT_EQ(g.Cells(4, 2), QStringLiteral("67"));
    EXPECT_EQ(g.Cells(4, 3), QStringLiteral("100"));
    EXPECT_EQ(g.Cells(3, 4), GridCells::FloatToCell(Rtl::Currency::FromUnits(5)));
}

TEST_F(SvodPresentationTest, ColumnResizeFitsCaptionRowsAndKeepsTheFilterRow) {
    TAdvStringGrid g;
    g.SetColCount(2);
    g.SetRowCount(4);
    // Row 0 is the filter row and rows 1 and 2 hold captions; one data row is left.
    g.SetFixedRows(3);
    g.SetRowHeights(0, 19);
    g.SetCells(0, 1, QStringLiteral("Очень длинный заголовок столбца"));
    // Wrapping and the narrow column are both needed: the caption takes several lines at a width
    // of 40, and without wrapping it would stay on one.
    g.SetWordWrap(0, 1, true);
    g.SetColWidths(0, 40);
    P::EndColumnSize(g);
    // The filter row is a fixed row too, but its height is not fitted to text and stays as set.
    EXPECT_EQ(g.RowHeights(0), 19);
    EXPECT_GT(g.RowHeights(1), 30);
}

} // namespace
