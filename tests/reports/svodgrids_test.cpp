// The per-phone report grids filled from summaries made by hand.

#include "analysis/phonesvod.h"
#include "forms/gridcells.h"
#include "platform/excel/workbook.h"
#include "platform/grid/advstringgrid.h"
#include "reports/svodgrids.h"
#include "reports/svodgridsheet.h"

#include <gtest/gtest.h>

namespace {

using Korimo::Classes::CalcPhoneSvod::TPhoneSvod;
using Korimo::Classes::Common::GridCells;
using Korimo::Forms::SvodReport::TOTAL_ROW;
using Korimo::Forms::SvodReport::TSvodGrids;
using Platform::TAdvStringGrid;

// A text that does not parse fails the test but lets it run on, because the ASSERT macros of
// GoogleTest cannot be used in a function that returns a value.
Rtl::Currency SvodgridsMoney(const char *text) {
    Rtl::Currency c;
    EXPECT_TRUE(Rtl::Currency::TryParse(QString::fromLatin1(text), c)) << text;
    return c;
}

// The size of a merged cell as columns by rows, asked at its top left cell: "5x1" is five columns
// wide, "1x2" two rows high.
QString Span(const TAdvStringGrid &g, int col, int row) {
    const QPoint p = g.CellSpan(col, row);
    return QStringLiteral("%1x%2").arg(p.x()).arg(p.y());
}

TEST(SvodGrids, LayoutsShareTheFilterRowCaptionsAndFooter) {
    // The preparing functions share one signature, a grid and the number of phones, so a plain
    // function pointer is enough to run the same checks over each layout.
    struct TCase {
        const char *Name;
        void (*Prepare)(TAdvStringGrid &, int);
        int Cols, FixedRows;
        bool CheckBoxes, Bitmap;
    };
    // FixedRows includes the filter row, so 3 means two caption rows and 4 means three. The four
    // columns of the last two layouts are those before any data: filling their rows adds a column
    // for each month or service met.
    const TCase cases[] = {
        {"PROSTOY", TSvodGrids::PrepareProstoyGrid, 22, 3, true, true},
        {"POLNIY", TSvodGrids::PreparePolniyGrid, 55, 4, true, true},
        {"Rouming", TSvodGrids::PrepareRoumingGrid, 20, 4, true, true},
        {"WeekHour", TSvodGrids::PrepareWeekHourGrid, 39, 3, true, false},
        {"LIMITS", TSvodGrids::PrepareLimitsGrid, 21, 3, true, false},
        {"ByMonth", TSvodGrids::PrepareByMonthGrid, 4, 2, false, false},
        {"ByServices_Phones", TSvodGrids::PrepareServicesByPhoneGrid, 4, 2, false, false},
    };
    for (const TCase &c : cases) {
        // Zero phones must still give a whole grid with its footer. For "PROSTOY" and n = 2 there
        // are 3 + 2 + 1 = 6 rows: phones in rows 3 and 4, the footer in row 5.
        for (int n : {0, 2}) {
            SCOPED_TRACE(
                QStringLiteral("%1 n=%2").arg(QString::fromLatin1(c.Name)).arg(n).toStdString());
            TAdvStringGrid g;
            c.Prepare(g, n);
            EXPECT_EQ(g.ColCount(), c.Cols);
            EXPECT_EQ(g.FixedRows(), c.FixedRows);
            EXPECT_EQ(g.RowCount(), c.FixedRows + n + 1);
            EXPECT_EQ(g.FixedFooters(), 1);
            EXPECT_EQ(g.FixedCols(), 1);
            EXPECT_EQ(g.RowHeights(0), 19);
            EXPECT_EQ(g.Cells(0, 1), QStringLiteral("NN"));
            EXPECT_EQ(g.SortColumn(), 1);
            EXPECT_EQ(g.HasBitmap(0, 1), c.Bitmap);
            // Check boxes from the lower caption rows to the last phone row.
            EXPECT_EQ(g.HasCheckBox(0, g.RowCount() - 2),
                      c.CheckBoxes && (n > 0 || c.FixedRows > 2));
            // With n = 0 the row just above the footer is the lowest caption row, which is why the
            // check before this one depends on the number of fixed rows. The footer and the top
            // caption row have no box with any number of phones.
            EXPECT_FALSE(g.HasCheckBox(0, g.RowCount() - 1));
            EXPECT_FALSE(g.HasCheckBox(0, 1));
        }
    }
}

TEST(SvodGrids, EqualCaptionsAreMerged) {
    TAdvStringGrid p;
    TSvodGrids::PrepareProstoyGrid(p, 1);
    // Row 1 is the first caption row, below the filter row. A column with the same caption in both
    // rows becomes one cell two rows high.
    EXPECT_EQ(Span(p, 0, 1), QStringLiteral("1x2"));
    EXPECT_EQ(Span(p, 1, 1), QStringLiteral("1x2"));
    EXPECT_EQ(p.Cells(11, 1), QStringLiteral("Расход"));
    // The group covers columns 11 to 15, and the caption checked next belongs to the last of them,
    // so a column added inside the group shifts both.
    EXPECT_EQ(Span(p, 11, 1), QStringLiteral("5x1"));
    EXPECT_EQ(p.Cells(15, 2), QStringLiteral("Всего без аб/пл"));
    EXPECT_EQ(Span(p, 16, 1), QStringLiteral("2x1"));
    EXPECT_EQ(Span(p, 18, 1), QStringLiteral("2x1"));
    EXPECT_EQ(p.Cells(19, 2), QStringLiteral("Разница"));

    TAdvStringGrid f;
    TSvodGrids::PreparePolniyGrid(f, 1);
    EXPECT_EQ(Span(f, 1, 1), QStringLiteral("1x3"));
    EXPECT_EQ(f.Cells(7, 1), QStringLiteral("Кол-во соединений"));
    // Merged both ways: two columns over caption rows 1 and 2, while row 3 keeps a caption of its
    // own for each column.
    EXPECT_EQ(Span(f, 7, 1), QStringLiteral("2x2"));
    EXPECT_EQ(f.Cells(7, 3), QStringLiteral("Исход"));
    // Groups may be nested: five columns share the top caption, and the first three of them share
    // another one in the row below.
    EXPECT_EQ(Span(f, 9, 1), QStringLiteral("5x1"));
    EXPECT_EQ(Span(f, 9, 2), QStringLiteral("3x1"));
    EXPECT_EQ(f.Cells(10, 3), QStringLiteral("Мин (окр)"));
    EXPECT_EQ(Span(f, 18, 1), QStringLiteral("2x2"));
    EXPECT_EQ(f.Cells(44, 1), QStringLiteral("Короткие/сервисные номера"));
    EXPECT_EQ(Span(f, 44, 1), QStringLiteral("3x2"));
    EXPECT_EQ(f.Cells(46, 3), QStringLiteral("Затраты (руб.)"));
    EXPECT_EQ(Span(f, 47, 1), QStringLiteral("1x3"));
    EXPECT_EQ(Span(f, 51, 1), QStringLiteral("2x2"));
    EXPECT_EQ(Span(f, 53, 1), QStringLiteral("2x2"));
    EXPECT_EQ(f.Cells(54, 3), QStringLiteral("На организацию"));

    TAdvStringGrid r;
    TSvodGrids::PrepareRoumingGrid(r, 1);
    EXPECT_EQ(Span(r, 7, 1), QStringLiteral("1x3"));
    EXPECT_EQ(Span(r, 8, 1), QStringLiteral("4x1"));
    EXPECT_EQ(Span(r, 12, 1), QStringLiteral("2x2"));
    EXPECT_EQ(Span(r, 18, 1), QStringLiteral("2x2"));
    EXPECT_EQ(r.Cells(19, 3), QStringLiteral("Вход. затраты"));

    TAdvStringGrid w;
    TSvodGrids::PrepareWeekHourGrid(w, 1);
    // Seven weekdays take columns 3 to 9 and the 24 hours columns 10 to 33, so the last caption of
    // each group is checked at its right edge.
    EXPECT_EQ(Span(w, 3, 1), QStringLiteral("7x1"));
    EXPECT_EQ(w.Cells(9, 2), QStringLiteral("Вс"));
    EXPECT_EQ(Span(w, 10, 1), QStringLiteral("24x1"));
    EXPECT_EQ(w.Cells(33, 2), QStringLiteral("23-24"));
    EXPECT_EQ(Span(w, 38, 1), QStringLiteral("1x2"));

    TAdvStringGrid l;
    TSvodGrids::PrepareLimitsGrid(l, 1);
    // The three groups follow each other without a gap: 9 to 13, 14 to 17 and 18 to 20, the last
    // column of the 21.
    EXPECT_EQ(Span(l, 9, 1), QStringLiteral("5x1"));
    EXPECT_EQ(Span(l, 14, 1), QStringLiteral("4x1"));
    EXPECT_EQ(Span(l, 18, 1), QStringLiteral("3x1"));
    EXPECT_EQ(Span(l, 7, 1), QStringLiteral("1x2"));
}

TEST(SvodGrids, DifferenceBelowOneCentIsEmpty) {
    struct TCase {
        const char *Plata, *Calculated, *Shown;
    };
    // The figure shown is Plata less Calculated with its sign: 90 against 100 gives -10. The limit
    // works on both sides, so 0.004 and -0.004 give an empty cell and exactly 0.01 is shown. A
    // Plata of 0 leaves the cell empty although the difference would be -50.
    const TCase cases[] = {
        {"0", "50", ""},        // no operator's total
        {"100.004", "100", ""}, // below a cent
        {"99.996", "100", ""},  {"100.01", "100", "0.01"}, {"90", "100", "-10"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Plata);
        TPhoneSvod s(QStringLiteral("1"));
        s.total_plata_Ref() = SvodgridsMoney(c.Plata);
        s.TotalMoneyCalculated_with_abon_and_other_Ref() = SvodgridsMoney(c.Calculated);
        TAdvStringGrid p, f;
        TSvodGrids::PrepareProstoyGrid(p, 1);
        TSvodGrids::PreparePolniyGrid(f, 1);
        TSvodGrids::FillProstoyRow(p, 0, s);
        TSvodGrids::FillPolniyRow(f, 0, s, true);
        // An empty expectation is turned into the cell text of a zero amount, so the test follows
        // whatever GridCells writes for zero.
        const QString shown = GridCells::FloatToCell(SvodgridsMoney(c.Shown[0] ? c.Shown : "0"));
        EXPECT_EQ(p.Cells(19, 3), shown);
        EXPECT_EQ(f.Cells(52, 4), shown);
    }
}

TEST(SvodGrids, RowsAndFooter) {
    TPhoneSvod a(QStringLiteral("9160000001"));
    a.SetPhoneNumAsInReestr(QStringLiteral("+7 (916) 000-00-01"));
    a.SetSotrudName(QStringLiteral("Иванов"));
    a.TotalCallsCount_Ref() = 1234;
    a.Total_Inp_Sec_Ref() = 60;
    a.Total_Out_Sec_Ref() = 3601;
    // Together with the next value this makes 3071 bytes, one short of three full units of 1024,
    // so rounding to the nearest would show 3 and not 2.
    a.Internet_Inp_Bytes_Ref() = 1023;
    a.Internet_Out_Bytes_Ref() = 2048;
    a.abon_plata_Ref() = SvodgridsMoney("10");
    a.other_plata_Ref() = SvodgridsMoney("2.5");
    a.Total_Out_Sec_RoundBySecAfter60_Ref() = 120;
    a.Total_Out_Sec_RoundByMinutes_Ref() = 180;
    // Weekdays are counted from 1 and hours from 0. Day 7 therefore goes to column 9, the last
    // weekday, and hour 23 to column 33, the last hour.
    a.WeekDays_Cost()[7] = SvodgridsMoney("3");
    a.Hours_Cost()[23] = SvodgridsMoney("4");
    TPhoneSvod total(QStringLiteral("TOTAL"));
    total.TotalCallsCount_Ref() = 1234;

    TAdvStringGrid p;
    TSvodGrids::PrepareProstoyGrid(p, 2);
    // The index counts phones from 0 and not grid rows: index 1 lands in row 4 below the three
    // fixed rows and is numbered "2". TOTAL_ROW stands for the footer, here row 5, which gets no
    // number.
    TSvodGrids::FillProstoyRow(p, 1, a);
    TSvodGrids::FillProstoyRow(p, TOTAL_ROW, total);
    EXPECT_EQ(p.Cells(0, 4), QStringLiteral("2"));
    EXPECT_EQ(p.Cells(1, 4), QStringLiteral("+7 (916) 000-00-01"));
    EXPECT_EQ(p.Cells(6, 4), GridCells::IntToCell(1234));
    // Incoming and outgoing seconds together: 60 + 3601 = 3661, one hour, one minute and one
    // second.
    EXPECT_EQ(p.Cells(7, 4), QStringLiteral("1:01:01"));
    EXPECT_EQ(p.Cells(9, 4), QStringLiteral("2")); // (1023 + 2048) / 1024, rounded down
    EXPECT_EQ(p.Cells(16, 4), GridCells::FloatToCell(SvodgridsMoney("12.5")));
    EXPECT_EQ(p.Cells(1, 3), QString()); // the first phone row stays as prepared
    EXPECT_EQ(p.Cells(1, 5), QStringLiteral("ИТОГО: "));
    EXPECT_EQ(p.Cells(0, 5), QString());
    EXPECT_EQ(p.Cells(6, 5), GridCells::IntToCell(1234));

    TAdvStringGrid f;
    TSvodGrids::PreparePolniyGrid(f, 1);
    // The flag chooses between the two rounded times of the summary: true shows the 120 seconds
    // rounded by seconds after the first 60, false the 180 rounded by whole minutes. The second
    // call writes over the same row.
    TSvodGrids::FillPolniyRow(f, 0, a, true);
    EXPECT_EQ(f.Cells(10, 4), QStringLiteral("0:02:00"));
    TSvodGrids::FillPolniyRow(f, 0, a, false);
    EXPECT_EQ(f.Cells(10, 4), QStringLiteral("0:03:00"));

    TAdvStringGrid w;
    TSvodGrids::PrepareWeekHourGrid(w, 1);
    TSvodGrids::FillWeekHourRow(w, 0, a);
    EXPECT_EQ(w.Cells(9, 3), GridCells::FloatToCell(SvodgridsMoney("3")));
    EXPECT_EQ(w.Cells(33, 3), GridCells::FloatToCell(SvodgridsMoney("4")));
    EXPECT_EQ(w.Cells(3, 3), QString());
}

// The sheet of a summary grid is written from the figures behind its cells: an amount past
// the fifteen digits a text is read back by is a number, and the values keep to their rows
// when the grid is sorted. Texts are read as before.
TEST(SvodGrids, SheetsAreWrittenFromTheFiguresNotFromTheirTextsReadBack) {
    using Platform::TExcelValue;
    // The raw value counts ten-thousandths. The amount has sixteen significant digits, one more
    // than a text read back would keep.
    const Rtl::Currency big = Rtl::Currency::FromRaw(123456789012345600); // 12345678901234.56
    TPhoneSvod a(QStringLiteral("9160000001")), b(QStringLiteral("9160000002"));
    // Staff number and department are texts made of digits; the sheet is expected to hold them as
    // numbers.
    a.SetTabelNum(QStringLiteral("495"));
    a.SetDepartment(QStringLiteral("1200"));
    a.Sotrud_Total_Money_Ref() = big;
    a.TotalCallsCount_Ref() = 1234;
    // One day, one hour, one minute and one second. In the sheet a time is a part of a day, 90061
    // / 86400, so this one is greater than 1.
    a.Total_Out_Sec_Ref() = 90061;
    b.SetTabelNum(QStringLiteral("17"));
    b.Sotrud_Total_Money_Ref() = Money("1.5");
    b.TotalCallsCount_Ref() = 2;
    TPhoneSvod total(QStringLiteral("TOTAL"));
    total.Sotrud_Total_Money_Ref() = big + Money("1.5");

    TAdvStringGrid g;
    TSvodGrids::PrepareProstoyGrid(g, 2);
    TSvodGrids::FillProstoyRow(g, 0, a);
    TSvodGrids::FillProstoyRow(g, 1, b);
    TSvodGrids::FillProstoyRow(g, TOTAL_ROW, total);
    // b's row first: the cells' values go with their rows.
    g.SetSortStyle(6, Platform::ssFinancial);
    // The rows were filled with a first; ordering by calls, 2 before 1234, swaps them. The three
    // assertions after it make sure of the swap, since the expected sheet values below are given
    // for the sorted rows.
    g.SortByColumn(6, Platform::TSortDirection::sdAscending);
    ASSERT_EQ(g.Cells(3, 3), QStringLiteral("17"));
    ASSERT_EQ(g.Cells(3, 4), QStringLiteral("495"));
    ASSERT_EQ(g.Cells(11, 4), GridCells::FloatToCell(big));

    Platform::TWorkbook book;
    Korimo::Forms::SvodReport::ExportGridToSheet(g, book, QStringLiteral("Простой"));
    const Platform::TWorksheet &sheet = book.Sheet(1);
    // Grid row r, column c is sheet row r, column c.
    const struct {
        // The cases name the column first, as the grid does, while the sheet is asked with the row
        // first.
        int Col, Row;
        TExcelValue Value;
    } cases[] = {
        {3, 3, TExcelValue::FromNumber(17)},
        {3, 4, TExcelValue::FromNumber(495)},
        {5, 4, TExcelValue::FromNumber(1200)},
        {6, 3, TExcelValue::FromNumber(2)},
        {6, 4, TExcelValue::FromNumber(1234)},
        {7, 4, TExcelValue::FromDateTime(90061 / 86400.0)},
        {11, 3, TExcelValue::FromNumber(1.5)},
        {11, 4, TExcelValue::FromNumber(12345678901234.56)},
        {11, 5, TExcelValue::FromNumber(12345678901236.06)},
    };
    // The last case is the footer: 12345678901234.56 + 1.5 = 12345678901236.06, which keeps its
    // kopecks only if the figure and not its text is written.
    for (const auto &c : cases)
        EXPECT_EQ(sheet.Value(c.Row, c.Col), c.Value)
            << c.Col << "," << c.Row << " \"" << g.Cells(c.Col, c.Row).toStdString() << "\"";
}

TEST(SvodGrids, LimitsByType) {
    struct TCase {
        const char *Type;
        bool InReestr;
        // Columns 7 to 17 as one "|"-joined text.
        const char *Cells;
    };
    // The type decides which limits are shown. "T" and "F" fill column 8 with one limit for
    // everything, "M" fills columns 9 to 13 from the money limits and "V" the same columns from
    // the volumes. A negative limit reads "Б/Л", for -1 and -5 alike. Columns 14 to 17 are two
    // pairs of answers, of which "N" has just the second and "F" neither. A phone outside the
    // directory gets the message alone, whatever its limits are.
    const TCase cases[] = {
        {"A", true, "descr|||||||Да|Нет|Да|Нет"},
        {"N", true, "descr|||||||||Да|Нет"},
        {"T", true, "descr|-1 total||||||Да|Нет|Да|Нет"},
        {"F", true, "descr|100|||||||||"},
        {"M", true, "descr||1|2|Б/Л|4|5|Да|Нет|Да|Нет"},
        {"V", true, "descr||10|20|30|Б/Л|50|Да|Нет|Да|Нет"},
        {"F", false, "Нет в справочнике \"Сотрудники\"||||||||||"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Type) + (c.InReestr ? "" : " not in directory"));
        TPhoneSvod s(QStringLiteral("1"));
        s.InReestr = c.InReestr;
        // A reference, so the assignments below change the summary that is passed to the grid.
        auto &L = s.Limits();
        L.limit_type = QString::fromLatin1(c.Type);
        L.limit_type_descript = QStringLiteral("descr");
        // The same limits are set for each type, and nearly all differ, so a type that reads a
        // field of another type shows a wrong number.
        L.limit_money_Full = 100;
        L.limit_money_Total = -1;
        L.limit_money_Local = 1;
        L.limit_money_MG = 2;
        L.limit_money_rouming = -5;
        L.limit_money_SMS = 4;
        L.limit_money_Internet = 5;
        L.limit_volume_Local = 10;
        L.limit_volume_MG = 20;
        L.limit_volume_rouming = 30;
        L.limit_volume_SMS = -1;
        L.limit_volume_Internet = 50;
        L.call_to_sotrud_pay_org = true;
        L.abon_plata_pay_org = true;
        s.na_sotrudnika_with_abon_and_other_Ref() = SvodgridsMoney("1.5");
        TAdvStringGrid g;
        TSvodGrids::PrepareLimitsGrid(g, 1);
        TSvodGrids::FillLimitsRow(g, 0, s);
        QStringList cells;
        for (int col = 7; col <= 17; ++col)
            cells << g.Cells(col, 3);
        // The case table writes the total limit as "-1 total" to show where it comes from; here it
        // becomes the text the cell has.
        QString expected = QString::fromUtf8(c.Cells);
        expected.replace(QStringLiteral("-1 total"), QStringLiteral("Б/Л"));
        EXPECT_EQ(cells.join(QLatin1Char('|')), expected);
        EXPECT_EQ(g.Cells(18, 3), GridCells::FloatToCell(SvodgridsMoney("1.5")));
        EXPECT_EQ(g.Objects(18, 3), nullptr); // plain texts
    }
    TPhoneSvod total(QStringLiteral("TOTAL"));
    // A total belongs to no directory entry, yet the footer must not show the message about a
    // missing one, so column 7 stays empty. With no phones the footer is row 3, right below the
    // fixed rows.
    total.InReestr = false;
    total.TotalMoneyCalculated_with_abon_and_other_Ref() = SvodgridsMoney("7");
    TAdvStringGrid g;
    TSvodGrids::PrepareLimitsGrid(g, 0);
    TSvodGrids::FillLimitsRow(g, TOTAL_ROW, total);
    EXPECT_EQ(g.Cells(1, 3), QStringLiteral("ИТОГО: "));
    EXPECT_EQ(g.Cells(7, 3), QString());
    EXPECT_EQ(g.Cells(20, 3), GridCells::FloatToCell(SvodgridsMoney("7")));
}

TEST(SvodGrids, MonthColumnsOrderedAndCaptioned) {
    TPhoneSvod a(QStringLiteral("1")), b(QStringLiteral("2")), total(QStringLiteral("TOTAL"));
    // Keys are the year followed by the month. The empty key holds amounts without a date, and
    // "2018xx" below has a readable year with an unreadable month.
    a.Monthes.Add(QStringLiteral("201801"), {1, {}, SvodgridsMoney("5")});
    a.Monthes.Add(QStringLiteral(""), {1, {}, SvodgridsMoney("7")});
    b.Monthes.Add(QStringLiteral("201712"), {1, {}, SvodgridsMoney("2")});
    b.Monthes.Add(QStringLiteral("2018xx"), {1, {}, SvodgridsMoney("1")});
    // The footer of this grid is filled from the months of the total, so the phones have to be
    // added to it first.
    for (const TPhoneSvod *s : {&a, &b})
        total.IncPhoneSvod(*s);
    TAdvStringGrid g;
    TSvodGrids::PrepareByMonthGrid(g, 2);
    TSvodGrids::FillByMonthRow(g, 0, a);
    TSvodGrids::FillByMonthRow(g, 1, b);
    TSvodGrids::FillByMonthRow(g, TOTAL_ROW, total);
    // Four fixed columns and one for each of the four different keys. They stand in the order of
    // the keys and not of filling: January 2018 was met before December 2017 but comes after it,
    // and the key with the unreadable month is last.
    ASSERT_EQ(g.ColCount(), 8);
    EXPECT_EQ(g.Cells(4, 1), QStringLiteral("Не привязаны к дате (аб.плата, прочие платежи)"));
    EXPECT_EQ(g.Cells(5, 1), QStringLiteral("Декабрь 2017"));
    EXPECT_EQ(g.Cells(6, 1), QStringLiteral("Январь 2018"));
    EXPECT_EQ(g.Cells(7, 1), QStringLiteral("Месяц не определен: [-1] 2018"));
    EXPECT_EQ(g.ColWidths(4), 120);
    EXPECT_EQ(g.ColWidths(5), 100);
    // The cells moved with their columns.
    EXPECT_EQ(g.Cells(4, 2), GridCells::FloatToCell(SvodgridsMoney("7")));
    EXPECT_EQ(g.Cells(6, 2), GridCells::FloatToCell(SvodgridsMoney("5")));
    EXPECT_EQ(g.Cells(5, 3), GridCells::FloatToCell(SvodgridsMoney("2")));
    EXPECT_EQ(g.Cells(6, 4), GridCells::FloatToCell(SvodgridsMoney("5")));
    EXPECT_EQ(g.Cells(1, 4), QStringLiteral("ИТОГО: "));

    // Without a readable year the month is not shown, although "01" is a valid one.
    EXPECT_EQ(TSvodGrids::MonthKeyToCaption(QStringLiteral("abcd01")),
              QStringLiteral("Год не определен: [-1]"));
    // A month that is a number but outside the calendar throws, unlike letters, which get a
    // caption saying that the month is not known.
    EXPECT_THROW(TSvodGrids::MonthKeyToCaption(QStringLiteral("201813")), std::exception);
}

TEST(SvodGrids, ServiceColumnsMatchCaptionsWithoutCase) {
    TPhoneSvod a(QStringLiteral("1")), b(QStringLiteral("2"));
    // One caption is added here in two spellings and one of them twice; all three amounts must end
    // in one column: 1 + 2 + 0.5 = 3.5.
    a.Services.Add(QStringLiteral("Исходящий"), {SvodgridsMoney("1")});
    a.Services.Add(QStringLiteral("ИСХОДЯЩИЙ"), {SvodgridsMoney("2")});
    a.Services.Add(QStringLiteral("ABON_PLATA"), {SvodgridsMoney("100")});
    a.Services.Add(QStringLiteral("Исходящий"), {SvodgridsMoney("0.5")});
    b.Services.Add(QStringLiteral("исходящий"), {SvodgridsMoney("4")});
    b.Services.Add(QStringLiteral("SMS"), {SvodgridsMoney("1.1")});
    TAdvStringGrid g;
    TSvodGrids::PrepareServicesByPhoneGrid(g, 2);
    TSvodGrids::FillServicesByPhoneRow(g, 0, a);
    TSvodGrids::FillServicesByPhoneRow(g, 1, b);
    // Filled after the phones, because the footer adds up their amounts: 3.5 + 4 = 7.5 in column
    // 4.
    TSvodGrids::FillServicesByPhoneRow(g, TOTAL_ROW, TPhoneSvod(QStringLiteral("TOTAL")));
    ASSERT_EQ(g.ColCount(), 7);
    // Columns stand in the order in which the services are met, and the first spelling becomes the
    // caption. The key "ABON_PLATA" is shown under a readable name.
    EXPECT_EQ(g.Cells(4, 1), QStringLiteral("Исходящий"));
    EXPECT_EQ(g.Cells(5, 1), QStringLiteral("Абон.плата"));
    EXPECT_EQ(g.Cells(6, 1), QStringLiteral("SMS"));
    EXPECT_EQ(g.Cells(4, 2), GridCells::FloatToCell(SvodgridsMoney("3.5")));
    EXPECT_EQ(g.Cells(4, 3), GridCells::FloatToCell(SvodgridsMoney("4")));
    EXPECT_EQ(g.Cells(1, 4), QStringLiteral("ИТОГО: "));
    // The total summary has no services: the footer sums the phones.
    EXPECT_EQ(g.Cells(4, 4), GridCells::FloatToCell(SvodgridsMoney("7.5")));
    EXPECT_EQ(g.Cells(5, 4), GridCells::FloatToCell(SvodgridsMoney("100")));
    EXPECT_EQ(g.Cells(6, 4), GridCells::FloatToCell(SvodgridsMoney("1.1")));
}

} // namespace
