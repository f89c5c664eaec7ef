/*
 * Checks client 175's three pages, counterparts, full detail and blocks of dates, first in the
 * window and then in the sheets written from them. Open stores eight fixed records, builds the
 * summaries and shows one phone; the tests read the grids through Customer_175() and raise the
 * grids' click signals themselves instead of using a mouse. A directory change travels from the
 * full page's menu through a dialog into two of the pages and on to the export. Grid column c is
 * sheet column c + 1, while the row numbers agree.
 */
#include "phonedetail_kit.h"
#include "readback_probe.h"

#include "core/commonmethods.h"
#include "core/settings.h"
#include "platform/excel/excelreader.h"
#include "platform/grid/advstringgrid.h"
#include "reports/client175pages.h"
#include "reports/phonetypechange.h"
#include "testkit/dialoganswerer.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace PhoneDetailKit;
using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Common::TSettings;
using Korimo::Forms::Helpers::PhoneTypeChange::TfrmPhoneTypeChange;
using Korimo::Forms::PhoneDetail::TfrmPhoneDetail;
using Platform::TAdvStringGrid;

namespace {

const char *const Forwarded = "+79164444444"; // in no directory; its key is its last 10 digits

// 2026-05-01 to 05-08 make the first block, 05-09 starts the second; the fee has no date.
std::vector<TCall> Calls() {
    // Talk time is 60 + 30 + 0 = 90 seconds for Partner and 40 for the forwarded number, 130 in
    // all; the shares in the tests come from these. The messages and the internet record have a
    // number in the same place that is not talk time.
    return {
        {PhoneA, "20260501100000", Partner, 60, "O", "Исходящий телефонный", "CALL", "", 1},
        {PhoneA, "20260508100000", Partner, 30, "O", "Исходящий телефонный", "CALL", "", 1},
        {PhoneA, "20260508110000", Partner, 0, "I", "Входящий", "CALL", "", 0},
        {PhoneA, "20260509120000", Forwarded, 40, "I", "Вх. Переадресация", "CALL", "", 0},
        {PhoneA, "20260509130000", Partner, 1, "O", "Исх. MMS", "SMS", "", 1},
        {PhoneA, "20260509140000", Partner, 1, "I", "Вх. sms", "SMS", "", 0},
        {PhoneA, "20260509150000", "", 3072, "O", "Интернет", "INTERNET", "", 2},
        {PhoneA, "", "", 0, "", "Абонентская плата", "ABON_PLATA", "", 100},
    };
}

// Reads a column from top to bottom without the title rows, which makes the sort order easy to
// compare.
QStringList Client175pagesColumn(const TAdvStringGrid &g, int col) {
    QStringList out;
    for (int r = g.FixedRows(); r < g.RowCount(); ++r)
        out << g.Cells(col, r);
    return out;
}

// Gives the first matching row below the titles, or -1. The result counts the title rows, so it
// can be used directly as a grid row and as a sheet row.
int RowOf(const TAdvStringGrid &g, int col, const QString &text) {
    for (int r = g.FixedRows(); r < g.RowCount(); ++r)
        if (g.Cells(col, r) == text)
            return r;
    return -1;
}

class TClient175PagesTest : public TClientDetailTest {
protected:
    void SetUp() override {
        TClientDetailTest::SetUp();
        UseClient(175);
    }
    // The order is fixed: the summaries are made from the stored calls, and the window is given
    // the phone's summary. The empty period keeps the undated fee in the report.
    TfrmPhoneDetail &Open() {
        MakeDetail(Calls());
        BuildSvods();
        TfrmPhoneDetail &w = NewWindow();
        w.ShowDetailByOnePhone(QStringLiteral("Иванов"), QString::fromLatin1(PhoneA), QString(),
                               QString(), false, SvodOf(QString::fromLatin1(PhoneA)));
        return w;
    }
};

} // namespace

TEST_P(TClient175PagesTest, ThreePagesComeFirstOnlyForTheClient) {
    TfrmPhoneDetail &w = Open();
    ASSERT_TRUE(w.Customer_175());
    const auto &c = *w.Customer_175();
    QStringList items;
    // Five rows take in the three pages, the blank separator and the first common page after it.
    for (int i = 0; i < 5; ++i)
        items << w.lbDetails()->item(i)->text();
    EXPECT_EQ(items, (QStringList{"По абонентам 2", "Полная детализация 2", "По 7 дней", "",
                                  "Информация о телефоне"}));
    EXPECT_EQ(w.PageControlMain()->widget(0), c.PAGE_Customer_175_1_По_Абонентам());
    EXPECT_EQ(w.PageControlMain()->widget(1), c.PAGE_Customer_175_2_Полная_детализация());
    EXPECT_EQ(w.PageControlMain()->widget(2), c.PAGE_Customer_175_3_По_7_дней());
    // The report opens on the counterparts; the search serves the page, the other tools not.
    EXPECT_EQ(w.PageControlMain()->currentWidget(), c.PAGE_Customer_175_1_По_Абонентам());
    // The search works on whatever ActiveGrid returns, so it can serve these pages, while
    // ActiveDetailGrid knows nothing of them and the tools that depend on a detail grid are
    // hidden.
    EXPECT_EQ(ActiveGrid(w), c.ASG_Customer_175_1_По_Абонентам());
    EXPECT_EQ(w.GroupPages().ActiveDetailGrid(), nullptr);
    EXPECT_TRUE(w.bnHideZero()->isHidden());
    EXPECT_TRUE(w.bnOnlyDigits()->isHidden());
    EXPECT_FALSE(w.FindBox().edFind()->isHidden());
    // Choosing a row in the list must also switch the page, and with it the active grid.
    w.lbDetails()->setCurrentRow(2);
    EXPECT_EQ(ActiveGrid(w), c.ASG_Customer_175_3_По_7_дней());
    // Every cell is centred vertically.
    Qt::Alignment a = Qt::AlignRight | Qt::AlignTop;
    // The handler receives the alignment and changes it in place: the vertical part becomes
    // centred, the horizontal part stays as it was.
    c.ASG_Customer_175_3_По_7_дней()->OnGetAlignment()(2, 3, a);
    EXPECT_EQ(a, Qt::AlignRight | Qt::AlignVCenter);

    // Any other client number: no client object and no such pages.
    Default.Apply();
    // A new window is opened for the changed client number; the first window keeps its pages.
    TfrmPhoneDetail &other = NewWindow();
    other.ShowDetailByOnePhone(QStringLiteral("Иванов"), QString::fromLatin1(PhoneA), QString(),
                               QString(), false, SvodOf(QString::fromLatin1(PhoneA)));
    EXPECT_FALSE(other.Customer_175());
    EXPECT_EQ(other.lbDetails()->item(0)->text(), QStringLiteral("Информация о телефоне"));
    EXPECT_TRUE(
        other.lbDetails()->findItems(QStringLiteral("По 7 дней"), Qt::MatchExactly).isEmpty());
}

TEST_P(TClient175PagesTest, CounterpartsCountByLetterAndSortByTalkTime) {
    TfrmPhoneDetail &w = Open();
    const TAdvStringGrid &g = *w.Customer_175()->ASG_Customer_175_1_По_Абонентам();
    ASSERT_EQ(g.FixedRows(), 3);
    // The heading is one cell of two lines spread over 19 columns, with the first and last date of
    // the calls.
    EXPECT_EQ(g.Cells(0, 1), QStringLiteral("Иванов\r\nв период с 01.05.2026 по 09.05.2026"));
    EXPECT_EQ(g.CellSpan(0, 1), QPoint(19, 1));
    // Largest talk time first; the internet record and the fee add a row of nothing.
    EXPECT_EQ(Client175pagesColumn(g, 2), (QStringList{Partner, "9164444444", ""}));
    // Share of talk time 90 / 130 = 69.2308 percent. Three calls are counted, two of them with
    // talk time; both of those are outgoing, hence 100.0000 in the outgoing part. The incoming
    // call of 0 seconds is counted once and leaves the rest of its part blank. The last columns
    // hold one message each way.
    const QStringList partner = {"Партнеры", "Партнер", Partner, "3", "2",        "1",       "1",
                                 "0:01:30",  "69.2308", "2",     "2", "100.0000", "0:01:30", "1",
                                 "",         "",        "",      "",  "1",        "1",       ""};
    // The key is the last ten digits, without the +7. Its share is 40 / 130 = 30.7692, and as the
    // only incoming talk it has 100.0000 in that part. With no directory entry the first two cells
    // are blank.
    const QStringList forwarded = {"",        "",         "9164444444", "1", "1", "", "",
                                   "0:00:40", "30.7692",  "",           "",  "",  "", "1",
                                   "1",       "100.0000", "0:00:40",    "",  "",  "", ""};
    // Zeros are shown as blanks, so a row without calls or messages is empty in all 21 columns.
    const QStringList nothing = QStringList(21, QString());
    const QStringList *rows[] = {&partner, &forwarded, &nothing};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 21; ++c)
            EXPECT_EQ(g.Cells(c, 3 + i), rows[i]->at(c)) << "row " << i << " column " << c;
    EXPECT_EQ(g.RowColor(3), CommonMethods::PhoneSpravColor(QStringLiteral("P")));

    // The column titles sort: talk time ascending, then descending again; blanks stay last.
    Q_EMIT w.Customer_175()->ASG_Customer_175_1_По_Абонентам()->ClickCell(7, 2);
    // The page opened in descending order, so the first click has to turn it round: 40 seconds
    // before 90. The row without a number stays at the end both times.
    EXPECT_EQ(Client175pagesColumn(g, 2), (QStringList{"9164444444", Partner, ""}));
    Q_EMIT w.Customer_175()->ASG_Customer_175_1_По_Абонентам()->ClickCell(7, 2);
    EXPECT_EQ(Client175pagesColumn(g, 2), (QStringList{Partner, "9164444444", ""}));
}

TEST_P(TClient175PagesTest, SevenDayBlocksWithRomanNumbersAndTheTotalInItsColour) {
    TfrmPhoneDetail &w = Open();
    const TAdvStringGrid &g = *w.Customer_175()->ASG_Customer_175_3_По_7_дней();
    ASSERT_EQ(g.FixedRows(), 2);
    const QColor total(153, 0, 0);
    // A title row has its text in the first cell and nothing else; the other rows have position,
    // name and share. Positions start again at 1 in each block. In the total block 90 / 130 gives
    // 69.23 and 40 / 130 gives 30.77.
    const struct {
        const char *pos, *name, *share;
        bool title, inTotal;
    } rows[] = {
        {"I. За период с 01.05.2026 по 08.05.2026", "", "", true, false},
        {"1", "Партнер", "100.00", false, false},
        {"II. За период с 09.05.2026 по 09.05.2026", "", "", true, false},
        {"1", "9164444444", "100.00", false, false},
        {"III. За общий период с 01.05.2026 по 09.05.2026", "", "", true, true},
        {"1", "Партнер", "69.23", false, true},
        {"2", "9164444444", "30.77", false, true},
    };
    // Also shows that no further rows exist, such as one for Partner in the second block, where
    // only messages were exchanged.
    ASSERT_EQ(g.RowCount(), 2 + int(std::size(rows)));
    for (int i = 0; i < int(std::size(rows)); ++i) {
        const int r = 2 + i;
        EXPECT_EQ(g.Cells(0, r), QString::fromUtf8(rows[i].pos)) << r;
        EXPECT_EQ(g.Cells(1, r), QString::fromUtf8(rows[i].name)) << r;
        EXPECT_EQ(g.Cells(2, r), QString::fromUtf8(rows[i].share)) << r;
        // A title is one cell across all three columns, so its colour is read from column 0; in
        // the other rows it is read from the name.
        const int colourCol = rows[i].title ? 0 : 1;
        // Compares in both directions: rows of the total must have the colour, and rows of the two
        // other blocks must not.
        EXPECT_EQ(g.FontColor(colourCol, r) == total, rows[i].inTotal) << r;
        if (rows[i].title) {
            EXPECT_EQ(g.CellSpan(0, r), QPoint(3, 1)) << r;
            EXPECT_TRUE(g.IsBold(0, r)) << r;
        } else {
            EXPECT_TRUE(g.IsBold(2, r)) << r;
            // Only the horizontal part is compared, since the pages centre their cells vertically.
            EXPECT_EQ(g.Alignment(2, r) & Qt::AlignHorizontal_Mask, Qt::AlignRight) << r;
        }
    }
}

TEST_P(TClient175PagesTest, FullDetailListsEveryRecordAndItsMenuHidesTheSortItems) {
    TfrmPhoneDetail &w = Open();
    TAdvStringGrid &g = *w.Customer_175()->ASG_Customer_175_2_Полная_детализация();
    ASSERT_EQ(g.FixedRows(), 2);
    EXPECT_EQ(g.Cells(0, 1), QStringLiteral("Дата"));
    // Every record, the fee without a date first as the query orders them.
    ASSERT_EQ(g.RowCount(), 2 + 8);
    // The fee has neither date nor number and no direction in its record, yet the direction column
    // shows the incoming text.
    const QStringList first = {"", "", "вх.", "", "", "", ""};
    // Stands in row 6: two title rows, the fee, and three earlier calls come before it. The number
    // loses its plus but keeps the 7, unlike the ten-digit key of the counterparts page.
    const QStringList forwarded = {"09.05.2026", "12:00:00", "вх.",    "79164444444",
                                   "",           "",         "0:00:40"};
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(g.Cells(c, 2), first[c]) << c;
        EXPECT_EQ(g.Cells(c, 6), forwarded[c]) << c;
    }
    EXPECT_EQ(g.Cells(4, 3), QStringLiteral("Партнер"));
    EXPECT_EQ(g.Cells(5, 3), QStringLiteral("Партнеры"));
    EXPECT_EQ(g.Cells(6, 3), QStringLiteral("0:01:00"));
    // A message shows this text in place of a duration, so the 1 in its record is not read as a
    // second.
    EXPECT_EQ(g.Cells(6, 7), QStringLiteral("SMS/MMS"));
    // 3072 / 1024 = 3, shown as kilobytes in the same column that holds durations for calls.
    EXPECT_EQ(g.Cells(6, 9), QStringLiteral("3 Кб"));
    EXPECT_EQ(g.RowColor(3), CommonMethods::PhoneSpravColor(QStringLiteral("P")));

    // A right click on the first call opens the number menu without the sort and hide items.
    Q_EMIT g.RightClickCell(1, 3);
    // The menu remembers which page it was opened from and the number of the clicked row; its
    // actions work with both.
    EXPECT_EQ(w.GridMenu().ClickedPage(), w.Customer_175());
    EXPECT_EQ(w.GridMenu().CopyToClipboard(), QString::fromLatin1(Partner));
    EXPECT_TRUE(w.GridMenu().ppmFull_CopyAbonentToClipboard()->isVisible());
    EXPECT_FALSE(w.GridMenu().ppmFull_CopyAbonentToClipboard10()->isVisible());
    EXPECT_TRUE(w.GridMenu().ppmFull_ChangePhoneType()->isVisible());
    EXPECT_EQ(w.GridMenu().ppmFull_PhoneAbcdefInfo()->text(),
              QStringLiteral("Информация по телефону ") + QString::fromLatin1(Partner));
    for (QAction *a : {w.GridMenu().nSortDesc(), w.GridMenu().nSortAsc(), w.GridMenu().nHideZero()})
        EXPECT_FALSE(a->isVisible());
    // Closing the menu must bring the three items back, otherwise they would be missing the next
    // time the same menu is opened.
    w.GridMenu().PPM_FULL()->hide();
    for (QAction *a : {w.GridMenu().nSortDesc(), w.GridMenu().nSortAsc(), w.GridMenu().nHideZero()})
        EXPECT_TRUE(a->isVisible());
    // A title row opens nothing and keeps the number of the last menu.
    Q_EMIT g.RightClickCell(1, 1);
    EXPECT_FALSE(w.GridMenu().PPM_FULL()->isVisible());
    EXPECT_EQ(w.GridMenu().CopyToClipboard(), QString::fromLatin1(Partner));
}

TEST_P(TClient175PagesTest, ADirectoryChangeRewritesTwoPagesAndTheirSheets) {
    TfrmPhoneDetail &w = Open();
    auto &c = *w.Customer_175();
    TAdvStringGrid &full = *c.ASG_Customer_175_2_Полная_детализация();
    // The row is looked up by the number as this page shows it, with the leading 7, and the click
    // falls on the number column.
    Q_EMIT full.RightClickCell(3, RowOf(full, 3, QStringLiteral("79164444444")));
    w.GridMenu().PPM_FULL()->hide();
    // Has to exist before the trigger below, because the action opens its dialog within that call
    // and the dialog waits for an answer.
    TAnswerDialog answer(AddAsPartner(QStringLiteral("Новый партнер")));
    w.GridMenu().ppmFull_ChangePhoneType()->trigger();

    const QColor partner = CommonMethods::PhoneSpravColor(QStringLiteral("P"));
    const TAdvStringGrid &abon = *c.ASG_Customer_175_1_По_Абонентам();
    // The row is searched for again by its number, so the check does not depend on where the page
    // put it after the change.
    const int a = RowOf(abon, 2, QStringLiteral("9164444444"));
    EXPECT_EQ(abon.Cells(0, a), QStringLiteral("Партнеры"));
    EXPECT_EQ(abon.Cells(1, a), QStringLiteral("Новый партнер"));
    EXPECT_EQ(abon.RowColor(a), partner);
    // Here the same counterpart is found under the eleven-digit form; both pages must have taken
    // over name, type and colour.
    const int f = RowOf(full, 3, QStringLiteral("79164444444"));
    EXPECT_EQ(full.Cells(4, f), QStringLiteral("Новый партнер"));
    EXPECT_EQ(full.Cells(5, f), QStringLiteral("Партнеры"));
    EXPECT_EQ(full.RowColor(f), partner);
    // The seven-day page keeps what it showed.
    EXPECT_EQ(RowOf(*c.ASG_Customer_175_3_По_7_дней(), 1, QStringLiteral("Новый партнер")), -1);

    // The sheets are written from the pages as they are now.
    QTemporaryDir out;
    // Exported only now, after the change, from the window that is still open.
    QString file = out.filePath(QStringLiteral("any.xlsx"));
    ASSERT_TRUE(w.Export().ExportToExcel(file));
    Platform::TExcelReader r(file);
    // Read by name: this sheet belongs to the page listed as Полная детализация 2, and the sheets
    // come in another order than the pages.
    const Platform::TSheetData sheet = r.ReadSheet(QStringLiteral("ДАТА и ВРЕМЯ"));
    // Sheet rows from 1 are the grid's rows from 1; the number stays text.
    EXPECT_EQ(sheet.Value(f, 4).ToString(), QStringLiteral("79164444444"));
    EXPECT_EQ(sheet.Value(f, 5).ToString(), QStringLiteral("Новый партнер"));
    EXPECT_EQ(sheet.Value(f, 6).ToString(), QStringLiteral("Партнеры"));
    const Platform::TSheetData byAbon = r.ReadSheet(QStringLiteral("По абонентам 2"));
    EXPECT_TRUE(byAbon.Cell(1, 1).Bold);
    // The text format keeps a spreadsheet from turning the long number into a figure.
    EXPECT_EQ(sheet.Cell(f, 4).NumFormat, QStringLiteral("@"));
    EXPECT_EQ(byAbon.Value(a, 2).ToString(), QStringLiteral("Новый партнер"));
}

// The three sheets write dates, times, durations, counts and shares from the values behind
// the pages' texts; the number column stays text, kilobytes and SMS keep the texts they show.
TEST_P(TClient175PagesTest, TheSheetsWriteTheirFiguresFromTheirValues) {
    TfrmPhoneDetail &w = Open();
    auto &c = *w.Customer_175();
    QTemporaryDir out;
    QString file = out.filePath(QStringLiteral("typed.xlsx"));
    ASSERT_TRUE(w.Export().ExportToExcel(file));
    Platform::TExcelReader r(file);
    // TextCol is the grid column, counted from 0, that holds the number or name and is expected as
    // text on each sheet.
    const struct {
        const char *Sheet;
        const TAdvStringGrid *Grid;
        int TextCol;
    } sheets[] = {{"ДАТА и ВРЕМЯ", c.ASG_Customer_175_2_Полная_детализация(), 3},
                  {"По абонентам 2", c.ASG_Customer_175_1_По_Абонентам(), 2},
                  {"По 7 дней", c.ASG_Customer_175_3_По_7_дней(), 1}};
    // The probe returns its differences as a list, so a match is an empty list and a failure
    // prints the cells concerned.
    for (const auto &s : sheets)
        EXPECT_EQ(ReadBackProbe::ReadBackCells(*s.Grid, r.ReadSheet(QString::fromUtf8(s.Sheet)), 1,
                                               0, true, {s.TextCol}),
                  QStringList())
            << s.Sheet;

    const TAdvStringGrid &full = *c.ASG_Customer_175_2_Полная_детализация();
    const Platform::TSheetData sheet = r.ReadSheet(QStringLiteral("ДАТА и ВРЕМЯ"));
    const int f = RowOf(full, 3, QStringLiteral("79164444444"));
    ASSERT_GT(f, 0);
    // The difference of the two Julian days is the spreadsheet's day number, 46151 for 2026-05-09.
    const qint64 day = QDate(2026, 5, 9).toJulianDay() - QDate(1899, 12, 30).toJulianDay();
    EXPECT_EQ(sheet.Value(f, 1), Platform::TExcelValue::FromDateTime(double(day)));
    EXPECT_EQ(sheet.Cell(f, 1).NumFormat, QStringLiteral("dd.mm.yyyy"));
    // Noon is half a day. The time stands in its own cell without the date, so there is no whole
    // part.
    EXPECT_EQ(sheet.Value(f, 2), Platform::TExcelValue::FromDateTime(0.5));
    EXPECT_EQ(sheet.Cell(f, 2).NumFormat, QStringLiteral("h:mm:ss"));
    // 40 seconds as a fraction of a day. The brackets in the format let the hours run past 24,
    // which a duration needs and the time of day above does not.
    EXPECT_EQ(sheet.Value(f, 7), Platform::TExcelValue::FromDateTime(40 / 86400.0));
    EXPECT_EQ(sheet.Cell(f, 7).NumFormat, QStringLiteral("[h]:mm:ss"));
    const int kb = RowOf(full, 6, QStringLiteral("3 Кб"));
    ASSERT_GT(kb, 0);
    // This column mixes kinds: durations are numbers, but the kilobytes stay the text the page
    // shows.
    EXPECT_EQ(sheet.Value(kb, 7), Platform::TExcelValue::FromText(QStringLiteral("3 Кб")));

    // A share shows two decimals and is the number it shows.
    const TAdvStringGrid &days = *c.ASG_Customer_175_3_По_7_дней();
    const Platform::TSheetData daySheet = r.ReadSheet(QStringLiteral("По 7 дней"));
    int shares = 0;
    for (int row = days.FixedRows(); row < days.RowCount(); ++row) {
        const QString text = days.Cells(2, row);
        // Title rows have no share and are passed over.
        if (text.isEmpty())
            continue;
        ++shares;
        // The sheet holds the rounded figure: 69.23 from the page's text and not 69.2307 and so on
        // from 90 / 130.
        EXPECT_EQ(daySheet.Value(row, 3), Platform::TExcelValue::FromNumber(text.toDouble()))
            << text.toStdString();
        EXPECT_EQ(daySheet.Cell(row, 3).NumFormat, QStringLiteral("0.00"));
    }
    // Keeps the loop from passing without having compared anything.
    EXPECT_GT(shares, 0);
}

TEST_P(TClient175PagesTest, TheExportButtonProposesTheNameTheWorkbookGets) {
    TfrmPhoneDetail &w = Open();
    TestKit::ScriptedDialogs dialogs;
    // No file name stands for a cancelled save dialog: nothing has to be written, and the dialog's
    // log still holds the proposed name.
    dialogs.AnswerSave(std::nullopt);
    w.Export().bnExportClick();
    // Exactly one dialog is expected, and the entry must exist before it is read below.
    ASSERT_EQ(dialogs.Log().size(), 1);
    EXPECT_EQ(dialogs.Log().at(0).fileName, QStringLiteral("Иванов - 01.05.2026-09.05.2026.xlsx"));
}

TARVEXA_BACKENDS(TClient175PagesTest);
