#include "platform/excel/excelreader.h"
#include "platform/excel/workbook.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <clocale>
#include <cstdio>
#include <locale.h>

using namespace Platform;

namespace {

// One part of a written package; empty when it cannot be read.
QByteArray PartXml(const QString &path, const char *part) {
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z)
        return {};
    QByteArray xml;
    if (zip_file_t *f = zip_fopen(z, part, 0)) {
        char buf[4096];
        for (zip_int64_t n; (n = zip_fread(f, buf, sizeof buf)) > 0;)
            xml.append(buf, qsizetype(n));
        zip_fclose(f);
    }
    zip_close(z);
    return xml;
}

// The XML of the first sheet as written into the file; empty when it cannot be read.
QByteArray FirstSheetXml(const QString &path) {
    return PartXml(path, "xl/worksheets/sheet1.xml");
}

} // namespace

TEST(Workbook, WrittenSheetsReadBackThroughOurReader) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.xlsx"));
    TWorkbook wb;
    TWorksheet &a = wb.AddSheet(QStringLiteral("Информация о телефоне"));
    a.SetText(1, 1, QStringLiteral("Сотрудник"));
    a.SetText(6, 2, QStringLiteral("ivanov@example.org"));
    a.Merge(1, 1, 1, 3);
    TCellFormat bold;
    bold.Bold = true;
    bold.FillColor = QColor(0xC0, 0xC0, 0xC0);
    bold.FontName = QStringLiteral("Arial Cyr");
    bold.FontSize = 10;
    a.SetFormat(1, 1, bold);
    a.SetColumnWidth(1, 30);
    a.SetColumnHidden(4, true);

    TWorksheet &b = wb.AddSheet(QStringLiteral("Полная детализация"));
    b.SetText(1, 1, QStringLiteral("Номер"));
    b.SetText(2, 1, QStringLiteral("0079161234567")); // text keeps its leading zeros
    b.SetNumber(2, 2, 12.5);
    TCellFormat duration;
    duration.NumFormat = QStringLiteral("[h]:mm:ss");
    b.SetCell(2, 3, TExcelValue::FromDateTime(27.25 / 24), duration);
    b.SetDateTime(2, 4, 41830);
    b.SetValue(2, 5, TExcelValue::FromBool(true));
    b.SetTabColor(QColor(0, 0, 255));

    TWorksheet &c = wb.AddSheet(QStringLiteral("По дням"), 1); // in front
    c.SetText(3, 2, QStringLiteral("третий"));
    EXPECT_EQ(wb.SheetNames(),
              (QStringList{QStringLiteral("По дням"), QStringLiteral("Информация о телефоне"),
                           QStringLiteral("Полная детализация")}));
    wb.MoveSheet(3, 1);
    wb.SetActiveSheet(3);
    wb.SaveToFile(path);

    TExcelReader r(path);
    EXPECT_EQ(r.Format(), TWorkbookFormat::Xlsx);
    EXPECT_EQ(r.SheetNames(),
              (QStringList{QStringLiteral("Полная детализация"), QStringLiteral("По дням"),
                           QStringLiteral("Информация о телефоне")}));
    EXPECT_EQ(r.ActiveSheet(), 3);
    const TSheetData info = r.ReadSheet(QStringLiteral("Информация о телефоне"));
    EXPECT_EQ(info.Value(6, 2).ToString(), QStringLiteral("ivanov@example.org"));
    EXPECT_EQ(info.Value(1, 1).ToString(), QStringLiteral("Сотрудник"));
    EXPECT_EQ(info.Merges, (QVector<QRect>{QRect(1, 1, 3, 1)}));
    const TSheetData full = r.ReadSheet(1);
    EXPECT_EQ(full.LastRow, 2);
    EXPECT_EQ(full.LastCol, 5);
    EXPECT_EQ(full.Value(2, 1), TExcelValue::FromText(QStringLiteral("0079161234567")));
    EXPECT_EQ(full.Value(2, 2), TExcelValue::FromNumber(12.5));
    EXPECT_EQ(full.Value(2, 3).Kind, TExcelValue::vtDateTime); // by its number format
    EXPECT_NEAR(full.Value(2, 3).Number, 27.25 / 24, 1e-9);
    EXPECT_EQ(full.Value(2, 4).ToString(), QStringLiteral("10.07.2014"));
    EXPECT_EQ(full.Value(2, 5).Kind, TExcelValue::vtBoolean);
    EXPECT_EQ(r.ReadSheet(2).Value(3, 2).ToString(), QStringLiteral("третий"));

    // Loaded back into a model, the sheets and merges are there to append to.
    TWorkbook again = TWorkbook::LoadFromFile(path);
    EXPECT_EQ(again.SheetNames(), r.SheetNames());
    EXPECT_EQ(again.Sheet(3).Merges(), (QVector<QRect>{QRect(1, 1, 3, 1)}));
}

TEST(Workbook, OpenBuildsOneWorkbookPerFileUntilCommitted) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    TWorkbook &first = TWorkbook::Open(path);
    first.AddSheet(QStringLiteral("Первый")).SetText(1, 1, QStringLiteral("1"));
    EXPECT_TRUE(TWorkbook::IsOpen(dir.path() + QStringLiteral("/./book.xlsx")));
    TWorkbook &same = TWorkbook::Open(path);
    EXPECT_EQ(&first, &same);
    same.AddSheet(QStringLiteral("Второй"));
    EXPECT_FALSE(QFile::exists(path)); // nothing is written before the end
    TWorkbook::Commit(path);
    EXPECT_FALSE(TWorkbook::IsOpen(path));
    ASSERT_TRUE(QFile::exists(path));

    // A later export into the same file starts from what the file holds.
    TWorkbook &later = TWorkbook::Open(path);
    EXPECT_EQ(later.SheetNames(),
              (QStringList{QStringLiteral("Первый"), QStringLiteral("Второй")}));
    later.AddSheet(QStringLiteral("Третий"));
    TWorkbook::Discard(path);
    EXPECT_EQ(TExcelReader(path).SheetCount(), 2);
}

TEST(Workbook, RefusesWhatExcelRefuses) {
    TWorkbook wb;
    TWorksheet &s = wb.AddSheet(QStringLiteral("Лист"));
    for (const QString &name :
         {QString(), QStringLiteral("лист"), QStringLiteral("a/b"), QStringLiteral("[x]"),
          QStringLiteral("'x"), QString(32, QLatin1Char('x'))})
        EXPECT_THROW(wb.AddSheet(name), EExcelError) << name.toStdString();
    EXPECT_NO_THROW(wb.AddSheet(QString(31, QLatin1Char('x'))));
    EXPECT_NO_THROW(s.SetText(ExcelMaxRows, ExcelMaxCols, QStringLiteral("last")));
    EXPECT_THROW(s.SetText(ExcelMaxRows + 1, 1, QStringLiteral("x")), EExcelError);
    EXPECT_THROW(s.SetText(1, ExcelMaxCols + 1, QStringLiteral("x")), EExcelError);
    EXPECT_THROW(s.SetText(0, 1, QStringLiteral("x")), EExcelError);
    EXPECT_THROW(wb.Sheet(3), EExcelError);
}

TEST(Workbook, SheetOrderKeepsTheSelectedSheet) {
    TWorkbook wb;
    for (const char *n : {"A", "B", "C", "D"})
        wb.AddSheet(QString::fromLatin1(n));
    wb.SetActiveSheet(2); // B
    wb.MoveSheet(4, 1);   // D A B C
    EXPECT_EQ(wb.Sheet(wb.ActiveSheet()).Name(), QStringLiteral("B"));
    wb.AddSheet(QStringLiteral("E"), 1); // E D A B C
    EXPECT_EQ(wb.Sheet(wb.ActiveSheet()).Name(), QStringLiteral("B"));
    wb.MoveSheet(wb.ActiveSheet(), 5); // E D A C B
    EXPECT_EQ(wb.ActiveSheet(), 5);
    wb.RemoveSheet(1);
    EXPECT_EQ(wb.Sheet(wb.ActiveSheet()).Name(), QStringLiteral("B"));
    wb.RemoveSheet(wb.ActiveSheet());
    EXPECT_EQ(wb.ActiveSheet(), 3);
    EXPECT_EQ(wb.SheetNames(),
              (QStringList{QStringLiteral("D"), QStringLiteral("A"), QStringLiteral("C")}));
}

TEST(Workbook, FailedWriteLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.xlsx"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    TWorkbook wb;
    wb.AddSheet(QStringLiteral("x")).SetText(1, 1, QStringLiteral("new"));
    EXPECT_THROW(wb.SaveToFile(dir.filePath(QStringLiteral("no/such/folder/x.xlsx"))), EExcelError);
    wb.SaveToFile(path);
    EXPECT_EQ(TExcelReader(path).ReadSheet(1).Value(1, 1).ToString(), QStringLiteral("new"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temp left
}

TEST(Workbook, DefaultPaletteColours) {
    EXPECT_EQ(ExcelColorIndex(1), QColor(0, 0, 0));
    EXPECT_EQ(ExcelColorIndex(2), QColor(255, 255, 255));
    EXPECT_EQ(ExcelColorIndex(14), QColor(0x00, 0x80, 0x80));
    EXPECT_EQ(ExcelColorIndex(56), QColor(0x33, 0x33, 0x33));
    EXPECT_FALSE(ExcelColorIndex(0).isValid());
    EXPECT_FALSE(ExcelColorIndex(57).isValid());
}

TEST(Workbook, AMergeReplacesTheMergesItOverlaps) {
    TWorksheet s(QStringLiteral("Лист"));
    s.Merge(2, 1, 2, 2);  // A2:B3
    s.Merge(10, 1, 1, 3); // A10:C10
    s.Merge(1, 5, 1, 1);  // one cell: no merge
    s.Merge(3, 2, 1, 2);  // B3:C3 overlaps A2:B3
    EXPECT_EQ(s.Merges(), (QVector<QRect>{QRect(1, 10, 3, 1), QRect(2, 3, 2, 1)}));
    s.Merge(11, 1, 2, 1); // below all others
    EXPECT_EQ(s.Merges().size(), 3);
    s.Clear();
    EXPECT_TRUE(s.Merges().isEmpty());
}

TEST(Workbook, FormatsAndFrozenPanesReadBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("formats.xlsx"));
    TWorkbook wb;
    TWorksheet &s = wb.AddSheet(QStringLiteral("Платежи"));
    TCellFormat bold;
    bold.Bold = true;
    s.SetCell(1, 1, TExcelValue::FromText(QStringLiteral("Номер")), bold);
    TCellFormat text;
    text.NumFormat = QStringLiteral("@");
    s.SetCell(2, 1, TExcelValue::FromText(QStringLiteral("0123456789")), text);
    TCellFormat duration;
    duration.NumFormat = QStringLiteral("[h]:mm:ss");
    s.SetCell(2, 2, TExcelValue::FromDateTime(27.25 / 24), duration);
    TCellFormat money;
    money.NumFormat = QStringLiteral("0.0000");
    money.Bold = true;
    s.SetCell(2, 3, TExcelValue::FromNumber(1.5), money);
    s.SetNumber(2, 4, 7);
    s.SetTabColor(QColor(0x12, 0x34, 0x56));
    s.FreezePanes(1, 0);
    TWorksheet &plain = wb.AddSheet(QStringLiteral("Второй"));
    plain.SetText(1, 1, QStringLiteral("x"));
    EXPECT_THROW(plain.FreezePanes(-1, 0), EExcelError);
    wb.SaveToFile(path);

    TExcelReader r(path);
    const TSheetData d = r.ReadSheet(1);
    EXPECT_TRUE(d.Cell(1, 1).Bold);
    EXPECT_TRUE(d.Cell(1, 1).NumFormat.isEmpty());
    EXPECT_EQ(d.Cell(2, 1).NumFormat, QStringLiteral("@"));
    EXPECT_FALSE(d.Cell(2, 1).Bold);
    EXPECT_EQ(d.Cell(2, 2).NumFormat, QStringLiteral("[h]:mm:ss"));
    EXPECT_EQ(d.Cell(2, 2).Value.Kind, TExcelValue::vtDateTime);
    EXPECT_EQ(d.Cell(2, 3).NumFormat, QStringLiteral("0.0000"));
    EXPECT_TRUE(d.Cell(2, 3).Bold);
    EXPECT_TRUE(d.Cell(2, 4).NumFormat.isEmpty());
    EXPECT_EQ(d.TabColor, QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(d.FrozenRows, 1);
    EXPECT_EQ(d.FrozenCols, 0);
    const TSheetData second = r.ReadSheet(2);
    EXPECT_FALSE(second.TabColor.isValid());
    EXPECT_EQ(second.FrozenRows, 0);

    // Loaded into a model and written again, the formats stay.
    TWorkbook again = TWorkbook::LoadFromFile(path);
    EXPECT_EQ(again.Sheet(1).FrozenRows(), 1);
    EXPECT_TRUE(again.Sheet(1).Format(1, 1).Bold);
    EXPECT_EQ(again.Sheet(1).Format(2, 2).NumFormat, QStringLiteral("[h]:mm:ss"));
    EXPECT_EQ(again.Sheet(1).TabColor(), QColor(0x12, 0x34, 0x56));
}

TEST(Workbook, CompactCellsKeepKindsAndTextsThroughRewrites) {
    TWorksheet s(QStringLiteral("Лист"));
    TCellFormat money;
    money.NumFormat = QStringLiteral("0.00");
    // Each cell is written in turn with the values of its row; the last one counts.
    const struct {
        int Col;
        QVector<TExcelValue> Writes;
    } cases[] = {
        {1, {TExcelValue::FromText(QStringLiteral("первый")), TExcelValue::FromNumber(2.5)}},
        {2, {TExcelValue::FromNumber(7), TExcelValue::FromText(QStringLiteral("второй"))}},
        {3,
         {TExcelValue::FromText(QStringLiteral("a")), TExcelValue::FromText(QStringLiteral("b"))}},
        {4, {TExcelValue::FromDateTime(41830.5), TExcelValue::FromBool(true)}},
        {5, {TExcelValue::FromError(QStringLiteral("#N/A"))}},
        {6, {TExcelValue::FromText(QStringLiteral("стёрто")), TExcelValue()}},
        {7, {TExcelValue::FromNumber(-0.125)}},
    };
    for (const auto &c : cases)
        for (const TExcelValue &v : c.Writes)
            s.SetCell(2, c.Col, v, c.Col == 7 ? money : TCellFormat());
    for (const auto &c : cases)
        EXPECT_EQ(s.Value(2, c.Col), c.Writes.last()) << c.Col;
    EXPECT_EQ(s.Format(2, 7).NumFormat, QStringLiteral("0.00"));
    EXPECT_TRUE(s.Format(2, 1).IsDefault());
    EXPECT_EQ(s.LastRow(), 2);
    EXPECT_EQ(s.LastCol(), 7);

    // A value written over a formula, with or without a format, drops it.
    s.SetFormula(2, 8, QStringLiteral("=G2*2"), -0.25);
    s.SetFormula(2, 9, QStringLiteral("=G2*3"), -0.375);
    s.SetCell(2, 8, TExcelValue::FromNumber(1), money);
    s.SetValue(2, 9, TExcelValue::FromNumber(2));
    EXPECT_TRUE(s.Formula(2, 8).isEmpty());
    EXPECT_TRUE(s.Formula(2, 9).isEmpty());
    EXPECT_FALSE(s.HasFormulas());

    // An emptied row without formats is no longer used.
    s.SetText(5, 1, QStringLiteral("x"));
    s.SetValue(5, 1, TExcelValue());
    EXPECT_EQ(s.LastRow(), 2);
    EXPECT_TRUE(s.Value(5, 1).IsEmpty());
    s.Clear();
    EXPECT_EQ(s.LastRow(), 0);
    s.SetText(1, 1, QStringLiteral("после"));
    EXPECT_EQ(s.Value(1, 1).ToString(), QStringLiteral("после"));
}

// Sheets written row by row (merges within one row) and whole (a merge over rows) read back as
// the model holds them.
TEST(Workbook, RowByRowAndWholeSheetsReadBackAsTheModel) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.xlsx"));
    TWorkbook wb;
    TCellFormat bold;
    bold.Bold = true;
    bold.FillColor = QColor(0xC0, 0xC0, 0xC0);
    TCellFormat money;
    money.NumFormat = QStringLiteral("0.0000");
    TCellFormat text;
    text.NumFormat = QStringLiteral("@");
    TCellFormat duration;
    duration.NumFormat = QStringLiteral("[h]:mm:ss");
    TCellFormat when;
    when.NumFormat = QStringLiteral("dd.mm.yyyy hh:mm");
    auto fill = [&](TWorksheet &s) {
        s.SetCell(1, 1, TExcelValue::FromText(QStringLiteral("Полная детализация")), bold);
        s.Merge(1, 1, 1, 4);
        for (int r = 3; r <= 40; ++r) {
            s.SetCell(r, 1, TExcelValue::FromText(QStringLiteral("0079161234%1").arg(r)), text);
            s.SetCell(r, 2, TExcelValue::FromDateTime(46143 + r / 8.0), when); // exact digits
            s.SetCell(r, 3, TExcelValue::FromDateTime(r / 64.0), duration);
            s.SetCell(r, 4, TExcelValue::FromNumber(r * 1.25), money);
            if (r % 7 == 0)
                s.SetValue(r, 5, TExcelValue::FromBool(r % 2 == 0));
            if (r % 5 == 0)
                s.SetFormat(r, 6, bold); // a formatted blank
        }
        s.SetFormula(5, 7, QStringLiteral("=D5*2"), 12.5);
        s.SetFormula(6, 7, QStringLiteral("=D6+D7"), 16.25);
        s.SetNumber(6, 7, 3);                          // a value replaces the formula
        s.SetText(3, 1, QStringLiteral("переписано")); // the text slot written again
        s.SetNumber(4, 1, 4);                          // a text cell made a number
        s.SetCell(42, 1, TExcelValue::FromText(QStringLiteral("ИТОГО: ")), bold);
        s.Merge(42, 1, 1, 2);
        s.Merge(44, 2, 1, 3); // a merge on a row without cells
        s.SetColumnWidth(1, 20);
        s.FreezePanes(2, 0);
    };
    fill(wb.AddSheet(QStringLiteral("Построчно")));
    TWorksheet &whole = wb.AddSheet(QStringLiteral("Целиком"));
    fill(whole);
    whole.Merge(46, 1, 3, 2); // over three rows: the sheet is written whole
    wb.SetActiveSheet(2);
    wb.SaveToFile(path);

    // The formulas of the sheet written row by row.
    const QByteArray xml = FirstSheetXml(path);
    ASSERT_FALSE(xml.isEmpty());
    EXPECT_TRUE(xml.contains("<f>D5*2</f>")) << xml.left(2000).constData();
    EXPECT_FALSE(xml.contains("<f>D6+D7</f>"));

    const TWorkbook back = TWorkbook::LoadFromFile(path);
    ASSERT_EQ(back.SheetNames(), wb.SheetNames());
    EXPECT_EQ(TExcelReader(path).ActiveSheet(), 2);
    for (int n = 1; n <= 2; ++n) {
        const TWorksheet &want = wb.Sheet(n);
        const TWorksheet &got = back.Sheet(n);
        EXPECT_EQ(got.Merges(), want.Merges()) << n;
        EXPECT_EQ(got.FrozenRows(), 2);
        for (int r = 1; r <= want.LastRow(); ++r)
            for (int c = 1; c <= want.LastCol(); ++c) {
                EXPECT_EQ(got.Value(r, c), want.Value(r, c)) << n << ":" << r << "," << c;
                if (want.Value(r, c).IsEmpty())
                    continue; // the reader reads no format of a blank
                EXPECT_EQ(got.Format(r, c).NumFormat, want.Format(r, c).NumFormat)
                    << n << ":" << r << "," << c;
                EXPECT_EQ(got.Format(r, c).Bold, want.Format(r, c).Bold)
                    << n << ":" << r << "," << c;
            }
    }
}

// A formula goes into the file with its computed value: Excel shows the formula, a reader
// without a calculator the value; a value written later replaces the formula.
TEST(Workbook, FormulasAreWrittenWithTheirValues) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("formulas.xlsx"));
    TWorkbook wb;
    TWorksheet &s = wb.AddSheet(QStringLiteral("Лист1"));
    s.SetNumber(1, 1, 2);
    s.SetFormula(1, 2, QStringLiteral("=A1*3"), 6);
    s.SetFormula(2, 1, QStringLiteral("=TODAY()"), 46000, true);
    s.SetFormula(2, 2, QStringLiteral("=A1+1"), 3);
    s.SetNumber(2, 2, 4);
    EXPECT_EQ(s.Formula(1, 2), QStringLiteral("=A1*3"));
    EXPECT_TRUE(s.Formula(2, 2).isEmpty());
    wb.SaveToFile(path);

    const TSheetData d = TExcelReader(path).ReadSheet(1);
    EXPECT_EQ(d.Value(1, 2), TExcelValue::FromNumber(6));
    EXPECT_EQ(d.Value(2, 1), TExcelValue::FromDateTime(46000));
    EXPECT_EQ(d.Value(2, 2), TExcelValue::FromNumber(4));
    const QByteArray xml = FirstSheetXml(path);
    ASSERT_FALSE(xml.isEmpty());
    EXPECT_TRUE(xml.contains("<f>A1*3</f>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<f>TODAY()</f>"));
    EXPECT_FALSE(xml.contains("<f>A1+1</f>"));
}

// Cells read back with their own formats, whether a column repeats one format or changes it
// from cell to cell; a date without a number format gets its own per kind of date even where
// the cells share one format.
TEST(Workbook, CellsOfAColumnKeepTheirOwnFormatsWhetherRepeatedOrChanging) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.xlsx"));
    TCellFormat bold;
    bold.Bold = true;
    bold.FontName = QStringLiteral("Arial Cyr");
    TCellFormat money;
    money.NumFormat = QStringLiteral("0.0000");
    TCellFormat text;
    text.NumFormat = QStringLiteral("@");
    const struct {
        TExcelValue Value;
        TCellFormat Format;
        QString NumFormatRead; // what a reader sees
        TExcelValue::TKind KindRead;
    } cases[] = {
        {TExcelValue::FromText(QStringLiteral("Москва")), bold, QString(), TExcelValue::vtText},
        {TExcelValue::FromText(QStringLiteral("0079161234567")), text, QStringLiteral("@"),
         TExcelValue::vtText},
        {TExcelValue::FromNumber(12.5), money, QStringLiteral("0.0000"), TExcelValue::vtNumber},
        {TExcelValue::FromNumber(3), bold, QString(), TExcelValue::vtNumber},
        {TExcelValue::FromBool(true), bold, QString(), TExcelValue::vtBoolean},
        {TExcelValue::FromDateTime(0.25), bold, QStringLiteral("hh:mm:ss"),
         TExcelValue::vtDateTime},
        {TExcelValue::FromDateTime(46143.5), bold, QStringLiteral("dd.mm.yyyy hh:mm:ss"),
         TExcelValue::vtDateTime},
        {TExcelValue::FromDateTime(46143), bold, QStringLiteral("dd.mm.yyyy"),
         TExcelValue::vtDateTime},
        {TExcelValue::FromDateTime(0.75), bold, QStringLiteral("hh:mm:ss"),
         TExcelValue::vtDateTime},
        // A date with a number format of its own keeps it.
        {TExcelValue::FromDateTime(46144), money, QStringLiteral("0.0000"), TExcelValue::vtNumber},
        {TExcelValue(), bold, QString(), TExcelValue::vtEmpty},
    };
    const int count = int(std::size(cases));
    // Sheet 1 of a pair repeats one case down each column; sheet 2 moves on by one case in
    // every row, so each cell of a column differs from the two above it.
    auto caseAt = [count](int sheet, int r, int i) { return sheet == 1 ? i : (i + r) % count; };
    constexpr int Rows = 4;
    TWorkbook wb;
    // Row by row (no merge over rows) and whole (one merge over two rows).
    for (const QString &name : {QStringLiteral("Построчно"), QStringLiteral("Целиком")}) {
        for (int n = 1; n <= 2; ++n) {
            TWorksheet &s = wb.AddSheet(name + QStringLiteral(" %1").arg(n));
            for (int r = 1; r <= Rows; ++r)
                for (int i = 0; i < count; ++i)
                    s.SetCell(r, i + 1, cases[caseAt(n, r, i)].Value,
                              cases[caseAt(n, r, i)].Format);
            if (name == QStringLiteral("Целиком"))
                s.Merge(Rows + 2, 1, 2, 2);
            for (int r = 1; r <= Rows; ++r)
                for (int i = 0; i < count; ++i)
                    EXPECT_EQ(s.Format(r, i + 1), cases[caseAt(n, r, i)].Format)
                        << n << ":" << r << "," << i;
        }
    }
    EXPECT_EQ(wb.Sheet(1).Formats().size(), wb.Sheet(2).Formats().size());
    wb.SaveToFile(path);

    TExcelReader reader(path);
    for (int n = 1; n <= 4; ++n) {
        const TSheetData d = reader.ReadSheet(n);
        for (int r = 1; r <= Rows; ++r)
            for (int i = 0; i < count; ++i) {
                const auto &want = cases[caseAt(2 - n % 2, r, i)];
                const TSheetCell cell = d.Cell(r, i + 1);
                if (want.Value.IsEmpty())
                    continue; // the reader reads no format of a blank
                EXPECT_EQ(cell.Value.Kind, want.KindRead) << n << ":" << r << "," << i;
                EXPECT_EQ(cell.NumFormat, want.NumFormatRead) << n << ":" << r << "," << i;
                EXPECT_EQ(cell.Bold, want.Format.Bold) << n << ":" << r << "," << i;
            }
    }
}

// Texts are kept as the sheet got them and written whole up to the 32767 characters a cell
// holds, whatever their bytes in the file.
TEST(Workbook, TextsReadBackWholeOrCutAtTheCellLimit) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("texts.xlsx"));
    const struct {
        QString Text;
        int LengthRead;
    } cases[] = {
        {QStringLiteral("Москва"), 6},
        {QString(), 0},
        {QString::fromUtf8("\xF0\x9F\x93\x9E вызов"), 8}, // a pair of UTF-16 units
        {QString(20000, QChar(0x0416)), 20000},           // 40000 bytes of UTF-8
        {QString(32767, QLatin1Char('x')), 32767},
        {QString(40000, QLatin1Char('y')), 32767},
        {QString(40000, QChar(0x0416)), 32767},
    };
    TWorkbook wb;
    TWorksheet &s = wb.AddSheet(QStringLiteral("Тексты"));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        s.SetText(i + 1, 1, QStringLiteral("сначала"));
        s.SetNumber(i + 1, 1, 1);
        s.SetText(i + 1, 1, cases[i].Text); // the last write counts
        s.SetValue(i + 1, 2, TExcelValue::FromError(QStringLiteral("#N/A")));
    }
    for (int i = 0; i < int(std::size(cases)); ++i) {
        EXPECT_EQ(s.Value(i + 1, 1), TExcelValue::FromText(cases[i].Text)) << i;
        EXPECT_EQ(s.Value(i + 1, 2), TExcelValue::FromError(QStringLiteral("#N/A"))) << i;
    }
    wb.SaveToFile(path);
    const TSheetData d = TExcelReader(path).ReadSheet(1);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        if (cases[i].Text.isEmpty())
            continue;
        const QString got = d.Value(i + 1, 1).ToString();
        EXPECT_EQ(got.size(), cases[i].LengthRead) << i;
        EXPECT_EQ(got, cases[i].Text.left(cases[i].LengthRead)) << i;
    }
}

// Rows share one store of cells: a row written again after those below it, grown past its room
// or left short keeps its cells, in the model and in the file.
TEST(Workbook, RowsWrittenOutOfOrderKeepTheirCells) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.xlsx"));
    TCellFormat bold;
    bold.Bold = true;
    const struct {
        int Row;
        int Col;
        double Number; // 0: a text naming the cell
    } writes[] = {
        {1, 1, 1},  {1, 2, 0},  {1, 3, 3}, // row 1, as wide as it gets first
        {2, 1, 0},  {2, 3, 0},             // row 2 takes the room of row 1
        {1, 4, 14}, {1, 9, 19},            // row 1 grows past its room, moves to the end
        {2, 12, 0},                        // row 2 as well
        {1, 10, 0},                        // row 1 again, within its new room
        {6, 2, 62},                        // rows between without cells
        {3, 1, 31}, {2, 2, 22}, {6, 1, 0}, // back up and down
        {3, 7, 0},  {1, 1, 11},            // a cell written again
    };
    QMap<QPair<int, int>, TExcelValue> want;
    TWorkbook wb;
    TWorksheet &s = wb.AddSheet(QStringLiteral("Строки"));
    for (const auto &w : writes) {
        const TExcelValue v =
            w.Number != 0 ? TExcelValue::FromNumber(w.Number)
                          : TExcelValue::FromText(QStringLiteral("R%1C%2").arg(w.Row).arg(w.Col));
        s.SetCell(w.Row, w.Col, v, w.Col % 2 ? bold : TCellFormat());
        want[{w.Row, w.Col}] = v;
    }
    s.SetValue(4, 3, TExcelValue()); // a blank where no row is: nothing is made
    EXPECT_EQ(s.LastRow(), 6);
    EXPECT_EQ(s.LastCol(), 12);
    wb.SaveToFile(path);
    const TSheetData d = TExcelReader(path).ReadSheet(1);
    for (int r = 1; r <= 7; ++r)
        for (int c = 1; c <= 13; ++c) {
            const TExcelValue expected = want.value({r, c});
            EXPECT_EQ(s.Value(r, c), expected) << r << "," << c;
            EXPECT_EQ(s.Format(r, c).Bold, !expected.IsEmpty() && c % 2 == 1) << r << "," << c;
            EXPECT_EQ(d.Value(r, c), expected) << r << "," << c;
            EXPECT_EQ(d.Cell(r, c).Bold, !expected.IsEmpty() && c % 2 == 1) << r << "," << c;
        }
}

// Texts repeated down a column share their stored bytes: every cell still reads its own text,
// also after texts of other kinds, empty texts, rewrites and a cleared sheet, in a sheet whose
// room was reserved ahead and then outgrown.
TEST(Workbook, RepeatedTextsOfAColumnReadBackCellByCell) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("texts.xlsx"));
    // A lone surrogate after an ASCII start reads back as the replacement character.
    const QString lone = QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y");
    const QString loneRead = QStringLiteral("x") + QChar(0xFFFD) + QStringLiteral("y");
    const QVector<TExcelValue> column = {
        TExcelValue::FromText(QString()),
        TExcelValue::FromText(QStringLiteral("Москва")),
        TExcelValue::FromText(QStringLiteral("ВТК")),
        TExcelValue::FromText(QStringLiteral("Москва")),
        TExcelValue::FromText(QStringLiteral("ВТК")),
        TExcelValue::FromText(QString()),
        TExcelValue::FromText(QStringLiteral("Москва")),
        TExcelValue::FromError(QStringLiteral("#N/A")),
        TExcelValue::FromText(QStringLiteral("#N/A")),
        TExcelValue::FromText(QStringLiteral("abc")),
        TExcelValue::FromText(QStringLiteral("abcЖ")),
        TExcelValue::FromText(QStringLiteral("abc")),
        TExcelValue::FromNumber(5),
        TExcelValue::FromText(QStringLiteral("abcЖ")),
        TExcelValue::FromText(QStringLiteral("   ")),
        TExcelValue::FromText(lone),
        TExcelValue::FromText(lone),
        TExcelValue::FromText(QStringLiteral("Москва")),
    };
    TCellFormat bold;
    bold.Bold = true;
    TWorkbook wb;
    TWorksheet &s = wb.AddSheet(QStringLiteral("Тексты"));
    s.Reserve(4, 2);
    for (int i = 0; i < column.size(); ++i) {
        s.SetCell(i + 1, 1, column[i], bold);
        s.SetValue(i + 1, 2, column[column.size() - 1 - i]); // the same texts upwards
    }
    // Rewrites: a cell given the text its neighbour holds, and one given another text.
    s.SetText(3, 1, QStringLiteral("Москва"));
    s.SetText(4, 1, QStringLiteral("Тверь"));
    QVector<TExcelValue> want = column;
    want[2] = TExcelValue::FromText(QStringLiteral("Москва"));
    want[3] = TExcelValue::FromText(QStringLiteral("Тверь"));
    QVector<TExcelValue> wantB(column.rbegin(), column.rend());
    for (QVector<TExcelValue> *w : {&want, &wantB})
        for (TExcelValue &v : *w)
            if (v.Str == lone)
                v.Str = loneRead;
    for (int i = 0; i < column.size(); ++i) {
        EXPECT_EQ(s.Value(i + 1, 1), want[i]) << "model A" << i + 1;
        EXPECT_EQ(s.Value(i + 1, 2), wantB[i]) << "model B" << i + 1;
    }
    wb.SaveToFile(path);
    const TSheetData d = TExcelReader(path).ReadSheet(1);
    for (int i = 0; i < column.size(); ++i) {
        // An error reads back as its text.
        EXPECT_EQ(d.Value(i + 1, 1).ToString(), want[i].ToString()) << "file A" << i + 1;
        EXPECT_EQ(d.Value(i + 1, 2).ToString(), wantB[i].ToString()) << "file B" << i + 1;
    }

    // A cleared sheet takes texts anew (a long text of another column first takes the room
    // the old ones had).
    s.Clear();
    const QString filler(200, QLatin1Char('z'));
    s.SetText(1, 2, filler);
    const QStringList after = {QStringLiteral("Москва"), QStringLiteral("Тверь"),
                               QStringLiteral("ВТК"), QStringLiteral("Москва")};
    for (int i = 0; i < after.size(); ++i)
        s.SetText(i + 1, 1, after[i]);
    for (int i = 0; i < after.size(); ++i)
        EXPECT_EQ(s.Value(i + 1, 1).ToString(), after[i]) << "cleared A" << i + 1;
    EXPECT_EQ(s.Value(1, 2).ToString(), filler);
}

// The rows of a sheet without merges or formulas are written straight from the model: the
// sheet and its styles come out as the writing library writes them cell by cell.
TEST(Workbook, DirectRowsAreTheLibrarysRows) {
    TWorkbook wb;
    TWorksheet &s = wb.AddSheet(QStringLiteral("Звонки"));
    TCellFormat bold;
    bold.Bold = true;
    bold.Border = true;
    TCellFormat money;
    money.NumFormat = QStringLiteral("0.00");
    TCellFormat fill;
    fill.FillColor = QColor(0xDF, 0xF4, 0xFF);
    const QList<TExcelValue> values = {
        TExcelValue::FromNumber(0),
        TExcelValue::FromNumber(-0.0),
        TExcelValue::FromNumber(-1.5),
        TExcelValue::FromNumber(0.1 + 0.2),
        TExcelValue::FromNumber(1e-20),
        TExcelValue::FromNumber(1.2345678901234567e300),
        TExcelValue::FromNumber(123456789012345678.0),
        TExcelValue::FromNumber(46143.00013888889),
        TExcelValue::FromDateTime(0.5),
        TExcelValue::FromDateTime(46143),
        TExcelValue::FromDateTime(46143.25),
        TExcelValue::FromBool(true),
        TExcelValue::FromBool(false),
        TExcelValue::FromText(QStringLiteral("Исходящий вызов")),
        TExcelValue::FromText(QStringLiteral("a&b<c>d\"e'f")),
        TExcelValue::FromText(QStringLiteral(" ведущий")),
        TExcelValue::FromText(QStringLiteral("хвост ")),
        TExcelValue::FromText(QStringLiteral("\tтаб")),
        TExcelValue::FromText(QStringLiteral("строка\n")),
        TExcelValue::FromText(QStringLiteral("\x01упр\x1f")),
        TExcelValue::FromText(QStringLiteral("cr\r")),
        TExcelValue::FromText(QStringLiteral("\x0bvt")),
        TExcelValue::FromText(QString::fromUtf16(u"ab\u0000cd", 5)),
        TExcelValue::FromText(QString(40000, QLatin1Char('x'))),
        TExcelValue::FromText(QString()),
        TExcelValue::FromError(QStringLiteral("#N/A")),
        TExcelValue(),
    };
    const QList<TCellFormat> formats = {TCellFormat(), bold, money, fill};
    int r = 1;
    for (const TExcelValue &v : values)
        for (const TCellFormat &f : formats) {
            // Each case in a column of its own now and then, and with rows left out.
            const int col = 1 + (r % 5 == 0 ? 27 : r % 7 == 0 ? 703 : r % 3);
            s.SetCell(r, col, v, f);
            r += r % 4 == 0 ? 2 : 1;
        }
    s.SetCell(r + 3, 2, TExcelValue::FromText(QString()), TCellFormat()); // a row not written
    s.SetColumnWidth(2, 30);
    s.SetColumnHidden(3, true);
    s.FreezePanes(1, 0);
    s.SetTabColor(QColor(0x80, 0, 0));

    QTemporaryDir dir;
    const QString direct = dir.filePath(QStringLiteral("direct.xlsx"));
    const QString library = dir.filePath(QStringLiteral("library.xlsx"));
    wb.SaveToFile(direct);
    wb.SaveToFile(library, TWorkbook::TRowsPath::Library);
    for (const char *part : {"xl/worksheets/sheet1.xml", "xl/styles.xml"}) {
        const QByteArray want = PartXml(library, part);
        ASSERT_FALSE(want.isEmpty()) << part;
        EXPECT_EQ(PartXml(direct, part).toStdString(), want.toStdString()) << part;
    }
    const TWorkbook back = TWorkbook::LoadFromFile(direct);
    EXPECT_EQ(back.Sheet(1).Value(1, 2), s.Value(1, 2));

    // A sheet whose cells are all left out keeps the writer's own empty sheet.
    TWorkbook none;
    none.AddSheet(QStringLiteral("Пусто"))
        .SetCell(2, 2, TExcelValue::FromText(QString()), TCellFormat());
    // One cell: the range is that cell.
    none.AddSheet(QStringLiteral("Одна")).SetNumber(3, 2, 7);
    none.SaveToFile(direct);
    none.SaveToFile(library, TWorkbook::TRowsPath::Library);
    for (const char *part : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}) {
        const QByteArray want = PartXml(library, part);
        ASSERT_FALSE(want.isEmpty()) << part;
        EXPECT_EQ(PartXml(direct, part).toStdString(), want.toStdString()) << part;
    }
}

// The C library prints numbers in the thread's locale: under a desktop locale with a decimal
// comma the writer's numbers must still be written with a point.
TEST(Workbook, NumbersAreWrittenWithAPointWhateverTheLocale) {
    locale_t comma = locale_t(nullptr);
    for (const char *name : {"ru_RU.UTF-8", "ru_RU.utf8", "de_DE.UTF-8", "de_DE.utf8"})
        if ((comma = newlocale(LC_NUMERIC_MASK, name, locale_t(nullptr))))
            break;
    if (!comma)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    TWorkbook wb;
    TWorksheet &merged = wb.AddSheet(QStringLiteral("Шапка"));
    merged.SetCell(1, 1, TExcelValue::FromText(QStringLiteral("Итог")), TCellFormat());
    merged.Merge(1, 1, 2, 2);
    merged.SetNumber(3, 1, 0.5);
    merged.SetDateTime(3, 2, 46143.25);
    TWorksheet &plain = wb.AddSheet(QStringLiteral("Звонки"));
    plain.SetNumber(1, 1, 1234.75);
    plain.SetDateTime(1, 2, 0.125);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("comma.xlsx"));
    const locale_t before = uselocale(comma);
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 0.5);
    try {
        wb.SaveToFile(path);
        wb.SaveToFile(dir.filePath(QStringLiteral("library.xlsx")), TWorkbook::TRowsPath::Library);
    } catch (...) {
        uselocale(before);
        freelocale(comma);
        throw;
    }
    uselocale(before);
    freelocale(comma);
    ASSERT_STREQ(printed, "0,5"); // the locale is one that the fault shows under
    for (const QString &file : {path, dir.filePath(QStringLiteral("library.xlsx"))}) {
        const TWorkbook back = TWorkbook::LoadFromFile(file);
        EXPECT_EQ(back.Sheet(1).Value(3, 1), TExcelValue::FromNumber(0.5)) << file.toStdString();
        EXPECT_EQ(back.Sheet(1).Value(3, 2), TExcelValue::FromDateTime(46143.25))
            << file.toStdString();
        EXPECT_EQ(back.Sheet(2).Value(1, 1), TExcelValue::FromNumber(1234.75))
            << file.toStdString();
        EXPECT_EQ(back.Sheet(2).Value(1, 2), TExcelValue::FromDateTime(0.125))
            << file.toStdString();
    }
}
