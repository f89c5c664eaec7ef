#include "platform/grid/advstringgrid.h"
#include "platform/grid/cellvalue.h"
#include "platform/grid/frozenview.h"
#include "platform/grid/gridfilter.h"
#include "platform/grid/stickymenu.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>

using Platform::TAdvStringGrid;
using Platform::TSortDirection;

namespace {

// A grid with one fixed row, one footer and the given texts in column 1.
void Fill(TAdvStringGrid &g, const QStringList &texts) {
    // Two rows are added for the title and the total, so text i lands in row i + 1 and the data
    // rows are 1 to the number of texts. Column 2 stays free for tests that need a second key.
    g.SetColCount(3);
    g.SetRowCount(int(texts.size()) + 2);
    g.SetFixedRows(1);
    g.SetFixedCols(1);
    g.SetFixedFooters(1);
    g.SetCells(1, 0, QStringLiteral("title"));
    g.SetCells(1, g.RowCount() - 1, QStringLiteral("total"));
    for (int i = 0; i < texts.size(); ++i)
        g.SetCells(1, i + 1, texts[i]);
}

// Returns the rows in their real order, title and total included, so expected lists have to name
// those two as well.
QStringList Column(const TAdvStringGrid &g, int col) {
    QStringList out;
    for (int r = 0; r < g.RowCount(); ++r)
        out << g.Cells(col, r);
    return out;
}

} // namespace

TEST(Grid, CellsObjectsAndCheckBoxesFollowTheirRowsThroughInsertAndSwap) {
    TAdvStringGrid g;
    Fill(g, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // Only the row of "b" gets an object and a check box, so finding them elsewhere later means
    // that they lost their row.
    auto v = std::make_unique<Korimo::Types::TIntCellValue>();
    v->Value = 7;
    g.SetObjects(1, 2, std::move(v));
    g.AddCheckBox(0, 2, true);
    // Two rows go in above "a": the 5 rows become 7, and "b" moves from row 2 to row 4 with what
    // belongs to it.
    g.InsertRows(1, 2);
    EXPECT_EQ(g.RowCount(), 7);
    EXPECT_EQ(g.Cells(1, 4), QStringLiteral("b"));
    EXPECT_TRUE(g.GetCheckBoxState(0, 4));
    ASSERT_NE(dynamic_cast<Korimo::Types::TIntCellValue *>(g.Objects(1, 4)), nullptr);
    EXPECT_EQ(g.Cells(1, 1), QString());
    EXPECT_FALSE(g.HasCheckBox(0, 1));
    // "b" goes to row 5 and "c" to row 4. As "c" had no object, row 4 must now have none either.
    g.SwapRows(4, 5);
    EXPECT_EQ(g.Cells(1, 5), QStringLiteral("b"));
    EXPECT_TRUE(g.GetCheckBoxState(0, 5));
    EXPECT_EQ(g.Objects(1, 4), nullptr);
    // The text of "b" was in column 1 and its check box in column 0; both change sides.
    g.SwapColumns(0, 1);
    EXPECT_EQ(g.Cells(0, 5), QStringLiteral("b"));
    EXPECT_TRUE(g.HasCheckBox(1, 5));
    // Removes the two blank rows again. The swap still shows, with "c" ahead of "b".
    g.RemoveRows(1, 2);
    EXPECT_EQ(Column(g, 0), (QStringList{"title", "a", "c", "b", "total"}));
    // Rows added again come back empty.
    g.SetRowCount(7);
    // The grid had shrunk to 5 rows, so row 6 is a new one and must not show a text or a check box
    // from before.
    EXPECT_EQ(g.Cells(0, 6), QString());
    EXPECT_FALSE(g.HasCheckBox(1, 6));
}

TEST(Grid, MergedCellsMoveWithInsertedRowsAndColumns) {
    TAdvStringGrid g;
    g.SetColCount(4);
    g.SetRowCount(4);
    // The block starts at column 1, row 1 and is two by two, so (2, 2) is its last cell and (3, 1)
    // lies just outside.
    g.MergeCells(1, 1, 2, 2);
    EXPECT_TRUE(g.IsMergedCell(2, 2));
    EXPECT_FALSE(g.IsMergedCell(3, 1));
    // One row and one column in front push the block to (2, 2). Its old corner (1, 1) must then
    // report a span of one by one.
    g.InsertRows(0, 1);
    g.InsertCols(0, 1);
    EXPECT_EQ(g.CellSpan(2, 2), QPoint(2, 2));
    EXPECT_EQ(g.CellSpan(1, 1), QPoint(1, 1));
    g.SplitCell(2, 2);
    // (3, 3) was the far corner of the moved block, so splitting at the first cell must free the
    // covered ones too.
    EXPECT_FALSE(g.IsMergedCell(3, 3));
}

TEST(Grid, SortKeepsFixedAndFooterRowsAndUsesTheColumnStyle) {
    struct Case {
        const char *name;
        Platform::TSortStyle style;
        QStringList texts;
        TSortDirection dir;
        QStringList expected;
    };
    // The inputs are chosen so that a plain text order fails where a style reads values.
    // "10:00:00" comes before "9:00:00" as text but after it as a time, and "31.12.2023" sorts
    // first as a date. The numeric case puts the blank cell lowest, and the financial one reads a
    // number with a no-break space between its thousands.
    const QList<Case> cases = {
        {"alphabetic",
         Platform::ssAlphabetic,
         {"10", "9", "b", "A"},
         TSortDirection::sdAscending,
         {"10", "9", "A", "b"}},
        {"numeric",
         Platform::ssNumeric,
         {"10", "9", "", "1.5"},
         TSortDirection::sdAscending,
         {"", "1.5", "9", "10"}},
        {"financial",
         Platform::ssFinancial,
         {"1\u00A0234.50", "99.10", "-5"},
         TSortDirection::sdDescending,
         {"1\u00A0234.50", "99.10", "-5"}},
        {"time",
         Platform::ssTime,
         {"10:00:00", "9:00:00", "0:05"},
         TSortDirection::sdAscending,
         {"0:05", "9:00:00", "10:00:00"}},
        {"date",
         Platform::ssDate,
         {"02.01.2024", "31.12.2023", "01.01.2024"},
         TSortDirection::sdAscending,
         {"31.12.2023", "01.01.2024", "02.01.2024"}},
    };
    for (const Case &c : cases) {
        TAdvStringGrid g;
        Fill(g, c.texts);
        g.SetSortStyle(1, c.style);
        g.SortByColumn(1, c.dir);
        // Title and total are put around the sorted texts, so a sort that moved a fixed or a
        // footer row fails as well.
        QStringList expected = c.expected;
        expected.prepend(QStringLiteral("title"));
        expected.append(QStringLiteral("total"));
        EXPECT_EQ(Column(g, 1), expected) << c.name;
    }
}

TEST(Grid, NumericSortUsesTheValueObjectsBeforeTheText) {
    TAdvStringGrid g;
    // Texts that would sort the other way: the value objects decide.
    Fill(g, {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
    // The objects make y = -2, z = 5 and x = 30, which gives the order y, z, x, while the letters
    // alone would give x, y, z.
    const int values[] = {30, -2, 5};
    for (int i = 0; i < 3; ++i) {
        auto v = std::make_unique<Korimo::Types::TIntCellValue>();
        v->Value = values[i];
        g.SetObjects(1, i + 1, std::move(v));
    }
    g.SetSortStyle(1, Platform::ssNumeric);
    g.SortByColumn(1, TSortDirection::sdAscending);
    EXPECT_EQ(Column(g, 1), (QStringList{"title", "y", "z", "x", "total"}));
    // The alphabetic style goes by the texts even though the objects are still there: descending
    // gives z, y, x.
    g.SetSortStyle(1, Platform::ssAlphabetic);
    g.SortByColumn(1, TSortDirection::sdDescending);
    EXPECT_EQ(Column(g, 1), (QStringList{"title", "z", "y", "x", "total"}));
}

// A sort orders the rows as the pairwise comparison of their cells does, for numbers, texts,
// times, dates, blanks and value objects mixed, by one key and by two, in every sort style.
TEST(Grid, NumericSortsAgreeWithTheCellComparison) {
    // Holds values that are equal as numbers but written differently, such as "9,5" and "9.5",
    // words that differ only in case, blanks with and without spaces, and "10" twice. Ties and
    // mixed kinds therefore come up in each style.
    const QStringList texts = {"10",
                               "9,5",
                               " 2 ",
                               "",
                               "abc",
                               "1e3",
                               "Abc",
                               "-4",
                               "9.5",
                               "  ",
                               "x1",
                               "0",
                               "1 000",
                               "ёж",
                               "10",
                               "-0,5",
                               "12:30",
                               "1:02:03",
                               "0:59",
                               "01.02.2024",
                               "15.01.2024 09:30",
                               "20240115093000",
                               "ЁЖ",
                               "abc ",
                               "Ёж",
                               "b"};
    struct TCase {
        const char *Name;
        Platform::TSortStyle Style;
        // Puts blank cells behind the others whatever the direction of the key.
        bool BlanksLast;
        bool TwoKeys;
        TSortDirection Dir;
        // Matters only when TwoKeys is set; the second key always runs ascending.
        Platform::TSortStyle Style2 = Platform::ssNumeric;
    };
    const TCase cases[] = {
        {"automatic", Platform::ssAutomatic, false, false, TSortDirection::sdAscending},
        {"numeric, descending", Platform::ssNumeric, false, false, TSortDirection::sdDescending},
        {"financial, blanks last", Platform::ssFinancial, true, false, TSortDirection::sdAscending},
        {"automatic then numeric", Platform::ssAutomatic, false, true, TSortDirection::sdAscending},
        {"numeric, two keys, blanks last", Platform::ssNumeric, true, true,
         TSortDirection::sdDescending},
        {"alphabetic", Platform::ssAlphabetic, false, false, TSortDirection::sdAscending},
        {"alphabetic, blanks last, then case", Platform::ssAlphabetic, true, true,
         TSortDirection::sdDescending, Platform::ssAlphaCase},
        {"case", Platform::ssAlphaCase, false, false, TSortDirection::sdDescending},
        {"time then date", Platform::ssTime, false, true, TSortDirection::sdAscending,
         Platform::ssDate},
        {"date, blanks last, then time", Platform::ssDate, true, true, TSortDirection::sdDescending,
         Platform::ssTime},
        {"custom then raw", Platform::ssCustom, false, true, TSortDirection::sdAscending,
         Platform::ssRaw},
        {"raw, blanks last, then custom", Platform::ssRaw, true, true, TSortDirection::sdDescending,
         Platform::ssCustom},
        {"check box then automatic", Platform::ssCheckBox, false, true, TSortDirection::sdAscending,
         Platform::ssAutomatic},
        {"automatic then alphabetic", Platform::ssAutomatic, true, true,
         TSortDirection::sdAscending, Platform::ssAlphabetic},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TAdvStringGrid g;
        // Three rows for each of the 26 texts give 78 rows, so equal cells are certain and the
        // order of ties is tested.
        const int n = int(texts.size()) * 3;
        g.SetColCount(3);
        g.SetRowCount(n + 2);
        g.SetFixedRows(1);
        g.SetFixedFooters(1);
        for (int r = 1; r <= n; ++r) {
            // The starting row number goes along in column 0, and after the sort it tells which
            // row went where.
            g.SetCells(0, r, QString::number(r));
            // Neither 7 nor 5 shares a factor with 26, so both columns hold each text three times,
            // in different orders.
            g.SetCells(1, r, texts[(r * 7) % texts.size()]);
            g.SetCells(2, r, texts[(r * 5) % texts.size()]);
            // Rows 4, 12, 20 and so on get an unchecked box, rows 8, 16, 24 and so on a checked
            // one, and the rest none.
            if (r % 4 == 0)
                g.AddCheckBox(1, r, r % 8 == 0);
            if (r % 9 == 0) {
                auto v = std::make_unique<Korimo::Types::TIntCellValue>();
                // Gives small values from -2 to 1: row 9 gets -1, row 18 gets 0, row 27 gets 1 and
                // row 36 gets -2.
                v->Value = r % 4 - 2;
                g.SetObjects(1, r, std::move(v));
            }
        }
        g.SetSortStyle(1, c.Style);
        g.SetSortStyle(2, c.Style2);
        // By length, then by the last character; the raw one also by the value object.
        const auto custom = [](const QString &a, const QString &b) {
            if (a.size() != b.size())
                return a.size() < b.size() ? -1 : 1;
            // Two texts of equal length are both empty or both not, so testing one of them is
            // enough before back() is called.
            return a.isEmpty() ? 0 : int(a.back().unicode()) - int(b.back().unicode());
        };
        for (const int col : {1, 2}) {
            g.SetCustomCompare(col, custom);
            g.SetRawCompare(col,
                            [custom](const Platform::TCellRef &a, const Platform::TCellRef &b) {
                                // A cell with an object comes before one without; only when both
                                // or neither have one do the texts decide.
                                if ((a.Object != nullptr) != (b.Object != nullptr))
                                    return a.Object ? -1 : 1;
                                return custom(a.Text, b.Text);
                            });
        }
        g.SetSortBlanksLast(c.BlanksLast);
        QList<Platform::TSortIndex> keys = {{1, c.Dir}};
        if (c.TwoKeys)
            keys.append({2, TSortDirection::sdAscending});
        // The order the pairwise comparison gives, worked out before the sort.
        std::vector<int> rows(static_cast<size_t>(n));
        // Data rows begin at 1, after the fixed title row.
        std::iota(rows.begin(), rows.end(), 1);
        // A stable sort leaves equal rows in their starting order, so the grid's sort has to keep
        // that order too. This runs before the grid sorts, because CompareCells reads the cells as
        // they lie at that moment.
        std::stable_sort(rows.begin(), rows.end(), [&](int r1, int r2) {
            for (const Platform::TSortIndex &k : keys) {
                QString k1, k2;
                // Blanks are settled before the direction is applied, which is what keeps them
                // last in a descending sort too. Trimming makes a cell of spaces blank as well.
                if (c.BlanksLast) {
                    const bool e1 = g.CellView(k.Column, r1, k1).trimmed().isEmpty();
                    const bool e2 = g.CellView(k.Column, r2, k2).trimmed().isEmpty();
                    // With exactly one blank, the first row comes earlier when it is the second
                    // that is blank.
                    if (e1 != e2)
                        return e2;
                    // Two blanks tie on this key, and the next key decides.
                    if (e1)
                        continue;
                }
                int v = g.CompareCells(k.Column, r1, r2);
                // Turning the sign, not the finished order, keeps ties in their starting order in
                // a descending sort.
                if (k.Direction == TSortDirection::sdDescending)
                    v = -v;
                if (v != 0)
                    return v < 0;
            }
            return false;
        });
        QStringList want;
        for (const int r : rows)
            want << QString::number(r);
        g.SortIndexes() = keys;
        g.QSortIndexed();
        QStringList got;
        for (int r = 1; r <= n; ++r)
            got << g.Cells(0, r);
        // The row numbers are compared, not the texts, so two equal texts in swapped places count
        // as an error.
        EXPECT_EQ(got, want);
    }
}

TEST(Grid, CustomAndRawComparisonsAndTheMultiColumnIndex) {
    TAdvStringGrid g;
    Fill(g,
         {QStringLiteral("Вт"), QStringLiteral("Пн"), QStringLiteral("Ср"), QStringLiteral("Пн")});
    // The place in this list is the order of the weekdays. By letters "Вт" would come before "Пн".
    const QStringList days = {QStringLiteral("Пн"), QStringLiteral("Вт"), QStringLiteral("Ср")};
    g.SetSortStyle(1, Platform::ssRaw);
    g.SetRawCompare(1, [&](const Platform::TCellRef &a, const Platform::TCellRef &b) {
        const auto x = days.indexOf(a.Text), y = days.indexOf(b.Text);
        return x < y ? -1 : (x > y ? 1 : 0);
    });
    g.SetCells(2, 1, QStringLiteral("1"));
    g.SetCells(2, 2, QStringLiteral("2"));
    g.SetCells(2, 3, QStringLiteral("3"));
    g.SetCells(2, 4, QStringLiteral("1"));
    g.SetSortStyle(2, Platform::ssCustom);
    // The arguments are swapped, so ascending by this key puts "2" before "1".
    g.SetCustomCompare(2, [](const QString &a, const QString &b) { return b.compare(a); });
    g.SortIndexes() = {{1, TSortDirection::sdAscending}, {2, TSortDirection::sdAscending}};
    g.QSortIndexed();
    // Both "Пн" rows tie on the first key, and the second one orders them "2", "1". "Вт" follows
    // with its "1" and "Ср" with its "3".
    EXPECT_EQ(Column(g, 1), (QStringList{"title", "Пн", "Пн", "Вт", "Ср", "total"}));
    EXPECT_EQ(Column(g, 2), (QStringList{"", "2", "1", "1", "3", ""}));
}

TEST(Grid, BlanksSortLastInBothDirections) {
    TAdvStringGrid g;
    Fill(g, {QStringLiteral(""), QStringLiteral("2"), QStringLiteral("1")});
    g.SetSortStyle(1, Platform::ssNumeric);
    // Without this setting the numeric style puts a blank cell first in an ascending sort, as the
    // sort style test above expects.
    g.SetSortBlanksLast(true);
    g.SortByColumn(1, TSortDirection::sdDescending);
    EXPECT_EQ(Column(g, 1), (QStringList{"title", "2", "1", "", "total"}));
    g.SortByColumn(1, TSortDirection::sdAscending);
    EXPECT_EQ(Column(g, 1), (QStringList{"title", "1", "2", "", "total"}));
}

TEST(GridFilter, ConditionLanguage) {
    struct Case {
        const char *condition;
        const char *cell;
        bool match;
    };
    // "&" joins conditions that must both hold, "^" alternatives. Equality ignores case here, and
    // a doubled quote inside a text stands for one quote. A blank cell fails "<0" and ">0" yet
    // passes "(>-1 & <=2)", as a zero would, while a word such as "abc" fails ">0".
    const Case cases[] = {
        {"(=\"Москва\")", "Москва", true},
        {"(=\"Москва\")", "москва", true},
        {"(=\"Москва\")", "Москва 2", false},
        {"(=\"\")", "", true},
        {"(=\"\")", "0.5", false},
        {"(>\"\")", "x", true},
        {"(>\"\")", "", false},
        {"(<0)", "-0.01", true},
        {"(<0)", "0", false},
        {"(<0)", "", false},
        {">0", "0.01", true},
        {">0", "", false},
        {">0", "1\u00A0234,5", true},
        {">0", "abc", false},
        {"(>2 & <=5)", "5", true},
        {"(>2 & <=5)", "2", false},
        {"(>-1 & <=2)", "", true},
        {"(=\"A\") ^ (=\"B\")", "B", true},
        {"(=\"A\") ^ (=\"B\")", "C", false},
        {"(>0 & <=2) ^ (=\"\")", "", true},
        {"(=\"ООО \"\"Ромашка\"\"\")", "ООО \"Ромашка\"", true},
        {"(=\"\"\"\")", "\"", true},
        {"(=\"\"\"\")", "", false},
    };
    for (const Case &c : cases) {
        Platform::TGridCondition cond(QString::fromUtf8(c.condition));
        // Checked first, so that a condition that cannot be parsed is not mistaken for one that
        // does not match.
        EXPECT_TRUE(cond.IsValid()) << c.condition;
        EXPECT_EQ(cond.Matches(QString::fromUtf8(c.cell)), c.match)
            << c.condition << " on " << c.cell;
    }
    // A text without its closing quote and an "&" with nothing after it must both be reported as
    // not valid.
    EXPECT_FALSE(Platform::TGridCondition(QStringLiteral("(=\"open")).IsValid());
    EXPECT_FALSE(Platform::TGridCondition(QStringLiteral("(>2 & ")).IsValid());
    // With true as the second argument "a" no longer matches "A", unlike the cases above that
    // leave it out.
    EXPECT_FALSE(Platform::TGridCondition(QStringLiteral("(=\"A\")")).Matches("a", true));
}

// Numbers of cells read as the blanks-dropped, comma-as-point text through toDouble reads them,
// also where plain decimals are read straight from their digits.
TEST(GridFilter, ReadNumberAgreesWithToDouble) {
    const auto reference = [](const QString &text, long double &value) {
        QString t;
        // Drops white space anywhere in the text, not just at its ends, so "1 2" reads as 12 and
        // "\t42\n" as 42. Each comma becomes a point, which makes "1,2,3" fail just as "1.2.3"
        // does.
        for (QChar ch : text)
            if (!ch.isSpace() && ch != QChar(0x00A0))
                t.append(ch == QLatin1Char(',') ? QLatin1Char('.') : ch);
        bool ok = false;
        const double v = t.toDouble(&ok);
        // Leaves value untouched on failure; the caller compares values only when both readings
        // succeeded.
        if (t.isEmpty() || !ok)
            return false;
        value = v;
        return true;
    };
    // Besides ordinary decimals there are numbers at the limit of a double: 9007199254740993 is 2
    // to the power of 53 plus 1 and has to be rounded. Others have more digits than a 64-bit
    // integer holds, a sign or a point without digits, exponents, the words for infinity and
    // not-a-number, and digits of other scripts.
    const char *cases[] = {
        "0",
        "7",
        "-0",
        "007",
        "-12",
        "1234567",
        "12345678901234567890",
        "0.1",
        "-0.1",
        "3,50",
        "1\u00A0234,56",
        " 1 234.5 ",
        "\t42\n",
        "0.30000000000000004",
        "2.675",
        "1,005",
        "9007199254740993",
        "123456789012345678901234567890.5",
        "0.0000000000000000001",
        "",
        " ",
        "-",
        "--1",
        "+1",
        "1-",
        "-,5",
        ".5",
        ",5",
        "5.",
        "5,",
        "1.2.3",
        "1,2,3",
        "1.2,3",
        "1e5",
        "1E-2",
        "inf",
        "-inf",
        "nan",
        "0x10",
        "1_000",
        "١٢",
        "１２",
        "12abc",
        "1 2",
        "0000000000000000000000000000000000000000000000000000000000000000001",
        "1111111111111111111111111111111111111111111111111111111111111111.5",
        "INF",
        "NaN",
        "Infinity",
        "e5",
        "E5",
        "x1",
        "SMS 12",
        "ёж 1",
        "Ⅷ",
        "٠.5",
    };
    for (const char *c : cases) {
        const QString text = QString::fromUtf8(c);
        long double want = -1, got = -1;
        const bool wantOk = reference(text, want);
        const bool gotOk = Platform::TGridCondition::ReadNumber(text, got);
        EXPECT_EQ(gotOk, wantOk) << c;
        // Compared as doubles, since the reference has no more precision than that to offer.
        if (wantOk && gotOk) {
            // A NaN is not equal to itself, so it needs its own test.
            if (std::isnan(double(want)))
                EXPECT_TRUE(std::isnan(double(got))) << c;
            else
                EXPECT_EQ(double(got), double(want)) << c;
            // Minus zero equals zero, so for "-0" the comparison above would let a lost sign pass.
            EXPECT_EQ(std::signbit(double(got)), std::signbit(double(want))) << c;
        }
    }
}

TEST(GridFilter, HidesDataRowsOnlyAndKeepsRealIndexes) {
    TAdvStringGrid g;
    Fill(g, {QStringLiteral("5"), QStringLiteral(""), QStringLiteral("-1"), QStringLiteral("2")});
    g.SetAutoNumberColumn(0);
    // Of the data rows 5, blank, -1 and 2, rows 1 and 4 pass. Title and total stay shown though
    // neither is a number above 0.
    g.Filter().append({1, QStringLiteral(">0")});
    g.SetFilterActive(true);
    EXPECT_EQ(g.VisibleRowCount(), 4); // title, 5, 2, total
    EXPECT_FALSE(g.IsHiddenRow(0));
    EXPECT_FALSE(g.IsHiddenRow(1));
    EXPECT_TRUE(g.IsHiddenRow(2));
    EXPECT_TRUE(g.IsHiddenRow(3));
    EXPECT_FALSE(g.IsHiddenRow(5));
    // The shown rows are the real rows 0, 1, 4 and 5, so shown row 2 is real row 4; DisplRowIndex
    // goes the other way.
    EXPECT_EQ(g.RealRowIndex(2), 4);
    EXPECT_EQ(g.DisplRowIndex(4), 2);
    EXPECT_EQ(g.Cells(1, 3), QStringLiteral("-1")); // hidden rows stay in the grid
    EXPECT_EQ(g.Cells(0, 1), QStringLiteral("1"));
    EXPECT_EQ(g.Cells(0, 4), QStringLiteral("2")); // numbered in shown order
    g.SetFilterActive(false);
    EXPECT_EQ(g.VisibleRowCount(), 6);
    // With the filter off the numbers count all data rows again, and row 3, hidden before, is
    // number 3.
    EXPECT_EQ(g.Cells(0, 3), QStringLiteral("3"));
}

TEST(GridFind, FirstAndNextWrapOverShownCells) {
    TAdvStringGrid g;
    Fill(g, {QStringLiteral("Иванов"), QStringLiteral("петров"), QStringLiteral("Сидоров"),
             QStringLiteral("ИВАНОВА")});
    // The title contains the searched name too, so a search that entered the fixed row would stop
    // there first.
    g.SetCells(1, 0, QStringLiteral("иванов в заголовке"));
    // Finding a cell also makes its row the current one, as the next check shows.
    EXPECT_EQ(g.FindFirst(QStringLiteral("иванов")), QPoint(1, 1));
    EXPECT_EQ(g.Row(), 1);
    // "ИВАНОВА" is found for "иванов", since by default case is ignored and part of a cell is
    // enough.
    EXPECT_EQ(g.FindNext(), QPoint(1, 4));
    EXPECT_EQ(g.FindNext(), QPoint(1, 1)); // wraps, the fixed row is skipped
    Platform::TFindParams exact;
    exact.MatchCase = true;
    exact.WholeCell = true;
    EXPECT_EQ(g.FindFirst(QStringLiteral("Иванов"), exact), QPoint(1, 1));
    // Case and whole cell leave only row 1, so the next search goes all the way round and returns
    // to the same cell.
    EXPECT_EQ(g.FindNext(), QPoint(1, 1));
    // A search without a result gives (-1, -1).
    EXPECT_EQ(g.FindFirst(QStringLiteral("нет такого")), QPoint(-1, -1));
    // Hidden rows are not found.
    g.Filter().append({1, QStringLiteral("(=\"Сидоров\")")});
    g.SetFilterActive(true);
    // "ов" is in all four names, but only row 3 is shown, so both the first and the next search
    // must end there.
    EXPECT_EQ(g.FindFirst(QStringLiteral("ов")), QPoint(1, 3));
    EXPECT_EQ(g.FindNext(), QPoint(1, 3));
}

TEST(GridLayout, LoadsFixedAndFooterRowsSpansAndStyles) {
    // Cells are given by column and row from 0, and a span lists columns before rows, so [2, 1] is
    // two columns wide. Two fixed rows and one footer out of five leave rows 2 and 3 for data.
    const QByteArray json = R"({
        "headerLength": 518, "fixedRows": 2, "fixedCols": 1, "fixedFooters": 1,
        "rowCount": 5, "colCount": 3, "colWidths": [40, 120, -1], "rowHeights": [19],
        "cells": [
            {"c": 1, "r": 0, "text": "Заголовок", "span": [2, 1], "bold": true,
             "align": "center", "bg": "#dff4ff"},
            {"c": 1, "r": 4, "text": "ИТОГО: ", "fg": "#ff0000", "align": "right"},
            {"c": 2, "r": 2, "text": "<%version%>"}
        ]})";
    TAdvStringGrid g;
    QBuffer buf;
    buf.setData(json);
    buf.open(QIODevice::ReadOnly);
    g.LoadFromStream(buf);
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.ColCount(), 3);
    EXPECT_EQ(g.FixedRows(), 2);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.FixedFooters(), 1);
    // Row 2 is the first row after the fixed ones, and row 4 is the footer.
    EXPECT_TRUE(g.IsDataRow(2));
    EXPECT_FALSE(g.IsDataRow(4));
    EXPECT_EQ(g.Cells(1, 0), QStringLiteral("Заголовок"));
    EXPECT_EQ(g.CellSpan(1, 0), QPoint(2, 1));
    EXPECT_TRUE(g.IsBold(1, 0));
    // The mask takes out the vertical part of the alignment, which the layout does not give.
    EXPECT_EQ(g.Alignment(1, 4) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(g.FontColor(1, 4), QColor(255, 0, 0));
    EXPECT_EQ(g.CellColor(1, 0), QColor(0xdf, 0xf4, 0xff));
    EXPECT_EQ(g.ColWidths(1), 120);
    EXPECT_EQ(g.RowHeights(0), 19);

    // A saved layout loads into another grid unchanged.
    TAdvStringGrid copy;
    copy.CopyLayoutFrom(g);
    // Comparing the saved texts covers whatever the layout saves, not only the few values checked
    // above.
    EXPECT_EQ(copy.SaveToJson(), g.SaveToJson());
    EXPECT_EQ(copy.FixedFooters(), 1);
}

TEST(GridLayout, RefusesBadStreams) {
    TAdvStringGrid g;
    EXPECT_THROW(g.LoadFromJson(R"({"headerLength": 600, "rowCount": 2})"), Platform::TGridError);
    // Text that is not JSON and a negative row count both have to end in a TGridError instead of a
    // half-loaded grid going unnoticed.
    EXPECT_THROW(g.LoadFromJson("not json"), Platform::TGridError);
    EXPECT_THROW(g.LoadFromJson(R"({"rowCount": -3})"), Platform::TGridError);
}

TEST(Grid, UpdatesAreSuspendedUntilTheLastEndUpdate) {
    TAdvStringGrid g;
    g.SetColCount(2);
    // The calls nest: two BeginUpdate need two EndUpdate, and after the first of these the grid
    // must still say that it is updating.
    g.BeginUpdate();
    g.BeginUpdate();
    g.SetRowCount(1000);
    g.SetCells(1, 999, QStringLiteral("last"));
    g.EndUpdate();
    EXPECT_TRUE(g.IsUpdating());
    g.EndUpdate();
    EXPECT_FALSE(g.IsUpdating());
    // Asks the model, not the grid, because the model is what the view goes by once the updates
    // are let through.
    EXPECT_EQ(g.model()->rowCount(), 1000);
    EXPECT_EQ(g.model()->data(g.model()->index(999, 1), Qt::DisplayRole).toString(),
              QStringLiteral("last"));
}

TEST(GridWidget, PaintsEveryCellKindAndReportsClicks) {
    TAdvStringGrid g;
    g.resize(400, 200);
    g.SetColCount(4);
    g.SetRowCount(200);
    g.SetFixedRows(1);
    g.SetFixedFooters(1);
    // Merges the title over columns 1 and 2, so the painting below also meets a covered cell.
    g.MergeCells(1, 0, 2, 1);
    g.SetCells(1, 0, QStringLiteral("Заголовок"));
    g.AddCheckBox(0, 1, false);
    g.AddButton(1, 1, 18, 18, QStringLiteral("i"));
    QPixmap pm(8, 8);
    pm.fill(Qt::red);
    g.AddBitmap(2, 1, pm);
    g.SetCells(3, 1, QStringLiteral("40"));
    g.AddProgress(3, 1);
    g.SetRowColor(2, QColor(221, 255, 221));
    g.SetFontStyle(1, 2, true, true);
    // Shows that the draw hook ran at all. How often it runs depends on how many cells are in
    // view, so only more than zero is asked for.
    int drawn = 0;
    g.SetOnDrawCell(
        [&](QPainter &, int, int, const QRect &, const Platform::TGridDrawState &) { ++drawn; });
    g.show();
    // Grabbing the widget paints it right away, without waiting for the event loop.
    const QImage img = g.grab().toImage();
    EXPECT_FALSE(img.isNull());
    EXPECT_GT(drawn, 0);

    // Each signal has its own list, so a click reported by the wrong signal, or twice, fails the
    // exact comparisons at the end.
    QList<QPoint> checks, buttons, rights;
    QObject::connect(&g, &TAdvStringGrid::CheckBoxClick, [&](int c, int r, bool) {
        checks.append({c, r});
    });
    QObject::connect(&g, &TAdvStringGrid::ButtonClick, [&](int c, int r) {
        buttons.append({c, r});
    });
    QObject::connect(&g, &TAdvStringGrid::RightClickCell, [&](int c, int r) {
        rights.append({c, r});
    });
    const QRect cb = g.CellRect(0, 1);
    // Aims 8 pixels in from the left edge to hit the box itself rather than the empty part of the
    // cell.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, QPoint(cb.left() + 8, cb.center().y()));
    EXPECT_TRUE(g.GetCheckBoxState(0, 1));
    const QRect bt = g.CellRect(1, 1);
    // The button sits at the right end of its cell, so the click goes 4 pixels in from that edge.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, QPoint(bt.right() - 4, bt.center().y()));
    // The cell at column 2, row 3 has no box, button or picture, and must be reported by the right
    // click signal alone.
    QTest::mouseClick(g.viewport(), Qt::RightButton, {}, g.CellRect(2, 3).center());
    EXPECT_EQ(checks, (QList<QPoint>{{0, 1}}));
    EXPECT_EQ(buttons, (QList<QPoint>{{1, 1}}));
    EXPECT_EQ(rights, (QList<QPoint>{{2, 3}}));
}

TEST(GridWidget, AutoSizeFitsTextsAndKeepsTheMinimum) {
    TAdvStringGrid g;
    g.SetColCount(2);
    g.SetRowCount(3);
    g.SetCells(0, 1, QStringLiteral("короткий"));
    g.SetCells(1, 1, QString(60, QLatin1Char('W')));
    g.AutoSizeColumns(50);
    // The short word may need less than 50, and then the minimum has to hold.
    EXPECT_GE(g.ColWidths(0), 50);
    EXPECT_GT(g.ColWidths(1), g.ColWidths(0));
    // Three lines cannot fit in the height of one, so fitting the row must raise it.
    g.SetCells(0, 0, QStringLiteral("Первая\r\nвторая\r\nтретья"));
    const int before = g.RowHeights(0);
    g.AutoSizeRow(0);
    EXPECT_GT(g.RowHeights(0), before);
}

// A column's fitted width is its widest cell in that cell's own font, plus the padding.
TEST(GridWidget, AutoSizeMeasuresEachCellInItsOwnFont) {
    const QString text = QStringLiteral("Междугородные 8-800");
    struct Case {
        const char *what;
        bool bold;
        int size; // 0: the grid's own
        QString cell;
    };
    const QList<Case> cases = {
        {"plain", false, 0, text},
        {"bold", true, 0, text},
        {"larger", false, 18, text},
        {"bold and larger", true, 16, text},
        {"lines: the longest", false, 0, QStringLiteral("ab\n") + text},
        {"empty keeps the minimum", true, 20, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TAdvStringGrid g;
        g.SetColCount(1);
        g.SetRowCount(4);
        g.SetCells(0, 0, QStringLiteral("x"));
        // A second cell in the grid's own font; it sets the width when the tested cell is empty.
        g.SetCells(0, 2, QStringLiteral("yy"));
        g.SetCells(0, 1, c.cell);
        g.SetFontStyle(0, 1, c.bold);
        if (c.size > 0)
            g.SetFontSize(0, 1, c.size);
        g.AutoSizeCol(0, 20);
        // Builds the font that the tested cell is expected to use: the grid's own, with the bold
        // flag and size of the case put on it.
        QFont f = g.font();
        f.setBold(c.bold);
        if (c.size > 0)
            f.setPointSize(c.size);
        const QFontMetrics own(f), plain(g.font());
        int widest = 0;
        // Widths are taken line by line, because a line break starts again at the left edge.
        for (const QString &line : c.cell.split(QLatin1Char('\n')))
            widest = qMax(widest, own.horizontalAdvance(line));
        widest = qMax(widest, plain.horizontalAdvance(QStringLiteral("yy")));
        // The 8 pixels are the padding for both sides together. The minimum of 20 is applied after
        // the padding has been added, not before.
        EXPECT_EQ(g.ColWidths(0), qMax(20, widest + 8));
    }
}

// The grid's own cells are measured in place; through a display hook that shows them as they
// are the widths come out the same, texts met again, check boxes and buttons included.
TEST(GridWidget, AutoSizeReadsOwnCellsAsTheDisplayHookShowsThem) {
    const auto fill = [](TAdvStringGrid &g) {
        g.SetColCount(3);
        g.SetRowCount(40);
        for (int r = 0; r < 40; ++r) {
            // Gives only seven different texts, 0 to 6666, so the same text is measured again and
            // again.
            g.SetCells(0, r, QString::number(r % 7 * 1111));
            // Every third row is null in this column, which includes row 9, made bold below, and
            // row 12, which gets the check box.
            g.SetCells(1, r, r % 3 ? QStringLiteral("Сотрудник %1").arg(r % 5) : QString());
            g.SetCells(2, r, QStringLiteral("WWW"));
        }
        // Row 8 holds "1111" in bold, and rows 1 and 15 hold the same text in the plain font. A
        // width remembered by text alone would come out wrong.
        g.SetFontStyle(0, 8, true);
        g.SetFontStyle(1, 9, true);
        g.AddCheckBox(1, 12, false);
        g.AddBitmapButton(2, 0, 18, 18, QPixmap(), Qt::AlignRight);
        g.SetFontSize(2, 30, 20);
        // A very long text in a cell that spans columns 0 and 1. Whatever it does to the widths,
        // it has to do the same in both grids.
        g.MergeCells(0, 38, 2, 1);
        g.SetCells(0, 38, QString(80, QLatin1Char('W')));
    };
    TAdvStringGrid own, hooked;
    fill(own);
    fill(hooked);
    // The hook returns each text unchanged, so the two grids show the same and differ only in how
    // the texts are fetched.
    hooked.SetOnGetDisplText([](int, int, const QString &text) { return text; });
    for (int c = 0; c < 3; ++c) {
        own.AutoSizeCol(c, 10);
        hooked.AutoSizeCol(c, 10);
        EXPECT_EQ(own.ColWidths(c), hooked.ColWidths(c)) << c;
    }
}

TEST(GridWidget, FixedPartsStayInPlaceWhileScrolling) {
    TAdvStringGrid g;
    g.resize(300, 200);
    g.SetColCount(12);
    g.SetRowCount(300);
    g.SetFixedRows(1);
    g.SetFixedCols(1);
    g.SetFixedFooters(1);
    // Twelve columns of 80 pixels make 960 against a grid 300 wide, so the columns can really
    // scroll sideways.
    for (int c = 0; c < 12; ++c)
        g.SetColWidths(c, 80);
    g.SetCells(3, 0, QStringLiteral("title"));
    g.show();
    g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum() / 2);
    g.horizontalScrollBar()->setValue(g.horizontalScrollBar()->maximum() / 2);
    QCoreApplication::processEvents();
    // A right click at the top of the viewport hits the frozen title row, not a data row.
    QList<QPoint> rights;
    QObject::connect(&g, &TAdvStringGrid::RightClickCell, [&](int c, int r) {
        rights.append({c, r});
    });
    // The frozen views are children of the grid, over its viewport.
    QWidget *over = g.childAt(g.viewport()->geometry().topLeft() + QPoint(150, 5));
    // Whatever child lies on top at that point gets the click, as with a real mouse; the position
    // has to be turned into its own coordinates first.
    ASSERT_NE(over, nullptr);
    const QPoint p = over->mapFrom(&g, g.viewport()->geometry().topLeft() + QPoint(150, 5));
    QTest::mouseClick(over, Qt::RightButton, {}, p);
    ASSERT_EQ(rights.size(), 1);
    // Half way down the rows, row 0 can be hit only through a part that stays in place.
    EXPECT_EQ(rights[0].y(), 0);
    // 40 pixels in is inside the fixed column of 80, and 3 pixels up from the lower edge is inside
    // the footer.
    const QPoint bottom = g.viewport()->geometry().bottomLeft() + QPoint(40, -3);
    QWidget *left = g.childAt(bottom);
    ASSERT_NE(left, nullptr);
    rights.clear();
    QTest::mouseClick(left, Qt::RightButton, {}, left->mapFrom(&g, bottom));
    ASSERT_EQ(rights.size(), 1);
    EXPECT_EQ(rights[0], QPoint(0, 299)); // the footer's fixed column
}

TEST(StickyMenu, ClicksToggleTheItemAndKeepTheMenuOpen) {
    Platform::TAdvStickyPopupMenu menu;
    QList<QPair<int, bool>> clicks;
    // Item 1 starts checked and the others not, so both directions of the toggle are seen. The
    // tags are 10, 11 and 12.
    for (int i = 0; i < 3; ++i) {
        Platform::TStickyMenuItem &item =
            menu.AddItem(QStringLiteral("Пункт %1").arg(i), i == 1, 10 + i);
        // Records the state that the item has when its handler runs, which is expected to be the
        // new one.
        item.OnClick = [&clicks, i](Platform::TStickyMenuItem &it) {
            clicks.append({i, it.Checked});
        };
    }
    bool shown = false, hidden = false;
    menu.SetOnMenuShow([&](Platform::TAdvStickyPopupMenu &m) {
        shown = true;
        m.SetVerticalScrollBar(true);
    });
    menu.SetOnMenuHide([&](Platform::TAdvStickyPopupMenu &) { hidden = true; });
    menu.Popup(QPoint(10, 10));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(menu.VerticalScrollBarShown());
    menu.ClickItem(0);
    menu.ClickItem(1);
    menu.ClickItem(0);
    // Item 0 goes on, item 1 goes off, and item 0 goes off again at its second click.
    EXPECT_EQ(clicks, (QList<QPair<int, bool>>{{0, true}, {1, false}, {0, false}}));
    // Three clicks have not closed the menu; it takes the hide() below, which must also call the
    // hide handler.
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.Item(2).Tag, 12);
    menu.hide();
    EXPECT_TRUE(hidden);
    // A handler may refill the menu.
    menu.Item(0).OnClick = [&menu](Platform::TStickyMenuItem &) { menu.ClearItems(); };
    // The handler removes the very item whose click is being handled, so ClickItem must cope with
    // that item being gone when the handler returns.
    menu.ClickItem(0);
    EXPECT_EQ(menu.ItemCount(), 0);
}

TEST(GridFilter, ShownRowsFollowTheFilterInsideAnUpdate) {
    TAdvStringGrid g;
    Fill(g, {QStringLiteral("5"), QStringLiteral(""), QStringLiteral("-1"), QStringLiteral("2")});
    g.Filter().append({1, QStringLiteral(">0")});
    g.SetFilterActive(true);
    g.BeginUpdate();
    // The change comes while updates are held back, yet the questions about hidden rows must be
    // answered by the new state at once, not after EndUpdate.
    g.SetFilterActive(false);
    EXPECT_FALSE(g.IsHiddenRow(2));
    EXPECT_EQ(g.VisibleRowCount(), 6);
    // Switched on again inside the same update: row 2 is blank and must be hidden already, and row
    // 3 with its -1 must still be hidden after the end.
    g.SetFilterActive(true);
    EXPECT_TRUE(g.IsHiddenRow(2));
    g.EndUpdate();
    EXPECT_TRUE(g.IsHiddenRow(3));
}

namespace {

// Every view row of each frozen part has the grid's own height and, where shown, its place.
void ExpectFrozenRowsMatch(TAdvStringGrid &g, const char *when) {
    SCOPED_TRACE(when);
    QList<Platform::TFrozenView *> views;
    // Only direct children are searched, as the frozen parts lie on the grid itself and not inside
    // its viewport.
    for (QWidget *w : g.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (auto *v = dynamic_cast<Platform::TFrozenView *>(w))
            views.append(v);
    // A failed ASSERT leaves only this helper; the test that called it goes on with its next step.
    ASSERT_EQ(views.size(), 5);
    const int rows = g.model()->rowCount();
    // Where a cell of the grid's own view lies, in the grid's coordinates.
    auto inGrid = [&g](int row, int col) {
        // visualRect answers in viewport coordinates and a frozen part in its own, so both are
        // turned into the grid's before they are compared.
        const QRect r = g.visualRect(g.model()->index(row, col));
        return QRect(g.viewport()->mapTo(&g, r.topLeft()), r.size());
    };
    auto inView = [&g](Platform::TFrozenView *v, int row, int col) {
        const QRect r = v->CellRect(row, col);
        return QRect(v->mapTo(&g, r.topLeft()), r.size());
    };
    Platform::TFrozenView *left = nullptr;
    for (Platform::TFrozenView *v : views) {
        if (!v->isVisible())
            continue;
        for (int r = v->FirstRow(); r < v->EndRow(); ++r) {
            // A hidden row must have an empty rectangle in the frozen part, and a shown row must
            // not.
            ASSERT_EQ(v->CellRect(r, 0).isEmpty(), g.isRowHidden(r)) << "row " << r;
            if (!g.isRowHidden(r)) {
                ASSERT_EQ(v->CellRect(r, 0).height(), g.rowHeight(r)) << "row " << r;
            }
        }
        // The parts are told apart by their shape: one as high as the viewport holds the fixed
        // column, one that starts below row 0 holds the footer, and one that reaches the last
        // column is the caption.
        if (v->geometry().height() == g.viewport()->height()) {
            left = v;
        } else if (v->FirstRow() > 0) { // the footer ends at the bottom of the viewport
            EXPECT_EQ(inView(v, v->EndRow() - 1, 0).bottom(), g.viewport()->geometry().bottom());
        } else if (v->EndCol() == g.ColCount()) { // the caption scrolls with the columns
            for (int c = 0; c < g.ColCount(); ++c)
                EXPECT_EQ(inView(v, 0, c).left(), inGrid(0, c).left()) << "col " << c;
        }
    }
    ASSERT_NE(left, nullptr) << "the fixed column is shown";
    // Fixed and footer rows are left out, because they do not scroll and so need not lie where the
    // grid's own view has them.
    for (int r = g.FixedRows(); r < rows - g.FixedFooters(); ++r)
        if (!g.isRowHidden(r)) {
            const QRect own = inGrid(r, 0), frozen = inView(left, r, 0);
            ASSERT_EQ(frozen.top(), own.top()) << "row " << r;
            ASSERT_EQ(frozen.height(), own.height()) << "row " << r;
        }
}

} // namespace

TEST(GridWidget, FrozenPartsShareTheRowHeightsOfTheGrid) {
    TAdvStringGrid g;
    g.resize(320, 240);
    g.SetColCount(10);
    g.SetRowCount(120);
    g.SetFixedRows(1);
    g.SetFixedCols(1);
    g.SetFixedFooters(1);
    g.BeginUpdate();
    for (int c = 0; c < 10; ++c)
        g.SetColWidths(c, 90);
    for (int r = 1; r < 119; ++r) {
        g.SetCells(0, r, QString::number(r));
        g.SetCells(1, r, QStringLiteral("звонок %1").arg(r));
    }
    // Row 3 is higher than the others and row 4 has no height, so an error in either would shift
    // each row below it.
    g.SetRowHeights(3, 34);
    g.SetRowHeights(4, 0); // a hidden row
    g.EndUpdate();
    g.show();
    QCoreApplication::processEvents();
    ExpectFrozenRowsMatch(g, "after fill");

    // Font, default height, a single height and a row fitted to three lines are changed together,
    // after the frozen parts have been shown with the old values.
    QFont f = g.font();
    f.setPointSize(f.pointSize() + 6);
    g.setFont(f);
    g.SetDefaultRowHeight(27);
    g.SetRowHeights(7, 41);
    g.SetCells(2, 10, QStringLiteral("первая\nвторая\nтретья"));
    g.AutoSizeRow(10);
    QCoreApplication::processEvents();
    ExpectFrozenRowsMatch(g, "after a font and row-height change");

    g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum() / 2);
    // Goes fully to the right while the rows stand half way, so the caption's columns and the
    // fixed column's rows are checked away from their start.
    g.horizontalScrollBar()->setValue(g.horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    ExpectFrozenRowsMatch(g, "after scrolling");
    // At the lower end the last data rows lie next to the footer, where a difference in the total
    // height would show.
    g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    ExpectFrozenRowsMatch(g, "at the end");
}

TEST(GridWidget, AutomaticWidthsFollowTheFillWithinTheirBounds) {
    TAdvStringGrid g;
    g.SetColCount(4);
    g.SetRowCount(2);
    g.SetFixedRows(1);
    // 45 is the least width an automatic column may take, and an empty column is expected to have
    // exactly that.
    for (int c = 0; c < 4; ++c)
        g.SetColAutoWidth(c, 45);
    EXPECT_EQ(g.ColWidths(1), 45); // nothing to fit yet
    const QString phone = QStringLiteral("+7 (916) 123-45-67");
    const QString wide = QStringLiteral("Продолжительность входящих звонков");
    const QFontMetrics fm(g.font());
    struct Case {
        const char *what;
        int col;
        QString header;
        QString cell;
        bool wrapHeader;
        // The bounds are text widths without padding, so the test does not depend on how much of
        // it the grid adds.
        int atLeast; // the width that shows the text
        int atMost;
    };
    // A wrapped header needs room just for "Продолжительность", its longest word, and must stay
    // within the width of the unwrapped line. In the last case both bounds are the same, so the
    // width must be exactly MaxAutoWidth.
    const QList<Case> cases = {
        {"long phone", 1, QStringLiteral("Телефон"), phone, false, fm.horizontalAdvance(phone),
         TAdvStringGrid::MaxAutoWidth},
        {"wide header", 2, wide, QStringLiteral("5"), false, fm.horizontalAdvance(wide),
         TAdvStringGrid::MaxAutoWidth},
        {"wrapped header takes its longest word", 3, wide, QStringLiteral("5"), true,
         fm.horizontalAdvance(QStringLiteral("Продолжительность")), fm.horizontalAdvance(wide)},
        {"too long is capped", 0, QString(), QString(200, QLatin1Char('W')), false,
         TAdvStringGrid::MaxAutoWidth, TAdvStringGrid::MaxAutoWidth},
    };
    // The rows are added and filled inside one update, so the widths have to be fitted from the
    // finished contents.
    g.BeginUpdate();
    g.SetRowCount(30);
    for (const Case &c : cases) {
        g.SetCells(c.col, 0, c.header);
        g.SetWordWrap(c.col, 0, c.wrapHeader);
        for (int r = 1; r < 30; ++r)
            g.SetCells(c.col, r, c.cell);
    }
    g.EndUpdate();
    QCoreApplication::processEvents();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_GE(g.ColWidths(c.col), c.atLeast);
        EXPECT_LE(g.ColWidths(c.col), c.atMost);
    }
    // A cell changed later refits; an explicit width ends the automatic one.
    g.SetCells(1, 5, phone + phone);
    // The refit may wait for the event loop, so the pending events run before the width is read.
    QCoreApplication::processEvents();
    EXPECT_GE(g.ColWidths(1), fm.horizontalAdvance(phone + phone));
    // Setting a width by hand takes the column out of automatic fitting. The longer text written
    // next must leave it at 60.
    g.SetColWidths(1, 60);
    g.SetCells(1, 6, phone + phone + phone);
    QCoreApplication::processEvents();
    EXPECT_EQ(g.ColWidths(1), 60);
    EXPECT_FALSE(g.IsColAutoWidth(1));
}

TEST(Grid, RowsInsertedAndRemovedAnywhereKeepTheOthersInOrder) {
    // Each step on the grid and on a plain list of the same texts; new rows are empty.
    TAdvStringGrid g;
    g.SetColCount(1);
    g.SetRowCount(40);
    QStringList expected;
    for (int r = 0; r < 40; ++r) {
        g.SetCells(0, r, QString::number(r));
        expected << QString::number(r);
    }
    struct TStep {
        bool insert;
        int row, count;
    };
    // Goes through inserts at the top, in the middle and near the end. The removal of 60 rows
    // meets a grid of only 52 and must empty it, and the last step inserts two rows into the empty
    // grid.
    const TStep steps[] = {{true, 0, 1},   {true, 0, 3},   {true, 5, 2},  {false, 0, 2},
                           {true, 0, 20},  {true, 30, 1},  {false, 3, 4}, {true, 60, 2},
                           {false, 0, 25}, {true, 1, 1},   {true, 0, 1},  {false, 10, 5},
                           {true, 0, 17},  {false, 0, 60}, {true, 0, 2}};
    int step = 0;
    for (const TStep &s : steps) {
        // The number of the step names it in a failure, as the steps have no names of their own.
        SCOPED_TRACE(step++);
        if (s.insert) {
            g.InsertRows(s.row, s.count);
            for (int i = 0; i < s.count; ++i)
                expected.insert(qMin(s.row, int(expected.size())), QString());
        } else {
            g.RemoveRows(s.row, s.count);
            // A count past the end is cut to the rows that are left, and RemoveRows is expected to
            // do the same.
            expected.remove(s.row, qMin(s.count, int(expected.size()) - s.row));
        }
        // Stops at the first difference, because each step builds on the one before.
        ASSERT_EQ(Column(g, 0), expected);
    }
}

// Captions and footers answer clicks but never become the current row, by mouse or by keys,
// wherever they are shown: in the grid itself or in its frozen parts while it scrolls.
TEST(GridWidget, CaptionAndFooterRowsAreNeverChosen) {
    for (const bool scrolled : {false, true}) {
        SCOPED_TRACE(scrolled ? "scrolled" : "at the top");
        TAdvStringGrid g;
        // A height of 400 shows all five rows without scrolling, while 150 is too low for the 60
        // rows of the second pass.
        g.resize(300, scrolled ? 150 : 400);
        Fill(g, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        if (scrolled) {
            // The old total row becomes an ordinary data row when the grid grows, so the new last
            // row gets a text of its own.
            g.SetRowCount(60);
            g.SetCells(1, 59, QStringLiteral("total"));
        }
        g.show();
        // Chosen before the signal is connected, so that changes counts only what the clicks do.
        g.SetCurrentCell(1, 2);
        if (scrolled)
            g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum() / 2);
        QCoreApplication::processEvents();
        int changes = 0;
        QObject::connect(g.selectionModel(), &QItemSelectionModel::currentChanged,
                         [&] { ++changes; });
        QList<QPoint> clicks;
        QObject::connect(&g, &TAdvStringGrid::ClickCell, [&](int c, int r) {
            clicks.append({c, r});
        });
        const QRect vp = g.viewport()->geometry();
        // Unscrolled, the rectangles of the cells give the points. Scrolled, rows 0 and 59 are out
        // of the grid's own view, so the points are set near the upper and lower edge, where the
        // frozen parts lie.
        const QPoint caption = scrolled ? QPoint(120, 8) : g.CellRect(1, 0).center();
        const QPoint footer =
            scrolled ? QPoint(120, vp.height() - 6) : g.CellRect(1, g.RowCount() - 1).center();
        for (const QPoint in : {caption, footer}) {
            const QPoint at = vp.topLeft() + in;
            QWidget *over = g.childAt(at);
            ASSERT_NE(over, nullptr);
            QTest::mouseClick(over, Qt::LeftButton, {}, over->mapFrom(&g, at));
            // A double click is tried as well, since it could choose the row where a single click
            // does not.
            QTest::mouseDClick(over, Qt::LeftButton, {}, over->mapFrom(&g, at));
        }
        EXPECT_EQ(g.Row(), 2);
        EXPECT_EQ(changes, 0);
        // The double click may report further clicks, so only a lower bound is set. The first must
        // come from the caption and the last from the footer.
        ASSERT_GE(clicks.size(), 2);
        EXPECT_EQ(clicks.first().y(), 0);
        EXPECT_EQ(clicks.last().y(), g.RowCount() - 1);
        // Keys stop at the first and the last data row.
        g.setFocus();
        g.SetCurrentCell(1, 1);
        // From the first data row each of these keys would lead up into the caption if it were not
        // held back.
        QTest::keyClick(&g, Qt::Key_Up);
        QTest::keyClick(&g, Qt::Key_PageUp);
        QTest::keyClick(&g, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(g.Row(), 1);
        QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&g, Qt::Key_PageDown);
        QTest::keyClick(&g, Qt::Key_Down);
        // The last row is the footer, so the keys must stop one row before it.
        EXPECT_EQ(g.Row(), g.RowCount() - 2);
    }
}

// A column is widened and narrowed by dragging its right border in a caption row, also in the
// frozen captions while the grid scrolls; a border inside a merged caption does not move.
TEST(GridWidget, ColumnsAreResizedByDraggingTheirCaptionBorder) {
    for (const bool scrolled : {false, true}) {
        SCOPED_TRACE(scrolled ? "scrolled" : "at the top");
        TAdvStringGrid g;
        g.resize(500, 150);
        g.SetColCount(5);
        // With 80 rows the grid scrolls and the caption is hit in its frozen part; with 4 it is
        // hit in the grid itself.
        g.SetRowCount(scrolled ? 80 : 4);
        g.SetFixedRows(1);
        g.SetFixedFooters(1);
        for (int c = 0; c < 5; ++c)
            g.SetColWidths(c, 60);
        // Columns 3 and 4 share one caption, so the border between them lies inside it.
        g.MergeCells(3, 0, 2, 1);
        g.show();
        if (scrolled)
            g.verticalScrollBar()->setValue(20);
        QCoreApplication::processEvents();
        const QRect vp = g.viewport()->geometry();
        // Presses just inside the border, moves in two steps and releases, as a hand would. The
        // failure check inside leaves only this lambda, not the test.
        const auto drag = [&](int borderX, int dx) {
            const QPoint at = vp.topLeft() + QPoint(borderX, 8);
            QWidget *over = g.childAt(at);
            ASSERT_NE(over, nullptr);
            const QPoint p = over->mapFrom(&g, at);
            QTest::mousePress(over, Qt::LeftButton, {}, p);
            QTest::mouseMove(over, p + QPoint(dx / 2, 0));
            QTest::mouseMove(over, p + QPoint(dx, 0));
            QTest::mouseRelease(over, Qt::LeftButton, {}, p + QPoint(dx, 0));
        };
        // Columns 0 and 1 are 60 wide, so the border is taken at x = 119; 40 pixels to the right
        // make column 1 100 wide.
        drag(g.ColWidths(0) + g.ColWidths(1) - 1, 40); // the border of column 1
        EXPECT_EQ(g.ColWidths(1), 100);
        // Taken at x = 59 and moved 25 pixels to the left, which leaves 35 for column 0.
        drag(g.ColWidths(0) - 1, -25);
        EXPECT_EQ(g.ColWidths(0), 35);
        // Summed from the present widths, because the first two drags have moved this border: 35 +
        // 100 + 60 + 60 = 255.
        const int merged = g.ColWidths(0) + g.ColWidths(1) + g.ColWidths(2) + g.ColWidths(3);
        drag(merged - 1, 30); // inside the caption of columns 3 and 4
        EXPECT_EQ(g.ColWidths(3), 60);
        // A click on a data row's border selects, it does not resize.
        const QRect cell = g.CellRect(1, scrolled ? 40 : 1);
        QTest::mousePress(g.viewport(), Qt::LeftButton, {},
                          QPoint(cell.right(), cell.center().y()));
        QTest::mouseMove(g.viewport(), QPoint(cell.right() + 30, cell.center().y()));
        QTest::mouseRelease(g.viewport(), Qt::LeftButton, {},
                            QPoint(cell.right() + 30, cell.center().y()));
        // Column 1 keeps the 100 of the first drag, although the mouse went 30 pixels on from its
        // border in a data row.
        EXPECT_EQ(g.ColWidths(1), 100);
    }
}

// A text wider than its cell is cut on the right with an ellipsis, so that a right-aligned
// figure keeps its leading digits; a text that fits is drawn as it is.
TEST(GridWidget, TooWideTextsLoseTheirEndNotTheirStart) {
    const QString figure = QStringLiteral("105840:50:00");
    QFont font;
    const QFontMetrics fm(font);
    // Both ways of drawing get the same white image, font and rectangle, so the pixels differ only
    // by what is drawn.
    const auto draw = [&](int width, const std::function<void(QPainter &, const QRect &)> &how) {
        QImage img(width, 20, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setFont(font);
        how(p, QRect(0, 0, width, 20));
        return img;
    };
    // Half the needed width makes sure that the figure cannot fit.
    const int narrow = fm.horizontalAdvance(figure) / 2;
    const QImage cut = draw(narrow, [&](QPainter &p, const QRect &r) {
        Platform::DrawCellText(p, r, Qt::AlignRight | Qt::AlignVCenter, figure);
    });
    // The expected picture is aligned left although the cell asks for right: once a text is cut,
    // its start has to stand at the left edge.
    const QImage elided = draw(narrow, [&](QPainter &p, const QRect &r) {
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(figure, Qt::ElideRight, r.width()));
    });
    // This is what plain right alignment gives, with the leading digits pushed out of the cell.
    // The result must differ from it.
    const QImage clippedLeft = draw(narrow, [&](QPainter &p, const QRect &r) {
        p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, figure);
    });
    EXPECT_EQ(cut, elided);
    EXPECT_NE(cut, clippedLeft);
    // With 10 pixels to spare the text fits, and then right alignment must hold unchanged.
    const int wide = fm.horizontalAdvance(figure) + 10;
    EXPECT_EQ(draw(wide,
                   [&](QPainter &p, const QRect &r) {
                       Platform::DrawCellText(p, r, Qt::AlignRight | Qt::AlignVCenter, figure);
                   }),
              draw(wide, [&](QPainter &p, const QRect &r) {
                  p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, figure);
              }));
}

// A text that fits is drawn pixel for pixel where the painter's own layout puts it, whatever its
// alignment, font, rectangle and characters.
TEST(GridWidget, FittingTextsAreDrawnWhereThePaintersLayoutPutsThem) {
    // Includes spaces at either end, an ampersand, pairs that kerning may draw together, letters
    // that reach past their own width, accents, Cyrillic and a real ellipsis character.
    const QString texts[] = {
        QStringLiteral("9161234567"),  QStringLiteral("20240115093000"),
        QStringLiteral("12 345,67"),   QStringLiteral("Café déjà vu ÿ"),
        QStringLiteral("trailing   "), QStringLiteral("  leading"),
        QStringLiteral("A&B AV To"),   QStringLiteral("Ёлка 0:01:02"),
        QStringLiteral("x"),           QStringLiteral("WWWWWWWWWWWWWWWW"),
        QStringLiteral("jffj"),        QStringLiteral("f"),
        QStringLiteral("12345…"),
    };
    const int aligns[] = {
        Qt::AlignLeft | Qt::AlignVCenter,
        Qt::AlignRight | Qt::AlignVCenter,
        Qt::AlignHCenter | Qt::AlignVCenter,
        Qt::AlignLeft | Qt::AlignTop,
        Qt::AlignRight | Qt::AlignTop,
        Qt::AlignRight | Qt::AlignBottom,
        Qt::AlignCenter,
    };
    QFont bold;
    bold.setBold(true);
    QFont italic;
    italic.setItalic(true);
    italic.setPointSize(13);
    QFont boldItalic = italic;
    boldItalic.setBold(true);
    int checked = 0;
    for (const QFont &font : {QFont(), bold, italic, boldItalic}) {
        const QFontMetrics fm(font);
        for (const QString &text : texts) {
            const int w = fm.horizontalAdvance(text);
            // The rectangles go from exactly the text's width to 40 pixels more, with different
            // offsets and heights, so that rounding in the centred positions is covered too.
            for (const int align : aligns)
                for (const QRect r :
                     {QRect(3, 2, w + 1, fm.height() + 5), QRect(2, 2, w, fm.height() + 2),
                      QRect(0, 0, w + 40, fm.height() + 4), QRect(7, 1, w + 3, fm.height()),
                      QRect(1, 3, w / 2 + 40, fm.height() + 11)}) {
                    // The last rectangle is w / 2 + 40 wide, which is too narrow for longer texts:
                    // at w = 100 it has 90 and is skipped, at w = 60 it has 70 and is used.
                    if (w > r.width())
                        continue;
                    const auto draw = [&](bool own) {
                        // Leaves a margin beyond the rectangle, so that anything drawn past its
                        // edge is compared as well.
                        QImage img(r.right() + 8, r.bottom() + 8, QImage::Format_ARGB32);
                        img.fill(Qt::white);
                        QPainter p(&img);
                        p.setFont(font);
                        if (own)
                            Platform::DrawCellText(p, r, align, text);
                        else
                            p.drawText(r, align, text);
                        return img;
                    };
                    SCOPED_TRACE(QStringLiteral("%1 / %2 / %3 / %4x%5")
                                     .arg(font.toString(), text)
                                     .arg(align)
                                     .arg(r.width())
                                     .arg(r.height())
                                     .toStdString());
                    EXPECT_EQ(draw(true), draw(false));
                    ++checked;
                }
        }
    }
    // Guards against a test that passes because each combination was skipped.
    EXPECT_GT(checked, 0);
}

// An automatic width takes the footer in, past the rows it measures, and the font the colour
// hook paints a cell with.
TEST(GridWidget, AutomaticWidthsMeasureTheFooterAndTheHooksBoldCells) {
    TAdvStringGrid g;
    g.SetColCount(3);
    // One title row, 6001 data rows and the footer in row 6002. The short "1:00" fills the data
    // rows of column 1, so only the footer can ask for more width there.
    g.SetRowCount(6003);
    g.SetFixedRows(1);
    g.SetFixedFooters(1);
    const QString total = QStringLiteral("529204:10:00");
    const QString figure = QStringLiteral("7777777777:00:00");
    g.BeginUpdate();
    for (int r = 1; r < 6002; ++r)
        g.SetCells(1, r, QStringLiteral("1:00"));
    g.SetCells(1, 6002, total);
    g.SetCells(2, 1, figure);
    g.EndUpdate();
    // Makes column 2 bold through the hook alone; the cells themselves carry no bold style that
    // could be read instead.
    g.SetOnGetCellColor([](int col, int, QColor &, QColor &, bool &bold) { bold = col == 2; });
    // Switched on after the filling, so this call has to fit the column from what is there
    // already; the width is read without running events in between.
    g.SetColAutoWidth(1, 10);
    g.SetColAutoWidth(2, 10);
    QFont bold = g.font();
    bold.setBold(true);
    // Asks for the width of the text and at least 4 pixels more, measured for column 2 in the bold
    // font.
    EXPECT_GE(g.ColWidths(1), QFontMetrics(g.font()).horizontalAdvance(total) + 4);
    EXPECT_GE(g.ColWidths(2), QFontMetrics(bold).horizontalAdvance(figure) + 4);
}

// A centred picture and the caption of its cell (the check-all picture over "NN") are both
// seen: the picture above the text in a high cell, before it in a low one; never over it.
TEST(GridWidget, ACentredPictureAndItsCaptionDoNotOverlap) {
    // Two rows merged give the high cell, where the picture belongs above the text; a single row
    // is the low one, where it belongs before it.
    for (const int rows : {2, 1}) {
        SCOPED_TRACE(rows);
        TAdvStringGrid g;
        g.resize(300, 200);
        g.SetColCount(2);
        g.SetRowCount(4);
        g.SetFixedRows(2);
        g.SetColWidths(0, 60);
        g.SetCells(0, 0, QStringLiteral("NN"));
        g.SetCells(0, 1, QStringLiteral("NN"));
        if (rows == 2)
            g.MergeCells(0, 0, 1, 2);
        g.SetColAlignment(0, Qt::AlignCenter);
        QPixmap pm(12, 12);
        pm.fill(Qt::red);
        g.AddBitmap(0, 0, pm, Qt::AlignCenter);
        g.show();
        QCoreApplication::processEvents();
        const QImage img = g.viewport()->grab().toImage();
        // In the merged case the lower row is added to the rectangle; joining with an empty
        // rectangle leaves the first one as it is.
        const QRect cell = g.CellRect(0, 0).united(rows == 2 ? g.CellRect(0, 1) : QRect());
        // These grow to the smallest rectangles around the red pixels of the picture and the dark
        // ones of the text.
        QRect red, dark;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x < cell.right(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // The limits are wide enough for smoothed edges: a pixel counts as picture when
                // red clearly prevails, and otherwise as text when it is dark.
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                    red |= QRect(x, y, 1, 1);
                else if (c.lightness() < 100)
                    dark |= QRect(x, y, 1, 1);
            }
        // An empty rectangle intersects nothing, so without these two checks a missing picture or
        // text would pass.
        ASSERT_FALSE(red.isEmpty());
        ASSERT_FALSE(dark.isEmpty());
        EXPECT_FALSE(red.intersects(dark))
            << red.x() << "," << red.y() << " " << dark.x() << "," << dark.y();
    }
}
