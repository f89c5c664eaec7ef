// The report and chart sheets of a summary report built over a small base.

#include "svodpages_probe.h"
#include "svodreport_kit.h"

#include "analysis/limits.h"
#include "forms/gridcells.h"
#include "platform/chart/barchart.h"
#include "platform/grid/advstringgrid.h"
#include "platform/ini/memini.h"
#include "reports/svodchartpages.h"
#include "reports/svoddrawmodes.h"
#include "reports/svodreportlist.h"
#include "reports/svodreportmodel.h"
#include "reports/svodtablepages.h"
#include "testkit/dialoganswerer.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Korimo::Forms::SvodReport::SvodChild;
using namespace SvodReportKit;
using Korimo::Classes::Common::GridCells;
using Korimo::Forms::SvodReport::TSvodChartPages;
using Korimo::Forms::SvodReport::TSvodReport;
using Korimo::Forms::SvodReport::TSvodReportList;
using Korimo::Forms::SvodReport::TSvodTablePages;
using K = Korimo::Forms::SvodReport::TSvodGridKind;
using Platform::TAdvStringGrid;

using SvodReportKit::Column;
using SvodReportKit::Money;

// Builds a summary report over the kit's small detail and lets the tests read the result from the
// widgets. SetUp writes the detail, Build runs the phases of one build over it, and the grids and
// charts are then found by their object names. No report window is made: pages has no parent, and
// the chart widgets are reached through a plain tab widget.
class SvodPagesTest : public ::testing::Test {
protected:
    // The standard detail has eight calls, seven of May 2026 and one of April. A test that needs
    // other calls writes its own detail before it calls Build.
    void SetUp() override { env.MakeStandardDetail(); }
    // A build of the report as the window runs it, with the calculated totals.
    void Build(const QString &from = {}, const QString &to = {}, const QStringList &deps = {},
               const QStringList &phones = {}, const QStringList &servTypes = {},
               Platform::TMemIniFile *ini = nullptr) {
        // Begin receives the filters, so it comes before BuildParams. An empty date or list leaves
        // that filter out: a Build without arguments covers the whole detail.
        report.Begin(from, to, List(deps), List(phones), List(servTypes), false, 10);
        report.Clear();
        auto params = report.BuildParams();
        // The choice between operator and calculated totals has to be in the parameters before
        // BuildChosen receives them.
        params.UseTotalPlataFromDetail = report.DecideOperatorTotals({});
        // BuildChosen hands the ids of the phones to the callback, which prepares the sheets for
        // that many phones. The column widths kept in ini come in by the same call; ini is null
        // unless a test gives one.
        pages.BuildChosen(params,
                          [&](const QStringList &ids) { pages.Prepare(int(ids.size()), ini); });
        report.End();
    }
    // The order of these members matters: report draws on env, pages on report, and charts on
    // report, pages and host. They are destroyed in reverse, so charts goes before the objects it
    // was given.
    Env env;
    TSvodReport report{env.Context().DM, env.Context().Base, env.Context().Settings};
    TSvodTablePages pages{report, nullptr};
    QTabWidget host;
    TSvodChartPages charts{report, pages, &host, nullptr};
};

TEST_F(SvodPagesTest, EveryPhoneOfTheDetailGetsARowInByteOrder) {
    Build();
    // Byte order puts the empty number first, then "+" (0x2B) before "9" (0x39). The total is no
    // part of the order and stands last.
    const QStringList phones = {QString(), QStringLiteral("+7 (916) 000-00-01"),
                                QStringLiteral("+7 (916) 000-00-02"), QStringLiteral("9160000009"),
                                QStringLiteral("ИТОГО: ")};
    for (TAdvStringGrid *g :
         {SvodGrid(pages, K::Prostoy), SvodGrid(pages, K::Polniy), SvodGrid(pages, K::Rouming),
          SvodGrid(pages, K::WeekHour), SvodGrid(pages, K::Limits), SvodGrid(pages, K::ByMonth),
          SvodGrid(pages, K::ServicesPhones)})
        EXPECT_EQ(Column(*g, 1), phones);
    // The running number counts the phones only; the total row has none.
    EXPECT_EQ(Column(*SvodGrid(pages, K::Prostoy), 0), (QStringList{"1", "2", "3", "4", ""}));
    // Calls: empty 1, A 3, B 3, the April phone 1 (the whole detail).
    EXPECT_EQ(Column(*SvodGrid(pages, K::Prostoy), 6), (QStringList{"1", "3", "3", "1", "8"}));
    // A and B have a name here. The empty number and the April phone have none, and the limits
    // sheet below reports the same two as absent from the directory of employees.
    EXPECT_EQ(Column(*SvodGrid(pages, K::Prostoy), 2),
              (QStringList{"", "Иванов И.И.", "Петрова А.С.", "", ""}));
    EXPECT_EQ(
        Column(*SvodGrid(pages, K::Limits), 7),
        (QStringList{
            "Нет в справочнике \"Сотрудники\"",
            Korimo::Classes::CalcPhoneSvod::TLimits::GetDescriptLimitType(QStringLiteral("F")),
            Korimo::Classes::CalcPhoneSvod::TLimits::GetDescriptLimitType(QStringLiteral("N")),
            "Нет в справочнике \"Сотрудники\"", ""}));
    // A, of limit type F, shows its figure in column 8. B, of type N, has no figure and is marked
    // in column 16 instead.
    EXPECT_EQ(Column(*SvodGrid(pages, K::Limits), 8), (QStringList{"", "100", "", "", ""}));
    EXPECT_EQ(Column(*SvodGrid(pages, K::Limits), 16), (QStringList{"", "", "Да", "", ""}));
    // The operator's total of A is 206.004, the calculated 106: the difference 100.004.
    EXPECT_EQ(SvodGrid(pages, K::Prostoy)->Cells(19, 4), GridCells::FloatToCell(Money("100.004")));
    // The simple report has three caption rows, so the phones take rows 3 to 6 and the total row
    // 7. Row 4 is therefore A.
    EXPECT_EQ(SvodGrid(pages, K::Prostoy)->Cells(17, 4), GridCells::FloatToCell(Money("106")));
    EXPECT_EQ(SvodGrid(pages, K::Prostoy)->Cells(17, 7), GridCells::FloatToCell(Money("115.3")));
    // Months: April then May; services: one column for both spellings of "Исходящий".
    EXPECT_EQ(SvodGrid(pages, K::ByMonth)->Cells(4, 1), QStringLiteral("Апрель 2026"));
    // The month columns start at 4 and run by date: with two months in the detail, April is column
    // 4 and May column 5.
    EXPECT_EQ(SvodGrid(pages, K::ByMonth)->Cells(5, 1), QStringLiteral("Май 2026"));
    EXPECT_EQ(SvodGrid(pages, K::ByMonth)->Cells(5, 6), GridCells::FloatToCell(Money("112.3")));
    EXPECT_EQ(SvodGrid(pages, K::ServicesPhones)->Cells(4, 1), QStringLiteral("Исходящий"));
    EXPECT_EQ(SvodGrid(pages, K::ServicesPhones)->Cells(4, 4),
              GridCells::FloatToCell(Money("4.9")));
    // The summaries of the phones in build order, the total last.
    const auto &svods = report.PhoneSvods();
    // Four phones and the total make five. The count is asserted because the indexes below rely on
    // it.
    ASSERT_EQ(svods.Count(), 5);
    // The phone without a number is kept under this id, while its cell in the grids is empty.
    EXPECT_EQ(svods.Items(0)->SvodID(), QStringLiteral("Empty ID"));
    EXPECT_EQ(svods.Items(4)->SvodID(), QStringLiteral("TOTAL"));
    // The total spans the whole detail, from the April call to the end of May, not the dates of a
    // single phone.
    EXPECT_EQ(svods.Items(4)->DateBegin.Text(), QStringLiteral("20260415"));
    EXPECT_EQ(svods.Items(4)->DateEnd.Text(), QStringLiteral("20260531"));
    EXPECT_FALSE(report.Creating());
    EXPECT_TRUE(report.Stopped());
}

// Minutes of more than a hundred thousand hours, in a column kept narrow from the last time:
// the column fits every figure, the total included, and shows none of them cut.
TEST_F(SvodPagesTest, FigureColumnsFitTheirWidestTextOverAKeptWidth) {
    // Durations are in seconds. A's two calls give 190000000 + 191027000 = 381027000 s, which is
    // 105840 h and 3000 s, shown as 105840:50:00. B adds 1524708000 s, or 423530 h, so the widest
    // duration is in the total row: 1905735000 s, still within a signed 32-bit integer.
    env.MakeDetail({{SvodPhoneA, "20260501000000", "9031234567", 190000000, "O", "Исходящий",
                     "CALL", "LOCAL", 2.00},
                    {SvodPhoneA, "20260502000000", "9031234567", 191027000, "O", "Исходящий",
                     "CALL", "LOCAL", 2.00},
                    {SvodPhoneB, "20260503000000", "9031234567", 1524708000, "O", "Исходящий",
                     "CALL", "LOCAL", 2.00}},
                   QStringLiteral("Долгие"));
    Platform::TMemIniFile ini;
    // Kept widths of 45 for columns 0 to 21, stored under the section of the simple report.
    // Without them the test would only show that the default widths are enough.
    for (int c = 0; c < 22; ++c)
        ini.WriteInteger(QStringLiteral("SvodTable: Простой"), QStringLiteral("Col%1").arg(c), 45);
    Build({}, {}, {}, {}, {}, &ini);
    // Gives work posted to the event loop its turn before the widths are read.
    QCoreApplication::processEvents();
    const TAdvStringGrid &g = *SvodGrid(pages, K::Prostoy);
    // This detail has no call without a number, so A is the first data row.
    EXPECT_EQ(g.Cells(7, g.FixedRows()), QStringLiteral("105840:50:00"));
    const QFontMetrics fm(g.font());
    // Columns with a count of calls, a duration and a sum. The loop runs to RowCount, so the total
    // row is measured too.
    for (int c : {6, 7, 17})
        for (int r = g.FixedRows(); r < g.RowCount(); ++r) {
            SCOPED_TRACE(g.Cells(c, r).toStdString());
            // The text is measured as displayed, not as stored, with 4 pixels to spare for the
            // cell's edges.
            EXPECT_GE(g.ColWidths(c), fm.horizontalAdvance(g.DisplayText(c, r)) + 4);
        }
    // A text column keeps the width it was given.
    EXPECT_EQ(g.ColWidths(2), 45);
}

// The totals' captions of every table are whole, in the font they are painted with.
TEST_F(SvodPagesTest, TheTotalsCaptionsAreWhole) {
    Build();
    QCoreApplication::processEvents();
    int seen = 0;
    // The custom sheet is left out: its grid is not filled by this build.
    for (const K kind : {K::Prostoy, K::Polniy, K::Rouming, K::ShortNumbers, K::OperAndReg,
                         K::ServicesSummar, K::ServicesPhones, K::ServicesPhones2, K::ByMonth,
                         K::WeekHour, K::Limits, K::Department}) {
        const TAdvStringGrid &g = *SvodGrid(pages, kind);
        for (int r = g.FixedRows(); r < g.RowCount(); ++r)
            for (int c = 0; c < g.ColCount(); ++c) {
                // The caption stands in different columns from table to table, so it is looked for
                // by its text.
                if (!g.Cells(c, r).startsWith(QStringLiteral("ИТОГО")))
                    continue;
                SCOPED_TRACE(g.objectName().toStdString());
                ++seen;
                QFont f = g.font();
                // The cell's own bold flag is only the starting value. The colour handler takes
                // bold by reference and may change it, and bold text is wider, so the width is
                // measured after the handler has run.
                bool bold = g.IsBold(c, r);
                if (g.OnGetCellColor()) {
                    QColor background, font;
                    g.OnGetCellColor()(c, r, background, font, bold);
                }
                f.setBold(bold);
                EXPECT_GE(g.ColWidths(c),
                          QFontMetrics(f).horizontalAdvance(g.DisplayText(c, r)) + 4);
            }
    }
    // Guards against a test that passes because no caption was found and nothing was measured.
    EXPECT_GT(seen, 0);
}

TEST_F(SvodPagesTest, PeriodCountsMidnightOfItsFirstDayAndKeepsPhonesWithoutCalls) {
    // One call of the eight falls out, the April one, which leaves 1 + 3 + 3 = 7 in the total.
    Build(QStringLiteral("20260501"), QStringLiteral("20260531"));
    EXPECT_EQ(
        Column(*SvodGrid(pages, K::Prostoy), 1),
        (QStringList{"", "+7 (916) 000-00-01", "+7 (916) 000-00-02", "9160000009", "ИТОГО: "}));
    // A's call at 00:00:00 on 1 May counts; the April phone has its row, empty.
    EXPECT_EQ(Column(*SvodGrid(pages, K::Prostoy), 6), (QStringList{"1", "3", "3", "", "7"}));
    // The phone without calls in the period still takes its running number, 4, in row 6.
    EXPECT_EQ(SvodGrid(pages, K::Prostoy)->Cells(0, 6), QStringLiteral("4"));
    // Columns 0 to 3 come before the months and only May is left, so there are five; April gets no
    // empty column.
    EXPECT_EQ(SvodGrid(pages, K::ByMonth)->ColCount(), 5);
}

TEST_F(SvodPagesTest, ServiceTypesKeepThoseCallsAndTheCharges) {
    Build({}, {}, {}, {}, {QStringLiteral("SMS")});
    // Phones without a call of the chosen type keep their rows with empty cells. A and B have one
    // such call each.
    EXPECT_EQ(Column(*SvodGrid(pages, K::Prostoy), 6), (QStringList{"", "1", "1", "", "2"}));
    // With only SMS let through, the count in column 8 equals the count of all calls in column 6.
    EXPECT_EQ(Column(*SvodGrid(pages, K::Prostoy), 8), (QStringList{"", "1", "1", "", "2"}));
    // A's charge of 100 is not a call of any chosen type, yet it stays in the report.
    EXPECT_EQ(SvodGrid(pages, K::Prostoy)->Cells(16, 4), GridCells::FloatToCell(Money("100")));
}

TEST_F(SvodPagesTest, DepartmentsReportTheirEmployeesAlsoWithoutCalls) {
    Build({}, {}, {QStringLiteral("Продажи")});
    // The rows come from the employees of the department, not from the detail: 9160000003 has no
    // calls and still gets a row, while B and the empty number are left out.
    EXPECT_EQ(Column(*SvodGrid(pages, K::Prostoy), 1),
              (QStringList{"+7 (916) 000-00-01", "9160000003", "ИТОГО: "}));
    EXPECT_EQ(Column(*SvodGrid(pages, K::Prostoy), 6), (QStringList{"3", "", "3"}));
    EXPECT_EQ(Column(*SvodGrid(pages, K::Limits), 2),
              (QStringList{"Иванов И.И.", "Сидоров П.П.", ""}));
}

TEST_F(SvodPagesTest, ChosenPhoneWrittenWithSeparatorsIsSummed) {
    // The number is written without brackets, unlike in the detail, and must still find B's calls.
    // "Empty ID" chooses the calls without a number.
    Build({}, {}, {}, {QStringLiteral("+7 916 000-00-02"), QStringLiteral("Empty ID")});
    // Chosen phones keep the order of the choice. In byte order the empty number would come first.
    EXPECT_EQ(Column(*SvodGrid(pages, K::Prostoy), 1),
              (QStringList{"+7 (916) 000-00-02", "", "ИТОГО: "}));
    EXPECT_EQ(Column(*SvodGrid(pages, K::Prostoy), 6), (QStringList{"3", "1", "4"}));
}

TEST_F(SvodPagesTest, ActiveGridFollowsTheShownSheet) {
    // Every sheet carries its grid under the object names; the custom sheet holds more
    // widgets than its grid.
    const struct {
        K Kind;
        const char *Sheet, *Grid;
    } cases[] = {{K::Prostoy, "tsPROSTOY", "ASG_PROSTOY"},
                 {K::ShortNumbers, "tsByPhonesAndShortNumbers", "ASG_ByPhonesAndShortNumbers"},
                 {K::ServicesPhones2, "tsByServices_Phones2", "ASG_ByServices_Phones2"},
                 {K::Limits, "tsLimits", "ASG_LIMITS"},
                 {K::Department, "tsDEPARTMENT", "ASG_DEPARTMENT"},
                 {K::Custom, "tsCUSTOM", "ASG_CUSTOM"}};
    // A second grid without an object name on the custom sheet. Taking whichever grid the sheet
    // holds would no longer be enough to find the right one. The sheet owns and deletes it.
    new TAdvStringGrid(SvodSheet(pages, K::Custom));
    for (const auto &c : cases) {
        // No Build is needed here: the sheets and their grids exist once pages is constructed.
        pages.ShowSheet(c.Kind);
        EXPECT_EQ(SvodTabs(pages)->currentWidget()->objectName(), QLatin1String(c.Sheet));
        K active = K::Custom;
        ASSERT_TRUE(pages.ActiveKind(active)) << c.Grid;
        EXPECT_EQ(active, c.Kind) << c.Grid;
        // Asserted because the pointer is used in the next lines.
        ASSERT_TRUE(SvodActiveGrid(pages)) << c.Grid;
        EXPECT_EQ(SvodActiveGrid(pages)->objectName(), QLatin1String(c.Grid));
        EXPECT_EQ(SvodActiveGrid(pages)->parentWidget(), SvodSheet(pages, c.Kind)) << c.Grid;
    }
    TAdvStringGrid other;
    K kind = K::Prostoy;
    // A widget that is not one of the sheets has no kind, and the call says so by returning false.
    EXPECT_FALSE(pages.KindOfSheet(&other, kind));
    // The custom sheet's grid is the one given to its page.
    EXPECT_EQ(pages.CustomGrid(), SvodGrid(pages, K::Custom));
}

TEST_F(SvodPagesTest, ChartsFollowTheirButtonsAndAreSaved) {
    auto *days = SvodChild<Platform::TBarChart>(host, "ChartByDays");
    auto *phones = SvodChild<Platform::TBarChart>(host, "ChartByPhones");
    auto *measures = SvodChild<QListWidget>(host, "lbGraphics");
    auto *marksByDays = SvodChild<QToolButton>(host, "bnShowMarksByDays");
    auto *phoneOrAlias = SvodChild<QToolButton>(host, "bnPhoneOrAlias");
    auto *hideZero = SvodChild<QToolButton>(host, "bnHideZeroByPhones");
    auto *saveDays = SvodChild<QPushButton>(host, "bnSaveGraphByDays");
    // A missing widget must end the test here, before the pointers are used.
    ASSERT_TRUE(days && phones && measures && marksByDays && phoneOrAlias && hideZero && saveDays);
    Build();
    // The day chart is drawn on request after the build, from the summaries that Build left in the
    // report.
    charts.CreateChartByDays();
    // The day chart over every phone of the detail: 1, 4, 7, 8, 9, 15 and 31 May, 15 April.
    EXPECT_EQ(days->Title(), QStringLiteral("Расход всех телефонов по дням"));
    ASSERT_EQ(days->Count(), 8);
    for (int i = 0; i < days->Count(); ++i) {
        // A weekend is recognised by the end of its label. Of the eight days, 9 May 2026 is a
        // Saturday and 31 May a Sunday, so two bars are red and six blue.
        const bool weekend = days->Label(i).endsWith(QStringLiteral("(сб)")) ||
                             days->Label(i).endsWith(QStringLiteral("(вс)"));
        EXPECT_EQ(days->BarColor(i), weekend ? QColor(255, 0, 0) : QColor(0, 0, 255))
            << days->Label(i).toStdString();
    }
    // Marks follow their toggles.
    marksByDays->setChecked(false);
    EXPECT_FALSE(days->MarksVisible());
    marksByDays->setChecked(true);
    EXPECT_TRUE(days->MarksVisible());
    // The measure list skips its separators; the labels switch to names.
    measures->setCurrentRow(4);
    charts.lbGraphicsChange();
    EXPECT_EQ(measures->currentRow(), 5);
    EXPECT_EQ(phones->Title(), QStringLiteral("Количество: всего"));
    // One bar for each of the four phones; the total gets none.
    EXPECT_EQ(phones->Count(), 4);
    phoneOrAlias->setChecked(false);
    hideZero->setChecked(true);
    charts.CreateChartByPhones();
    // The phones have 1, 3, 3 and 1 calls, so hiding zero values removes no bar.
    ASSERT_EQ(phones->Count(), 4);
    // Bars follow the order of the build: bar 0 is the empty number and bar 1 is A, now under its
    // name and with its three calls.
    EXPECT_EQ(phones->Label(1), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(phones->Value(1), 3.0);
    // Saved as an image under the chosen name.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("chart.bmp"));
    // The answer has to be set before the click, since the dialog is opened and answered while
    // click() runs.
    TestKit::ScriptedDialogs dialogs;
    dialogs.AnswerSave(file);
    saveDays->click();
    // Exactly one dialog: the saving asks for the file name and shows nothing after it.
    ASSERT_EQ(dialogs.Log().size(), 1);
    EXPECT_EQ(dialogs.Log()[0].filter, QStringLiteral("*.bmp|*.bmp"));
    // Reading the file back gives a null image if it is absent or not a readable picture.
    QImage saved(file);
    EXPECT_FALSE(saved.isNull());
    EXPECT_GT(saved.width(), 10);
}

TEST_F(SvodPagesTest, ReportListGivesTheSheetOfAnItemPastItsSeparators) {
    TSvodReportList list(nullptr);
    // The list takes its sheets from both pages and charts; no report has to be built for it.
    list.Fill(pages, charts);
    ASSERT_EQ(list.currentRow(), 0);
    const struct {
        int Row;
        int Current;    // the row current afterwards
        QWidget *Sheet; // null: none
    } cases[] = {{0, 0, SvodSheet(pages, K::Prostoy)},  {3, 4, SvodSheet(pages, K::ShortNumbers)},
                 {14, 14, SvodSheet(pages, K::Limits)}, {17, 18, charts.PhonesSheet()},
                 {19, 19, charts.DaysSheet()},          {20, 20, nullptr}};
    for (const auto &c : cases) {
        list.setCurrentRow(c.Row);
        // Created after setCurrentRow, so it records only what CurrentSheet does. Stepping from a
        // separator to the next item, as from row 3 to 4, must not send a signal.
        QSignalSpy moved(&list, &QListWidget::currentRowChanged);
        // Row 20 has no sheet: the result is null and the row stays where it is.
        EXPECT_EQ(list.CurrentSheet(), c.Sheet) << c.Row;
        EXPECT_EQ(list.currentRow(), c.Current) << c.Row;
        EXPECT_TRUE(moved.isEmpty()) << c.Row;
    }
    QSignalSpy moved(&list, &QListWidget::currentRowChanged);
    // Select goes the other way, from a sheet to its row, and is silent as well.
    list.Select(SvodSheet(pages, K::Department));
    EXPECT_EQ(list.currentRow(), 16);
    list.Select(SvodSheet(pages, K::Custom)); // not listed: the current item stays
    EXPECT_EQ(list.currentRow(), 16);
    EXPECT_TRUE(moved.isEmpty());
}

TEST(SvodDrawModesTest, SettingChoosesOneModeAndIsWrittenBack) {
    using M = Korimo::Types::TDrawCellMethod;
    // The last two rows are an unknown value and an absent key. Both fall back to digits only, and
    // that mode is what gets written.
    const struct {
        const char *Stored;
        M Method;
        const char *Written;
    } cases[] = {{"OnlyDigits", M::dcmOnlyDigits, "OnlyDigits"},
                 {"OnlyGraph", M::dcmOnlyGraph, "OnlyGraph"},
                 {"WideGraph", M::dcmWideGraph, "WideGraph"},
                 {"TightGraph", M::dcmTightGraph, "TightGraph"},
                 {"Something", M::dcmOnlyDigits, "OnlyDigits"},
                 {nullptr, M::dcmOnlyDigits, "OnlyDigits"}};
    const QString section = QStringLiteral("SvodReport"), key = QStringLiteral("DrawCellMethod");
    for (const auto &c : cases) {
        QWidget parent;
        Korimo::Forms::SvodReport::TSvodDrawModes modes(&parent);
        // A mode left checked from before gives way to the stored one.
        SvodChild<QToolButton>(parent, "bnTightGraph")->setChecked(true);
        Platform::TMemIniFile ini;
        if (c.Stored)
            ini.WriteString(section, key, QString::fromLatin1(c.Stored));
        // Loading must also uncheck the button set above, because one checked button has to remain
        // whatever was stored.
        modes.LoadSettings(&ini);
        EXPECT_EQ(modes.Method(), c.Method) << (c.Stored ? c.Stored : "(none)");
        int checked = 0;
        for (QToolButton *b : modes.Buttons())
            checked += b->isChecked() ? 1 : 0;
        EXPECT_EQ(checked, 1) << (c.Stored ? c.Stored : "(none)");
        // A separate empty file, so the value read back can only come from SaveSettings.
        Platform::TMemIniFile out;
        modes.SaveSettings(&out);
        EXPECT_EQ(out.ReadString(section, key, {}), QLatin1String(c.Written));
    }
}

} // namespace
