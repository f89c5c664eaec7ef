// Internet bytes and their kilobytes as every table of the call-detail window and of the summary
// shows them, sums past the 32-bit range included, and as the workbooks keep them.

#include "phonedetail_kit.h"

#include "forms/gridcells.h"
#include "platform/excel/excelreader.h"
#include "platform/excel/workbook.h"
#include "platform/grid/advstringgrid.h"
#include "reports/phonedetailexport.h"
#include "reports/phonedetailgrouppages.h"
#include "reports/svodgrids.h"
#include "reports/svodgridsheet.h"
#include "reports/svodtotals.h"

#include <QTemporaryDir>

using namespace PhoneDetailKit;
using Korimo::Classes::Common::GridCells;
using Korimo::Forms::PhoneDetail::TfrmPhoneDetail;
using Korimo::Forms::SvodReport::TSvodGrids;
using Korimo::Forms::SvodReport::TSvodTotals;
using Platform::TAdvStringGrid;
using Platform::TExcelReader;
using Platform::TExcelValue;
using Platform::TSheetData;

namespace {

// Two31 = 2147483648 is one more than a signed 32-bit integer holds, and Two32 - 1 is the largest
// unsigned one. The cast comes before the shift, as shifting a plain int that far would overflow.
constexpr qint64 Two31 = qint64(1) << 31;
constexpr qint64 Two32 = qint64(1) << 32;

// One phone per case: its internet records (outgoing, zone "Зона 2") and the kilobytes of
// their sum, rounded down and rounded half away from zero.
struct TKbCase {
    // The phone is also the key of the case's summary, so it must differ from case to case, or the
    // records of two cases would be added together.
    const char *Phone;
    std::vector<qint64> Bytes;
    // The two roundings are kept apart because the tables differ: 3584 bytes are 3.5 Кб, which
    // reads 3 in some tables and 4 in others.
    qint64 Down;
    qint64 Nearest;
};

const std::vector<TKbCase> &KbCases() {
    // 2048 + 512 bytes make 2.5 Кб, where rounding half to even would give 2 instead of 3. 1023
    // bytes separate 0 from 1, and Two31 + Two32 - 1 = 6442450943 bytes fall one byte short of
    // 6291456 Кб.
    static const std::vector<TKbCase> cases = {
        {"9160000101", {1536, 2048}, 3, 4},
        {"9160000102", {2048, 512}, 2, 3},
        {"9160000103", {1800}, 1, 2},
        {"9160000104", {1023}, 0, 1},
        {"9160000105", {Two31, Two32 - 1}, 6291455, 6291456},
        {"9160000106", {5000000000LL}, 4882812, 4882813},
    };
    return cases;
}

// Puts the records of all cases into one detail, so a window must pick out its own phone. The
// first record of a phone is at 10:00 and later ones at 11:00, which gives the two-record cases
// distinct times.
std::vector<TCall> KbCalls() {
    std::vector<TCall> calls;
    for (const TKbCase &c : KbCases())
        for (size_t i = 0; i < c.Bytes.size(); ++i)
            calls.push_back({c.Phone, i == 0 ? "20260510100000" : "20260510110000", "", c.Bytes[i],
                             "O", "Интернет", "INTERNET", "Зона 2", 1});
    return calls;
}

// The row of a grid whose column 1 reads text, -1 for none.
int FiguresRowOf(const TAdvStringGrid &g, const QString &text) {
    // Caption and footer rows are left out, so a total row cannot be taken for a match. The first
    // match wins.
    for (int r = g.FixedRows(); r < g.RowCount() - g.FixedFooters(); ++r)
        if (g.Cells(1, r) == text)
            return r;
    return -1;
}

class TPhoneDetailFiguresTest : public TPhoneDetailTest {
protected:
    // Needs BuildSvods before it, since SvodOf reads the collection. NewWindow replaces the
    // fixture's window, so the reference from an earlier call is dead after the next one.
    TfrmPhoneDetail &PhoneWindow(const char *phone) {
        TfrmPhoneDetail &w = NewWindow();
        w.ShowDetailByOnePhone(QStringLiteral("Тест"), QString::fromLatin1(phone), QString(),
                               QString(), false, SvodOf(QString::fromLatin1(phone)));
        return w;
    }
    QTemporaryDir Out;
};

} // namespace

TEST_P(TPhoneDetailFiguresTest, KilobytesOfEveryTableFromTheirByteSums) {
    MakeDetail(KbCalls());
    BuildSvods();
    for (const TKbCase &c : KbCases()) {
        SCOPED_TRACE(c.Phone);
        // The rounded-down figures are compared in the form IntToCell gives them, the rounded ones
        // as plain digits.
        const QString down = GridCells::IntToCell(c.Down);
        const QString nearest = QString::number(c.Nearest);
        TfrmPhoneDetail &w = PhoneWindow(c.Phone);

        // The call list's total row and the groups: bytes / 1024 with no decimals, rounded.
        const TAdvStringGrid &full = *w.FullList().ASG_FULL();
        // Only the ending is compared, because the same cell starts with the call duration, as in
        // "0:01:01 / 11174268 Кб".
        EXPECT_TRUE(full.Cells(12, full.RowCount() - 1)
                        .endsWith(QStringLiteral(" / ") + nearest + QStringLiteral(" Кб")))
            << full.Cells(12, full.RowCount() - 1).toStdString();
        const TAdvStringGrid &zones = *w.GroupPages().ASG_ByZonePC();
        const int zone = FiguresRowOf(zones, QStringLiteral("Зона 2"));
        // A missing row comes back as -1 and must stop the test before it is used as a grid index.
        ASSERT_GT(zone, 0);
        EXPECT_EQ(zones.Cells(4, zone), nearest);
        // All records of the phone lie in one zone, so the total row repeats the zone's figure.
        EXPECT_EQ(zones.Cells(4, zones.RowCount() - 1), nearest);
        // The phone's summary sheet: rounded down.
        EXPECT_EQ(w.PhoneSheets().ASG_Svod()->Cells(4, 21), down);

        // The summary's simple report rounds down; the department table's money cell of no
        // decimals rounds bytes / 1024.
        const Korimo::Classes::CalcPhoneSvod::TPhoneSvod &s = *SvodOf(QString::fromLatin1(c.Phone));
        TAdvStringGrid prostoy;
        TSvodGrids::PrepareProstoyGrid(prostoy, 1);
        TSvodGrids::FillProstoyRow(prostoy, 0, s);
        EXPECT_EQ(prostoy.Cells(9, TSvodGrids::RowOf(prostoy, 0)), down);
        Svod::TPhoneSvodCollection phone, deps;
        // Svods owns s, so the one-phone collection gets a summary of its own, with the same id
        // and the figures added by IncPhoneSvod. The collection deps stays empty.
        auto copy = std::make_unique<Svod::TPhoneSvod>(s.SvodID());
        copy->IncPhoneSvod(s);
        phone.Add(copy);
        TAdvStringGrid department;
        TSvodTotals::PrepareDepartmentGrid(department);
        TSvodTotals::FillDepartmentTable(department, phone, deps);
        EXPECT_EQ(department.Cells(6, department.FixedRows()), nearest);
        // With a single phone in the table, the last row must equal the first data row.
        EXPECT_EQ(department.Cells(6, department.RowCount() - 1), nearest);
    }
}

TEST_P(TPhoneDetailFiguresTest, SessionsOfTwoGigabytesAndMoreAreListedGroupedAndWrittenWhole) {
    // The three sessions exceed the signed 32-bit range one by one, and 5000000000 the unsigned
    // one too. The call has another day, zone and unit (61 seconds), so it shows up if it leaks
    // into the kilobytes.
    MakeDetail({
        {PhoneA, "20260510100000", "", Two31, "I", "Интернет", "INTERNET", "Зона 2", 1},
        {PhoneA, "20260510110000", "", Two32 - 1, "O", "Интернет", "INTERNET", "Зона 2", 1},
        {PhoneA, "20260510120000", "", 5000000000LL, "O", "Интернет", "INTERNET", "Зона 2", 1},
        {PhoneA, "20260511100000", Partner, 61, "O", "Исходящий", "CALL", "Зона 1", 1},
    });
    BuildSvods();
    TfrmPhoneDetail &w = PhoneWindow(PhoneA);
    // The sum is 11174268 * 1024 + 511 bytes, just under half a kilobyte over, so rounding down
    // and to the nearest agree for this phone.
    const qint64 bytes = Two31 + Two32 - 1 + 5000000000LL; // 11 442 450 943
    const TAdvStringGrid &full = *w.FullList().ASG_FULL();
    QStringList listed;
    for (int r = full.FixedRows(); r < full.RowCount() - 1; ++r)
        listed << full.Cells(12, r);
    // The rows are rounded one by one: 4194303.999 gives 4194304 and 4882812.5 gives 4882813. They
    // add up to 11174269, one more than the total below, so the total has to come from the byte
    // sum and not from the rows.
    EXPECT_EQ(listed, (QStringList{"2097152 Кб", "4194304 Кб", "4882813 Кб", "0:01:01"}));
    EXPECT_EQ(full.Cells(12, full.RowCount() - 1), QStringLiteral("0:01:01 / 11174268 Кб"));
    EXPECT_EQ(w.Report().Build().Totals().InternetBytes, bytes);

    const TAdvStringGrid &zones = *w.GroupPages().ASG_ByZonePC();
    const int zone = FiguresRowOf(zones, QStringLiteral("Зона 2"));
    ASSERT_GT(zone, 0);
    // The call lies in "Зона 1" and does not count here.
    EXPECT_EQ(zones.Cells(2, zone), QStringLiteral("3"));
    EXPECT_EQ(zones.Cells(4, zone), QStringLiteral("11174268"));
    EXPECT_EQ(zones.Cells(4, zones.RowCount() - 1), QStringLiteral("11174268"));
    const TAdvStringGrid &days = *w.GroupPages().ASG_ByDaysAndDirect();
    const int day = FiguresRowOf(days, QStringLiteral("10.05.2026"));
    ASSERT_GT(day, 0);
    // Kilobytes out, in and in all.
    EXPECT_EQ(days.Cells(10, day), QStringLiteral("9077116"));
    // Only the Two31 session is incoming, and it is exactly 2097152 Кб. The outgoing two make
    // 9294967295 bytes, or 9077116.499 Кб, so here the rounded parts do add up to the whole.
    EXPECT_EQ(days.Cells(11, day), QStringLiteral("2097152"));
    EXPECT_EQ(days.Cells(12, day), QStringLiteral("11174268"));
    const TAdvStringGrid &svod = *w.PhoneSheets().ASG_Svod();
    EXPECT_EQ(svod.Cells(4, 21), GridCells::IntToCell(bytes / 1024));
    // Taking the incoming session off the sum leaves the outgoing bytes, 9077116 Кб rounded down.
    EXPECT_EQ(svod.Cells(1, 70), GridCells::IntToCell((bytes - Two31) / 1024));

    QString file = Out.filePath(QStringLiteral("big.xlsx"));
    ASSERT_TRUE(w.Export().ExportToExcel(file));
    TExcelReader book(file);
    const TSheetData fullSheet = book.ReadSheet(QStringLiteral("Полная детализация"));
    // Sheets are addressed by row and then column, grids by column and then row. Row 2 is the
    // first call under the captions, and its cell keeps the unit as text.
    EXPECT_EQ(fullSheet.Value(2, 12).ToString(), QStringLiteral("2097152 Кб"));
    const TSheetData zoneSheet = book.ReadSheet(QStringLiteral("По предприятию связи"));
    // The sheet starts at the grid's column titles, without the row numbers.
    const TExcelValue kb = zoneSheet.Value(zone, 4);
    // The kind is checked first, as a figure stored as text could look the same and yet not add up
    // in a workbook.
    ASSERT_EQ(kb.Kind, TExcelValue::vtNumber);
    EXPECT_EQ(kb.Number, 11174268.0);
    const TSheetData svodSheet = book.ReadSheet(QStringLiteral("Сводный отчет"));
    // This sheet keeps the grid's first row and column, so grid column 4, row 21 becomes sheet row
    // 22, column 5 when counted from one.
    ASSERT_EQ(svodSheet.Value(22, 5).Kind, TExcelValue::vtNumber);
    EXPECT_EQ(svodSheet.Value(22, 5).Number, double(bytes / 1024));

    // The summary's tables of the same phone, written and read back.
    const Svod::TPhoneSvod &s = *SvodOf(QString::fromLatin1(PhoneA));
    TAdvStringGrid prostoy;
    TSvodGrids::PrepareProstoyGrid(prostoy, 1);
    TSvodGrids::FillProstoyRow(prostoy, 0, s);
    // The same summary fills the data row and the total row, so the loop at the end expects one
    // figure in both.
    TSvodGrids::FillProstoyRow(prostoy, Korimo::Forms::SvodReport::TOTAL_ROW, s);
    const QString svodFile = Out.filePath(QStringLiteral("svod.xlsx"));
    {
        Platform::TWorkbook &out = Platform::TWorkbook::Open(svodFile);
        Korimo::Forms::SvodReport::ExportGridToSheet(prostoy, out,
                                                     QStringLiteral("Простой сводный отчет"));
        // The workbook has to be committed before the reader below opens the file. The block ends
        // here so that the reference is not used afterwards.
        Platform::TWorkbook::Commit(svodFile);
    }
    const TSheetData simple = TExcelReader(svodFile).ReadSheet(1);
    const int row = TSvodGrids::RowOf(prostoy, 0); // written from grid row 1 and column 1
    // Dropping grid row 0 and column 0 cancels out with counting from one, so grid indexes serve
    // as sheet indexes here.
    for (const int r : {row, prostoy.RowCount() - 1}) {
        const TExcelValue v = simple.Value(r, 9);
        ASSERT_EQ(v.Kind, TExcelValue::vtNumber) << r;
        EXPECT_EQ(v.Number, double(bytes / 1024)) << r;
    }
}

TARVEXA_BACKENDS(TPhoneDetailFiguresTest);
