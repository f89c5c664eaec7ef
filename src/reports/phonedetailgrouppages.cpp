// The grouping pages of the call-detail window and their drill-down: the checked rows of a
// group grid become keys, and the grid under it lists every call of those keys in the
// full-list layout.

#include "reports/phonedetailgrouppages.h"

#include "core/commonmethods.h"
#include "core/txexception.h"
#include "forms/formmethods.h"
#include "forms/gridcells.h"
#include "platform/grid/advstringgrid.h"
#include "platform/ini/memini.h"
#include "reports/phonedetailfulllist.h"
#include "reports/phonedetailgroups.h"
#include "reports/phonedetailmenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMap>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Korimo::Forms::PhoneDetail {

using Classes::Common::CommonMethods;
using Classes::Common::FormMethods;
using Classes::Common::GridCells;
namespace PD = Classes::PhoneDetail;
using Korimo::Classes::Exceptions::TxException;
using Platform::TSortStyle;

namespace {

const QString Section = QStringLiteral("Phone Detail");
const QString SubDetailsSection = QStringLiteral("Phone Detail: SubDetails");

// Per page: the sheet's name, its drill-down index and the column of its zero filter.
struct TPageDef {
    // Plain char pointers keep the table a static constant; they are turned into strings with
    // QLatin1String, so the names must stay within Latin-1.
    const char *Name;
    int SubDetail;
    int ZeroCol;
};
// The position in this table is the page index, which FSheets, FGrids, GridNames, LookOf, the
// captions and the export names share, so a new page must go into the same place in all of them.
// The drill-down index is a different one: page 2, the short numbers, has index 12, and page 3 has
// index 2. Each index from 0 to 12 occurs once.
const TPageDef Pages[13] = {{"tsByAbonents", 0, 10},      {"tsByAbonentsAndDirect", 1, 21},
                            {"tsByShortNumbers", 12, 3},  {"tsByOperator", 2, 5},
                            {"tsByRegion", 3, 5},         {"tsByOperAndReg", 4, 5},
                            {"tsByZonePC", 5, 6},         {"tsByZoneVTK", 6, 6},
                            {"tsByService", 7, 6},        {"tsByDay", 8, 7},
                            {"tsByDaysAndDirect", 9, 18}, {"tsByWeekDays", 10, 6},
                            {"tsByHours", 11, 6}};
// The grids' names; without "ASG_" they name their width sections.
const char *const GridNames[13] = {"ASG_ByAbonents",      "ASG_ByAbonentsAndDirect",
                                   "ASG_ByShortNumbers",  "ASG_ByOperator",
                                   "ASG_ByRegion",        "ASG_ByOperAndReg",
                                   "ASG_ByZonePC",        "ASG_ByZoneVTK",
                                   "ASG_ByService",       "ASG_ByDays",
                                   "ASG_ByDaysAndDirect", "ASG_ByWeekDays",
                                   "ASG_ByHours"};

// By drill-down index: the grid's name; without "ASG_" it is the settings key of the panel's
// height, which the short numbers' panel does not keep.
const struct {
    // Ends in "Detail" for each grid here, which is how TPhoneDetailFullList::Present recognises a
    // drill-down list.
    const char *Grid;
    bool KeepsHeight;
} Drills[13] = {{"ASG_ByAbonDetail", true},         {"ASG_ByAbonDirectDetail", true},
                {"ASG_ByOperatorDetail", true},     {"ASG_ByRegionDetail", true},
                {"ASG_ByOperAndRegDetail", true},   {"ASG_ByZonePCDetail", true},
                {"ASG_ByZoneVTKDetail", true},      {"ASG_ByServiceDetail", true},
                {"ASG_ByDaysDetail", true},         {"ASG_ByDaysDirectDetail", true},
                {"ASG_ByWeekDaysDetail", true},     {"ASG_ByHoursDetail", true},
                {"ASG_ByShortNumbersDetail", false}};

// Both ends belong to the band: 6 to 8 colours three columns.
struct TColorBand {
    int From, To;
    QColor Color;
};

// The look of one group grid: sort styles by column (others: Rest), right-aligned columns,
// background bands of the data rows, and whether the total row takes the window colour.
struct TLook {
    QMap<int, TSortStyle> Styles;
    // Applies to the columns that Styles does not name.
    TSortStyle Rest = Platform::ssAutomatic;
    int RightFrom = -1, RightTo = -1; // RightTo -1: to the last column
    QList<TColorBand> Bands;
    bool PlainTotal = false;
    bool Weekday = false;      // column 2 compares weekday names
    bool WeekendNames = false; // column 1 red on Saturday and Sunday
};

// Shared by the zone, service, weekday and hour pages, whose grids have the same seven columns.
// They differ in the total row and, for weekdays, in the red weekend names.
TLook ZoneLook(bool plainTotal) {
    TLook r;
    r.Styles = {{0, Platform::ssNumeric},  {1, Platform::ssAlphabetic}, {2, Platform::ssFinancial},
                {3, Platform::ssCustom},   {4, Platform::ssFinancial},  {5, Platform::ssFinancial},
                {6, Platform::ssFinancial}};
    r.RightFrom = 2;
    r.RightTo = 6;
    r.PlainTotal = plainTotal;
    return r;
}

// The look of the group grid of a page (in the order of Pages).
TLook LookOf(int Page) {
    TLook r;
    // The case numbers are positions in Pages, not drill-down indexes, so moving a page there
    // means moving its case here.
    switch (Page) {
    case 0: // by abonents
        r.Styles = {{0, Platform::ssNumeric},   {6, Platform::ssFinancial},
                    {7, Platform::ssCustom},    {8, Platform::ssFinancial},
                    {9, Platform::ssFinancial}, {10, Platform::ssFinancial}};
        r.RightFrom = 6;
        r.RightTo = 10;
        r.PlainTotal = true;
        break;
    case 1: // by abonents and direction
        r.Styles = {{1, Platform::ssAlphabetic}, {2, Platform::ssAlphabetic},
                    {3, Platform::ssAlphabetic}, {9, Platform::ssCustom},
                    {10, Platform::ssCustom},    {11, Platform::ssCustom},
                    {12, Platform::ssCustom}};
        // Most columns here are sums, so they are the default and the texts and custom columns are
        // the ones listed. Column 5, for example, is not in Styles and sorts as ssFinancial.
        r.Rest = Platform::ssFinancial;
        r.RightFrom = 6;
        // The bands do not overlap, so their order has no effect. One colour marks two separate
        // column groups, such as 6 to 8 and 13 to 15.
        r.Bands = {{6, 8, QColor(234, 244, 255)},
                   {13, 15, QColor(234, 244, 255)},
                   {9, 12, QColor(221, 255, 221)},
                   {16, 18, QColor(221, 255, 221)},
                   {19, 21, QColor(255, 255, 215)}};
        r.PlainTotal = true;
        break;
    case 2: // short numbers
        r.Styles = {{0, Platform::ssNumeric},
                    {1, Platform::ssAlphabetic},
                    {2, Platform::ssFinancial},
                    {3, Platform::ssFinancial}};
        r.RightFrom = 2;
        break;
    case 3: // operator, region, both
    case 4:
    case 5:
        r.Styles = {{0, Platform::ssNumeric},   {1, Platform::ssAlphabetic},
                    {2, Platform::ssFinancial}, {3, Platform::ssCustom},
                    {4, Platform::ssFinancial}, {5, Platform::ssFinancial}};
        r.RightFrom = 2;
        r.RightTo = 5;
        break;
    case 6: // zones and services
    case 7:
    case 8:
        r = ZoneLook(false);
        break;
    case 9: // days
        r.Styles = {{0, Platform::ssNumeric},   {1, Platform::ssAlphabetic},
                    {3, Platform::ssFinancial}, {4, Platform::ssCustom},
                    {5, Platform::ssFinancial}, {6, Platform::ssFinancial},
                    {7, Platform::ssFinancial}};
        r.Weekday = true;
        r.RightFrom = 3;
        r.RightTo = 7;
        break;
    case 10: // days and direction
        r.Styles = {{1, Platform::ssAlphabetic},
                    {6, Platform::ssCustom},
                    {7, Platform::ssCustom},
                    {8, Platform::ssCustom},
                    {9, Platform::ssCustom}};
        r.Rest = Platform::ssFinancial;
        r.Weekday = true;
        r.RightFrom = 2;
        // The same bands as on the page by abonents and direction, three columns further left: 6
        // to 8 becomes 3 to 5, and 19 to 21 becomes 16 to 18.
        r.Bands = {{3, 5, QColor(234, 244, 255)},
                   {10, 12, QColor(234, 244, 255)},
                   {6, 9, QColor(221, 255, 221)},
                   {13, 15, QColor(221, 255, 221)},
                   {16, 18, QColor(255, 255, 215)}};
        r.PlainTotal = true;
        break;
    case 11: // weekdays
        r = ZoneLook(true);
        r.WeekendNames = true;
        break;
    default: // hours
        r = ZoneLook(true);
        break;
    }
    return r;
}

} // namespace

// The pages are all built before the captions are set, because SetGroupGridCaptions takes the
// thirteen grids in one call. Ini is kept as a pointer and written to whenever a drill-down column
// is resized, so it must outlive this object; null is allowed and switches that saving off.
TPhoneDetailGroupPages::TPhoneDetailGroupPages(QTabWidget &Pages_, TPhoneDetailReport &Report,
                                               Platform::TMemIniFile *Ini, THost Host,
                                               QObject *Parent)
    : QObject(Parent), FPages(Pages_), FReport(Report), FIni(Ini), FHost(std::move(Host)),
      FListLayout(std::make_unique<Platform::TAdvStringGrid>()) {
    for (int p = 0; p < 13; ++p)
        AddPage(p, QLatin1String(Pages[p].Name), Pages[p].SubDetail);
    SetGroupGridCaptions(*FGrids[0], *FGrids[1], *FGrids[2], *FGrids[3], *FGrids[4], *FGrids[5],
                         *FGrids[6], *FGrids[7], *FGrids[8], *FGrids[9], *FGrids[10], *FGrids[11],
                         *FGrids[12]);
    for (int p = 0; p < 13; ++p)
        Present(p);
    FCheckAll = new QMenu(&FPages);
    FUnCheckAll = FCheckAll->addAction(QStringLiteral("Снять галочки со всех телефонов"));
    connect(FUnCheckAll, &QAction::triggered, this, [this] { nUnCheckAllClick(); });
}

// Out of line, so that the layout grid held by the unique_ptr is destroyed where its type is
// complete.
TPhoneDetailGroupPages::~TPhoneDetailGroupPages() = default;

// Builds a tab with a vertical splitter: the group grid above, and below it a panel with the close
// and export buttons and the drill-down grid. Page says where sheet and group grid are stored,
// SubDetail where the panel and its parts go, and the two must not be mixed up.
void TPhoneDetailGroupPages::AddPage(int Page, const QString &Name, int SubDetail) {
    auto *sheet = new QWidget(&FPages);
    sheet->setObjectName(Name);
    FPages.addTab(sheet, Name);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *grid = new Platform::TAdvStringGrid(sheet);
    grid->setObjectName(QLatin1String(GridNames[Page]));
    auto *split = new QSplitter(Qt::Vertical, sheet);
    split->addWidget(grid);
    auto *panel = new QWidget(split);
    auto *pv = new QVBoxLayout(panel);
    pv->setContentsMargins(0, 0, 0, 0);
    auto *pl = new QHBoxLayout;
    TSubDetail &s = FSubDetails[size_t(SubDetail)];
    s.Close = new QPushButton(QStringLiteral("Закрыть"), panel);
    s.Export = new QPushButton(QStringLiteral("Экспорт в Excel"), panel);
    pl->addWidget(s.Close);
    pl->addWidget(s.Export);
    pl->addStretch();
    pv->addLayout(pl);
    s.Grid = new Platform::TAdvStringGrid(panel);
    s.Grid->setObjectName(QLatin1String(Drills[SubDetail].Grid));
    pv->addWidget(s.Grid, 1);
    split->addWidget(panel);
    layout->addWidget(split);
    s.Splitter = split;
    s.Panel = panel;
    if (Drills[SubDetail].KeepsHeight)
        s.Key = QLatin1String(Drills[SubDetail].Grid + 4);
    FSheets[size_t(Page)] = sheet;
    FGrids[size_t(Page)] = grid;

    // New widths: the header rows fit again; the drill-down grids share one width section.
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [grid] { FitHeaderRowsOf(*grid); });
    Platform::TAdvStringGrid *drill = s.Grid;
    connect(drill->horizontalHeader(), &QHeaderView::sectionResized, this, [this, drill] {
        FitHeaderRowsOf(*drill);
        if (FIni)
            FormMethods::SaveColWidth(FIni, drill, SubDetailsSection);
    });
    // The new state in the signal is not needed, as GroupCheckBoxClick reads the check boxes of
    // the visible rows afresh.
    connect(grid, &Platform::TAdvStringGrid::CheckBoxClick, this,
            [this, grid](int, int row, bool) { GroupCheckBoxClick(*grid, row); });
    // Closing means clearing the check marks: without keys ShowSubDetail hides the panel, so marks
    // and panel stay in step.
    connect(s.Close, &QPushButton::clicked, this, [this] { nUnCheckAllClick(); });
    connect(s.Export, &QPushButton::clicked, this, [this, drill] {
        // Reported here because an exception must not pass from a slot into Qt's event handling.
        try {
            if (FHost.ExportList)
                FHost.ExportList(*drill);
        } catch (...) {
            TxException::ApplicationException(&FPages, std::current_exception());
        }
    });
}

// Sets the look and installs callbacks that ask the host at each paint for text and bar style, so
// a changed display choice needs just a repaint. Without a DisplayText function the text stays as
// it is, and without DrawMethod the style is 0.
void TPhoneDetailGroupPages::Present(int Page) {
    Platform::TAdvStringGrid &Grid = *FGrids[size_t(Page)];
    const TLook r = LookOf(Page);
    GridCells::SetSortsAndAlignment(Grid, r.Styles, r.Rest, r.Weekday, r.RightFrom, r.RightTo);
    Platform::TAdvStringGrid *g = &Grid;
    Grid.SetOnGetDisplText([this](int col, int, const QString &text) {
        return FHost.DisplayText ? FHost.DisplayText(col, text) : text;
    });
    Grid.SetOnDrawCell([this, g](QPainter &p, int col, int row, const QRect &rect,
                                 const Platform::TGridDrawState &state) {
        GridCells::DrawCellWithGraph(
            *g, p, col, row, rect, state,
            Types::TDrawCellMethod(FHost.DrawMethod ? FHost.DrawMethod() : 0));
    });
    // The look is captured by value, since the local one is gone by the time the grid paints. The
    // order decides between rules: the total row comes last and so overrides a band colour.
    Grid.SetOnGetCellColor([g, r](int col, int row, QColor &bg, QColor &font, bool &) {
        if (row >= 1)
            for (const TColorBand &b : r.Bands)
                if (col >= b.From && col <= b.To)
                    bg = b.Color;
        if (r.WeekendNames && col == 1 && row >= g->FixedRows()) {
            // The name in the cell is compared with the full names of days 6 and 7; 0 means that
            // neither matched, so the total row and other days keep their font colour.
            const int d = [&] {
                for (int i = 6; i <= 7; ++i)
                    if (g->Cells(1, row) == CommonMethods::IntToDayOfWeekFull(i))
                        return i;
                return 0;
            }();
            if (d != 0)
                font = Qt::red;
        }
        // The last row is taken as the total. The test for row 0 keeps the title from being
        // recoloured in a grid that has nothing but its title.
        if (r.PlainTotal && row == g->RowCount() - 1 && row != 0)
            bg = g->palette().color(QPalette::Base);
    });
}

// Returns -1 for a grid that is not a group grid, including the drill-down grids; callers use this
// to ignore it.
int TPhoneDetailGroupPages::SubDetailOf(const Platform::TAdvStringGrid *GroupGrid) const {
    for (int p = 0; p < 13; ++p)
        if (FGrids[size_t(p)] == GroupGrid)
            return Pages[p].SubDetail;
    return -1;
}

// Has to run before the first drill-down, since ShowSubDetail copies this layout into the grid
// each time it opens or empties one.
void TPhoneDetailGroupPages::SetListLayout(const Platform::TAdvStringGrid &FullList) {
    FListLayout->CopyLayoutFrom(FullList);
}

void TPhoneDetailGroupPages::MakeHeaders() {
    MakeDirectionHeaders(*ASG_ByAbonentsAndDirect(), *ASG_ByDaysAndDirect());
}

// Fills the thirteen group grids from one set of groups, with updates held back on all of them
// until the end. An exception from Main or from a fill ends the updates first and is then passed
// on, so no grid stays locked; grids already filled keep their new rows.
void TPhoneDetailGroupPages::Fill(const std::function<void()> &Main, bool AddButtons) {
    for (Platform::TAdvStringGrid *g : FGrids)
        g->BeginUpdate();
    auto cleanup = [this] {
        for (Platform::TAdvStringGrid *g : FGrids)
            g->EndUpdate();
    };
    try {
        // Runs first, inside the held-back updates, and the groups are asked for only after it, so
        // whatever it does to the report is seen by the fills below.
        Main();
        const auto &G = FReport.Groups();
        FillByAbonentsGrid(G, *ASG_ByAbonents(), AddButtons);
        FillByAbonentsAndDirectGrid(G, *ASG_ByAbonentsAndDirect(), AddButtons);
        FillByShortNumbersGrid(G, *ASG_ByShortNumbers());
        FillByOperatorGrid(G, *ASG_ByOperator());
        FillByRegionGrid(G, *ASG_ByRegion());
        FillByOperAndRegGrid(G, *ASG_ByOperAndReg());
        FillByZonePCGrid(G, *ASG_ByZonePC());
        FillByZoneVTKGrid(G, *ASG_ByZoneVTK());
        FillByServiceGrid(G, *ASG_ByService());
        FillByDaysAndDirectGrid(G, *ASG_ByDaysAndDirect());
        FillByDaysGrid(G, *ASG_ByDays());
        FillByWeekDaysGrid(G, *ASG_ByWeekDays());
        FillByHoursGrid(G, *ASG_ByHours());
    } catch (...) {
        cleanup();
        throw;
    }
    cleanup();
}

// Rebuilds the whole key list from the check boxes instead of adding or removing the clicked row,
// so the keys cannot drift from what is checked. Row serves just to move the current cell, and a
// hidden or out-of-range row leaves it where it is.
void TPhoneDetailGroupPages::GroupCheckBoxClick(Platform::TAdvStringGrid &Grid, int Row) {
    const int sub = SubDetailOf(&Grid);
    if (sub < 0)
        return;
    if (Row >= 0 && Row < Grid.RowCount() && !Grid.IsHiddenRow(Row))
        Grid.SetCurrentCell(qMax(0, Grid.Col()), Row);
    // This is the report's own list, taken by reference: ShowSubDetail tests it and the report's
    // drill-down works from it, so it must be complete before ShowSubDetail is called.
    QStringList &keys = FReport.NeedRecords();
    keys.clear();
    // The key and the check state of the same row, also while rows are hidden.
    for (int v = 0; v < Grid.VisibleRowCount(); ++v) {
        const int r = Grid.RealRowIndex(v);
        // Row 0 is the title, and a row without a check box gives no key. Column 1 holds the value
        // the key is made from, in a form that depends on the drill-down index.
        if (r >= 1 && Grid.HasCheckBox(0, r) && Grid.GetCheckBoxState(0, r))
            keys.append(TPhoneDetailReport::DrillDownKey(sub, Grid.Cells(1, r)));
    }
    ShowSubDetail(sub);
}

// Opens, refills or closes one drill-down panel according to the report's keys. For a refill the
// host supplies InBuild, RunBuild, FillList and PresentList, which are called without a test and
// so must be set.
void TPhoneDetailGroupPages::ShowSubDetail(int SubDetail) {
    TSubDetail &s = FSubDetails[size_t(SubDetail)];
    Platform::TAdvStringGrid &grid = *s.Grid;
    auto showPanel = [&s](bool on) {
        // isHidden rather than isVisible, which would also be false when just the tab or the
        // window around the panel is not shown.
        const bool wasHidden = s.Panel->isHidden();
        s.Panel->setVisible(on);
        if (s.Splitter && s.Splitter->handle(1))
            s.Splitter->handle(1)->setVisible(on);
        // A panel opens at its remembered height.
        if (on && wasHidden && s.Splitter) {
            // Leaves the upper part at least 1 pixel. A splitter of 600 with a height of 120 is
            // divided 480 and 120; one of 100 asks for 1 and 120, which Qt scales down to fit. A
            // panel already open keeps the height the user dragged it to.
            const int total = qMax(s.Splitter->height(), s.Height + 1);
            s.Splitter->setSizes({total - s.Height, s.Height});
        }
    };
    // With no keys the grid is emptied as well as hidden, so old calls do not flash up when the
    // panel opens the next time.
    if (FReport.NeedRecords().isEmpty()) {
        grid.CopyLayoutFrom(*FListLayout);
        grid.SetRowCount(1);
        showPanel(false);
        return;
    }
    showPanel(true);
    FHost.InBuild([&] {
        // Lets the panel just shown be laid out and painted before the build begins. Other waiting
        // events are handled here too, so code may run in between.
        QCoreApplication::processEvents();
        grid.BeginUpdate();
        try {
            grid.CopyLayoutFrom(*FListLayout);
            grid.SetRowCount(1);
            // Comes after the layout copy, so the widths remembered for the drill-down lists have
            // the last word.
            FormMethods::LoadColWidth(FIni, &grid, SubDetailsSection, 45);

            FHost.RunBuild([&](Classes::Common::IProgress *progress) {
                // The fill is passed in as a callback, so the report decides when its rows for
                // this index are ready to be listed.
                FReport.RunDrillDown(SubDetail, progress, [&] {
                    FHost.FillList(grid, FReport.DrillDownRows(SubDetail));
                });
            });
            grid.SetFixedRows(1);
            // Has to follow the fill: the full list's Fill replaces the colour hook of the grid,
            // and its Present wraps the hook it finds.
            FHost.PresentList(grid);
        } catch (const std::exception &e) {
            // Ends the update before throwing, so the grid can paint again; the cause travels on
            // inside the new exception.
            grid.EndUpdate();
            throw TxException(QString(), {QStringLiteral("{C9731190-8E88-4314-9AB1-6024D74E3B5D}")},
                              &e);
        }
        grid.EndUpdate();
    });
}

// Serves both the menu command and the close buttons, and works on the current tab. On a tab that
// is not a group page it does nothing.
void TPhoneDetailGroupPages::nUnCheckAllClick() {
    QWidget *page = FPages.currentWidget();
    for (int p = 0; p < 13; ++p) {
        if (FSheets[size_t(p)] != page)
            continue;
        Platform::TAdvStringGrid *grid = FGrids[size_t(p)];
        // Hidden rows too: a row checked before it was hidden would come back checked.
        for (int r = 1; r < grid->RowCount(); ++r)
            if (grid->HasCheckBox(0, r))
                grid->SetCheckBoxState(0, r, false);
        // Called once after the loop: it finds no checked row, so the keys become empty and the
        // panel closes.
        GroupCheckBoxClick(*grid, 0);
        return;
    }
}

// At is a screen position, as QMenu::popup expects. The result says whether the grid was a group
// grid and the menu was opened.
bool TPhoneDetailGroupPages::PopupCheckAll(const Platform::TAdvStringGrid &Grid, const QPoint &At) {
    if (SubDetailOf(&Grid) < 0)
        return false;
    FCheckAll->popup(At);
    return true;
}

// Hides the panels and their splitter handles only. Check marks and the report's keys stay as they
// are, so a caller that starts anew has to clear them itself.
void TPhoneDetailGroupPages::HideSubDetails() {
    for (TSubDetail &s : FSubDetails) {
        s.Panel->hide();
        if (s.Splitter->handle(1))
            s.Splitter->handle(1)->hide();
    }
}

Platform::TAdvStringGrid *TPhoneDetailGroupPages::ShowPage(const QWidget *Sheet) {
    for (int p = 0; p < 13; ++p)
        if (Sheet && FSheets[size_t(p)] == Sheet) {
            // The drill-down grid is found through the page's SubDetail, not the page index; for
            // page 3 it is entry 2.
            FActiveDetail = FSubDetails[size_t(Pages[p].SubDetail)].Grid;
            FActive = FGrids[size_t(p)];
            return FActive;
        }
    // A null sheet or a sheet of another kind clears both, so Find and Redraw have nothing to act
    // on.
    FActiveDetail = nullptr;
    FActive = nullptr;
    return nullptr;
}

void TPhoneDetailGroupPages::RepaintActiveDetail() {
    if (FActiveDetail)
        FActiveDetail->viewport()->update();
}

void TPhoneDetailGroupPages::InsertSpacerRows() {
    for (Platform::TAdvStringGrid *g : FGrids)
        InsertSpacerRow(*g);
}

void TPhoneDetailGroupPages::FitHeaderRows() {
    for (Platform::TAdvStringGrid *g : FGrids)
        FitHeaderRowsOf(*g);
}

void TPhoneDetailGroupPages::SetHideZero(bool Hide) {
    for (int p = 0; p < 13; ++p) {
        Platform::TAdvStringGrid &g = *FGrids[size_t(p)];
        // The column differs by page and comes from Pages. Numbering follows the filter, because
        // hiding or showing rows changes which numbers are needed.
        SetZeroFilter(g, Pages[p].ZeroCol, Hide);
        g.AutoNumberCol(0);
    }
}

// The drill-down lists read their rows from the builds, so a repaint is enough for them. The two
// abonent grids hold copies in their cells and are changed cell by cell, with the number in column
// 1, the type in 3 and the alias in 2.
void TPhoneDetailGroupPages::ChangePhoneType(const QString &PhoneNum10, const QString &PhoneType,
                                             const QString &PhoneAlias) {
    for (TSubDetail &s : FSubDetails)
        s.Grid->viewport()->update();
    for (Platform::TAdvStringGrid *g : {ASG_ByAbonents(), ASG_ByAbonentsAndDirect()})
        ChangePhoneTypeAndAliasInGrid(*g, PhoneNum10, PhoneType, PhoneAlias, 1, 3, 2);
}

// PhoneNum must already be in the form PhoneNumTo10 returns, as only the cell's side is converted.
// The loop goes on after a match, so a number listed in several rows is changed in each. An empty
// type clears the alias too, even if one is passed.
void TPhoneDetailGroupPages::ChangePhoneTypeAndAliasInGrid(Platform::TAdvStringGrid &Grid,
                                                           const QString &PhoneNum,
                                                           const QString &PhoneType,
                                                           const QString &PhoneAlias, int NumCol,
                                                           int TypeCol, int AliasCol) {
    const QString name = PhoneType.isEmpty() ? QString() : CommonMethods::PhoneSpravName(PhoneType);
    const QString alias = PhoneType.isEmpty() ? QString() : PhoneAlias;
    const QColor color = CommonMethods::PhoneSpravColor(PhoneType);
    Grid.BeginUpdate();
    for (int r = 0; r < Grid.RowCount(); ++r) {
        if (CommonMethods::PhoneNumTo10(Grid.Cells(NumCol, r)) != PhoneNum)
            continue;
        Grid.SetCells(TypeCol, r, name);
        Grid.SetCells(AliasCol, r, alias);
        Grid.SetRowColor(r, color);
    }
    Grid.EndUpdate();
}

// Cuts off "ASG_": the grid "ASG_ByDays" gives "Phone Detail: ByDays". The section follows the
// grid's name, so renaming a grid loses its stored widths.
QString TPhoneDetailGroupPages::WidthSection(int Page) {
    return QStringLiteral("Phone Detail: ") + QLatin1String(GridNames[Page] + 4);
}

void TPhoneDetailGroupPages::LoadSettings(Platform::TMemIniFile *Ini) {
    for (int p = 0; p < 13; ++p)
        FormMethods::LoadColWidth(Ini, FGrids[size_t(p)], WidthSection(p), 45);
    // Without an Ini the heights are set to 120, the same value used for a key not yet stored.
    // Open panels are not resized; the height counts when a panel opens.
    for (TSubDetail &s : FSubDetails)
        if (!s.Key.isEmpty())
            s.Height = Ini ? Ini->ReadInteger(Section, s.Key, 120) : 120;
}

void TPhoneDetailGroupPages::SaveSettings(Platform::TMemIniFile *Ini) const {
    if (!Ini)
        return;
    for (int p = 0; p < 13; ++p)
        FormMethods::SaveColWidth(Ini, FGrids[size_t(p)], WidthSection(p));
    for (const TSubDetail &s : FSubDetails) {
        if (s.Key.isEmpty())
            continue;
        // A hidden panel's own height says nothing useful, so the remembered one is written back.
        // isVisible is also false while the window or the tab is not shown, so a dragged height is
        // stored only if the panel is on screen at this time.
        const int h = s.Panel->isVisible() ? s.Panel->height() : s.Height;
        Ini->WriteInteger(Section, s.Key, h);
    }
}

// The lambdas hold Menu by reference with this object as context, so Menu must live as long as the
// grids can send signals.
void TPhoneDetailGroupPages::WireCommands(TPhoneDetailGridMenu &Menu) {
    for (Platform::TAdvStringGrid *g : FGrids) {
        connect(g, &Platform::TAdvStringGrid::RightClickCell, this,
                [this, &Menu, g](int col, int row) { GroupRightClick(Menu, *g, col, row); });
        connect(g, &Platform::TAdvStringGrid::ButtonClick, this,
                [&Menu, g](int col, int row) { Menu.LookUp(g->Cells(col, row)); });
    }
    // This loop runs over drill-down indexes, not pages: i selects both the grid and its rows in
    // the report, and is captured by value for later clicks.
    for (int i = 0; i < 13; ++i) {
        Platform::TAdvStringGrid &drill = *FSubDetails[size_t(i)].Grid;
        if (FHost.PresentList)
            FHost.PresentList(drill);
        TPhoneDetailFullList::WireListGrid(
            drill, *this, Menu, [this, i] { return &FReport.DrillDownRows(i); },
            [this](Platform::TAdvStringGrid &clicked) { FClicked = &clicked; });
    }
}

// The page and grid are noted before the title test, since SortClicked needs them later. A click
// on the title only toggles the sorting. Below it, column 0 offers the menu for clearing check
// marks, the two abonent grids the number menu, the zone and service grids none, and the others
// the plain menu.
void TPhoneDetailGroupPages::GroupRightClick(TPhoneDetailGridMenu &Menu,
                                             Platform::TAdvStringGrid &Grid, int Col, int Row) {
    Menu.Clicked(*this);
    FClicked = &Grid;
    GridCommands::ToggleSortOnTitle(Grid, Col, Row);
    if (Row < Grid.FixedRows())
        return;
    Grid.SetCurrentCell(Col, Row);
    // The signal carries just the cell, so the place for the menu is taken from the mouse, in
    // screen coordinates.
    const QPoint at = QCursor::pos();
    if (Col == 0) {
        PopupCheckAll(Grid, at);
        return;
    }
    if (&Grid == ASG_ByAbonents() || &Grid == ASG_ByAbonentsAndDirect()) {
        Menu.PopupNumber(Grid.Cells(1, Row), QString(), at);
        return;
    }
    if (&Grid == ASG_ByZonePC() || &Grid == ASG_ByZoneVTK() || &Grid == ASG_ByService())
        return;
    Menu.PopupPlain(at);
}

QList<TPhoneDetailExportSheet> TPhoneDetailGroupPages::ExportSheets() const {
    // The sheet names and, for the counterpart and operator grids, the written columns.
    static const struct {
        const char *Name;
        int OperCol;
        int TextCol;
    } sheets[13] = {
        {"По абонентам", 5, 1},
        {"По абонентам и направлению", 5, 1},
        {"Короткие и сервисные номера", -1, -1},
        {"По операторам", 1, -1},
        {"По регионам", -1, -1},
        {"По операторам и регионам", 1, -1},
        {"По предприятию связи", -1, -1},
        {"По внешней телефонной компании", -1, -1},
        {"По сервисам", -1, -1},
        {"Расход по дням", -1, -1},
        {"По дням и направлению", -1, -1},
        {"По дням недели", -1, -1},
        {"По времени суток", -1, -1},
    };
    QList<TPhoneDetailExportSheet> out;
    for (int p = 0; p < 13; ++p) {
        // The table follows the page order, so index p fits both the name and the grid. A TextCol
        // of -1 becomes an empty set, while the OperCol is passed on as it is.
        const auto &s = sheets[p];
        out.push_back({QString::fromUtf8(s.Name), FGrids[size_t(p)], s.OperCol,
                       s.TextCol >= 0 ? QSet<int>{s.TextCol} : QSet<int>{}});
    }
    return out;
}

// Takes the rows between the title and the total, in their present order. The keys are made with
// drill-down index 9, the one of this page, so they have the same form as those GroupCheckBoxClick
// collects there.
QStringList TPhoneDetailGroupPages::ShownDayKeys() const {
    const Platform::TAdvStringGrid &g = *ASG_ByDaysAndDirect();
    QStringList keys;
    for (int r = g.FixedRows(); r < g.RowCount() - g.FixedFooters(); ++r)
        keys << TPhoneDetailReport::DrillDownKey(Pages[10].SubDetail, g.Cells(1, r));
    return keys;
}

void TPhoneDetailGroupPages::SortClicked(Platform::TSortDirection Direction) {
    // FClicked may be a group grid or a drill-down grid, whichever was right-clicked last.
    GridCommands::SortByCurrentColumn(FClicked, Direction);
}

// Repaints the group grid of the shown page and the drill-down grid under it, as both read display
// choices while painting.
void TPhoneDetailGroupPages::Redraw() {
    if (FActive)
        FActive->viewport()->update();
    RepaintActiveDetail();
}

bool TPhoneDetailGroupPages::Find(const QString &Text, bool Next) {
    // Searches the group grid alone, not the drill-down list under it. Without an active page the
    // result is false.
    return FActive && GridCommands::Find(*FActive, Text, Next);
}

} // namespace Korimo::Forms::PhoneDetail
