// The grouping pages over a built report, without the window: which drill-down a checked row
// opens and lists, the shown page's grids, hiding zero costs, the panels' buttons and heights.

#include "phonedetail_kit.h"

#include "core/iprogress.h"
#include "platform/grid/advstringgrid.h"
#include "reports/phonedetailgrouppages.h"
#include "reports/phonedetailreport.h"

#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>

using namespace PhoneDetailKit;
using Korimo::Forms::PhoneDetail::TPhoneDetailGroupPages;
using Korimo::Forms::PhoneDetail::TPhoneDetailListRows;
using Korimo::Forms::PhoneDetail::TPhoneDetailReport;
using TGrid = Platform::TAdvStringGrid;

namespace {

int PhonedetailgrouppagesRowOf(const TGrid &g, const QString &text) {
    for (int r = g.FixedRows(); r < g.RowCount(); ++r)
        if (g.Cells(1, r) == text)
            return r;
    return -1;
}

class TPhoneDetailGroupPagesTest : public TPhoneDetailTest {
protected:
    // The pages over the report of all phones; the lists they ask for are recorded.
    TPhoneDetailGroupPages &Open() {
        MakeDetail(StandardCalls());
        BuildSvods();
        Report = std::make_unique<TPhoneDetailReport>(&DM, &Base);
        Report->Open(QStringLiteral("отчет"), {}, QStringLiteral("20260501"),
                     QStringLiteral("20260531"), false, SvodOf(QStringLiteral("TOTAL")));
        Report->PrepareStatement();
        Report->OpenReestr();
        TPhoneDetailGroupPages::THost host;
        host.FillList = [this](TGrid &grid, TPhoneDetailListRows &rows) {
            Listed.append({&grid, rows.Build ? rows.Build->Count() : -1});
            grid.SetRowCount(rows.Build->Count() + 2);
        };
        host.PresentList = [](TGrid &) {};
        host.RunBuild = [](const std::function<void(Korimo::Classes::Common::IProgress *)> &b) {
            b(nullptr);
        };
        host.InBuild = [](const std::function<void()> &step) { step(); };
        host.ExportList = [this](TGrid &grid) { Exported = &grid; };
        Pages = std::make_unique<TPhoneDetailGroupPages>(Tabs, *Report, &Ini, host, nullptr);
        Pages->LoadSettings(&Ini);
        Pages->HideSubDetails();
        Pages->Fill([this] { Report->RunMain(nullptr); }, false);
        return *Pages;
    }
    void Check(TGrid &g, int row, bool on) {
        g.SetCheckBoxState(0, row, on);
        Pages->GroupCheckBoxClick(g, row);
    }

    QTabWidget Tabs;
    std::unique_ptr<TPhoneDetailReport> Report;
    std::unique_ptr<TPhoneDetailGroupPages> Pages;
    QList<QPair<TGrid *, int>> Listed; // the grid and the calls of each list asked for
    TGrid *Exported = nullptr;
};

} // namespace

// Each page's checked row opens that page's own drill-down (the pages and the panels are not
// in the same order) over the row's key.
TEST_P(TPhoneDetailGroupPagesTest, ACheckedRowListsTheCallsOfItsKeyInItsPagesPanel) {
    TPhoneDetailGroupPages &p = Open();
    const struct {
        TGrid *Grid;
        QWidget *Sheet;
        QString RowText, Key;
        int SubDetail, Calls;
    } cases[] = {
        {p.ASG_ByAbonents(), p.tsByAbonents(), Partner, Partner, 0, 3},
        {p.ASG_ByService(), p.tsByService(), "Исходящий", "Исходящий", 7, 4},
        {p.ASG_ByDays(), p.tsByDay(), "04.05.2026", "20260504", 8, 3},
        {p.ASG_ByWeekDays(), p.tsByWeekDays(), "Суббота", "6", 10, 1},
        {p.ASG_ByHours(), p.tsByHours(), "10:00 - 10:59", "10", 11, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.RowText.toStdString());
        const TPhoneDetailGroupPages::TSubDetail &sub = p.SubDetail(c.SubDetail);
        EXPECT_EQ(p.SubDetailOf(c.Grid), c.SubDetail);
        EXPECT_TRUE(sub.Panel->isHidden());
        Listed.clear();
        const int row = PhonedetailgrouppagesRowOf(*c.Grid, c.RowText);
        ASSERT_GT(row, 0);
        Check(*c.Grid, row, true);
        EXPECT_EQ(Report->NeedRecords(), QStringList{c.Key});
        ASSERT_EQ(Listed.size(), 1);
        EXPECT_EQ(Listed[0].first, sub.Grid);
        EXPECT_EQ(Listed[0].second, c.Calls);
        EXPECT_FALSE(sub.Panel->isHidden());

        // The page shown: its grid and its drill-down are the active ones.
        EXPECT_EQ(p.ShowPage(c.Sheet), c.Grid);
        EXPECT_EQ(p.ActiveDetailGrid(), sub.Grid);

        // Unchecked: the panel closes with an empty list, nothing is built.
        Check(*c.Grid, row, false);
        EXPECT_TRUE(Report->NeedRecords().isEmpty());
        EXPECT_EQ(Listed.size(), 1);
        EXPECT_TRUE(sub.Panel->isHidden());
        EXPECT_EQ(sub.Grid->RowCount(), 1);
    }
    // Another page has no active grids.
    QWidget other;
    EXPECT_EQ(p.ShowPage(&other), nullptr);
    EXPECT_EQ(p.ActiveDetailGrid(), nullptr);
}

// "Снять галочки" clears the shown page's grid only; the panel's buttons close it and export
// its own list.
TEST_P(TPhoneDetailGroupPagesTest, UncheckAllAndThePanelsButtonsServeTheShownPage) {
    TPhoneDetailGroupPages &p = Open();
    TGrid &abon = *p.ASG_ByAbonents();
    TGrid &hours = *p.ASG_ByHours();
    Check(abon, PhonedetailgrouppagesRowOf(abon, Partner), true);
    Check(hours, PhonedetailgrouppagesRowOf(hours, QStringLiteral("10:00 - 10:59")), true);

    Tabs.setCurrentWidget(p.tsByHours());
    p.nUnCheckAll()->trigger();
    EXPECT_TRUE(p.SubDetail(11).Panel->isHidden());
    EXPECT_FALSE(hours.GetCheckBoxState(
        0, PhonedetailgrouppagesRowOf(hours, QStringLiteral("10:00 - 10:59"))));
    EXPECT_FALSE(p.SubDetail(0).Panel->isHidden());
    EXPECT_TRUE(abon.GetCheckBoxState(0, PhonedetailgrouppagesRowOf(abon, Partner)));

    p.SubDetail(0).Export->click();
    EXPECT_EQ(Exported, p.SubDetail(0).Grid);
    Tabs.setCurrentWidget(p.tsByAbonents());
    p.SubDetail(0).Close->click();
    EXPECT_TRUE(p.SubDetail(0).Panel->isHidden());
    EXPECT_FALSE(abon.GetCheckBoxState(0, PhonedetailgrouppagesRowOf(abon, Partner)));
}

// Zero-cost rows hide and the shown rows are numbered anew; the total row stays.
TEST_P(TPhoneDetailGroupPagesTest, HideZeroHidesZeroCostRowsOfEveryGrid) {
    TPhoneDetailGroupPages &p = Open();
    TGrid &wd = *p.ASG_ByWeekDays();
    const int friday = PhonedetailgrouppagesRowOf(wd, QStringLiteral("Пятница"));
    const int saturday = PhonedetailgrouppagesRowOf(wd, QStringLiteral("Суббота"));
    p.SetHideZero(true);
    EXPECT_TRUE(wd.IsHiddenRow(friday));
    EXPECT_FALSE(wd.IsHiddenRow(saturday));
    EXPECT_FALSE(wd.IsHiddenRow(wd.RowCount() - 1));
    QStringList shown;
    for (int r = wd.FixedRows(); r < wd.RowCount() - 1; ++r)
        if (!wd.IsHiddenRow(r))
            shown << wd.Cells(0, r);
    EXPECT_EQ(shown, (QStringList{"1", "2", "3", "4", "5", "6"}));
    p.SetHideZero(false);
    EXPECT_FALSE(wd.IsHiddenRow(friday));
    EXPECT_EQ(wd.Cells(0, saturday), QStringLiteral("6"));
}

// Each grid's widths come from its own section; a panel opens at its remembered height and a
// closed panel keeps that height in the settings.
TEST_P(TPhoneDetailGroupPagesTest, WidthsAndPanelHeightsAreReadAndKept) {
    Ini.WriteInteger(QStringLiteral("Phone Detail"), QStringLiteral("ByHoursDetail"), 90);
    Ini.WriteInteger(QStringLiteral("Phone Detail: ByDays"), QStringLiteral("Col1"), 77);
    Ini.WriteInteger(QStringLiteral("Phone Detail: ByDaysAndDirect"), QStringLiteral("Col1"), 66);
    TPhoneDetailGroupPages &p = Open();
    EXPECT_EQ(p.ASG_ByDays()->ColWidths(1), 77);
    EXPECT_EQ(p.ASG_ByDaysAndDirect()->ColWidths(1), 66);
    EXPECT_EQ(p.SubDetail(11).Height, 90);
    EXPECT_EQ(p.SubDetail(0).Height, 120);
    Platform::TMemIniFile saved;
    p.SaveSettings(&saved);
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Phone Detail"), QStringLiteral("ByHoursDetail"), 0),
              90);
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Phone Detail"), QStringLiteral("ByAbonDetail"), 0),
              120);
    p.ASG_ByWeekDays()->SetColWidths(1, 88);
    p.SaveSettings(&saved);
    EXPECT_EQ(
        saved.ReadInteger(QStringLiteral("Phone Detail: ByWeekDays"), QStringLiteral("Col1"), 0),
        88);
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("Phone Detail: ByDays"), QStringLiteral("Col1"), 0),
              77);
}

TARVEXA_BACKENDS(TPhoneDetailGroupPagesTest);
