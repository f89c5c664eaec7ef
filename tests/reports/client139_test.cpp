/*
 * Checks the extra page that client 139 gets at the front of the detail window, and the same page
 * as the first sheet of the exported workbook. The fixture stores a fixed set of calls for three
 * phones, gives one a department, marks its roaming call and builds the summaries; its tests then
 * open a window on that data and compare cells with sums worked out by hand. Grid cells are
 * addressed column first from 0, sheet cells row first from 1, so grid (2, 7) is sheet (8, 3).
 */
#include "phonedetail_kit.h"

#include "core/settings.h"
#include "platform/excel/excelreader.h"
#include "platform/grid/advstringgrid.h"
#include "reports/client139.h"

#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace PhoneDetailKit;
using Korimo::Classes::Common::TSettings;
using Korimo::Forms::PhoneDetail::FormatPhone10;
using Korimo::Forms::PhoneDetail::TfrmPhoneDetail;
using Platform::TExcelReader;
using Platform::TExcelValue;
using Platform::TSheetData;

namespace {

const char *const OnlyFee = "9165555555"; // a phone with a fee and no calls

// 2026-05-04 is a Monday, 2026-05-09 a Saturday, 2026-05-10 a Sunday.
std::vector<TCall> Client139Calls() {
    // PhoneA's calls cost 1.25 + 2 + 0.5 + 7 + 3 + 4 = 17.75, of which 7 is roaming, and its fee
    // is 100. The expected figures rest on these sums, so a new price, time or row here has to be
    // carried into them.
    return {
        {PhoneA, "20260504065900", Partner, 60, "O", "Исходящий", "CALL", "Зона 1", 1.25},
        {PhoneA, "20260504070000", Partner, 60, "O", "Исходящий", "CALL", "Зона 1", 2},
        {PhoneA, "20260505200000", "0611", 30, "I", "Входящий", "CALL", "", 0.5},
        {PhoneA, "20260506120000", "9164444444", 100, "O", "Роуминг", "CALL", "Зона 2", 7},
        {PhoneA, "20260509100000", Partner, 10, "O", "Исходящий", "CALL", "Зона 1", 3},
        {PhoneA, "20260510223000", "9164444444", 10, "O", "Исходящий", "CALL", "Зона 1", 4},
        {PhoneA, "", "", 0, "", "Абонентская плата", "ABON_PLATA", "", 100},
        {PhoneB, "20260504230000", "84951234567", 3, "O", "Исходящий", "CALL", "Зона 1", 9},
        {OnlyFee, "", "", 0, "", "Абонентская плата", "ABON_PLATA", "", 50},
    };
}

// The data is built once under client 139; a test for another client switches the number
// afterwards and opens a new window on the same data.
class TClient139Test : public TClientDetailTest {
protected:
    void SetUp() override {
        TClientDetailTest::SetUp();
        // A skip or fatal failure inside the base SetUp leaves only that function, so without this
        // check the statements below would still run.
        if (IsSkipped() || HasFatalFailure())
            return;
        UseClient(139);
        DM.ADOConnectionReestr->Execute(
            QStringLiteral("update reestr_Phones set Department=? where PhoneNum10=?"),
            {QStringLiteral("Склад"), QString::fromLatin1(PhoneA)});
        MakeDetail(Client139Calls());
        // Has to follow MakeDetail, which stores the rows, and precede BuildSvods, which sums
        // them. One row only has this service, so the mark moves just its 7 into the roaming
        // figure. The server backend keeps the rows in a table named after the month, the other
        // one in Detail.
        DM.ADOConnectionDetail->Execute(QStringLiteral("update ") +
                                            (IsServer() ? TBase::DetailTable(QStringLiteral("Май"))
                                                        : QStringLiteral("Detail")) +
                                            QStringLiteral(" set local_MG_roum=? where Service=?"),
                                        {QStringLiteral("ROUM"), QStringLiteral("Роуминг")});
        BuildSvods();
    }
    // Empty period strings set no bounds, so the fee, which has no date, is part of the report
    // too.
    TfrmPhoneDetail &OnePhone(const char *phone) {
        TfrmPhoneDetail &w = NewWindow();
        w.ShowDetailByOnePhone(QStringLiteral("Отчет"), QString::fromLatin1(phone), QString(),
                               QString(), false, SvodOf(QString::fromLatin1(phone)));
        return w;
    }
    // Gives null for a window without this client's page, so a test can assert that the page is
    // absent.
    static const Platform::TAdvStringGrid *Page(const TfrmPhoneDetail &w) {
        return w.Client139() ? &w.Client139()->Grid() : nullptr;
    }
    // Exports the window, checks the order of the sheets and hands back the first one. The checks
    // are EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    TSheetData ExportFirstSheet(TfrmPhoneDetail &w, const QString &name) {
        QString file = Out.filePath(name);
        EXPECT_TRUE(w.Export().ExportToExcel(file));
        TExcelReader r(file);
        const QStringList names = r.SheetNames();
        EXPECT_EQ(names.size(), 18);
        EXPECT_EQ(
            names.mid(0, 4),
            (QStringList{QStringLiteral("Ленвико-Транс"), QStringLiteral("Информация о телефоне"),
                         QStringLiteral("Сводный отчет"), QStringLiteral("Полная детализация")}));
        // The list counts from 0, so index 17 is the last of the 18 sheets; the reader's own
        // numbers, as in ActiveSheet, count from 1.
        EXPECT_EQ(names.value(17), QStringLiteral("Информация о программе"));
        EXPECT_EQ(r.ActiveSheet(), 1);
        return r.ReadSheet(1);
    }

    QTemporaryDir Out;
};

} // namespace

TEST(Client139, FormatPhone10SplitsOnlyTenDigits) {
    // Three of the unchanged inputs are ten characters long but hold a plus, a letter or a space,
    // so length alone does not decide. Longer numbers keep their prefix and get no dashes.
    const struct {
        const char *In, *Out;
    } cases[] = {
        {"9161111111", "916-111-1111"},
        {"+79161111111", "+79161111111"},
        {"79161111111", "79161111111"},
        {"+916111111", "+916111111"},
        {"916111111a", "916111111a"},
        {"916 111111", "916 111111"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatPhone10(QString::fromLatin1(c.In)), QString::fromLatin1(c.Out)) << c.In;
}

TEST_P(TClient139Test, PageComesFirstWithTheSummaryAndTheCostsOutsideWorkingTime) {
    TfrmPhoneDetail &w = OnePhone(PhoneA);
    ASSERT_GE(w.lbDetails()->count(), 3);
    EXPECT_EQ(w.lbDetails()->item(0)->text(), QStringLiteral("Ленвико-Транс"));
    // The second row is a separator: no text, and no flags, so it cannot be selected.
    EXPECT_TRUE(w.lbDetails()->item(1)->text().isEmpty());
    EXPECT_EQ(w.lbDetails()->item(1)->flags(), Qt::NoItemFlags);
    EXPECT_EQ(w.lbDetails()->item(2)->text(), QStringLiteral("Информация о телефоне"));
    EXPECT_EQ(w.lbDetails()->currentRow(), 0);
    ASSERT_TRUE(w.PageControlMain()->currentWidget());
    EXPECT_EQ(w.PageControlMain()->currentWidget()->objectName(),
              QStringLiteral("Customer_139_Page"));
    EXPECT_EQ(w.PageControlMain()->indexOf(w.PageControlMain()->currentWidget()), 0);
    EXPECT_FALSE(w.PageControlMain()->tabIcon(0).isNull());

    const Platform::TAdvStringGrid *g = Page(w);
    ASSERT_TRUE(g);
    // Worked out from the calls: 17.75 - 7 = 10.75, and 10.75 + 100 + 7 = 117.75 in the total
    // column. Outside working time on weekdays 1.25 + 0.5 = 1.75, at the weekend 3 + 4 = 7.
    const struct {
        int Col, Row;
        const char *Text;
    } cells[] = {
        {0, 0, "Анализ использования средств мобильной связи за Май 2026"},
        {0, 5, "Склад"},
        {0, 7, "Иванов"},
        {1, 7, "916-111-1111"},
        {2, 7, "10.7500"},  // all calls less roaming
        {3, 7, "100.0000"}, // fee
        {4, 7, "7.0000"},   // roaming
        {5, 7, "117.7500"},
        // Monday 06:59 and Tuesday 20:00; not Monday 07:00 nor Sunday 22:30.
        {2, 36, "1.7500"},
        {2, 39, "7.0000"}, // Saturday and Sunday
        {3, 39, "руб"},
    };
    for (const auto &c : cells)
        EXPECT_EQ(g->Cells(c.Col, c.Row), QString::fromUtf8(c.Text)) << c.Col << "," << c.Row;
}

TEST_P(TClient139Test, OtherClientsHaveNoPage) {
    for (const int client : {-1, 151, 175}) {
        UseClient(client);
        TfrmPhoneDetail &w = OnePhone(PhoneA);
        EXPECT_FALSE(Page(w)) << client;
        ASSERT_GT(w.lbDetails()->count(), 0) << client;
        // Client 175 puts its own pages in front.
        if (client != 175) {
            EXPECT_EQ(w.lbDetails()->item(0)->text(), QStringLiteral("Информация о телефоне"))
                << client;
        }
        // Looks through the whole list, so the page would be noticed at any position and for
        // client 175 as well, whose first row is not compared above.
        for (int i = 0; i < w.lbDetails()->count(); ++i)
            EXPECT_NE(w.lbDetails()->item(i)->text(),
                      QString::fromUtf8(Korimo::Forms::PhoneDetail::Client139Caption))
                << client;
    }
}

TEST_P(TClient139Test, WorkbookStartsWithThePageOnTheClientsTemplate) {
    TfrmPhoneDetail &w = OnePhone(PhoneA);
    const TSheetData s = ExportFirstSheet(w, QStringLiteral("a.xlsx"));
    EXPECT_EQ(s.Value(1, 1).ToString(),
              QStringLiteral("Анализ использования средств мобильной связи за Май 2026"));
    EXPECT_EQ(s.Value(8, 1).ToString(), QStringLiteral("Иванов"));
    EXPECT_EQ(s.Value(8, 2).Kind, TExcelValue::vtText);
    EXPECT_EQ(s.Value(8, 2).ToString(), QStringLiteral("916-111-1111"));
    // The kind is checked besides the amount, because a figure written as text would look the same
    // in the sheet but could not be summed there.
    const struct {
        int Row, Col;
        double Value;
    } amounts[] = {{8, 3, 10.75},  {8, 4, 100},   {8, 5, 7},
                   {8, 6, 117.75}, {37, 3, 1.75}, {40, 3, 7}};
    for (const auto &a : amounts) {
        EXPECT_EQ(s.Value(a.Row, a.Col).Kind, TExcelValue::vtNumber) << a.Row << "," << a.Col;
        EXPECT_NEAR(s.Value(a.Row, a.Col).Number, a.Value, 1e-9) << a.Row << "," << a.Col;
    }
    // The template's texts and look stay where the page writes no value.
    EXPECT_EQ(s.Value(10, 1).ToString(),
              QStringLiteral("Уважаемый сотрудник ООО \"Ленвико-Транс\""));
    EXPECT_EQ(s.Value(3, 3).ToString(), QStringLiteral("расходы"));
    EXPECT_EQ(s.Value(37, 4).ToString(), QStringLiteral("руб"));
    EXPECT_TRUE(s.Cell(10, 1).Bold);
    EXPECT_TRUE(s.Cell(1, 1).Bold);
    // The rectangles are column, row, width and height: the heading covers six columns, the title
    // in row 3 covers columns 3 to 5.
    EXPECT_TRUE(s.Merges.contains(QRect(1, 1, 6, 1)));
    EXPECT_TRUE(s.Merges.contains(QRect(3, 3, 3, 1)));
}

// A phone with a fee only has no period end and no calls: the report still opens, and the
// heading and the two figures are empty cells on the page and in the sheet.
TEST_P(TClient139Test, PhoneWithoutCallsGivesEmptyHeadingAndFigures) {
    TfrmPhoneDetail &w = OnePhone(OnlyFee);
    const Platform::TAdvStringGrid *g = Page(w);
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->Cells(0, 0).isEmpty());
    EXPECT_TRUE(g->Cells(2, 36).isEmpty());
    EXPECT_TRUE(g->Cells(2, 39).isEmpty());
    EXPECT_EQ(g->Cells(3, 7), QStringLiteral("50.0000"));
    const TSheetData s = ExportFirstSheet(w, QStringLiteral("b.xlsx"));
    // Cell (8, 3) is the cost of the calls: without calls it is empty and does not show a zero.
    for (const auto &[row, col] : {std::pair{1, 1}, {37, 3}, {40, 3}, {8, 3}})
        EXPECT_TRUE(s.Value(row, col).IsEmpty()) << row << "," << col;
    EXPECT_EQ(s.Value(40, 4).ToString(), QStringLiteral("руб"));
}

// Several phones without a summary: the summary's placeholders stay, the figures are those of
// all the report's calls.
TEST_P(TClient139Test, ReportWithoutSummaryFillsOnlyTheFigures) {
    TfrmPhoneDetail &w = NewWindow();
    // The null summary is the point of this call: there is no single phone whose name, number and
    // totals could fill the upper part.
    w.ShowDetailByManyPhones(QStringLiteral("Два"),
                             {QString::fromLatin1(PhoneA), QString::fromLatin1(PhoneB)}, QString(),
                             QString(), false, nullptr);
    const Platform::TAdvStringGrid *g = Page(w);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Cells(1, 7), QStringLiteral("PhoneNum"));
    // 1.25 + 0.5 from PhoneA and 9 from PhoneB. PhoneB has no weekend call, so the figure below
    // stays at 7.
    EXPECT_EQ(g->Cells(2, 36), QStringLiteral("10.7500")); // with the other phone's Monday 23:00
    EXPECT_EQ(g->Cells(2, 39), QStringLiteral("7.0000"));
}

TARVEXA_BACKENDS(TClient139Test);
