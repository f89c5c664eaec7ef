/*
 * Checks the way from a grid to an Excel workbook and back. TAdvGridExcelIO turns cells into typed
 * values with number formats, either by reading their text or from typed data kept beside it, and
 * its hooks can change text, type and format on the way. Exports go into a TWorkbook, directly or
 * under a file name whose workbook reaches the disk at TWorkbook::Commit, and the result is read
 * back with TExcelReader or from the sheet itself. Grid calls take the column first and count from
 * 0, while sheet calls take the row first and count from 1. Parsing depends on the process-wide
 * decimal separator, so tests that set it restore the old format settings.
 */
#include "forms/excelinfosheet.h"
#include "forms/gridexcel.h"
#include "platform/excel/excelreader.h"
#include "platform/excel/workbook.h"
#include "platform/rtl/formatsettings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using Korimo::Classes::Common::ExcelInfoSheet;
using Korimo::Classes::Common::TAdvGridExcelIO;
using Korimo::Classes::Common::TInsertInSheet;
using Platform::TAdvStringGrid;
using Platform::TExcelReader;
using Platform::TExcelValue;
using Platform::TSheetData;
using Platform::TWorkbook;

namespace {

// A report grid: blank top row 0, row numbers in column 0, titles in row 1.
void FillReportGrid(TAdvStringGrid &g) {
    g.SetColCount(5);
    g.SetRowCount(5);
    g.SetFixedRows(2);
    g.SetFixedCols(1);
    const QStringList titles = {QStringLiteral("N"), QStringLiteral("Номер"),
                                QStringLiteral("Длительность"), QStringLiteral("Стоимость"),
                                QStringLiteral("Дата")};
    for (int c = 0; c < 5; ++c)
        g.SetCells(c, 1, titles[c]);
    // The data rows cover what the export must tell apart: a number with leading zeros, a duration
    // of more than a day, an amount, a moment, and a text with markup.
    g.SetCells(1, 2, QStringLiteral("0079161234567"));
    g.SetCells(2, 2, QStringLiteral("27:15:00"));
    g.SetCells(3, 2, QStringLiteral("12.5"));
    g.SetCells(4, 2, QStringLiteral("10.07.2014 13:05"));
    g.SetCells(1, 3, QStringLiteral("<b>Итого</b>"));
    g.SetCells(3, 3, QStringLiteral("0.25"));
    g.SetCells(1, 4, QStringLiteral("скрытая"));
    // The hidden row has a text of its own, so a wrong export of it would show both in the row
    // count and in the cells.
    g.HideRow(4);
}

} // namespace

// Three exports use the same file name, and each adds a sheet to one workbook that stays in
// memory. The information sheet comes last, then Commit writes the file, and the second half of
// the test reads it from disk.
TEST(GridExcel, ThreeSheetsAMergeAndTheInfoSheetReadBack) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Детализация.xlsx"));
    const Rtl::TFormatSettings saved = Rtl::FormatSettings();
    // The amounts in the grid are written with a point and would be exported as texts under a
    // comma separator.
    Rtl::FormatSettings().DecimalSeparator = QLatin1Char('.');

    // Sheet 1: a plain layout from row 0 and column 0, with a merged title.
    TAdvStringGrid info;
    info.SetColCount(3);
    info.SetRowCount(6);
    info.SetCells(0, 0, QStringLiteral("Информация о телефоне"));
    // Column, row, width and height: three columns in one row, which the reader returns as
    // QRect(1, 1, 3, 1) in the sheet's counting.
    info.MergeCells(0, 0, 3, 1);
    info.SetCells(0, 5, QStringLiteral("E-Mail:"));
    info.SetCells(1, 5, QStringLiteral("ivanov@example.org"));
    TAdvGridExcelIO common(&info);
    // By default the export leaves out row 0 and column 0, as the report grid needs it. This
    // layout uses both, so both starts are set to 0.
    common.GridStartRow = 0;
    common.GridStartCol = 0;
    common.XLSExport(file, QStringLiteral("Информация о телефоне"));

    // Sheet 2: a report grid from row 1 and column 1, number columns forced to text.
    TAdvStringGrid report;
    FillReportGrid(report);
    TAdvGridExcelIO table(&report);
    int progressCalls = 0;
    // The total of 3 is the title row and the two visible data rows; the blank top row and the
    // hidden row do not count.
    table.OnProgress = [&](int row, int total) {
        ++progressCalls;
        EXPECT_EQ(total, 3);
        EXPECT_LE(row, total);
    };
    table.OnExportColumnFormat = [](int col, int, const QString &, bool &asString) {
        if (col == 1)
            asString = true;
    };
    // A colon without a point picks out durations such as 27:15:00, while "10.07.2014 13:05" has
    // points and keeps its own format. [h] counts hours past 24; a plain h would start again at 0
    // after each day.
    table.OnDateTimeFormat = [](int col, int, const QString &value, QString &format) {
        if (col >= 2 && value.contains(QLatin1Char(':')) && !value.contains(QLatin1Char('.')))
            format = QStringLiteral("[h]:mm:ss");
    };
    table.OnCellFormat = [](int, int, int, int, const QString &, Platform::TCellFormat &f) {
        f.FontName = QStringLiteral("Arial Cyr");
        f.FontSize = 10;
    };
    table.XLSExport(file, QStringLiteral("Полная детализация"));
    EXPECT_EQ(progressCalls, 3);

    // Sheet 3, then the information sheet with sheet 2 selected.
    TAdvGridExcelIO days(&report);
    // Row 3 and column 2 place the first exported cell at B3.
    days.XlsStartRow = 3;
    days.XlsStartCol = 2;
    days.XLSExport(file, QStringLiteral("По дням"));
    // The 2 is the sheet to be shown on opening, counted from 1, and not the place of the new
    // sheet, which goes last.
    ExcelInfoSheet::AppendInfoSheetInExcel(file, 2);
    // Nothing may reach the disk before Commit, however many exports have run.
    EXPECT_FALSE(QFile::exists(file));
    TWorkbook::Commit(file);
    Rtl::FormatSettings() = saved;

    TExcelReader r(file);
    EXPECT_EQ(
        r.SheetNames(),
        (QStringList{QStringLiteral("Информация о телефоне"), QStringLiteral("Полная детализация"),
                     QStringLiteral("По дням"), QStringLiteral("Информация о программе")}));
    EXPECT_EQ(r.ActiveSheet(), 2);

    const TSheetData s1 = r.ReadSheet(1);
    EXPECT_EQ(s1.Value(1, 1).ToString(), QStringLiteral("Информация о телефоне"));
    // Grid column 1 and row 5 become sheet row 6 and column 2.
    EXPECT_EQ(s1.Value(6, 2).ToString(), QStringLiteral("ivanov@example.org")); // cell B6
    EXPECT_EQ(s1.Merges, (QVector<QRect>{QRect(1, 1, 3, 1)}));

    const TSheetData s2 = r.ReadSheet(2);
    EXPECT_EQ(s2.LastRow, 3); // title row and two data rows; the hidden row is left out
    EXPECT_EQ(s2.LastCol, 4);
    EXPECT_EQ(s2.Value(1, 1).ToString(), QStringLiteral("Номер"));
    EXPECT_EQ(s2.Value(2, 1), TExcelValue::FromText(QStringLiteral("0079161234567")));
    EXPECT_EQ(s2.Value(2, 2).Kind, TExcelValue::vtDateTime);
    // A duration is stored in days: 27:15:00 is 98100 seconds, about 1.1354 days, so it is
    // multiplied back by 86400 and compared with a small tolerance.
    EXPECT_NEAR(s2.Value(2, 2).Number * 86400, 27 * 3600 + 15 * 60, 1e-6);
    EXPECT_EQ(s2.Value(2, 3), TExcelValue::FromNumber(12.5));
    // The grid text had no seconds; ToString writes a moment with them.
    EXPECT_EQ(s2.Value(2, 4).ToString(), QStringLiteral("10.07.2014 13:05:00"));
    EXPECT_EQ(s2.Value(3, 1).ToString(), QStringLiteral("Итого")); // tags removed
    EXPECT_EQ(s2.Value(3, 3), TExcelValue::FromNumber(0.25));

    const TSheetData s3 = r.ReadSheet(3);
    // The titles start at B3 as set above, and the cells before it, such as A1, stay empty.
    EXPECT_EQ(s3.Value(3, 2).ToString(), QStringLiteral("Номер")); // from B3
    EXPECT_TRUE(s3.Value(1, 1).IsEmpty());

    const TSheetData s4 = r.ReadSheet(4);
    // The texts are gathered from all cells, so the checks do not depend on where the information
    // sheet places them.
    QStringList texts;
    for (const Platform::TSheetCell &c : s4.Cells)
        texts.append(c.Value.ToString());
    EXPECT_TRUE(texts.contains(QStringLiteral("Отчет создан Информационной системой")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Кварнис")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Сайт программы:")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Разработчик:")));
    // The row is found by its label because the version and the creation time are checked by
    // position beside and below it. Sheet rows start at 1, so 0 can stand for not found.
    const int versionRow = [&] {
        for (const Platform::TSheetCell &c : s4.Cells)
            if (c.Value.ToString() == QStringLiteral("Версия програмы:"))
                return c.Row;
        return 0;
    }();
    ASSERT_GT(versionRow, 0);
    EXPECT_EQ(s4.Value(versionRow, 2).ToString(), QStringLiteral("18.05 [07.09.2018]"));
    // The time of creation differs on each run, so just its shape is checked: two-digit day and
    // month, four-digit year, hours and minutes.
    const QString created = s4.Value(versionRow + 1, 2).ToString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{2}\\.\\d{2}\\.\\d{4} \\d{2}:\\d{2}$"))
                    .match(created)
                    .hasMatch())
        << created.toStdString();
    // The marks for version and date must have been replaced; one left over would mean that its
    // value was never filled in.
    EXPECT_FALSE(texts.contains(QStringLiteral("<%version%>")));
    EXPECT_FALSE(texts.contains(QStringLiteral("<%create_data%>")));
}

// The sheet is appended, then "B" is added behind it, then it is appended again. It must end up
// once and in last place, and the second call's number must select "B".
TEST(GridExcel, InfoSheetIsAppendedOnceAndLast) {
    TWorkbook wb;
    wb.AddSheet(QStringLiteral("A"));
    ExcelInfoSheet::AppendInfoSheet(wb, 1);
    wb.AddSheet(QStringLiteral("B"));
    ExcelInfoSheet::AppendInfoSheet(wb, 2);
    EXPECT_EQ(wb.SheetNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B"),
                                            QStringLiteral("Информация о программе")}));
    EXPECT_EQ(wb.ActiveSheet(), 2);
}

TEST(GridExcel, OverwriteIntoTemplateKeepsItsCells) {
    // A template with headers in rows 1-2 and a second sheet, as the directory exports use.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Телефоны.xlsx"));
    {
        TWorkbook tpl;
        Platform::TWorksheet &list = tpl.AddSheet(QStringLiteral("Список телефонов"));
        list.SetText(1, 1, QStringLiteral("Номер телефона"));
        // Here the arguments are row, column, rows and columns: two rows of one column, which is
        // read back as QRect(1, 1, 1, 2). The grid's MergeCells takes the column first.
        list.Merge(1, 1, 2, 1);
        // Row 4, column 3 is where the grid cell in column 2, row 1 will land. That cell is never
        // filled, so the old text shows whether an empty cell overwrites.
        list.SetText(4, 3, QStringLiteral("старое"));
        tpl.AddSheet(QStringLiteral("Информация")).SetText(3, 1, QStringLiteral("Список"));
        // The template has to be on disk before the export, which picks it up by its file name.
        tpl.SaveToFile(file);
    }
    TAdvStringGrid g;
    g.SetColCount(3);
    g.SetRowCount(2);
    g.SetCells(0, 0, QStringLiteral("9161234567"));
    g.SetCells(1, 0, QStringLiteral("Иванов"));
    g.SetCells(0, 1, QStringLiteral("9167654321"));
    TAdvGridExcelIO io(&g);
    io.GridStartRow = 0;
    io.GridStartCol = 0;
    // The first two rows hold the headings, so the data begins in row 3: grid row 0 goes to sheet
    // row 3 and grid row 1 to sheet row 4.
    io.XlsStartRow = 3;
    io.XlsStartCol = 1;
    // Each column is forced to text, so the ten-digit phone numbers do not turn into numbers.
    io.OnExportColumnFormat = [](int, int, const QString &, bool &asString) { asString = true; };
    // The overwrite mode writes into the existing sheet of this name. The check on the sheet names
    // proves that no further sheet is added.
    io.XLSExport(file, QStringLiteral("Список телефонов"), -1, 1,
                 TInsertInSheet::InsertInSheet_OverwriteCells);
    TWorkbook::Commit(file);

    TExcelReader r(file);
    EXPECT_EQ(r.SheetNames(),
              (QStringList{QStringLiteral("Список телефонов"), QStringLiteral("Информация")}));
    const TSheetData s = r.ReadSheet(1);
    EXPECT_EQ(s.Value(1, 1).ToString(), QStringLiteral("Номер телефона"));
    EXPECT_EQ(s.Merges, (QVector<QRect>{QRect(1, 1, 1, 2)}));
    EXPECT_EQ(s.Value(3, 1).ToString(), QStringLiteral("9161234567"));
    EXPECT_EQ(s.Value(3, 2).ToString(), QStringLiteral("Иванов"));
    EXPECT_EQ(s.Value(4, 1).ToString(), QStringLiteral("9167654321"));
    EXPECT_TRUE(s.Value(4, 3).IsEmpty()); // an empty grid cell overwrites
    // The second sheet is not part of the export and must come through unchanged.
    EXPECT_EQ(r.ReadSheet(2).Value(3, 1).ToString(), QStringLiteral("Список"));
}

TEST(GridExcel, ImportPlacesSheetCellsAtGridCells) {
    // The macro is a string literal supplied by the build, joined at compile time with the rest of
    // the path.
    const QString file = QStringLiteral(TARVEXA_FIXTURES "/excel/basic_2003.xml");
    TAdvStringGrid g;
    TAdvGridExcelIO io(&g);
    io.XLSImport(file); // defaults: A1 to grid column 1, row 1
    // The grid grows to hold the sheet plus the free row 0 and column 0, which is why cell (0, 0)
    // is empty.
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.ColCount(), 6);
    EXPECT_EQ(g.Cells(1, 1), QStringLiteral("Счёт №"));
    EXPECT_EQ(g.Cells(3, 1), QStringLiteral("12345"));
    EXPECT_EQ(g.Cells(2, 3), QStringLiteral("10.07.2014"));
    EXPECT_TRUE(g.Cells(0, 0).isEmpty());

    TAdvStringGrid named;
    TAdvGridExcelIO byName(&named);
    byName.GridStartRow = 0;
    byName.GridStartCol = 0;
    // Starting at sheet row 3 and writing from grid row 0 skips the two rows above, so the third
    // row of the named sheet becomes the first of the grid.
    byName.XlsStartRow = 3;
    byName.XLSImport(file, QStringLiteral("Сводная страница"));
    EXPECT_EQ(named.RowCount(), 2);
    EXPECT_EQ(named.Cells(0, 0), QStringLiteral("Дата"));
    // A sheet name that is not in the file raises an error instead of leaving the grid as it is.
    EXPECT_THROW(byName.XLSImport(file, QStringLiteral("Нет")), Platform::EExcelError);
}

// Goes through the texts CellValue reads as numbers, durations or dates, and those it must leave
// as text because a number would change what the user sees.
TEST(GridExcel, CellValueRules) {
    const Rtl::TFormatSettings saved = Rtl::FormatSettings();
    Rtl::FormatSettings().DecimalSeparator = QLatin1Char('.');
    struct Case {
        QString text;
        TExcelValue::TKind kind;
        double number;
    };
    // Up to 15 digits become a number, counting those after the separator, so 12345678901234.56
    // with 16 stays text. Blanks may group digits only in exact threes after a first group of one
    // to three. Leading zeros, a missing digit on either side of the separator and an exponent
    // keep the text. Times are parts of a day, so 0:05 is 5/1440, and dates count days: 29.02.2016
    // is 42429, and its 9:05 adds 545/1440.
    const std::vector<Case> cases = {
        {QStringLiteral("42"), TExcelValue::vtNumber, 42},
        {QStringLiteral("-3.5"), TExcelValue::vtNumber, -3.5},
        {QStringLiteral("0"), TExcelValue::vtNumber, 0},
        {QStringLiteral("0.75"), TExcelValue::vtNumber, 0.75},
        {QStringLiteral("007"), TExcelValue::vtText, 0},              // leading zeros stay
        {QStringLiteral("1234567890123456"), TExcelValue::vtText, 0}, // past 15 digits
        {QStringLiteral("1,5"), TExcelValue::vtText, 0},              // not the current separator
        {QStringLiteral(" 5"), TExcelValue::vtText, 0},
        {QString::fromUtf8("12\u00A0345"), TExcelValue::vtNumber, 12345}, // grid grouping
        {QString::fromUtf8("-1\u00A0234\u00A0567.25"), TExcelValue::vtNumber, -1234567.25},
        {QStringLiteral("1 000"), TExcelValue::vtNumber, 1000},
        {QString::fromUtf8("12\u00A034"), TExcelValue::vtText, 0},   // not groups of three
        {QString::fromUtf8("012\u00A0345"), TExcelValue::vtText, 0}, // a code
        {QStringLiteral("0:05"), TExcelValue::vtDateTime, 5.0 / 1440},
        {QStringLiteral("100:00:00"), TExcelValue::vtDateTime, 100.0 / 24},
        {QStringLiteral("31.12.2014"), TExcelValue::vtDateTime, 42004},
        {QStringLiteral("32.12.2014"), TExcelValue::vtText, 0},
        {QStringLiteral("=A1+1"), TExcelValue::vtText, 0},
        {QStringLiteral(""), TExcelValue::vtEmpty, 0},
        {QStringLiteral("5 "), TExcelValue::vtText, 0},
        {QStringLiteral("-"), TExcelValue::vtText, 0},
        {QStringLiteral("-0"), TExcelValue::vtNumber, 0},
        {QStringLiteral("-007"), TExcelValue::vtText, 0},
        {QStringLiteral("1."), TExcelValue::vtText, 0},
        {QStringLiteral(".5"), TExcelValue::vtText, 0},
        {QStringLiteral("1.2.3"), TExcelValue::vtText, 0},
        {QStringLiteral("123456789012345"), TExcelValue::vtNumber, 123456789012345.0},
        {QStringLiteral("12345678901234.56"), TExcelValue::vtText, 0}, // 16 digits
        {QStringLiteral("1 234 567"), TExcelValue::vtNumber, 1234567},
        {QStringLiteral("1234 567"), TExcelValue::vtText, 0}, // first group over three
        {QStringLiteral("1 2345"), TExcelValue::vtText, 0},   // a group of four
        {QStringLiteral("1 234 "), TExcelValue::vtText, 0},   // trailing blank
        {QStringLiteral("1  234"), TExcelValue::vtText, 0},   // two blanks
        {QStringLiteral("1e5"), TExcelValue::vtText, 0},
        {QString::fromUtf8("\u0661\u0662"), TExcelValue::vtText, 0}, // digits, not ASCII
        {QStringLiteral("123456:59:59"), TExcelValue::vtDateTime, 123456.0 / 24 + 3599.0 / 86400},
        {QStringLiteral("1234567:00"), TExcelValue::vtText, 0}, // hours of seven digits
        {QStringLiteral("0:60"), TExcelValue::vtText, 0},
        {QStringLiteral("0:5"), TExcelValue::vtText, 0},
        {QStringLiteral("1:05:"), TExcelValue::vtText, 0},
        {QStringLiteral("1:05:7"), TExcelValue::vtText, 0},
        {QStringLiteral("-1:05"), TExcelValue::vtText, 0},
        {QStringLiteral("29.02.2016 9:05"), TExcelValue::vtDateTime, 42429 + 545.0 / 1440},
        {QStringLiteral("29.02.2015"), TExcelValue::vtText, 0},
        {QStringLiteral("10.07.2014 23:59:59"), TExcelValue::vtDateTime, 41830 + 86399.0 / 86400},
        {QStringLiteral("10.07.2014 24:00"), TExcelValue::vtText, 0},
        {QStringLiteral("10.07.2014 123:00"), TExcelValue::vtText, 0},
        {QStringLiteral("10.07.2014 12:00:"), TExcelValue::vtText, 0},
        {QStringLiteral("10.07.2014T12:00"), TExcelValue::vtText, 0},
        {QStringLiteral("10.07.20145"), TExcelValue::vtText, 0},
        {QStringLiteral("1.07.2014"), TExcelValue::vtText, 0},
        {QStringLiteral("10.7.2014"), TExcelValue::vtText, 0},
    };
    for (const Case &c : cases) {
        const TExcelValue v = TAdvGridExcelIO::CellValue(c.text);
        EXPECT_EQ(v.Kind, c.kind) << c.text.toStdString();
        // The number column means nothing for texts and empty cells, so it is compared just for
        // numbers and moments.
        if (c.kind == TExcelValue::vtNumber || c.kind == TExcelValue::vtDateTime) {
            EXPECT_NEAR(v.Number, c.number, 1e-9) << c.text.toStdString();
        }
    }
    // The number format keeps what the grid shows: grouping and decimals.
    const std::vector<std::pair<QString, QString>> formats = {
        {QStringLiteral("42"), QString()},
        {QStringLiteral("250.5000"), QStringLiteral("0.0000")},
        {QString::fromUtf8("12\u00A0345"), QStringLiteral("#,##0")},
        {QString::fromUtf8("1\u00A0234.50"), QStringLiteral("#,##0.00")},
        {QStringLiteral("-0.125"), QStringLiteral("0.000")},
        {QStringLiteral("1 000 000.12345678"), QStringLiteral("#,##0.00000000")},
        {QStringLiteral("0:05"), QStringLiteral("h:mm")},
        {QStringLiteral("100:00:00"), QStringLiteral("h:mm:ss")},
        {QStringLiteral("31.12.2014"), QStringLiteral("dd.mm.yyyy")},
        {QStringLiteral("31.12.2014 9:05"), QStringLiteral("dd.mm.yyyy hh:mm")},
        {QStringLiteral("31.12.2014 09:05:30"), QStringLiteral("dd.mm.yyyy hh:mm:ss")},
        {QStringLiteral("Москва"), QString()},
    };
    // The second argument receives the number format. It copies the look of the text: "250.5000"
    // has four decimals and gives "0.0000", and a grouped number gives "#,##0". Plain whole
    // numbers and texts leave it empty.
    for (const auto &[text, format] : formats) {
        QString got;
        TAdvGridExcelIO::CellValue(text, &got);
        EXPECT_EQ(got, format) << text.toStdString();
    }
    // The separator is read at each call: "1,5" was a text in the table above and is 1.5 now.
    Rtl::FormatSettings().DecimalSeparator = QLatin1Char(',');
    EXPECT_EQ(TAdvGridExcelIO::CellValue(QStringLiteral("1,5")), TExcelValue::FromNumber(1.5));
    EXPECT_EQ(TAdvGridExcelIO::CellValue(QString::fromUtf8("-1\u00A0234,25")),
              TExcelValue::FromNumber(-1234.25));
    EXPECT_EQ(TAdvGridExcelIO::CellValue(QStringLiteral("1,")).Kind, TExcelValue::vtText);
    Rtl::FormatSettings() = saved;
}

// Cells down a column change style from row to row and back: each written cell has the format
// of its own grid cell, the number format of its value and what the format hook adds.
TEST(GridExcel, StylesChangingDownAColumnKeepEachCellsFormat) {
    const Rtl::TFormatSettings saved = Rtl::FormatSettings();
    Rtl::FormatSettings().DecimalSeparator = QLatin1Char('.');
    // Styles: 0 plain, 1 bold on grey, 2 red italic; a row's style comes back after others.
    const int styles[] = {0, 0, 1, 2, 1, 0, 2, 2, 1, 0, 1};
    // Six values with different number formats, one of them empty. They are dealt out by row plus
    // column, so neighbours down and across a column differ in format.
    const struct {
        QString Text;
        QString NumFormat;
    } values[] = {
        {QStringLiteral("12.5"), QStringLiteral("0.0")},
        {QStringLiteral("Москва"), QString()},
        {QStringLiteral("10.07.2014"), QStringLiteral("dd.mm.yyyy")},
        {QStringLiteral("7"), QString()},
        {QString::fromUtf8("1\u00A0234"), QStringLiteral("#,##0")},
        {QString(), QString()},
    };
    const int rows = int(std::size(styles));
    TAdvStringGrid g;
    g.SetColCount(3);
    g.SetRowCount(rows);
    g.SetFixedRows(0);
    g.SetFixedCols(0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 3; ++c) {
            // For example row 7, column 2 takes value 9 % 6 = 3, the text "7".
            g.SetCells(c, r, values[(r + c) % std::size(values)].Text);
            // The two flags of SetFontStyle are bold and italic, so style 1 is bold and style 2,
            // which passes false first, is italic without bold.
            if (styles[r] == 1) {
                g.SetFontStyle(c, r, true);
                g.SetCellColor(c, r, QColor(0xC0, 0xC0, 0xC0));
            } else if (styles[r] == 2) {
                g.SetFontStyle(c, r, false, true);
                g.SetFontColor(c, r, Qt::red);
            }
        }
    TAdvGridExcelIO io(&g);
    io.GridStartRow = 0;
    io.GridStartCol = 0;
    io.Options.ExportHardBorders = true;
    // The hook makes every third row larger.
    io.OnCellFormat = [](int, int row, int, int, const QString &, Platform::TCellFormat &f) {
        // The row passed in is the grid row counted from 0, so rows 0, 3, 6 and 9 get size 12,
        // which are sheet rows 1, 4, 7 and 10.
        f.FontSize = row % 3 == 0 ? 12 : 10;
    };
    TWorkbook wb;
    io.XLSExport(wb, QStringLiteral("Лист"));
    Rtl::FormatSettings() = saved;

    const Platform::TWorksheet &sheet = wb.Sheet(1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 3; ++c) {
            // The expected format starts from a default one and is compared as a whole, so a
            // property carried over from the row above fails the check even though no line here
            // names it. The border is expected on empty cells too.
            Platform::TCellFormat want;
            want.NumFormat = values[(r + c) % std::size(values)].NumFormat;
            want.Border = true;
            want.FontSize = r % 3 == 0 ? 12 : 10;
            want.Bold = styles[r] == 1;
            want.Italic = styles[r] == 2;
            if (styles[r] == 1)
                want.FillColor = QColor(0xC0, 0xC0, 0xC0);
            if (styles[r] == 2)
                want.FontColor = QColor(Qt::red);
            EXPECT_EQ(sheet.Format(r + 1, c + 1), want) << r << "," << c;
            // The expected value comes from CellValue itself, whose rules have a test of their
            // own; here it matters that each cell gets its own value.
            EXPECT_EQ(sheet.Value(r + 1, c + 1),
                      TAdvGridExcelIO::CellValue(values[(r + c) % std::size(values)].Text))
                << r << "," << c;
        }
}

// Cells drawn from a source are written by the typed value the source gives beside the text:
// a text stays text however it looks, amounts, counts, durations and moments are numbers that
// equal the value behind the text, whatever the text's separators. Cells without a typed value,
// and stored cells over the source, are read from their texts as before.
TEST(GridExcel, SourcedCellsAreWrittenByTheirTypedValues) {
    using Platform::TCellData;
    using Rtl::Currency;
    const Rtl::TFormatSettings saved = Rtl::FormatSettings();
    Rtl::FormatSettings().DecimalSeparator = QLatin1Char('.');
    // Amounts count ten-thousandths and are rounded as shown, halves away from zero: -12350 is
    // -1.235 and becomes -1.24, and 25000 is 2.5 and becomes 3 without decimals. The count shown
    // as "1.234" is 1234, and 98100 seconds are 27:15:00. A typed empty text still gives an empty
    // cell.
    const struct {
        const char *Text;
        TCellData Data;
        TExcelValue Value;
        const char *NumFormat;
    } cases[] = {
        // Texts that read as numbers.
        {"100", TCellData::Text(), TExcelValue::FromText(QStringLiteral("100")), ""},
        {"9161234567", TCellData::Text(), TExcelValue::FromText(QStringLiteral("9161234567")), ""},
        {"0123", TCellData::Text(), TExcelValue::FromText(QStringLiteral("0123")), ""},
        {"1e5", TCellData::Text(), TExcelValue::FromText(QStringLiteral("1e5")), ""},
        {"10.07.2014", TCellData::Text(), TExcelValue::FromText(QStringLiteral("10.07.2014")), ""},
        // Amounts: grouped by blanks with a comma, past 15 digits, rounded as shown.
        {"1 234,50", TCellData::Amount(Currency::FromRaw(12345000), 2),
         TExcelValue::FromNumber(1234.5), "0.00"},
        {"123456789012.3456", TCellData::Amount(Currency::FromRaw(1234567890123456), 4),
         TExcelValue::FromNumber(123456789012.3456), "0.0000"},
        {"12.35", TCellData::Amount(Currency::FromRaw(123450), 2), TExcelValue::FromNumber(12.35),
         "0.00"},
        {"-1.24", TCellData::Amount(Currency::FromRaw(-12350), 2), TExcelValue::FromNumber(-1.24),
         "0.00"},
        {"3", TCellData::Amount(Currency::FromRaw(25000), 0), TExcelValue::FromNumber(3), ""},
        // Counts: a point as the thousands separator is no decimal point.
        {"1.234", TCellData::Count(1234), TExcelValue::FromNumber(1234), "#,##0"},
        {"999", TCellData::Count(999), TExcelValue::FromNumber(999), ""},
        // Durations and moments.
        {"27:15:00", TCellData::Seconds(98100), TExcelValue::FromDateTime(98100 / 86400.0),
         "h:mm:ss"},
        {"10.07.2014 13:05:00", TCellData::DateTime(41830 + 47100 / 86400.0),
         TExcelValue::FromDateTime(41830 + 47100 / 86400.0), "dd.mm.yyyy hh:mm:ss"},
        // An empty text stays an empty cell; no typed value: the text is read.
        {"", TCellData::Amount(Currency(), 2), TExcelValue(), ""},
        {"42", TCellData(), TExcelValue::FromNumber(42), ""},
        {"Москва", TCellData(), TExcelValue::FromText(QStringLiteral("Москва")), ""},
    };
    const int n = int(std::size(cases));
    TAdvStringGrid g;
    // One column for each case. The source ignores the row, so all three rows would show the same
    // without the stored cells in the last one.
    g.SetColCount(n);
    g.SetRowCount(3);
    g.SetFixedRows(0);
    g.SetFixedCols(0);
    // The first function gives the text and the last the typed value for the same cell; the three
    // between are left empty. Both hold references to the local table, so the grid must not be
    // drawn once it is gone.
    g.SetCellSource([&](int col, int) { return QString::fromUtf8(cases[col].Text); }, {}, {}, {},
                    [&](int col, int) { return cases[col].Data; });
    // Row 2: stored texts over the source are read as texts are.
    g.SetCells(0, 2, QStringLiteral("7"));
    // Column 11 is the count 999 in the source. The stored text has no typed value beside it, so
    // it is read as the decimal 1.234.
    g.SetCells(11, 2, QStringLiteral("1.234"));
    TAdvGridExcelIO io(&g);
    io.GridStartRow = 0;
    io.GridStartCol = 0;
    TWorkbook wb;
    io.XLSExport(wb, QStringLiteral("Лист"));
    const Platform::TWorksheet &sheet = wb.Sheet(1);
    for (int c = 0; c < n; ++c)
        for (int r : {1, 2, 3}) {
            // Sheet row 3 is grid row 2, where these two columns hold the stored texts; they are
            // checked after the loop.
            if (r == 3 && (c == 0 || c == 11))
                continue;
            EXPECT_EQ(sheet.Value(r, c + 1), cases[c].Value) << cases[c].Text;
            EXPECT_EQ(sheet.Format(r, c + 1).NumFormat, QString::fromUtf8(cases[c].NumFormat))
                << cases[c].Text;
        }
    EXPECT_EQ(sheet.Value(3, 1), TExcelValue::FromNumber(7));
    EXPECT_EQ(sheet.Value(3, 12), TExcelValue::FromNumber(1.234));
    // A hook that changes a number's text has it read from the new text.
    io.OnGetCellText = [](int col, int, QString &text) {
        if (col == 11)
            text = QStringLiteral("5");
    };
    io.XLSExport(wb, QStringLiteral("Лист"));
    // The second export under the same name lands in sheet 1 again, where 999 has now become 5.
    EXPECT_EQ(wb.Sheet(1).Value(1, 12), TExcelValue::FromNumber(5));
    // Having the hook in place is not enough to drop a typed value: its text is unchanged in this
    // column, so "100" stays text and does not become a number.
    EXPECT_EQ(wb.Sheet(1).Value(1, 1), TExcelValue::FromText(QStringLiteral("100")));
    Rtl::FormatSettings() = saved;
}

// An amount is written as the double nearest to the decimal it shows, also where its units
// pass the 53 bits a double holds exactly; plain integers and days keep their formats.
TEST(GridExcel, TypedAmountsKeepTheirDigitsAndPlainNumbersAndDaysTheirFormats) {
    using Platform::TCellData;
    using Rtl::Currency;
    // Raw units are ten-thousandths. 10000000000000003 lies above 2 to the power of 53, so turning
    // it into a double before dividing would make it 10000000000000004 and lose the last digit
    // shown. The last two rows sit at the edge of 64 bits, where rounding to two decimals or to
    // none must not overflow: .5807 becomes .58, or carries into the whole number.
    const struct {
        qint64 Raw;
        int Decimals;
        const char *Shown; // the decimal the cell shows
    } amounts[] = {
        {12345000, 2, "1234.50"},
        {-12350, 2, "-1.24"},
        {10000000000000003, 4, "1000000000000.0003"},
        {123456789012345673, 4, "12345678901234.5673"},
        {-27021597764222978, 4, "-2702159776422.2978"},
        {9223372036854775625, 4, "922337203685477.5625"},
        {9223372036854775807, 2, "922337203685477.58"},
        {-9223372036854775807, 0, "-922337203685478"},
    };
    const int n = int(std::size(amounts));
    TAdvStringGrid g;
    // Two columns more than there are amounts: one for the plain integer, one for the date.
    g.SetColCount(n + 2);
    g.SetRowCount(1);
    g.SetFixedRows(0);
    g.SetFixedCols(0);
    for (int c = 0; c < n; ++c)
        g.SetCells(c, 0, QString::fromLatin1(amounts[c].Shown),
                   TCellData::Amount(Currency::FromRaw(amounts[c].Raw), amounts[c].Decimals));
    g.SetCells(n, 0, QStringLiteral("12345"), TCellData::Integer(12345));
    g.SetCells(n + 1, 0, QStringLiteral("09.05.2026"), TCellData::Date(46151));
    TAdvGridExcelIO io(&g);
    io.GridStartRow = 0;
    io.GridStartCol = 0;
    TWorkbook wb;
    io.XLSExport(wb, QStringLiteral("Лист"));
    const Platform::TWorksheet &sheet = wb.Sheet(1);
    // strtod gives the double nearest to the decimal shown, and the comparison has no tolerance,
    // so an error in the last bit already fails.
    for (int c = 0; c < n; ++c)
        EXPECT_EQ(sheet.Value(1, c + 1),
                  TExcelValue::FromNumber(std::strtod(amounts[c].Shown, nullptr)))
            << amounts[c].Shown;
    EXPECT_EQ(sheet.Value(1, n + 1), TExcelValue::FromNumber(12345));
    // An integer gets no number format, unlike a count, which is grouped by thousands from 1234
    // on.
    EXPECT_EQ(sheet.Format(1, n + 1).NumFormat, QString());
    EXPECT_EQ(sheet.Value(1, n + 2), TExcelValue::FromDateTime(46151));
    // A date has no time part in its format, although it is stored as a day number like a moment
    // is.
    EXPECT_EQ(sheet.Format(1, n + 2).NumFormat, QStringLiteral("dd.mm.yyyy"));
}
