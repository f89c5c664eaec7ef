// The summary workbook, fee entry, fee import and fee export.

#include "readback_probe.h"
#include "svodpages_probe.h"
#include "svodreport_kit.h"
#include "svodstand_kit.h"

#include "core/globals.h"
#include "core/iprogress.h"
#include "core/txexception.h"
#include "forms/editbox.h"
#include "forms/gridcells.h"
#include "platform/db/query.h"
#include "platform/excel/excelreader.h"
#include "platform/excel/workbook.h"
#include "platform/grid/advstringgrid.h"
#include "reports/svodexport.h"
#include "reports/svodfees.h"
#include "testkit/children.h"
#include "testkit/dialoganswerer.h"
#include "testkit/formanswerer.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using Korimo::Forms::SvodReport::TSvodGridKind;
using namespace SvodReportKit;
using Korimo::Classes::Common::GridCells;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Forms::Editors::EditBox::TfrmEditBox;
using Korimo::Forms::SvodReport::TfrmSvodReport;
using Korimo::Forms::SvodReport::TSvodExport;
using Korimo::Forms::SvodReport::TSvodFees;
using Platform::TAdvStringGrid;
using Platform::TExcelReader;
using SvodStandKit::TStand;

// Stops the export when the step Step begins.
class TStopAtStep : public Korimo::Classes::Common::IProgress {
public:
    // The export counts its steps from 1 to 12, so a step outside that range, such as the 99 used
    // below, records the messages and lets the export run to its end.
    explicit TStopAtStep(int step) : FStep(step) {}
    void Progress(int Pos, int Max, const QString &Message, const QString &) override {
        // Only calls with a maximum of 12 are taken as steps. Progress reported with another
        // maximum neither adds to Messages nor raises the flag, so first() and last() are step
        // captions.
        if (Max == 12) {
            Messages << Message;
            if (Pos == FStep)
                FStop = true;
        }
    }
    void Progress2(int, int) override {}
    void End() override {}
    // The caller gets the address of the flag, not its value, so it can see the flag change after
    // it has asked. This object must therefore outlive the export.
    bool *StopFlag() const override { return &FStop; }
    QStringList Messages;

private:
    int FStep;
    // Mutable because the const StopFlag hands out a non-const pointer to it. Nothing here lowers
    // it again, so a test that needs a fresh run makes a new object.
    mutable bool FStop = false;
};

// Answers the amount dialog with a text, or cancels it.
struct TAmount {
    // The handler holds its own copies of the text and the answer, and it stays registered through
    // FForms. The tests therefore keep a TAmount in a block of its own around the call that opens
    // the dialog.
    explicit TAmount(const QString &text, bool ok = true) {
        FForms.On<TfrmEditBox>([text, ok](TfrmEditBox &d) {
            // The text is filled in even when the answer is a rejection, so the cancel case shows
            // that a typed amount is dropped, not that an empty one is ignored.
            TestKit::Child<QPlainTextEdit>(d, "memValue")->setPlainText(text);
            return ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
    }
    TestKit::FormAnswerer FForms;
};

// Gives the first data row whose column 1 is exactly col1, or -1. The match is on the text as
// shown: "+7 (916) 000-00-01" does not find the same phone written without separators.
int SvodexportRowOf(const TAdvStringGrid &g, const QString &col1) {
    // Header rows and fixed footer rows are left out, so a caption or a totals row can't be taken
    // for a phone.
    for (int r = g.FixedRows(); r < g.RowCount() - g.FixedFooters(); ++r)
        if (g.Cells(1, r) == col1)
            return r;
    return -1;
}

class SvodExportTest : public ::testing::Test {
protected:
    // A template because the tests build both the stand and the real window, and both are given
    // the same CreateReport arguments.
    template <class T> void Build(T &w) {
        w.CreateReport({}, {}, List(), List(), List(), false, 10);
    }
    // The report's pages and commands without the window.
    std::unique_ptr<TStand> Stand() const { return std::make_unique<TStand>(env.Context()); }
    // "category:cost" of the charge rows of a phone in one detail file.
    QStringList Charges(const QString &detail, const QString &phone) {
        // Reads the detail file through a connection of its own, so the result shows what was
        // stored and not what a grid displays.
        Platform::TADOConnection c(QStringLiteral("svodexport_read"));
        c.SetDatabaseFile(env.DetailFile(detail));
        Platform::TADOQuery q(&c);
        // The pattern takes in ABON_PLATA, OTHER_PLATA and TOTAL_PLATA alike. The phone must match
        // exactly, and the sort gives the lists a fixed order to compare with.
        q.SetSQL(QStringLiteral("select ServicePrep, Cost from Detail where PhoneNum = ? and "
                                "ServicePrep like '%PLATA' order by ServicePrep, Cost"));
        q.AddParameter(phone);
        q.Open();
        QStringList out;
        // QString::number keeps six significant digits and drops trailing zeros, so a cost of
        // 250.50 reads "ABON_PLATA:250.5" and 9 reads "TOTAL_PLATA:9". Expected texts must be
        // written that way.
        for (; !q.Eof(); q.Next())
            out << q.Fields(0).AsString() + QLatin1Char(':') +
                       QString::number(q.Fields(1).AsFloat());
        q.Close();
        c.Close();
        return out;
    }
    Env env;
    // The workbooks go here, and the directory is removed together with the fixture.
    QTemporaryDir Out;
};

} // namespace

TEST_F(SvodExportTest, SummaryWorkbookHasTheTwelveSheetsThenTheInformationSheet) {
    env.MakeStandardDetail();
    auto w = Stand();
    Build(*w);
    int row =
        SvodGrid(w->Tables(), TSvodGridKind::Polniy)->FixedRows(); // grid row r is sheet row r
    // The bound ends the search at RowCount - 2 at the latest, so the last row of the grid is
    // never picked. If no number is found, the assertion below ends the test.
    while (SvodGrid(w->Tables(), TSvodGridKind::Polniy)->Cells(1, row).isEmpty() &&
           row + 2 < SvodGrid(w->Tables(), TSvodGridKind::Polniy)->RowCount())
        ++row; // the empty number
    // Kept from before the export for two comparisons: with the sheet cell, and with the same grid
    // cell afterwards, which the export must leave as it was.
    const QString before = SvodGrid(w->Tables(), TSvodGridKind::Polniy)->Cells(1, row);
    ASSERT_FALSE(before.isEmpty());
    const QString file = Out.filePath(QStringLiteral("svod.xlsx"));
    TStopAtStep none(99);
    ASSERT_TRUE(TSvodExport::WriteSvodWorkbook(w->Tables(), file, none));
    EXPECT_EQ(none.Messages.first(), QStringLiteral("1/12: Простой отчет"));
    EXPECT_EQ(none.Messages.last(), QStringLiteral("12/12: По подразделениям"));
    TExcelReader r(file);
    EXPECT_EQ(r.SheetNames(),
              (QStringList{"Простой сводный отчет", "Полный сводный отчет", "Роуминг",
                           "Короткие и сервисные номера", "По сервисам (суммарный)",
                           "По сервисам (телефоны)", "По сервисам (телефоны) 2",
                           "По оператору и региону", "По месяцам", "По дням недели и времени",
                           "Лимиты", "По подразделениям", "Информация о программе"}));
    EXPECT_EQ(r.ActiveSheet(), 1);
    // Written below the filter row and right of the numbers; the phone column as text.
    const Platform::TSheetData full = r.ReadSheet(2);
    EXPECT_EQ(full.Value(row, 1).ToString(), before);
    // "@" is the text format of Excel; with it a phone number stays a string of digits instead of
    // becoming a number.
    EXPECT_EQ(full.Cell(row, 1).NumFormat, QStringLiteral("@"));
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Polniy)->Cells(1, row), before);

    // A stop in the second step keeps the two sheets and adds nothing.
    TStopAtStep stop(2);
    const QString stopped = Out.filePath(QStringLiteral("stopped.xlsx"));
    // A stopped export returns false but still leaves a readable file. The sheet of the step that
    // raised the flag is in it, while the information sheet is not.
    EXPECT_FALSE(TSvodExport::WriteSvodWorkbook(w->Tables(), stopped, stop));
    EXPECT_EQ(TExcelReader(stopped).SheetNames(),
              (QStringList{"Простой сводный отчет", "Полный сводный отчет"}));
}

TEST_F(SvodExportTest, AFeeEnteredWithTwoDetailsGoesToThePhonesDetailUnderItsOwnNumber) {
    // A is only in the first detail, B only in the second and C in both. The TOTAL_PLATA row of 9
    // is there to see what an entered fee does to a total already stored.
    env.MakeDetail(
        {{SvodPhoneA, "20260504100000", "9031234567", 125, "O", "Исходящий", "CALL", "LOCAL", 2.50},
         {SvodPhoneA, "", "", 0, "", "Итого", "TOTAL_PLATA", "", 9},
         {PhoneC, "20260504100000", "9031234567", 10, "O", "Исходящий", "CALL", "LOCAL", 1}},
        QStringLiteral("Январь"));
    env.MakeDetail(
        {{SvodPhoneB, "20260604100000", "9031234567", 60, "O", "Исходящий", "CALL", "LOCAL", 1.00},
         {PhoneC, "20260604100000", "9031234567", 10, "O", "Исходящий", "CALL", "LOCAL", 1}},
        QStringLiteral("Февраль"));
    env.Base->SetConnectionString({QStringLiteral("Январь"), QStringLiteral("Февраль")});
    auto w = Stand();
    Build(*w);
    TAdvStringGrid &g = *SvodGrid(w->Tables(), TSvodGridKind::Polniy);
    // The directory writes A with separators; the detail without.
    int row = SvodexportRowOf(g, QStringLiteral("+7 (916) 000-00-01"));
    if (row < 0)
        row = SvodexportRowOf(g, QString::fromLatin1(SvodPhoneA));
    // Stops on -1 as well, before the row is used to address cells.
    ASSERT_GT(row, 0);
    {
        TAmount amount(QStringLiteral("250.5"));
        ASSERT_TRUE(TSvodFees::EnterFee(w->Report(), w->Tables(), *w, TSvodFees::AbonCol, row));
    }
    // The cell shows the amount with four decimals, whatever was typed: 250.5 becomes 250.5000.
    EXPECT_EQ(g.Cells(TSvodFees::AbonCol, row), QStringLiteral("250.5000"));
    // The whole list is compared, so this also checks that the TOTAL_PLATA row of 9 is gone once
    // the fee is stored.
    EXPECT_EQ(Charges(QStringLiteral("Январь"), QString::fromLatin1(SvodPhoneA)),
              QStringList{QStringLiteral("ABON_PLATA:250.5")});
    // Nothing may be stored under the directory's spelling of the number, since the detail's own
    // calls are kept under the plain one.
    EXPECT_EQ(Charges(QStringLiteral("Январь"), QStringLiteral("+7 (916) 000-00-01")),
              QStringList());
    EXPECT_EQ(Charges(QStringLiteral("Февраль"), QString::fromLatin1(SvodPhoneA)), QStringList());

    // C is in both details: refused with the reason, the cell keeps its amount.
    const int rowC = SvodexportRowOf(g, QString::fromLatin1(PhoneC));
    ASSERT_GT(rowC, 0);
    // Taken before the refused entry, because the amount must still be in the cell after the
    // exception.
    const QString keptC = g.Cells(TSvodFees::OtherCol, rowC);
    {
        TAmount amount(QStringLiteral("7"));
        try {
            TSvodFees::EnterFee(w->Report(), w->Tables(), *w, TSvodFees::OtherCol, rowC);
            // Reached only if the fee was accepted; without it a missing exception would pass
            // unnoticed.
            ADD_FAILURE() << "stored";
        } catch (const TxException &e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("нескольких")))
                << e.Message().toStdString();
        }
    }
    EXPECT_EQ(g.Cells(TSvodFees::OtherCol, rowC), keptC);
    {
        TAmount cancel(QStringLiteral("1"), false);
        EXPECT_FALSE(TSvodFees::EnterFee(w->Report(), w->Tables(), *w, TSvodFees::AbonCol, row));
    }

    // A new build shows the stored fee.
    auto again = Stand();
    Build(*again);
    // The row is looked up again by its phone text, as the row index of the first build need not
    // hold in the second.
    const int rebuilt =
        SvodexportRowOf(*SvodGrid(again->Tables(), TSvodGridKind::Polniy), g.Cells(1, row));
    ASSERT_GT(rebuilt, 0);
    EXPECT_EQ(SvodGrid(again->Tables(), TSvodGridKind::Polniy)->Cells(TSvodFees::AbonCol, rebuilt),
              QStringLiteral("250.5000"));
}

// The key button sits in the current fee cell only; its click starts the entry there.
TEST_F(SvodExportTest, TheKeyButtonFollowsTheCurrentFeeCellAndStartsTheEntry) {
    env.MakeStandardDetail();
    auto w = Stand();
    Build(*w);
    TAdvStringGrid &g = *SvodGrid(w->Tables(), TSvodGridKind::Polniy);
    const int row = SvodexportRowOf(g, QStringLiteral("+7 (916) 000-00-01"));
    ASSERT_GT(row, 0);
    g.SetCurrentCell(TSvodFees::AbonCol, row);
    EXPECT_TRUE(g.HasButton(TSvodFees::AbonCol, row));
    g.SetCurrentCell(TSvodFees::OtherCol, row);
    EXPECT_FALSE(g.HasButton(TSvodFees::AbonCol, row));
    EXPECT_TRUE(g.HasButton(TSvodFees::OtherCol, row));
    // Column 3 takes no fee, so moving there must remove the button and not just move it.
    g.SetCurrentCell(3, row);
    EXPECT_FALSE(g.HasButton(TSvodFees::OtherCol, row));
    // The footer is no fee cell.
    g.SetCurrentCell(TSvodFees::AbonCol, g.RowCount() - 1);
    EXPECT_FALSE(g.HasButton(TSvodFees::AbonCol, g.RowCount() - 1));

    g.SetCurrentCell(TSvodFees::AbonCol, row);
    {
        TAmount amount(QStringLiteral("12"));
        // Emitting the signal stands for the click. The entry dialog opens during this call, so
        // the amount has to be in scope around it.
        emit g.ButtonClick(TSvodFees::AbonCol, row);
    }
    EXPECT_EQ(g.Cells(TSvodFees::AbonCol, row), QStringLiteral("12.0000"));
    // Looks for the one row only, because other charges of this phone are not the matter here.
    EXPECT_TRUE(Charges(QStringLiteral("Тест"), QString::fromLatin1(SvodPhoneA))
                    .contains(QStringLiteral("ABON_PLATA:12")));
}

TEST_F(SvodExportTest, FeeImportStoresAllRowsOrNamesTheBadOne) {
    env.MakeStandardDetail();
    auto w = Stand();
    // Writes a caption in row 1 and the given rows from row 2 on, as phone and two amounts. Every
    // value is written as text, so the import has to parse the amounts itself. An empty string
    // writes no cell at all.
    const auto book = [&](const QString &name, const QList<QStringList> &rows) {
        Platform::TWorkbook b;
        Platform::TWorksheet &s = b.AddSheet(QStringLiteral("Лист1"));
        s.SetText(1, 1, QStringLiteral("Номер"));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                if (!rows[r][c].isEmpty())
                    s.SetText(r + 2, c + 1, rows[r][c]);
        const QString file = Out.filePath(name);
        b.SaveToFile(file);
        return file;
    };
    // The first row is valid and the second is not, which shows whether rows before the bad one
    // are kept. The bad one has index 1 and so stands in sheet row 3, the row the message must
    // name.
    const QString bad =
        book(QStringLiteral("bad.xlsx"), {{SvodPhoneA, "1 234,50", ""}, {SvodPhoneB, "сто", "1"}});
    try {
        TSvodFees::ImportFees(w->Tables(), *w, bad);
        ADD_FAILURE() << "imported";
    } catch (const TxException &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Файл: ") + bad +
                                         QStringLiteral("\r\nСтрока: 3\r\n\r\nОшибка:\r\n")))
            << e.Message().toStdString();
    }
    // The charges of A are still those of the standard detail: the valid 1234.5 from the row
    // before the bad one was not stored either.
    EXPECT_EQ(
        Charges(QStringLiteral("Тест"), QString::fromLatin1(SvodPhoneA)),
        (QStringList{QStringLiteral("ABON_PLATA:100"), QStringLiteral("TOTAL_PLATA:206.004")}));

    const QString good =
        book(QStringLiteral("good.xlsx"),
             {{SvodPhoneA, " 1 234,50 ", ""}, {SvodPhoneB, "", "1.5"}, {"", "9", "9"}, {PhoneC, "5", "5"}});
    EXPECT_EQ(TSvodFees::ImportFees(w->Tables(), *w, good), 2); // the empty A ends the list
    // Blanks around and inside the amount are dropped and the decimal comma is accepted, so " 1
    // 234,50 " gives 1234.5. The empty second amount is stored as 0, and the former ABON_PLATA of
    // 100 and the TOTAL_PLATA row are replaced.
    EXPECT_EQ(Charges(QStringLiteral("Тест"), QString::fromLatin1(SvodPhoneA)),
              (QStringList{QStringLiteral("ABON_PLATA:1234.5"), QStringLiteral("OTHER_PLATA:0")}));
    // The row of C stands after the one without a phone, so it is not read although its own values
    // are valid.
    EXPECT_EQ(Charges(QStringLiteral("Тест"), QString::fromLatin1(PhoneC)), QStringList());

    // The fee workbook lists what is not zero, captions bold, the caption row frozen.
    const QString fees = Out.filePath(QStringLiteral("fees.xlsx"));
    TSvodFees::WriteFeeWorkbook(w->Tables(), *w, fees);
    const Platform::TSheetData s = TExcelReader(fees).ReadSheet(1);
    EXPECT_EQ(s.Value(1, 3).ToString(), QStringLiteral("Прочие платежи"));
    EXPECT_TRUE(s.Cell(1, 1).Bold);
    EXPECT_EQ(s.FrozenRows, 1);
    // The caption row and one row each for A and B.
    EXPECT_EQ(s.LastRow, 3);
    // The order of the two phones is left open: A is in row 2 or 3, and 5 - a is then the row of
    // the other phone.
    const int a = s.Value(2, 1).ToString() == QLatin1String(SvodPhoneA) ? 2 : 3;
    EXPECT_EQ(s.Value(a, 1).Kind, Platform::TExcelValue::vtText);
    EXPECT_EQ(s.Value(a, 2), Platform::TExcelValue::FromNumber(1234.5));
    // The stored 0 of A leaves its cell empty and is not written as a number.
    EXPECT_TRUE(s.Value(a, 3).IsEmpty());
    EXPECT_EQ(s.Value(5 - a, 3), Platform::TExcelValue::FromNumber(1.5));
}

// Closing the window while its workbook is written (the progress pumps events): the export
// stops, nothing more is asked, and the window goes once the export has returned.
TEST_F(SvodExportTest, ClosingDuringTheExportStopsItAndClosesAfter) {
    env.MakeStandardDetail();
    // As the program opens it: the window frees itself when closed.
    QPointer<TfrmSvodReport> w = env.Window().release();
    w->setAttribute(Qt::WA_DeleteOnClose);
    Build(*w);
    w->show();
    const QString file = Out.filePath(QStringLiteral("closed.xlsx"));
    TestKit::ScriptedDialogs dialogs;
    dialogs.AnswerSave(file);
    bool aliveInPump = false;
    // A zero timer fires at the next turn of the event loop, which here comes when the export
    // pumps events inside click().
    QTimer::singleShot(0, w, [&] {
        w->close();
        // Pending deferred deletions are forced through here, so a window that had merely called
        // deleteLater would be gone already. The flag starts as false, so the test also fails if
        // the timer never ran.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        aliveInPump = !w.isNull();
    });
    Part<QPushButton>(*w, "bnExportSvodReports")->click();
    EXPECT_TRUE(aliveInPump);
    ASSERT_FALSE(w.isNull());
    EXPECT_EQ(dialogs.Log().size(), 1) << "no question after the save dialog";
    EXPECT_LT(TExcelReader(file).SheetNames().size(), 12);
    // With the export finished, the pending deletion must now go through.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

TEST_F(SvodExportTest, SessionsOfTwoGigabytesBuildEveryTableAndAreWrittenWhole) {
    // Both values are beyond a signed 32-bit integer, and two32 - 1 is the largest unsigned one.
    // The sum for A, 6442450943 bytes, fits in neither.
    const qint64 two31 = qint64(1) << 31, two32 = qint64(1) << 32;
    env.MakeDetail({
        {SvodPhoneA, "20260502100000", "", two31, "O", "Интернет", "INTERNET", "LOCAL", 10.00},
        {SvodPhoneA, "20260502110000", "", two32 - 1, "I", "Интернет", "INTERNET", "LOCAL", 10.00},
        {SvodPhoneB, "20260503100000", "", two31, "O", "Интернет", "INTERNET", "LOCAL", 7.25},
    });
    auto w = Stand();
    Build(*w);
    const qint64 bytesA = two31 + two32 - 1, all = bytesA + two31;
    TAdvStringGrid &prostoy = *SvodGrid(w->Tables(), TSvodGridKind::Prostoy);
    const int a = SvodexportRowOf(prostoy, QStringLiteral("+7 (916) 000-00-01"));
    ASSERT_GT(a, 0);
    // Whole kilobytes by integer division: 6442450943 / 1024 gives 6291455, with the fraction
    // dropped.
    EXPECT_EQ(prostoy.Cells(9, a), GridCells::IntToCell(bytesA / 1024));
    EXPECT_EQ(prostoy.Cells(9, prostoy.RowCount() - 1), GridCells::IntToCell(all / 1024));
    TAdvStringGrid &polniy = *SvodGrid(w->Tables(), TSvodGridKind::Polniy);
    const int pa = SvodexportRowOf(polniy, QStringLiteral("+7 (916) 000-00-01"));
    ASSERT_GT(pa, 0);
    // The full report keeps the directions apart: the "O" session gives 2097152 in column 40 and
    // the "I" session 4194303 in column 42.
    EXPECT_EQ(polniy.Cells(40, pa), GridCells::IntToCell(two31 / 1024));
    EXPECT_EQ(polniy.Cells(42, pa), GridCells::IntToCell((two32 - 1) / 1024));
    // The departments: "Продажи" (A) first, "Бухгалтерия" (B), the footer.
    TAdvStringGrid &deps = *SvodGrid(w->Tables(), TSvodGridKind::Department);
    const int first = deps.FixedRows();
    ASSERT_EQ(deps.RowCount(), first + 3);
    EXPECT_EQ(deps.Cells(1, first), QStringLiteral("Продажи"));
    // This table shows the nearest whole kilobyte: 6442450943 / 1024 is 6291455.999, so 6291456
    // stands here against 6291455 in the simple report.
    EXPECT_EQ(deps.Cells(6, first), QStringLiteral("6291456"));
    EXPECT_EQ(deps.Cells(6, first + 1), QStringLiteral("2097152"));
    EXPECT_EQ(deps.Cells(6, first + 2), QStringLiteral("8388608"));

    const QString file = Out.filePath(QStringLiteral("big.xlsx"));
    TStopAtStep none(99);
    ASSERT_TRUE(TSvodExport::WriteSvodWorkbook(w->Tables(), file, none));
    TExcelReader book(file);
    // Both grids are written from their row 1 and column 1.
    const Platform::TSheetData simple = book.ReadSheet(1);
    ASSERT_EQ(simple.Value(a, 9).Kind, Platform::TExcelValue::vtNumber);
    EXPECT_EQ(simple.Value(a, 9).Number, double(bytesA / 1024));
    EXPECT_EQ(simple.Value(prostoy.RowCount() - 1, 9).Number, double(all / 1024));
    const Platform::TSheetData department = book.ReadSheet(12);
    ASSERT_EQ(department.Value(first + 2, 6).Kind, Platform::TExcelValue::vtNumber);
    EXPECT_EQ(department.Value(first + 2, 6).Number, 8388608.0);
}

TEST_F(SvodExportTest, NumberCellsAreNumbersTotalsAreFilledAndNamesTrimmed) {
    env.MakeDetail({
        {SvodPhoneA, "20260501100000", "9031234567", 3600, "O", "Исходящий", "CALL", "LOCAL",
         1234.50},
        {SvodPhoneA, "20260502100000", "", 5000000, "O", "Интернет", "INTERNET", "LOCAL", 10.00},
        {SvodPhoneB, "20260503100000", "", 2600000, "O", "Интернет", "INTERNET", "LOCAL", 7.25},
        {SvodPhoneB, "20260504100000", "9161111111", 300, "O", "Исходящий", "CALL", "LOCAL", 4.00},
        {SvodPhoneB, "20260531000001", "", 0, "", "Абонентская плата", "ABON_PLATA", "", 100.00},
    });
    auto w = Stand();
    Build(*w);
    const QString file = Out.filePath(QStringLiteral("numbers.xlsx"));
    TStopAtStep none(99);
    ASSERT_TRUE(TSvodExport::WriteSvodWorkbook(w->Tables(), file, none));
    TExcelReader book(file);

    // A grid text that reads as a number (thousands grouped by blanks too) or a duration.
    static const QRegularExpression numeric(
        QString::fromUtf8("^-?[0-9][0-9 \u00A0]*([.,][0-9]+)?$|^[0-9]+:[0-5][0-9](:[0-5][0-9])?$"));
    // Each grid is paired with the number of its sheet, counted from 1. Sheets 4 and 12 are not
    // walked in this test.
    const QList<QPair<TAdvStringGrid *, int>> grids = {
        {SvodGrid(w->Tables(), TSvodGridKind::Prostoy), 1},
        {SvodGrid(w->Tables(), TSvodGridKind::Polniy), 2},
        {SvodGrid(w->Tables(), TSvodGridKind::Rouming), 3},
        {SvodGrid(w->Tables(), TSvodGridKind::ServicesSummar), 5},
        {SvodGrid(w->Tables(), TSvodGridKind::ServicesPhones), 6},
        {SvodGrid(w->Tables(), TSvodGridKind::ServicesPhones2), 7},
        {SvodGrid(w->Tables(), TSvodGridKind::OperAndReg), 8},
        {SvodGrid(w->Tables(), TSvodGridKind::ByMonth), 9},
        {SvodGrid(w->Tables(), TSvodGridKind::WeekHour), 10},
        {SvodGrid(w->Tables(), TSvodGridKind::Limits), 11},
    };
    bool sawGrouped = false;
    for (const auto &[g, sheetNo] : grids) {
        const Platform::TSheetData sheet = book.ReadSheet(sheetNo);
        SCOPED_TRACE(sheet.Name.toStdString());
        // A grid whose row 0 is 19 high is written without its row 0 and column 0. Grid column 2,
        // row 5 is then sheet row 5, column 2; for the other grids it is sheet row 6, column 3.
        const int off = g->RowCount() > 0 && g->RowHeights(0) == 19 ? 1 : 0;
        // Footers are included. Columns 0 and 1 are skipped, as digits there can be a phone
        // number, which is written as text.
        for (int r = g->FixedRows(); r < g->RowCount(); ++r)
            for (int c = qMax(2, g->FixedCols()); c < g->ColCount(); ++c) {
                const QString text = g->Cells(c, r).trimmed();
                if (!numeric.match(text).hasMatch())
                    continue;
                sawGrouped = sawGrouped || text.contains(QChar(0x00A0));
                // The sheet takes the row first, while the grid's Cells takes the column first.
                const Platform::TExcelValue v = sheet.Value(r - off + 1, c - off + 1);
                // A duration such as 1:00:00 may be written as a time value, so both kinds are
                // accepted; a text is not.
                EXPECT_TRUE(v.Kind == Platform::TExcelValue::vtNumber ||
                            v.Kind == Platform::TExcelValue::vtDateTime)
                    << "grid cell " << c << "," << r << " \"" << text.toStdString() << "\"";
            }
    }
    EXPECT_TRUE(sawGrouped) << "the fixture has a grouped number (Internet in Kb)";

    // Totals rows carry the sums of their columns.
    TAdvStringGrid &byServices = *SvodGrid(w->Tables(), TSvodGridKind::ServicesPhones);
    const Platform::TSheetData services = book.ReadSheet(6);
    const int off = byServices.RowHeights(0) == 19 ? 1 : 0;
    const int total = byServices.RowCount() - 1;
    // 2 - off is grid column 1 after the same shift as above.
    EXPECT_EQ(services.Value(total - off + 1, 2 - off).ToString().trimmed(),
              QStringLiteral("ИТОГО:"));
    int summed = 0;
    for (int c = 4; c < byServices.ColCount(); ++c) {
        double sum = 0;
        // Tells a column without numbers from one whose numbers add up to 0; only the former is
        // skipped.
        bool any = false;
        for (int r = byServices.FixedRows(); r < total; ++r) {
            const Platform::TExcelValue v = services.Value(r - off + 1, c - off + 1);
            if (v.Kind == Platform::TExcelValue::vtNumber) {
                sum += v.Number;
                any = true;
            }
        }
        if (!any)
            continue;
        ++summed;
        const Platform::TExcelValue t = services.Value(total - off + 1, c - off + 1);
        ASSERT_EQ(t.Kind, Platform::TExcelValue::vtNumber) << "total of column " << c;
        // The tolerance allows for rounding when fractions are added up.
        EXPECT_NEAR(t.Number, sum, 0.01) << "total of column " << c;
    }
    // Fails if every column was skipped, in which case the loop would have compared nothing.
    EXPECT_GT(summed, 0);

    // Operator and region names are written as they read.
    TAdvStringGrid &oper = *SvodGrid(w->Tables(), TSvodGridKind::OperAndReg);
    const Platform::TSheetData operSheet = book.ReadSheet(8);
    const int operOff = oper.RowHeights(0) == 19 ? 1 : 0;
    int names = 0;
    // The last row is left out because it holds the totals and not a name.
    for (int r = oper.FixedRows(); r < oper.RowCount() - 1; ++r) {
        const QString name = operSheet.Value(r - operOff + 1, 2 - operOff).ToString();
        if (name.isEmpty())
            continue;
        ++names;
        EXPECT_EQ(name, name.trimmed());
    }
    EXPECT_GT(names, 0);
}

// Every figure of the summary workbook is written from the value behind its text; only the
// employees' own texts (a personnel number of digits, say) are read from their texts.
TEST_F(SvodExportTest, FiguresAreWrittenFromTheirValuesNotReadBackFromTheirTexts) {
    env.MakeStandardDetail();
    auto w = Stand();
    Build(*w);
    const QString file = Out.filePath(QStringLiteral("typed.xlsx"));
    TStopAtStep none(99);
    ASSERT_TRUE(TSvodExport::WriteSvodWorkbook(w->Tables(), file, none));
    TExcelReader book(file);
    // Captions of the columns that hold employees' own texts. They are matched exactly, so a
    // renamed caption makes its column count as figures.
    const QStringList texts = {"Сотрудник",   "Таб. номер",    "Табельный номер",
                               "Комментарий", "Подразделение", "Должность"};
    // The order is that of the sheets in the workbook, because the loop reads sheet k + 1 for
    // kinds[k].
    const TSvodGridKind kinds[] = {
        TSvodGridKind::Prostoy,         TSvodGridKind::Polniy,
        TSvodGridKind::Rouming,         TSvodGridKind::ShortNumbers,
        TSvodGridKind::ServicesSummar,  TSvodGridKind::ServicesPhones,
        TSvodGridKind::ServicesPhones2, TSvodGridKind::OperAndReg,
        TSvodGridKind::ByMonth,         TSvodGridKind::WeekHour,
        TSvodGridKind::Limits,          TSvodGridKind::Department,
    };
    bool limit = false;
    for (int k = 0; k < int(std::size(kinds)); ++k) {
        const TAdvStringGrid &g = *SvodGrid(w->Tables(), kinds[k]);
        const Platform::TSheetData sheet = book.ReadSheet(k + 1);
        // Grid column indexes, not sheet ones. All header rows are searched, since a caption may
        // stand in any of them.
        QSet<int> employee;
        for (int c = 0; c < g.ColCount(); ++c)
            for (int r = 0; r < g.FixedRows(); ++r)
                if (texts.contains(g.Cells(c, r)))
                    employee.insert(c);
        const int off = g.RowHeights(0) == 19 ? 1 : 0;
        // Comparing with an empty list, not just a count, prints the offending cells when the
        // check fails.
        EXPECT_EQ(ReadBackProbe::ReadBackCells(g, sheet, off, off, false, employee), QStringList())
            << sheet.Name.toStdString();
        // Column 8 of the limits grid, shifted to its sheet column, must hold 100 as a number
        // somewhere; the text "100" does not equal it.
        if (kinds[k] == TSvodGridKind::Limits)
            for (const Platform::TSheetCell &c : sheet.Cells)
                limit = limit ||
                        (c.Col == 8 - off + 1 && c.Value == Platform::TExcelValue::FromNumber(100));
    }
    EXPECT_TRUE(limit) << "the limit of 100 of phone A is a number";
}
