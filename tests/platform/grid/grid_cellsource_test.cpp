#include "platform/grid/advstringgrid.h"
#include "platform/grid/cellvalue.h"

#include <QtGlobal>
#include <gtest/gtest.h>

using Platform::TAdvStringGrid;
using Platform::TSortDirection;

namespace {

// A grid of n data rows between a caption and a total row whose data cells come from a source:
// the text of column c in the data row of the k-th value of values is "<c>:<values[k]>".
struct TSourcedGrid {
    TAdvStringGrid Grid;
    QList<int> Values;
    QVector<int> PhysToValue;

    explicit TSourcedGrid(const QList<int> &values) : Values(values) {
        Grid.SetColCount(3);
        Grid.SetFixedRows(1);
        Grid.SetFixedFooters(1);
        Grid.SetRowCount(int(values.size()) + 2);
        Grid.SetCells(1, 0, QStringLiteral("caption"));
        Grid.SetCells(1, Grid.RowCount() - 1, QStringLiteral("total"));
        PhysToValue.fill(-1, Grid.RowCount() + 8);
        for (int k = 0; k < values.size(); ++k)
            PhysToValue[Grid.PhysRow(k + 1)] = k;
        Grid.SetCellSource(
            [this](int col, int phys) {
                const int k = phys < PhysToValue.size() ? PhysToValue[phys] : -1;
                return k < 0 ? QString() : QStringLiteral("%1:%2").arg(col).arg(Values[k]);
            },
            [this](int phys) {
                const int k = phys < PhysToValue.size() ? PhysToValue[phys] : -1;
                return k >= 0 && Values[k] % 2 ? QColor(Qt::yellow) : QColor();
            });
    }
};

} // namespace

TEST(GridCellSource, SourceCellsReadSortAndKeepTheirRowsWhileStoredCellsWin) {
    TSourcedGrid s({30, 10, 20});
    TAdvStringGrid &g = s.Grid;
    EXPECT_TRUE(g.HasCellSource());
    EXPECT_EQ(g.Cells(1, 0), QStringLiteral("caption"));
    EXPECT_EQ(g.Cells(2, 1), QStringLiteral("2:30"));
    EXPECT_EQ(g.Cells(1, 3), QStringLiteral("1:20"));
    EXPECT_EQ(g.Cells(1, 4), QStringLiteral("total"));
    EXPECT_EQ(g.RowColor(3), QColor());
    EXPECT_EQ(g.RowColor(2), QColor()); // 10 is even
    // A stored text or colour of its own wins over the source.
    g.SetCells(2, 2, QStringLiteral("own"));
    g.SetRowColor(1, Qt::red);
    EXPECT_EQ(g.Cells(2, 2), QStringLiteral("own"));
    EXPECT_EQ(g.RowColor(1), QColor(Qt::red));
    // Sorting moves the source rows with their stored cells; fixed rows stay.
    g.SetSortStyle(1, Platform::ssAlphabetic);
    g.SortByColumn(1, TSortDirection::sdAscending);
    EXPECT_EQ(g.Cells(1, 1), QStringLiteral("1:10"));
    EXPECT_EQ(g.Cells(2, 1), QStringLiteral("own"));
    EXPECT_EQ(g.Cells(1, 3), QStringLiteral("1:30"));
    EXPECT_EQ(g.RowColor(3), QColor(Qt::red));
    EXPECT_EQ(g.Cells(1, 4), QStringLiteral("total"));
    // A row inserted at the top is a new row of its own, the others keep their texts.
    g.InsertRows(0, 1);
    EXPECT_EQ(g.Cells(1, 0), QString());
    EXPECT_EQ(g.Cells(1, 1), QStringLiteral("caption"));
    EXPECT_EQ(g.Cells(1, 2), QStringLiteral("1:10"));
    // Clearing the data cells brings the source texts back.
    g.ClearNormalCells();
    EXPECT_EQ(g.Cells(2, 2), QStringLiteral("2:10"));
}

// The typed value beside a source text moves with its row and is none where the grid holds a
// text of its own or has no source data.
TEST(GridCellSource, SourceDataFollowsItsRowAndGivesWayToStoredTexts) {
    TSourcedGrid s({30, 10, 20});
    TAdvStringGrid &g = s.Grid;
    EXPECT_TRUE(g.CellData(1, 1).IsNone()); // no data given yet
    g.SetCellSource(
        [&s](int col, int phys) {
            const int k = phys < s.PhysToValue.size() ? s.PhysToValue[phys] : -1;
            return k < 0 ? QString() : QStringLiteral("%1:%2").arg(col).arg(s.Values[k]);
        },
        {}, {}, {},
        [&s](int, int phys) {
            const int k = phys < s.PhysToValue.size() ? s.PhysToValue[phys] : -1;
            return k < 0 ? Platform::TCellData() : Platform::TCellData::Count(s.Values[k]);
        });
    EXPECT_EQ(g.CellData(1, 1).Int, 30);
    EXPECT_EQ(g.CellData(1, 1).Kind, Platform::TCellData::TKind::Count);
    g.SetCells(2, 2, QStringLiteral("own"));
    g.SetSortStyle(1, Platform::ssAlphabetic);
    g.SortByColumn(1, TSortDirection::sdAscending);
    EXPECT_EQ(g.CellData(1, 1).Int, 10);
    EXPECT_TRUE(g.CellData(2, 1).IsNone()); // the stored "own" moved up with its row
    EXPECT_EQ(g.CellData(2, 3).Int, 30);
    EXPECT_TRUE(g.CellData(1, 0).IsNone()); // the caption
    EXPECT_TRUE(g.CellData(1, 4).IsNone()); // the total
    EXPECT_TRUE(g.CellData(9, 1).IsNone()); // outside the grid
}

// A stored text keeps the typed value set with it while it stays: sorting, swapping and
// moving rows carry it along; setting the text again, clearing or removing the row drops it,
// and a row reusing the place of a removed one starts without.
TEST(GridCellSource, StoredTextsKeepTheirTypedValueWhileTheTextStays) {
    using Platform::TCellData;
    TAdvStringGrid g;
    g.SetColCount(3);
    g.SetFixedRows(1);
    g.SetFixedFooters(1);
    g.SetRowCount(5);
    const qint64 values[] = {30, 10, 20};
    for (int k = 0; k < 3; ++k) {
        g.SetCells(1, k + 1, QString::number(values[k]), TCellData::Count(values[k]));
        g.SetCells(2, k + 1, QStringLiteral("0%1").arg(values[k]), TCellData::Text());
    }
    EXPECT_EQ(g.CellData(1, 1).Kind, TCellData::TKind::Count);
    EXPECT_EQ(g.CellData(1, 1).Int, 30);
    EXPECT_EQ(g.CellData(2, 1).Kind, TCellData::TKind::Text);
    EXPECT_TRUE(g.CellData(0, 1).IsNone()); // a text set without one
    EXPECT_TRUE(g.CellData(1, 4).IsNone());

    const auto column = [&g](int col) {
        QList<qint64> out;
        for (int r = 1; r < 4; ++r)
            out << (g.CellData(col, r).IsNone() ? -1 : g.CellData(col, r).Int);
        return out;
    };
    g.SetSortStyle(1, Platform::ssNumeric);
    g.SortByColumn(1, TSortDirection::sdAscending);
    EXPECT_EQ(g.Cells(1, 1), QStringLiteral("10"));
    EXPECT_EQ(column(1), (QList<qint64>{10, 20, 30}));
    EXPECT_EQ(g.Cells(2, 1), QStringLiteral("010"));
    EXPECT_EQ(g.CellData(2, 1).Kind, TCellData::TKind::Text);
    g.SwapRows(1, 3);
    EXPECT_EQ(column(1), (QList<qint64>{30, 20, 10}));
    g.SwapColumns(1, 2);
    EXPECT_EQ(column(2), (QList<qint64>{30, 20, 10}));
    EXPECT_EQ(g.CellData(1, 1).Kind, TCellData::TKind::Text);
    g.SwapColumns(1, 2);
    g.InsertRows(1, 1); // the others move down with their values
    EXPECT_TRUE(g.CellData(1, 1).IsNone());
    EXPECT_EQ(g.CellData(1, 2).Int, 30);

    // The text set again, with and without a value of its own.
    g.SetCells(1, 2, QStringLiteral("31"));
    EXPECT_TRUE(g.CellData(1, 2).IsNone());
    g.SetCells(1, 3, QStringLiteral("21"), TCellData::Count(21));
    EXPECT_EQ(g.CellData(1, 3).Int, 21);
    g.SetCells(1, 3, QStringLiteral("21"), TCellData());
    EXPECT_TRUE(g.CellData(1, 3).IsNone());

    // A removed row's value does not come back in the row that takes its place.
    ASSERT_EQ(g.CellData(1, 4).Int, 10);
    g.RemoveRows(4, 1);
    g.InsertRows(4, 1);
    EXPECT_EQ(g.Cells(1, 4), QString());
    EXPECT_TRUE(g.CellData(1, 4).IsNone());
    EXPECT_TRUE(g.CellData(2, 4).IsNone());

    g.SetCells(1, 4, QStringLiteral("5"), TCellData::Count(5));
    g.ClearRows(4, 1);
    EXPECT_TRUE(g.CellData(1, 4).IsNone());
    g.SetCells(1, 4, QStringLiteral("5"), TCellData::Count(5));
    g.ClearNormalCells();
    EXPECT_TRUE(g.CellData(1, 4).IsNone());
    EXPECT_TRUE(g.CellData(2, 2).IsNone());
}

// A text stored over a source cell gives its own typed value, not the source's.
TEST(GridCellSource, AStoredTextOverASourceCellGivesItsOwnTypedValue) {
    using Platform::TCellData;
    TSourcedGrid s({7, 8});
    TAdvStringGrid &g = s.Grid;
    g.SetCellSource([](int, int) { return QStringLiteral("src"); }, {}, {}, {},
                    [](int, int) { return TCellData::Count(1); });
    g.SetCells(1, 1, QStringLiteral("0495"), TCellData::Text());
    EXPECT_EQ(g.CellData(1, 1).Kind, TCellData::TKind::Text);
    EXPECT_EQ(g.CellData(1, 2).Kind, TCellData::TKind::Count);
    g.SetCells(1, 1, QString()); // back to the source's text and value
    EXPECT_EQ(g.CellData(1, 1).Kind, TCellData::TKind::Count);
}

TEST(GridCellSource, FilterAndFindSeeSourceTexts) {
    TSourcedGrid s({5, 6, 7, 8});
    TAdvStringGrid &g = s.Grid;
    g.Filter().append({1, QStringLiteral("=\"1:7\"")});
    g.SetFilterActive(true);
    EXPECT_EQ(g.VisibleRowCount(), 3); // caption, one row, total
    g.SetFilterActive(false);
    const QPoint p = g.FindFirst(QStringLiteral("2:8"));
    EXPECT_EQ(p, QPoint(2, 4));
}

TEST(GridCellSource, AMillionSourceRowsStoreNoTextPerRow) {
    // Far-off cells (the total row below a million rows) are kept on their own; the texts
    // of rows written from the top stay as before.
    TAdvStringGrid g;
    g.SetColCount(2);
    g.SetRowCount(1000002);
    g.SetCellSource([](int col, int phys) { return QString::number(col * 10 + phys); });
    g.SetCells(1, 1000001, QStringLiteral("total"));
    EXPECT_EQ(g.Cells(1, 1000001), QStringLiteral("total"));
    EXPECT_EQ(g.Cells(0, 500000), QStringLiteral("500000"));
    EXPECT_EQ(g.Cells(1, 7), QStringLiteral("17"));
    g.SetRowCount(3);
    EXPECT_EQ(g.Cells(1, 2), QStringLiteral("12"));
    g.SetRowCount(1000002);
    EXPECT_NE(g.Cells(1, 1000001), QStringLiteral("total")); // the old total is gone
}

TEST(GridCellSource, PlainGridsKeepTheirTextsWithoutASource) {
    TAdvStringGrid g;
    g.SetColCount(2);
    g.SetRowCount(5);
    for (int r = 0; r < 5; ++r)
        g.SetCells(1, r, QString::number(r));
    g.SetCells(0, 4, QString());
    EXPECT_FALSE(g.HasCellSource());
    EXPECT_EQ(g.Cells(1, 3), QStringLiteral("3"));
    EXPECT_EQ(g.Cells(0, 4), QString());
    g.RemoveRows(1, 2);
    EXPECT_EQ(g.Cells(1, 1), QStringLiteral("3"));
    g.InsertRows(1, 1);
    EXPECT_EQ(g.Cells(1, 1), QString());
    EXPECT_EQ(g.Cells(1, 2), QStringLiteral("3"));
}

TEST(GridCellSource, LongColumnsKeepEveryTextHoweverTheyAreFilled) {
    // Columns of some hundred thousand rows: written from the top after the row count is set,
    // grown a row at a time, with a far-off cell written before the fill reaches it, and
    // shrunk and grown again.
    const int n = 300000;
    auto text = [](int r) { return QStringLiteral("r%1").arg(r); };
    struct TCase {
        const char *Name;
        bool RowByRow;
        int FarRow; // written first; -1 for none
    };
    const TCase cases[] = {
        {"count set first", false, -1},
        {"row by row", true, -1},
        {"far-off cell first", false, n / 2 + 7},
    };
    for (const TCase &t : cases) {
        SCOPED_TRACE(t.Name);
        TAdvStringGrid g;
        g.SetColCount(2);
        g.SetRowCount(t.RowByRow ? 1 : n);
        if (t.FarRow >= 0)
            g.SetCells(1, t.FarRow, QStringLiteral("far"));
        g.BeginUpdate();
        for (int r = 0; r < n; ++r) {
            if (t.RowByRow && r >= g.RowCount())
                g.SetRowCount(r + 1);
            if (r != t.FarRow)
                g.SetCells(1, r, text(r));
        }
        g.EndUpdate();
        ASSERT_EQ(g.RowCount(), n);
        int wrong = 0;
        for (int r = 0; r < n; ++r)
            wrong += g.Cells(1, r) != (r == t.FarRow ? QStringLiteral("far") : text(r));
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(g.Cells(0, n - 1), QString());
        g.SetRowCount(1000);
        g.SetRowCount(n);
        EXPECT_EQ(g.Cells(1, 999), text(999));
        EXPECT_EQ(g.Cells(1, 1000), QString());
        EXPECT_EQ(g.Cells(1, n - 1), QString());
    }
}

TEST(GridCellSource, ATextSetFromAVariableStaysWithTheCaller) {
    TAdvStringGrid g;
    g.SetColCount(1);
    g.SetRowCount(2);
    const QString kept = QStringLiteral("kept");
    QString own = QStringLiteral("own");
    g.SetCells(0, 0, kept);
    g.SetCells(0, 1, own);
    EXPECT_EQ(kept, QStringLiteral("kept"));
    EXPECT_EQ(own, QStringLiteral("own"));
    EXPECT_EQ(g.Cells(0, 0), kept);
    EXPECT_EQ(g.Cells(0, 1), own);
    own = QStringLiteral("changed");
    EXPECT_EQ(g.Cells(0, 1), QStringLiteral("own"));
}

TEST(GridCellSource, SourceObjectsSortAndBarAsTheCellsOwnUntilACellHasItsOwn) {
    // Column 1 shows a rounded text of a finer value the source keeps as the cell's object.
    std::vector<Korimo::Types::TFloatCellValue> values(4);
    const double fine[] = {1.4, 1.2, 0.6, 1.3};
    for (size_t i = 0; i < values.size(); ++i)
        values[i].Value = Rtl::Currency::FromDouble(fine[i]);
    TAdvStringGrid g;
    g.SetColCount(2);
    g.SetFixedRows(1);
    g.SetFixedFooters(1);
    g.SetRowCount(6);
    g.SetCells(1, 5, QStringLiteral("9"));
    // Data row r shows value r - 1.
    std::vector<int> of(8, -1);
    for (int r = 1; r <= 4; ++r)
        of[size_t(g.PhysRow(r))] = r - 1;
    g.SetCellSource(
        [&of, &fine](int col, int phys) {
            const int i = phys < int(of.size()) ? of[size_t(phys)] : -1;
            if (i < 0)
                return QString();
            return col == 0 ? QString::number(i) : QString::number(qRound(fine[i]));
        },
        {},
        [&of, &values](int col, int phys) -> Platform::TCellObject * {
            const int i = phys < int(of.size()) ? of[size_t(phys)] : -1;
            return col == 1 && i >= 0 ? &values[size_t(i)] : nullptr;
        });
    EXPECT_EQ(g.Objects(1, 2), &values[1]);
    EXPECT_EQ(g.Objects(0, 2), nullptr);
    EXPECT_EQ(g.Objects(1, 5), nullptr); // the stored total row
    g.SetSortStyle(1, Platform::ssFinancial);
    g.SortByColumn(1, TSortDirection::sdAscending);
    QStringList order;
    for (int r = 1; r <= 4; ++r)
        order << g.Cells(0, r);
    EXPECT_EQ(order, (QStringList{"2", "1", "3", "0"})); // by the values, not the texts
    EXPECT_EQ(g.Cells(1, 5), QStringLiteral("9"));
    // A value of the cell's own wins over the source's and leaves the source's alone.
    g.FloatValueAt(1, 4).Value = Rtl::Currency(0);
    g.SortByColumn(1, TSortDirection::sdAscending);
    EXPECT_EQ(g.Cells(0, 1), QStringLiteral("0"));
    EXPECT_EQ(values[0].Value, Rtl::Currency::FromDouble(1.4));
    // Clearing the data cells brings the source's object back.
    g.ClearNormalCells();
    EXPECT_EQ(g.Objects(1, g.FixedRows()), &values[size_t(of[size_t(g.PhysRow(1))])]);
}

TEST(GridCellSource, SourceCheckBoxesButtonsAndBitmapsKeepTheirStatesWithTheirRows) {
    // Data rows show a check box in column 0, the odd values a button in column 1 and a bitmap
    // in column 2.
    TSourcedGrid s({40, 11, 30, 21});
    TAdvStringGrid &g = s.Grid;
    Platform::TCellAdornment box, button, bitmap;
    box.CheckBox = true;
    button.Button = true;
    button.ButtonSize = QSize(17, 17);
    QPixmap glyph(8, 8);
    glyph.fill(Qt::blue);
    button.ButtonGlyph = glyph;
    bitmap.HasBitmap = true;
    bitmap.Bitmap = glyph;
    auto valueOf = [&s](int phys) {
        const int k = phys < s.PhysToValue.size() ? s.PhysToValue[phys] : -1;
        return k < 0 ? -1 : s.Values[k];
    };
    g.SetCellSource(
        [&](int col, int phys) {
            const int v = valueOf(phys);
            return v < 0 ? QString() : QStringLiteral("%1:%2").arg(col).arg(v);
        },
        {}, {},
        [&](int col, int phys) -> const Platform::TCellAdornment * {
            const int v = valueOf(phys);
            if (v < 0)
                return nullptr;
            if (col == 0)
                return &box;
            return v % 2 ? (col == 1 ? &button : col == 2 ? &bitmap : nullptr) : nullptr;
        });
    EXPECT_FALSE(g.HasCheckBox(0, 0)); // the caption and the total have none
    EXPECT_FALSE(g.HasCheckBox(0, 5));
    EXPECT_TRUE(g.HasCheckBox(0, 1));
    EXPECT_TRUE(g.HasButton(1, 2));
    EXPECT_FALSE(g.HasButton(1, 1));
    EXPECT_EQ(g.ButtonGlyph(1, 4).cacheKey(), glyph.cacheKey());
    EXPECT_TRUE(g.HasBitmap(2, 4));
    EXPECT_FALSE(g.HasBitmap(1, 4));

    // Checked rows keep their states through a sort and a spacer row above; the check box
    // style sorts by them.
    g.SetCheckBoxState(0, 2, true); // 11
    g.SetCheckBoxState(0, 3, true); // 30
    g.SetCheckBoxState(0, 5, true); // the total: no box, nothing to set
    EXPECT_FALSE(g.GetCheckBoxState(0, 5));
    g.SetSortStyle(1, Platform::ssAlphabetic);
    g.SortByColumn(1, TSortDirection::sdAscending);
    auto checked = [&g] {
        QStringList out;
        for (int r = 0; r < g.RowCount(); ++r)
            if (g.GetCheckBoxState(0, r))
                out << g.Cells(1, r);
        return out;
    };
    EXPECT_EQ(checked(), (QStringList{"1:11", "1:30"}));
    g.InsertRows(0, 1);
    g.SetFixedRows(2);
    EXPECT_FALSE(g.HasCheckBox(0, 0));
    EXPECT_EQ(checked(), (QStringList{"1:11", "1:30"}));
    g.SetSortStyle(0, Platform::ssCheckBox);
    g.SortByColumn(0, TSortDirection::sdDescending);
    EXPECT_EQ(g.Cells(1, 2), QStringLiteral("1:11"));
    EXPECT_EQ(g.Cells(1, 3), QStringLiteral("1:30"));
    // Hidden rows keep theirs; unchecking works on them too.
    g.Filter().append({1, QStringLiteral("=\"1:30\"")});
    g.SetFilterActive(true);
    EXPECT_TRUE(g.IsHiddenRow(2));
    EXPECT_TRUE(g.GetCheckBoxState(0, 2));
    g.SetCheckBoxState(0, 2, false);
    g.SetFilterActive(false);
    EXPECT_EQ(checked(), (QStringList{"1:30"}));

    // A check box of the cell's own wins; rows made anew start unchecked.
    g.AddCheckBox(0, 4, true);
    EXPECT_TRUE(g.GetCheckBoxState(0, 4));
    g.SetCheckBoxState(0, 4, false);
    EXPECT_FALSE(g.GetCheckBoxState(0, 4));
    g.SetRowCount(2);
    g.SetRowCount(7);
    s.PhysToValue.fill(-1);
    for (int k = 0; k < 4; ++k)
        s.PhysToValue[g.PhysRow(k + 2)] = k;
    EXPECT_TRUE(g.HasCheckBox(0, 3));
    EXPECT_EQ(checked(), QStringList());
}
