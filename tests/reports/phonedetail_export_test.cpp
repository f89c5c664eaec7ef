/*
 * Exports the one-phone detail window and its drill-down lists to workbooks in a temporary folder,
 * then reads the files back to check sheets, cell kinds, number formats and dialogs. The tests on
 * a window build the calls and summaries first, then open the report, since the summary of the
 * phone is passed to the window. Questions and file choices are answered by a scripted dialog
 * object that must be alive while the export runs. Sheet rows and columns count from 1 and grid
 * ones from 0, and the two address cells in opposite order: Value(row, col) against Cells(col,
 * row). Two progress classes raise the caller's stop flag to end a build or an export early.
 */
#include "phonedetail_kit.h"
#include "readback_probe.h"

#include "core/settings.h"
#include "platform/excel/excelreader.h"
#include "platform/grid/advstringgrid.h"
#include "platform/os/shellopen.h"
#include "reports/phonedetailexport.h"
#include "reports/phonedetailgrouppages.h"
#include "reports/phonedetailreport.h"
#include "testkit/dialoganswerer.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

using namespace PhoneDetailKit;
using Korimo::Classes::Common::TSettings;
using Korimo::Forms::PhoneDetail::TfrmPhoneDetail;
using Korimo::Forms::PhoneDetail::TPhoneDetailGroupPages;
using Platform::MsgResult;
using Platform::TExcelReader;
using Platform::TExcelValue;
using Platform::TSheetData;

namespace {

// Stops the build when the record number reaches Limit.
class TStopAt : public Korimo::Classes::Common::IProgress {
public:
    TStopAt(bool *stop, int limit) : FStop(stop), FLimit(limit) {}
    void Progress(int Pos, int, const QString &, const QString &) override {
        // At or past the limit counts, so a position that jumps over Limit still stops the build.
        // A null flag turns the stop off.
        if (FStop && Pos >= FLimit)
            *FStop = true;
    }
    void Progress2(int, int) override {}
    void End() override {}
    bool *StopFlag() const override { return FStop; }

private:
    // Not owned: the flag comes from the caller, and this class raises it but never lowers it.
    bool *FStop;
    int FLimit;
};

// Stops the export when the progress names sheet Sheet ("n/16: ...").
class TStopAtSheet : public TStopAt {
public:
    // The base limit of 0 has no effect because Progress is overridden below. The flag is kept a
    // second time since the base holds its copy privately.
    TStopAtSheet(bool *stop, int sheet) : TStopAt(stop, 0), FStop(stop), FSheet(sheet) {}
    void Progress(int, int, const QString &Message, const QString &) override {
        // The slash is part of the match so that sheet 1 is not mistaken for 10 to 16: "1/" does
        // not begin "12/16: ...". Sheet 0 matches no message numbered from 1, which lets the
        // export run to its end.
        if (FStop && Message.startsWith(QStringLiteral("%1/").arg(FSheet)))
            *FStop = true;
    }

private:
    bool *FStop;
    int FSheet;
};

// The order is part of the check, as the names are compared as a list. The full call list is
// third, so tests may also read it as sheet 3.
const QStringList ReportSheets = {
    "Информация о телефоне",
    "Сводный отчет",
    "Полная детализация",
    "По абонентам",
    "По абонентам и направлению",
    "Короткие и сервисные номера",
    "По операторам",
    "По регионам",
    "По операторам и регионам",
    "По предприятию связи",
    "По внешней телефонной компании",
    "По сервисам",
    "Расход по дням",
    "По дням и направлению",
    "По дням недели",
    "По времени суток",
};

// A phone whose counterparts have a leading zero and eleven digits, and one counterpart with
// more than a day of talk.
std::vector<TCall> ExportCalls() {
    // 98100 seconds are 27:15:00, past one day. PhoneA has four calls: three spoken ones of 61,
    // 98100 and 5 seconds, and an SMS. The PhoneB call must not turn up in a report on PhoneA; the
    // row counts checked below would grow by one if it did.
    return {
        {PhoneA, "20260504101500", "0123456789", 61, "O", "Исходящий", "CALL", "Зона 1", 2.5},
        {PhoneA, "20260504103000", "79161234567", 98100, "I", "Входящий", "CALL", "Зона 1", 0},
        {PhoneA, "20260505120000", "0123456789", 5, "O", "Исходящий", "CALL", "", 1},
        {PhoneA, "20260509090000", Partner, 1, "O", "SMS", "SMS", "Зона 2", 1.5},
        {PhoneB, "20260504101000", "84951234567", 3, "O", "Исходящий", "CALL", "Зона 1", 0.5},
    };
}

// The sheet row whose column col reads text.
int FindRow(const TSheetData &s, int col, const QString &text) {
    // Takes the first match in the order the cells are stored.
    for (const Platform::TSheetCell &c : s.Cells)
        if (c.Col == col && c.Value.ToString() == text)
            return c.Row;
    // 0 can mean "not found" because sheet rows start at 1. Callers check the result before using
    // it as a row.
    return 0;
}

// Gives each test its own output folder and catches requests to open a file, so no test starts a
// spreadsheet program.
class TPhoneDetailExportTest : public TPhoneDetailTest {
protected:
    void SetUp() override {
        TPhoneDetailTest::SetUp();
        // Returning true reports the file as opened; the path is kept in Opened for the test to
        // compare.
        Platform::TShellOpen::SetHandler([this](const QUrl &u) {
            Opened << u.toLocalFile();
            return true;
        });
    }
    void TearDown() override {
        // The handler holds a pointer to this fixture, so it is removed before the fixture goes
        // away; a later call would otherwise reach a destroyed object.
        Platform::TShellOpen::SetHandler({});
        TPhoneDetailTest::TearDown();
    }
    TfrmPhoneDetail &OnePhoneWindow() {
        MakeDetail(ExportCalls());
        // The summaries have to exist before SvodOf looks up the one for PhoneA below.
        BuildSvods();
        TfrmPhoneDetail &w = NewWindow();
        w.ShowDetailByOnePhone(QStringLiteral("Иванов"), QString::fromLatin1(PhoneA), QString(),
                               QString(), false, SvodOf(QString::fromLatin1(PhoneA)));
        return w;
    }
    QString Path(const QString &name) const { return Out.filePath(name); }

    // The folder and the workbooks in it are deleted together with the fixture.
    QTemporaryDir Out;
    QStringList Opened;
};

} // namespace

TEST_P(TPhoneDetailExportTest, OnePhoneWorkbookHasItsSheetsAndKeepsNumbersAndDurations) {
    TfrmPhoneDetail &w = OnePhoneWindow();
    // Read before the export so that the same cell can be compared afterwards: trimming for the
    // sheet must not alter what the window shows.
    const QString operBefore = w.FullList().ASG_FULL()->Cells(8, 2);
    QString file = Path(QStringLiteral("one.xlsx"));
    ASSERT_TRUE(w.Export().ExportToExcel(file));
    EXPECT_FALSE(w.Export().Running());

    TExcelReader r(file);
    QStringList expected = ReportSheets;
    // The seventeenth sheet stands apart from ReportSheets, which is why a complete workbook is
    // counted as 17 in the other tests.
    expected << QStringLiteral("Информация о программе");
    EXPECT_EQ(r.SheetNames(), expected);
    EXPECT_EQ(r.ActiveSheet(), 3);

    // The full list from its column titles, without the row numbers.
    const TSheetData full = r.ReadSheet(QStringLiteral("Полная детализация"));
    // Grid row 0 and column 0 are left out, so grid cell (col, row) lands at the same numbers in
    // the sheet, which count from 1. With 7 grid rows the last sheet row is 6.
    EXPECT_EQ(full.Value(1, 1).ToString(), w.FullList().ASG_FULL()->Cells(1, 1));
    EXPECT_EQ(full.LastRow, w.FullList().ASG_FULL()->RowCount() - 1);
    const int zeroRow = FindRow(full, 4, QStringLiteral("0123456789"));
    // Row 1 holds the titles, so a call has to be found below it.
    ASSERT_GT(zeroRow, 1);
    // "@" is the text format of Excel; as a number the value would lose its leading zero.
    EXPECT_EQ(full.Cell(zeroRow, 4).NumFormat, QStringLiteral("@"));
    const int longRow = FindRow(full, 4, QStringLiteral("79161234567"));
    ASSERT_GT(longRow, 1);
    EXPECT_EQ(full.Value(longRow, 4).Kind, TExcelValue::vtText);
    // Durations are times shown in hours past 24; the date keeps its own format.
    const Platform::TSheetCell talk = full.Cell(longRow, 12);
    EXPECT_EQ(talk.Value.Kind, TExcelValue::vtDateTime);
    // 98100 seconds are stored as about 1.1354 days. A plain hour format would drop the whole day
    // and show 3:15:00, while the brackets make it 27:15:00.
    EXPECT_EQ(talk.NumFormat, QStringLiteral("[h]:mm:ss"));
    EXPECT_NEAR(talk.Value.Number * 86400, 98100, 0.01);
    EXPECT_NE(full.Cell(longRow, 1).NumFormat, QStringLiteral("[h]:mm:ss"));
    // The operator column is written without the blanks that leave room for the grid's icon.
    ASSERT_TRUE(operBefore.startsWith(QStringLiteral("  ")));
    // Row 2 is the first call, the same row that operBefore was read from.
    EXPECT_EQ(full.Value(2, 8).ToString(), operBefore.trimmed());
    EXPECT_EQ(w.FullList().ASG_FULL()->Cells(8, 2), operBefore);
    // So are the operator columns of the groups.
    const struct {
        const char *Sheet;
        const Platform::TAdvStringGrid *Grid;
        // The column in the sheet, which equals the grid's column because column 0 is not written.
        int Col;
    } operSheets[] = {{"По абонентам", w.GroupPages().ASG_ByAbonents(), 5},
                      {"По абонентам и направлению", w.GroupPages().ASG_ByAbonentsAndDirect(), 5},
                      {"По операторам", w.GroupPages().ASG_ByOperator(), 1},
                      {"По операторам и регионам", w.GroupPages().ASG_ByOperAndReg(), 1}};
    for (const auto &o : operSheets) {
        const TSheetData s = r.ReadSheet(QString::fromUtf8(o.Sheet));
        int names = 0;
        // The grid's count of fixed rows can be compared with sheet rows directly, since leaving
        // out grid row 0 makes both numberings agree. It skips the headings.
        for (const Platform::TSheetCell &c : s.Cells)
            if (c.Col == o.Col && c.Row >= o.Grid->FixedRows() && !c.Value.ToString().isEmpty()) {
                ++names;
                EXPECT_FALSE(c.Value.ToString().front().isSpace())
                    << o.Sheet << " row " << c.Row << ": " << c.Value.ToString().toStdString();
            }
        // Without a count, a sheet with an empty operator column would pass the loop without a
        // single check.
        EXPECT_GT(names, 0) << o.Sheet;
    }

    for (const char *name : {"По абонентам", "По абонентам и направлению"}) {
        const TSheetData s = r.ReadSheet(QString::fromUtf8(name));
        const int zero = FindRow(s, 1, QStringLiteral("0123456789"));
        EXPECT_GT(zero, 0) << name;
        // The groups key the eleven digits by the last ten: still text, not a number.
        const int day = FindRow(s, 1, QStringLiteral("9161234567"));
        ASSERT_GT(day, 0) << name;
        EXPECT_EQ(s.Cell(day, 1).Value.Kind, TExcelValue::vtText) << name;
        EXPECT_EQ(s.Cell(day, 1).NumFormat, QStringLiteral("@")) << name;
        bool longTalk = false;
        // The cell is found by its value, whatever column the talk time has in this grid. A second
        // cell in the row with the same duration would overwrite the result, so the last one
        // decides.
        for (const Platform::TSheetCell &c : s.Cells)
            if (c.Row == day && c.Value.Kind == TExcelValue::vtDateTime &&
                qAbs(c.Value.Number * 86400 - 98100) < 0.01)
                longTalk = c.NumFormat == QStringLiteral("[h]:mm:ss");
        EXPECT_TRUE(longTalk) << name;
    }
    // The information sheet from its first cell: the e-mail stays in B6.
    const TSheetData info = r.ReadSheet(1);
    // This sheet is written whole, so both indexes move by one: grid column 1, row 5 becomes sheet
    // row 6, column 2.
    EXPECT_EQ(info.Value(6, 2).ToString(), w.PhoneSheets().ASG_PhoneInfo()->Cells(1, 5));
    EXPECT_EQ(info.Value(1, 1).ToString(), w.PhoneSheets().ASG_PhoneInfo()->Cells(0, 0));
    // The phone number is text in both sheets, as a number of digits only too.
    const TSheetData svod = r.ReadSheet(2);
    for (const Platform::TSheetCell &phone : {info.Cell(2, 2), svod.Cell(5, 3)}) {
        EXPECT_EQ(phone.Value.Kind, TExcelValue::vtText);
        EXPECT_EQ(phone.Value.ToString(), QString::fromLatin1(PhoneA));
        EXPECT_EQ(phone.NumFormat, QStringLiteral("@"));
    }
}

// The full list is written from the report's values: a zone that reads as a number stays the
// text the list shows, the moment and the amount are the call's own.
TEST_P(TPhoneDetailExportTest, FullListWritesTheCallsValuesNotItsTextsReadBack) {
    // The zone "495" consists of digits only, to show that a text is not turned into a number on
    // the way, and the amount has a fraction.
    MakeDetail(
        {{PhoneA, "20260504101500", "0123456789", 61, "O", "Исходящий", "CALL", "495", 1234.5}});
    BuildSvods();
    TfrmPhoneDetail &w = NewWindow();
    w.ShowDetailByOnePhone(QStringLiteral("Иванов"), QString::fromLatin1(PhoneA), QString(),
                           QString(), false, SvodOf(QString::fromLatin1(PhoneA)));
    QString file = Path(QStringLiteral("values.xlsx"));
    ASSERT_TRUE(w.Export().ExportToExcel(file));
    const TSheetData full = TExcelReader(file).ReadSheet(QStringLiteral("Полная детализация"));
    const int row = FindRow(full, 4, QStringLiteral("0123456789"));
    ASSERT_GT(row, 1);
    const Platform::TAdvStringGrid &grid = *w.FullList().ASG_FULL();
    // Makes sure the row found in the sheet is the same call in the grid before the zone is
    // compared.
    ASSERT_EQ(grid.Cells(9, row), QStringLiteral("495"));
    EXPECT_EQ(full.Value(row, 9), TExcelValue::FromText(QStringLiteral("495")));
    // Excel counts days from 30.12.1899, so 04.05.2026 is day 46146. The call at 10:15:00 adds
    // 36900 seconds, which gives about 46146.42708.
    const qint64 day = QDate(2026, 5, 4).toJulianDay() - QDate(1899, 12, 30).toJulianDay();
    EXPECT_EQ(full.Value(row, 1).Kind, TExcelValue::vtDateTime);
    EXPECT_NEAR(full.Value(row, 1).Number, double(day) + 36900 / 86400.0, 1e-9);
    EXPECT_EQ(full.Cell(row, 1).NumFormat, QStringLiteral("dd.mm.yyyy hh:mm:ss"));
    const Rtl::Currency cost = w.Report().Build().Row(0).Cost;
    // A default amount would make the comparison below prove little.
    ASSERT_NE(cost, Rtl::Currency());
    // Raw holds the amount in ten-thousandths: 12345000 stands for 1234.5. The expected value is
    // taken from the report row and not from the call above, so it follows whatever cost the
    // report has worked out.
    EXPECT_EQ(full.Value(row, 14), TExcelValue::FromNumber(double(cost.Raw()) / 10000));
    EXPECT_EQ(full.Value(row, 12).Kind, TExcelValue::vtDateTime);
    EXPECT_NEAR(full.Value(row, 12).Number * 86400, 61, 1e-6);
}

// The information and summary sheets write their limits, counts, durations and amounts from
// the values behind their texts: none is read back from its text.
TEST_P(TPhoneDetailExportTest, InformationAndSummaryFiguresAreWrittenFromTheirValues) {
    TfrmPhoneDetail &w = OnePhoneWindow();
    QString file = Path(QStringLiteral("figures.xlsx"));
    ASSERT_TRUE(w.Export().ExportToExcel(file));
    TExcelReader r(file);
    const TSheetData info = r.ReadSheet(1);
    const TSheetData svod = r.ReadSheet(2);
    EXPECT_EQ(ReadBackProbe::ReadBackCells(*w.PhoneSheets().ASG_PhoneInfo(), info, 0, 0, false),
              QStringList());
    EXPECT_EQ(ReadBackProbe::ReadBackCells(*w.PhoneSheets().ASG_Svod(), svod, 0, 0, false),
              QStringList());
    // The limit of 2 and the talk time of the three calls, as values.
    const auto has = [](const TSheetData &s, const TExcelValue &v) {
        // The kind must agree as well as the number, or a duration could pass for a count with the
        // same figure.
        for (const Platform::TSheetCell &c : s.Cells)
            if (c.Value.Kind == v.Kind && qAbs(c.Value.Number - v.Number) < 1e-9)
                return true;
        return false;
    };
    EXPECT_TRUE(has(info, TExcelValue::FromNumber(2)));
    // The sum is 98166 seconds, or 27:16:06. The SMS is left out, though its record carries a 1 in
    // the duration field.
    EXPECT_TRUE(has(svod, TExcelValue::FromDateTime((61 + 98100 + 5) / 86400.0)));
}

TEST_P(TPhoneDetailExportTest, AnExistingFileIsReplacedOnlyWhenTheUserAgrees) {
    TfrmPhoneDetail &w = OnePhoneWindow();
    QString file = Path(QStringLiteral("old.xlsx"));
    {
        // The inner block closes the file, so its text is on disk before the export meets it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    {
        TestKit::ScriptedDialogs dialogs;
        dialogs.AnswerMessage(MsgResult::No);
        // Declining the replacement makes the export return false, and the old bytes must still be
        // there afterwards.
        EXPECT_FALSE(w.Export().ExportToExcel(file));
        ASSERT_EQ(dialogs.MessageTexts(),
                  QStringList{QStringLiteral("Файл существует. Заменить?")});
        EXPECT_EQ(dialogs.Log().at(0).caption, QStringLiteral("Заменить?"));
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    // Closed before the next export, because on Windows an open handle can keep the file from
    // being replaced.
    f.close();
    {
        TestKit::ScriptedDialogs dialogs;
        dialogs.AnswerMessage(MsgResult::Yes);
        EXPECT_TRUE(w.Export().ExportToExcel(file));
    }
    EXPECT_EQ(TExcelReader(file).SheetCount(), 17);

    // A file that cannot be deleted (here a folder of that name) is kept with a warning.
    const QString busy = Path(QStringLiteral("busy.xlsx"));
    // The subfolder makes the folder non-empty, so neither a file delete nor a plain folder delete
    // can remove it.
    ASSERT_TRUE(QDir().mkpath(busy + QStringLiteral("/inside")));
    {
        TestKit::ScriptedDialogs dialogs;
        dialogs.AnswerSave(busy);
        dialogs.AnswerMessage(MsgResult::Yes);
        w.Export().bnExportClick(); // asks nothing after the warning
        EXPECT_EQ(dialogs.MessageTexts(),
                  (QStringList{QStringLiteral("Файл существует. Заменить?"),
                               QStringLiteral("Нет доступа к файлу. Возможно, он уже открыт!")}));
        EXPECT_EQ(dialogs.Log().last().caption, QStringLiteral("Невозможно заменить файл"));
    }
    EXPECT_TRUE(QFileInfo(busy).isDir());
}

TEST_P(TPhoneDetailExportTest, ExportButtonProposesTheNameAndOffersToOpenTheWorkbook) {
    TSettings settings;
    settings.AddNdsToFileNames = true;
    // Apply puts the setting into force beyond this object, so it is done before the window is
    // made, and defaults are applied again at the end of the test.
    settings.Apply();
    MakeDetail(ExportCalls());
    BuildSvods();
    TfrmPhoneDetail &w = NewWindow();
    w.ShowDetailByOnePhone(QStringLiteral("Иванов/Петров: 1"), QString::fromLatin1(PhoneA),
                           QString(), QString(), true, SvodOf(QString::fromLatin1(PhoneA)));
    TestKit::ScriptedDialogs dialogs;
    // The choice ends in .xls on purpose: the export has to change it to .xlsx, and the path that
    // is opened must be the changed one.
    const QString chosen = Path(QStringLiteral("chosen.xls"));
    dialogs.AnswerSave(chosen);
    dialogs.AnswerMessage(MsgResult::Yes);
    w.Export().bnExportClick();
    ASSERT_GE(dialogs.Log().size(), 2);
    // The slash and the colon of the subscriber's name cannot stand in a Windows file name and
    // each becomes an underscore; the blank after the colon stays.
    EXPECT_EQ(dialogs.Log().at(0).fileName,
              Base.CurrentDetailsCaption() + QStringLiteral(" - Иванов_Петров_ 1 (с НДС).xlsx"));
    EXPECT_EQ(dialogs.Log().at(1).text, QStringLiteral("Отчет успешно сформирован. Открыть?"));
    const QString written = Path(QStringLiteral("chosen.xlsx"));
    EXPECT_EQ(Opened, QStringList{written});
    EXPECT_EQ(TExcelReader(written).SheetCount(), 17);
    // Default settings are applied so that the next test does not inherit the file name option.
    TSettings().Apply();
}

TEST_P(TPhoneDetailExportTest, ACallListOverTheSheetLimitIsCutOrGoesToText) {
    TfrmPhoneDetail &w = OnePhoneWindow();
    const int rows = w.FullList().ASG_FULL()->RowCount(); // spacer, titles, four calls, total
    ASSERT_EQ(rows, 7);
    const QString total = w.FullList().ASG_FULL()->Cells(1, rows - 1);
    // The question comes only when the row count is above the limit, and 7 is not above 7. No
    // dialog is scripted here for that reason.
    w.Export().SetMaxExportRows(rows); // exactly the limit: no question
    QString file = Path(QStringLiteral("limit.xlsx"));
    ASSERT_TRUE(w.Export().ExportToExcel(file));
    EXPECT_EQ(TExcelReader(file).ReadSheet(3).LastRow, rows - 1);

    w.Export().SetMaxExportRows(5);
    {
        // No: the first rows only, and the window keeps all of them.
        TestKit::ScriptedDialogs dialogs;
        dialogs.AnswerMessage(MsgResult::No);
        file = Path(QStringLiteral("cut.xlsx"));
        ASSERT_TRUE(w.Export().ExportToExcel(file));
        ASSERT_EQ(dialogs.Log().size(), 1);
        EXPECT_EQ(dialogs.Log().at(0).caption, QStringLiteral("Вопрос: 5"));
        EXPECT_EQ(dialogs.Log().at(0).text,
                  QStringLiteral("Детализация содержит более 5 вызовов (а именно: 7)\r\nExcel "
                                 "после экспорта не сможет отобразить такую детализацию.\r\n\r\n"
                                 "Да - экспортировать все в отдельный CSV-файл.\r\nНет - "
                                 "экспортировать только первые 5 строк"));
        // The limit counts grid rows from the top: rows 0 to 4 are kept, and without the spacer
        // row 0 the sheet has 4 rows, the titles and three calls.
        EXPECT_EQ(TExcelReader(file).ReadSheet(3).LastRow, 4);
        EXPECT_EQ(w.FullList().ASG_FULL()->RowCount(), rows);
        // The last row still being the total shows that the cut was made for the file and not in
        // the window's grid.
        EXPECT_EQ(w.FullList().ASG_FULL()->Cells(1, rows - 1), total);
    }
    {
        // Yes, then the text file is not chosen: every other sheet, no call list.
        TestKit::ScriptedDialogs dialogs;
        dialogs.AnswerMessage(MsgResult::Yes);
        // No value stands for a cancelled file choice. The export still succeeds, only without the
        // call list.
        dialogs.AnswerSave(std::nullopt);
        file = Path(QStringLiteral("nolist.xlsx"));
        ASSERT_TRUE(w.Export().ExportToExcel(file));
        // Entry 0 is the question and entry 1 the file choice. The proposed text file takes the
        // workbook's folder and name with the ending .csv.
        EXPECT_EQ(dialogs.Log().at(1).fileName, Path(QStringLiteral("nolist.csv")));
        TExcelReader r(file);
        EXPECT_EQ(r.SheetCount(), 16);
        // Sheets are numbered from 1, so 0 means that there is no such sheet.
        EXPECT_EQ(r.IndexOf(QStringLiteral("Полная детализация")), 0);
    }
    {
        // Yes with a file: the whole list as ";"-separated text.
        TestKit::ScriptedDialogs dialogs;
        dialogs.AnswerMessage(MsgResult::Yes);
        // The ending .txt is replaced as well: the file is looked for below as list.csv.
        dialogs.AnswerSave(Path(QStringLiteral("list.txt")));
        file = Path(QStringLiteral("withlist.xlsx"));
        ASSERT_TRUE(w.Export().ExportToExcel(file));
        QFile csv(Path(QStringLiteral("list.csv")));
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = csv.readAll().split('\n');
        // Compared as a minimum because a line break at the end of the file makes split return one
        // more, empty piece.
        EXPECT_GE(lines.size(), rows);
        EXPECT_TRUE(lines.at(2).contains(';'));
    }
}

// Each sheet is written by its kind, wherever it stands in the workbook.
TEST(PhoneDetailExportSheets, TheSheetKindChoosesHowItIsWritten) {
    using Korimo::Forms::PhoneDetail::TPhoneDetailExport;
    using Korimo::Forms::PhoneDetail::TPhoneDetailExportSheet;
    using TKind = TPhoneDetailExportSheet::TKind;
    // Each cell holds its own column and row, as in "1-2", so a value read from the sheet tells
    // which grid cell it came from.
    auto grid = [](int rows) {
        auto g = std::make_unique<Platform::TAdvStringGrid>();
        g->SetColCount(3);
        g->SetRowCount(rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 3; ++c)
                g->SetCells(c, r, QStringLiteral("%1-%2").arg(c).arg(r));
        return g;
    };
    // Only the list, with 4 rows, is longer than the limit of 3 set below. The grids are declared
    // ahead of the exporter, which gets bare pointers to them, and so outlive it.
    const auto list = grid(4), form = grid(3), table = grid(3);
    QWidget window;
    // No build is needed: the sheets come from the host below and not from a report.
    Korimo::Forms::PhoneDetail::TPhoneDetailReport report(nullptr, nullptr);
    TPhoneDetailExport::THost host;
    host.Progress = [](const Korimo::Classes::Common::TProgressStart &s) {
        return std::unique_ptr<Korimo::Classes::Common::IProgress>(
            std::make_unique<Korimo::Classes::Common::TSilentProgress>(s.VarStop));
    };
    // Runs the step at once, so the export is finished when ExportToExcel returns.
    host.InBuild = [](const std::function<void()> &Step) { Step(); };
    host.CloseAsked = [] { return false; };
    // The call list stands second and the form last, unlike in the phone report, so an export that
    // went by position would treat them wrongly. The first entry names no kind and gets the
    // default one.
    host.Sheets = [&] {
        return QList<TPhoneDetailExportSheet>{
            {QStringLiteral("Таблица"), table.get(), -1, {}},
            {QStringLiteral("Список"), list.get(), -1, {}, {}, TKind::CallList},
            {QStringLiteral("Форма"), form.get(), -1, {}, {}, TKind::Form}};
    };
    TPhoneDetailExport exporter(window, report, {}, host);
    exporter.SetMaxExportRows(3);
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("kinds.xlsx"));
    TestKit::ScriptedDialogs dialogs;
    dialogs.AnswerMessage(MsgResult::No);
    ASSERT_TRUE(exporter.ExportToExcel(file));
    // Only the call list asks about its length, also as the second sheet.
    ASSERT_EQ(dialogs.Log().size(), 1);
    EXPECT_EQ(dialogs.Log().at(0).caption, QStringLiteral("Вопрос: 3"));
    TExcelReader r(file);
    const TSheetData tableSheet = r.ReadSheet(QStringLiteral("Таблица"));
    const TSheetData listSheet = r.ReadSheet(QStringLiteral("Список"));
    const TSheetData formSheet = r.ReadSheet(QStringLiteral("Форма"));
    // The form from its first row and column, the others without them.
    EXPECT_EQ(formSheet.Value(1, 1).ToString(), QStringLiteral("0-0"));
    EXPECT_EQ(formSheet.LastRow, 3);
    // Three rows and three columns lose row 0 and column 0, which leaves 2 by 2 starting with grid
    // cell "1-1".
    EXPECT_EQ(tableSheet.LastRow, 2);
    EXPECT_EQ(tableSheet.LastCol, 2);
    EXPECT_EQ(tableSheet.Value(1, 1).ToString(), QStringLiteral("1-1"));
    // Four rows are cut to three, and the first of these is not written. Without the cut the last
    // row would be 3.
    EXPECT_EQ(listSheet.LastRow, 2); // cut to the limit
}

// The export has the stop of the build: a stop ends it after the sheet being written, and
// the workbook is not offered as finished; a build stopped before does not cut the export.
TEST_P(TPhoneDetailExportTest, TheStopEndsTheExportAfterItsSheet) {
    MakeDetail(ExportCalls());
    BuildSvods();
    // Captured by reference: the window is made once, and each case below changes this number for
    // the progress of its own export.
    int stopAt = 0; // the sheet during which the export is stopped
    TfrmPhoneDetail &w =
        NewWindow(ProgressBy([&stopAt](const Korimo::Classes::Common::TProgressStart &s) {
            // The caption tells the export from the build. Every other progress stops at position
            // 2, which leaves the report stopped before the first export.
            if (s.Caption == QStringLiteral("Запись в Excel"))
                return std::unique_ptr<Korimo::Classes::Common::IProgress>(
                    std::make_unique<TStopAtSheet>(s.VarStop, stopAt));
            return std::unique_ptr<Korimo::Classes::Common::IProgress>(
                std::make_unique<TStopAt>(s.VarStop, 2));
        }));
    w.ShowDetailByOnePhone(QStringLiteral("Иванов"), QString::fromLatin1(PhoneA), QString(),
                           QString(), false, SvodOf(QString::fromLatin1(PhoneA)));
    ASSERT_TRUE(w.Report().Stopped());

    struct Case {
        int stopAt;
        int sheets; // written before the stop took effect
    };
    // The sheet that raises the stop is still written, so the count equals its number. The case
    // without a stop comes last, after a stopped build and two stopped exports, to show that no
    // earlier stop carries over into its 17 sheets.
    for (const Case c : {Case{1, 1}, Case{4, 4}, Case{0, 17}}) {
        SCOPED_TRACE(c.stopAt);
        stopAt = c.stopAt;
        TestKit::ScriptedDialogs dialogs;
        const QString file = Path(QStringLiteral("stopped%1.xlsx").arg(c.stopAt));
        dialogs.AnswerSave(file);
        // Only the finished export asks whether to open the workbook, so only that case needs an
        // answer.
        if (c.sheets == 17)
            dialogs.AnswerMessage(MsgResult::No);
        w.Export().bnExportClick();
        const QStringList names = TExcelReader(file).SheetNames();
        ASSERT_EQ(names.size(), c.sheets) << names.join(',').toStdString();
        // ReportSheets has 16 names, so the comparison ends there when the workbook has the
        // seventeenth sheet.
        EXPECT_EQ(names.mid(0, qMin(c.sheets, 16)), ReportSheets.mid(0, qMin(c.sheets, 16)));
        // Only a finished workbook is offered to open.
        EXPECT_EQ(dialogs.Log().size(), c.sheets == 17 ? 2 : 1);
    }
}

TEST_P(TPhoneDetailExportTest, FavouritesWorkbookWritesTheDrillDownGrid) {
    TfrmPhoneDetail &w = OnePhoneWindow();
    // A drill-down grid in the full list's layout: its title row 0 and two calls.
    Platform::TAdvStringGrid grid;
    grid.SetColCount(w.FullList().ASG_FULL()->ColCount());
    grid.SetRowCount(3);
    grid.SetFixedRows(1);
    for (int c = 0; c < grid.ColCount(); ++c)
        for (int r = 0; r < 3; ++r)
            grid.SetCells(c, r, w.FullList().ASG_FULL()->Cells(c, r + 1));
    grid.SetCells(4, 2, QStringLiteral("0123456789"));
    const QString oper = grid.Cells(8, 1);
    TestKit::ScriptedDialogs dialogs;
    // A name without an ending is used to show that .xlsx is added.
    dialogs.AnswerSave(Path(QStringLiteral("fav")));
    dialogs.AnswerMessage(MsgResult::No);
    w.Export().bnExportChoosedAbonentsClick(&grid);
    EXPECT_EQ(dialogs.Log().at(0).fileName, QStringLiteral("Избранное.xlsx"));
    EXPECT_EQ(dialogs.MessageTexts(),
              QStringList{QStringLiteral("Отчет успешно сформирован. Открыть?")});
    TExcelReader r(Path(QStringLiteral("fav.xlsx")));
    ASSERT_EQ(r.SheetNames(), QStringList{QStringLiteral("Детализация")});
    const TSheetData s = r.ReadSheet(1);
    // Here row 0 is written, as it holds the titles, while column 0 is left out. Sheet rows are
    // therefore one higher than grid rows: grid cell (4, 2) is read at row 3, column 4.
    EXPECT_EQ(s.Value(1, 1).ToString(), grid.Cells(1, 0)); // the title row, no numbers
    EXPECT_EQ(s.Value(3, 4).ToString(), QStringLiteral("0123456789"));
    EXPECT_EQ(s.Cell(3, 4).NumFormat, QStringLiteral("@"));
    EXPECT_EQ(s.Value(2, 8).ToString(), oper.trimmed());
    // The icon blanks are trimmed in the sheet but must remain in the grid that was passed in.
    EXPECT_EQ(grid.Cells(8, 1), oper);
    EXPECT_FALSE(w.Report().Stopped());
}

TEST_P(TPhoneDetailExportTest, TheDrillDownPanelExportsItsOwnList) {
    TfrmPhoneDetail &w = OnePhoneWindow();
    TPhoneDetailGroupPages &pages = w.GroupPages();
    Platform::TAdvStringGrid &abon = *pages.ASG_ByAbonents();
    int row = -1;
    // The last row is the total and is left out of the search.
    for (int r = abon.FixedRows(); r < abon.RowCount() - 1; ++r)
        if (abon.Cells(1, r) == QStringLiteral("0123456789"))
            row = r;
    ASSERT_GT(row, 0);
    abon.SetCheckBoxState(0, row, true);
    // The handler is called directly after the box is ticked, in the order it needs: the state
    // must already be set when the panel's list is filled.
    pages.GroupCheckBoxClick(abon, row);
    const Platform::TAdvStringGrid &drill = *pages.SubDetail(0).Grid;
    ASSERT_EQ(drill.RowCount(), 4); // two calls between the title and the total row

    TestKit::ScriptedDialogs dialogs;
    dialogs.AnswerSave(Path(QStringLiteral("panel")));
    dialogs.AnswerMessage(MsgResult::No);
    // Pressing the panel's own button also checks that it is connected to the export and passes
    // this panel's grid.
    pages.SubDetail(0).Export->click();
    ASSERT_FALSE(dialogs.Log().isEmpty());
    EXPECT_EQ(dialogs.Log().at(0).fileName, QStringLiteral("Избранное.xlsx"));
    const TSheetData s = TExcelReader(Path(QStringLiteral("panel.xlsx"))).ReadSheet(1);
    EXPECT_EQ(s.Value(2, 4).ToString(), QStringLiteral("0123456789"));
    EXPECT_EQ(s.Value(3, 4).ToString(), QStringLiteral("0123456789"));
    EXPECT_EQ(s.Value(1, 1).ToString(), drill.Cells(1, 0));
}

// The TEST_P cases run over the parameters given to their suite here; the plain TEST on sheet
// kinds needs none.
TARVEXA_BACKENDS(TPhoneDetailExportTest);
