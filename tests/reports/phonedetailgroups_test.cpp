// The group grids of the call-detail window read their rows from the build's group tables:
// texts, value objects, check boxes and row colours answer as a grid filled cell by cell, also
// once sorted, filtered, checked and written into a workbook.

#include "analysis/phonedetailbuild.h"
#include "core/commonmethods.h"
#include "forms/gridcells.h"
#include "forms/gridexcel.h"
#include "platform/excel/workbook.h"
#include "platform/grid/advstringgrid.h"
#include "platform/grid/cellvalue.h"
#include "reports/phonedetailgroups.h"

#include <gtest/gtest.h>

#include <functional>

namespace PD = Korimo::Classes::PhoneDetail;
namespace PDF = Korimo::Forms::PhoneDetail;
using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Common::GridCells;
using Platform::TAdvStringGrid;
using Platform::TSortDirection;
using Rtl::Currency;

namespace {

// Builds one group row from its sums. Index 0 of the paired fields is the incoming side and index
// 1 the outgoing one. Incoming seconds and bytes follow from the call count, at 30 seconds and
// 1536 bytes a call, so a row with one incoming call and 200 outgoing seconds totals 230 seconds.
// The cost is a whole number in text, counted in ten-thousandths: "32500" is 3.25.
PD::TGroupRow GroupsRow(const char *key, qint64 callsIn, qint64 callsOut, qint64 secondsOut,
                        qint64 round, const char *cost, char letter = '-', const char *alias = "") {
    PD::TGroupRow r;
    r.Key = QString::fromUtf8(key);
    r.Calls[0] = callsIn;
    r.Calls[1] = callsOut;
    r.Seconds[0] = callsIn * 30;
    r.Seconds[1] = secondsOut;
    r.Bytes[0] = callsIn * 1536;
    // One message for a row with two or more outgoing calls, so that both filled and empty SMS
    // cells occur.
    r.Sms[1] = callsOut > 1 ? 1 : 0;
    r.Round = round;
    r.Cost[1] = Currency::FromRaw(QString::fromLatin1(cost).toLongLong());
    r.Letter = letter;
    r.Alias = QString::fromUtf8(alias);
    r.Used = true;
    return r;
}

// Four counterparts (one of them with equal sums to another), five days, the weekdays and
// hours as seeded, and the total.
void FillTables(PD::TPhoneDetailGroups &g) {
    // With one header row these land on grid rows 1 to 4 in this order, which the tests address by
    // number. They add up to the "summ" row below: 12 calls, 471 outgoing seconds, 601 billed and
    // a raw cost of 77500. The equal sums of the second and fourth give the sorting test its ties.
    g.SetRows(PD::gkAbon, {GroupsRow("4951234567", 2, 0, 0, 0, "0"),
                           GroupsRow("9161111111", 1, 3, 200, 240, "32500", 'S', "Иванов"),
                           GroupsRow("9163333333", 0, 2, 71, 121, "12500", 'P', "Партнер"),
                           GroupsRow("9165555555", 1, 3, 200, 240, "32500")});
    // The total counts are 3, 1, 2, 2 and 4, so the filter ">1" drops just the second day. The
    // third day, a Saturday, has incoming calls alone.
    g.SetRows(PD::gkDays,
              {GroupsRow("20260504", 1, 2, 61, 61, "25000"),
               GroupsRow("20260505", 0, 1, 10, 60, "1000"), GroupsRow("20260509", 2, 0, 0, 0, "0"),
               GroupsRow("20260510", 1, 1, 5, 60, "0"),
               GroupsRow("20260512", 0, 4, 400, 420, "99999")});
    // Eight calls against four: the filter ">4" keeps one row and hides the other.
    g.SetRows(PD::gkService, {GroupsRow("Исходящий", 0, 8, 471, 601, "77500"),
                              GroupsRow("Входящий", 4, 0, 0, 0, "0")});
    // One operator with its icon.
    PD::TGroupRow icon = GroupsRow("Оператор А", 0, 8, 471, 601, "77500");
    // The second operator stays without an icon, so the grid has a row of either sort.
    icon.HasIcon = true;
    icon.Icon = QStringLiteral("small_key");
    g.SetRows(PD::gkOperator, {icon, GroupsRow("Оператор Б", 4, 0, 0, 0, "0")});
    // The total row of a grid is read from this record, not added up from the rows shown. The
    // weekday rows have no calls here, yet their total reads 4 + 8 = 12.
    g.SetRows(PD::gkSumm, {GroupsRow("summ", 4, 8, 471, 601, "77500")});
}

using TFiller = std::function<void(const PD::TPhoneDetailGroups &, TAdvStringGrid &)>;

// One grid kind for the comparison test. Name also selects the grid in TGrids::Of, so the names in
// both places must agree. FixedRows is the number of header rows and therefore the index of the
// first data row.
struct TGridCase {
    const char *Name;
    TFiller Fill;
    int FixedRows;
    int FilterCol; // a count column
    // Must hide at least one row of its grid, as the test checks that fewer rows are visible
    // afterwards.
    const char *Filter;
};

// Built on the first call and kept, so later calls return the same list.
const std::vector<TGridCase> &GridCases() {
    static const std::vector<TGridCase> cases = {
        {"by counterpart",
         [](const auto &g, TAdvStringGrid &grid) { PDF::FillByAbonentsGrid(g, grid, true); }, 1, 6,
         ">2"},
        {"by counterpart and direction",
         [](const auto &g, TAdvStringGrid &grid) {
             // No lookup buttons here, while the case above asks for them, so the copy is tried
             // with and without.
             PDF::FillByAbonentsAndDirectGrid(g, grid, false);
         },
         2, 8, ">2"},
        {"by day", [](const auto &g, TAdvStringGrid &grid) { PDF::FillByDaysGrid(g, grid); }, 1, 3,
         ">1"},
        {"by day and direction",
         [](const auto &g, TAdvStringGrid &grid) { PDF::FillByDaysAndDirectGrid(g, grid); }, 2, 5,
         ">1"},
        {"by service", [](const auto &g, TAdvStringGrid &grid) { PDF::FillByServiceGrid(g, grid); },
         1, 2, ">4"},
        {"by operator",
         [](const auto &g, TAdvStringGrid &grid) { PDF::FillByOperatorGrid(g, grid); }, 1, 2, ">4"},
        {"by weekday",
         [](const auto &g, TAdvStringGrid &grid) { PDF::FillByWeekDaysGrid(g, grid); }, 1, 2, ">0"},
        {"by hour", [](const auto &g, TAdvStringGrid &grid) { PDF::FillByHoursGrid(g, grid); }, 1,
         2, ">0"},
    };
    return cases;
}

// The grids of the window with their captions.
struct TGrids {
    TAdvStringGrid Abon, AbonDir, Short, Oper, Region, OperReg, ZonePC, ZoneVTK, Service, Days,
        DaysDir, WeekDays, Hours;
    TGrids() {
        // The call takes its grids by position, in the order they are declared above. Swapping two
        // would still compile and would caption the wrong grid.
        PDF::SetGroupGridCaptions(Abon, AbonDir, Short, Oper, Region, OperReg, ZonePC, ZoneVTK,
                                  Service, Days, DaysDir, WeekDays, Hours);
    }
    // Finds the grid of a case by its exact name. A name that matches no branch falls through to
    // Hours, so a new entry in GridCases needs a branch here too.
    TAdvStringGrid &Of(const std::string &name) {
        if (name == "by counterpart")
            return Abon;
        if (name == "by counterpart and direction")
            return AbonDir;
        if (name == "by day")
            return Days;
        if (name == "by day and direction")
            return DaysDir;
        if (name == "by service")
            return Service;
        if (name == "by operator")
            return Oper;
        if (name == "by weekday")
            return WeekDays;
        return Hours;
    }
};

// A grid holding, cell by cell, what another grid shows: texts, value objects, check boxes,
// lookup buttons, icons, row and font colours.
void CopyAsFilled(const TAdvStringGrid &from, TAdvStringGrid &to) {
    // Sizes come first, since everything after them addresses cells by column and row.
    to.SetColCount(from.ColCount());
    to.SetRowCount(from.RowCount());
    to.SetFixedRows(from.FixedRows());
    to.SetFixedCols(from.FixedCols());
    to.SetFixedFooters(from.FixedFooters());
    for (int r = 0; r < from.RowCount(); ++r) {
        // A colour that is not set stays unset in the copy, rather than being written as an
        // invalid one.
        if (from.RowColor(r).isValid())
            to.SetRowColor(r, from.RowColor(r));
        for (int c = 0; c < from.ColCount(); ++c) {
            to.SetCells(c, r, from.Cells(c, r));
            if (from.FontColor(c, r).isValid())
                to.SetFontColor(c, r, from.FontColor(c, r));
            if (from.HasCheckBox(c, r))
                to.AddCheckBox(c, r, from.GetCheckBoxState(c, r));
            if (from.HasButton(c, r))
                to.AddBitmapButton(c, r, 17, 17, from.ButtonGlyph(c, r));
            // Just the presence of an icon is carried over. The pixmap has no picture of its own,
            // and Picture records that a bitmap is there, not what it shows.
            if (from.HasBitmap(c, r))
                to.AddBitmap(c, r, QPixmap(16, 16));
            // The numbers are copied into value objects of the target grid instead of passing the
            // source's pointer on. A cell without an object gives a null pointer, which fails both
            // casts, so nothing is created for it.
            Platform::TCellObject *o = from.Objects(c, r);
            if (auto *i = dynamic_cast<Korimo::Types::TIntCellValue *>(o)) {
                to.IntValueAt(c, r).Value = i->Value;
                to.IntValueAt(c, r).GraphPercent = i->GraphPercent;
            } else if (auto *f = dynamic_cast<Korimo::Types::TFloatCellValue *>(o)) {
                to.FloatValueAt(c, r).Value = f->Value;
                to.FloatValueAt(c, r).GraphPercent = f->GraphPercent;
            }
        }
    }
}

// Every cell as the export and the window read it.
std::vector<QString> Picture(const TAdvStringGrid &g) {
    // Turns each visible row into one line of text, so that two grids can be compared with a
    // single ==. Font colours are left out here; Exported covers them.
    std::vector<QString> out;
    for (int r = 0; r < g.RowCount(); ++r) {
        // A row hidden in one grid alone makes the two lists differ in length, so the comparison
        // covers filtering too.
        if (g.IsHiddenRow(r))
            continue;
        // An unset colour has the name of black, so a row without a colour and a black row read
        // alike.
        QString line = g.RowColor(r).name() + QLatin1Char('|');
        for (int c = 0; c < g.ColCount(); ++c) {
            line += g.Cells(c, r) + QLatin1Char('|');
            if (g.HasCheckBox(c, r))
                line += g.GetCheckBoxState(c, r) ? QStringLiteral("[x]") : QStringLiteral("[ ]");
            if (g.HasButton(c, r))
                line += QStringLiteral("[i]");
            if (g.HasBitmap(c, r))
                line += QStringLiteral("[icon]");
            // Integer and decimal cells are both read through their common base: the number they
            // sort by, then the bar's share cut to a whole percent.
            if (auto *v = dynamic_cast<Korimo::Types::TCommonCellValue *>(g.Objects(c, r))) {
                long double sort = 0;
                v->SortValue(sort);
                line += QStringLiteral("{%1;%2}").arg(double(sort)).arg(int(v->GraphPercent));
            }
        }
        out.push_back(line);
    }
    return out;
}

// The sheet a grid is exported to: values and formats of every cell.
std::vector<QString> Exported(TAdvStringGrid &g) {
    Platform::TWorkbook book;
    Korimo::Classes::Common::TAdvGridExcelIO io(&g);
    // Exporting from row and column 0 takes the header rows along with the data.
    io.GridStartRow = 0;
    io.GridStartCol = 0;
    io.XLSExport(book, QStringLiteral("Лист"));
    // The workbook counts sheets, rows and columns from 1, while the grid counts from 0.
    const Platform::TWorksheet &s = book.Sheet(1);
    std::vector<QString> out;
    for (int r = 1; r <= s.LastRow(); ++r) {
        QString line;
        for (int c = 1; c <= s.LastCol(); ++c) {
            // Formats belong to the comparison because a cell can hold the right value and still
            // be shown with another number format or colour.
            const Platform::TCellFormat f = s.Format(r, c);
            line += s.Value(r, c).ToString() + QLatin1Char(';') + f.NumFormat + QLatin1Char(';') +
                    f.FillColor.name() + f.FontColor.name() + QLatin1Char('|');
        }
        out.push_back(line);
    }
    return out;
}

} // namespace

// Checks chosen cells by column and row against numbers that follow from FillTables. Row 2 of Abon
// has 1 + 3 = 4 calls and 30 + 200 = 230 seconds. Row 1 has two incoming calls of 1536 bytes,
// which is 3072 bytes, shown as 3 kilobytes.
TEST(PhoneDetailGroupGrids, RowsShowTheirSumsTextsColoursAndTheTotal) {
    PD::TPhoneDetailGroups groups;
    FillTables(groups);
    TGrids grids;
    PDF::FillByAbonentsGrid(groups, grids.Abon, true);
    PDF::FillByAbonentsAndDirectGrid(groups, grids.AbonDir, false);
    PDF::FillByDaysGrid(groups, grids.Days);
    PDF::FillByWeekDaysGrid(groups, grids.WeekDays);
    const QString none;
    struct TCase {
        TAdvStringGrid *Grid;
        int Col, Row;
        QString Text;
    };
    // Data starts below the header rows: 9163333333, third in its table, is row 3 of Abon with one
    // header row but row 4 of AbonDir with two. The total comes right after the records, on rows 5
    // and 6.
    const TCase cases[] = {
        {&grids.Abon, 0, 2, QStringLiteral("2")},
        {&grids.Abon, 1, 2, QStringLiteral("9161111111")},
        {&grids.Abon, 2, 2, QStringLiteral("Иванов")},
        {&grids.Abon, 3, 2, CommonMethods::PhoneSpravName(QStringLiteral("S"))},
        {&grids.Abon, 3, 1, PD::TPhoneDetailBuild::SpravName('-')},
        {&grids.Abon, 6, 2, QStringLiteral("4")},
        {&grids.Abon, 7, 2, GridCells::SecToCell(230)},
        {&grids.Abon, 8, 1, GridCells::FloatToCell(Currency(3), 0)},
        {&grids.Abon, 9, 1, none}, // no SMS: an empty cell
        {&grids.Abon, 10, 2, GridCells::FloatToCell(Currency::FromRaw(32500), -1)},
        {&grids.Abon, 1, 5, QStringLiteral("ИТОГО: ")},
        {&grids.Abon, 6, 5, QStringLiteral("12")},
        {&grids.Abon, 10, 5, GridCells::FloatToCell(Currency::FromRaw(77500), -1)},
        // Outgoing, incoming, total, then the outgoing and billed seconds.
        {&grids.AbonDir, 6, 4, QStringLiteral("2")},
        {&grids.AbonDir, 7, 4, none},
        {&grids.AbonDir, 8, 4, QStringLiteral("2")},
        {&grids.AbonDir, 9, 4, GridCells::SecToCell(71)},
        {&grids.AbonDir, 10, 4, GridCells::SecToCell(121)},
        {&grids.AbonDir, 21, 6, GridCells::FloatToCell(Currency::FromRaw(77500), -1)},
        {&grids.Days, 1, 3, QStringLiteral("09.05.2026")},
        {&grids.Days, 2, 3, QStringLiteral("сб")},
        {&grids.Days, 3, 3, QStringLiteral("2")},
        // Seeded weekdays without calls show empty sums; the total comes from "summ".
        {&grids.WeekDays, 1, 1, QStringLiteral("Понедельник")},
        {&grids.WeekDays, 2, 1, none},
        {&grids.WeekDays, 2, 8, QStringLiteral("12")},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(c.Grid->Cells(c.Col, c.Row), c.Text)
            << c.Grid->RowCount() << " col " << c.Col << " row " << c.Row;
    // One header row, four counterparts and the total.
    EXPECT_EQ(grids.Abon.RowCount(), 6);
    // A header, seven weekdays and the total, although FillTables sets no weekday rows.
    EXPECT_EQ(grids.WeekDays.RowCount(), 9);
    // Directory colours by row, check boxes in column 0, the lookup buttons when asked for.
    const QColor partner = CommonMethods::PhoneSpravColor(QStringLiteral("P"));
    // Row 3 carries the directory letter 'P'. Comparing through rgb() disregards how the two
    // QColor objects store the colour.
    EXPECT_EQ(grids.Abon.RowColor(3).rgb(), partner.rgb());
    EXPECT_TRUE(grids.Abon.HasCheckBox(0, 3));
    // Row 5 is the total, which carries no check box.
    EXPECT_FALSE(grids.Abon.HasCheckBox(0, 5));
    EXPECT_TRUE(grids.Abon.HasButton(1, 3));
    EXPECT_FALSE(grids.AbonDir.HasButton(1, 3));
    // The operator's icon beside its name.
    PDF::FillByOperatorGrid(groups, grids.Oper);
    EXPECT_TRUE(grids.Oper.HasBitmap(1, 1));
    EXPECT_FALSE(grids.Oper.HasBitmap(1, 2));
    // Bars: each value's share of the column's largest.
    auto percent = [](const TAdvStringGrid &g, int c, int r) {
        // Meant for cells that hold a value object, since the result of the cast is used directly.
        return int(dynamic_cast<Korimo::Types::TCommonCellValue *>(g.Objects(c, r))->GraphPercent);
    };
    // The largest count among the records is 4. The total of 12 takes no part, or this share would
    // be 33.
    EXPECT_EQ(percent(grids.Abon, 6, 2), 100);
    EXPECT_EQ(percent(grids.Abon, 6, 3), 50);
    // 12500 of 32500 is 38.46 percent.
    EXPECT_EQ(percent(grids.Abon, 10, 3), 38);
}

// Each grid kind exists twice: one grid reads its rows from the group tables, the other holds its
// own copied cells. Both go through the same steps and are compared along the way, so a step that
// treats the two differently shows up near its cause.
TEST(PhoneDetailGroupGrids, SortFilterChecksAndExportMatchAGridFilledCellByCell) {
    PD::TPhoneDetailGroups groups;
    FillTables(groups);
    for (const TGridCase &gc : GridCases()) {
        SCOPED_TRACE(gc.Name);
        TGrids grids;
        TAdvStringGrid &sourced = grids.Of(gc.Name);
        gc.Fill(groups, sourced);
        ASSERT_TRUE(sourced.HasCheckBox(0, gc.FixedRows));
        TAdvStringGrid filled;
        CopyAsFilled(sourced, filled);
        EXPECT_FALSE(filled.HasCheckBox(0, sourced.RowCount() - 1));
        // Compared before anything is changed, so a later mismatch comes from a later step and not
        // from the copying.
        ASSERT_EQ(Picture(sourced), Picture(filled));
        for (TAdvStringGrid *g : {&sourced, &filled})
            for (int c = 2; c < g->ColCount(); ++c)
                g->SetSortStyle(c, Platform::ssFinancial);

        // A spacer row above, as the window adds, and every column sorted both ways.
        for (TAdvStringGrid *g : {&sourced, &filled})
            g->InsertRows(0, 1);
        // Each sort starts from the order the previous one left, and both grids pass through the
        // same sequence. Rows with equal values, such as the two counterparts with 4 calls, must
        // therefore end up in the same order in both.
        for (int c = 0; c < sourced.ColCount(); ++c)
            for (const TSortDirection d :
                 {TSortDirection::sdDescending, TSortDirection::sdAscending}) {
                sourced.SortByColumn(c, d);
                filled.SortByColumn(c, d);
                ASSERT_EQ(Picture(sourced), Picture(filled)) << "column " << c;
            }

        // Checked rows, a filter over the counts, and the export of what is shown.
        for (TAdvStringGrid *g : {&sourced, &filled}) {
            // The same position shows the same record in both grids, because their sorted pictures
            // have just matched.
            g->SetCheckBoxState(0, g->FixedRows() + 1, true);
            // For the counterparts the counts are 2, 4, 2 and 4, so ">2" keeps the two rows with
            // 4.
            g->Filter().append({gc.FilterCol, QString::fromLatin1(gc.Filter)});
            g->SetFilterActive(true);
        }
        EXPECT_EQ(Picture(sourced), Picture(filled));
        // Without this, a filter that hid nothing would pass the comparison above unnoticed.
        EXPECT_LT(sourced.VisibleRowCount(), sourced.RowCount());
        EXPECT_EQ(Exported(sourced), Exported(filled));
    }
}

// A directory change of a counterpart reaches the by-counterpart rows, so the grids reading
// them show it, also where the window wrote a cell over and cleared it again.
TEST(PhoneDetailGroupGrids, ADirectoryChangeReachesTheRowsTheGridsRead) {
    // No calls are read: the build's own tables are filled by hand, so that the directory change
    // can go through the build.
    PD::TPhoneDetailBuild build;
    FillTables(build.Groups());
    TGrids grids;
    PDF::FillByAbonentsGrid(build.Groups(), grids.Abon, false);
    TAdvStringGrid &g = grids.Abon;
    const int row = 3; // 9163333333, a partner
    // Text written into the cell covers what the table row gives for it.
    g.SetCells(2, row, QStringLiteral("на время"));
    build.SetAbonentDirectory(QStringLiteral("9163333333"), 'S', QStringLiteral("Петров"));
    // Clearing the cell uncovers the table's text, read anew: neither the covering text nor the
    // old "Партнер", but the alias set in between.
    g.SetCells(2, row, QString());
    EXPECT_EQ(g.Cells(2, row), QStringLiteral("Петров"));
    EXPECT_EQ(g.Cells(3, row), PD::TPhoneDetailBuild::SpravName('S'));
    // The colour follows the new letter without the grid being filled again.
    EXPECT_EQ(g.RowColor(row).rgb(), CommonMethods::PhoneSpravColor(QStringLiteral("S")).rgb());
    EXPECT_EQ(g.Cells(2, 2), QStringLiteral("Иванов")); // other rows keep theirs
    EXPECT_EQ(build.Groups()
                  .Table(PD::gkAbon)
                  .GetValue(QStringLiteral("9163333333"), QStringLiteral("AbonAlias")),
              QStringLiteral("Петров"));
    // A new build gives the tables new rows; the grid keeps reading the rows it was filled from.
    build.Groups().Recreate();
    // Rows a grid was filled from must stay readable after Recreate, even though the table itself
    // is already empty.
    EXPECT_EQ(g.Cells(1, row), QStringLiteral("9163333333"));
    EXPECT_TRUE(build.Groups().Rows(PD::gkAbon).empty());
}
