// The drill-down of the call-detail window: the checked rows of a group grid become keys,
// and the grid under it lists every call of those keys in the full-list layout.

#include "reports/phonedetail.h"

#include "analysis/abcdefdecoder.h"
#include "core/commonmethods.h"
#include "core/globals.h"
#include "core/txexception.h"
#include "forms/formmethods.h"
#include "forms/progress.h"
#include "platform/db/connection.h"
#include "platform/db/forwardcursor.h"
#include "platform/grid/advstringgrid.h"
#include "platform/rtl/sysutils.h"
#include "reports/phonedetailfulllist.h"
#include "storage/datbaseconnections.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QTabWidget>

namespace Korimo::Forms::PhoneDetail {

using Classes::Common::CommonMethods;
using Classes::Common::FormMethods;
using Classes::PhoneDetail::TPhoneDetailBuild;
using Korimo::Classes::Exceptions::TxException;
using Rtl::Currency;

namespace {

// The position in this list is the drill-down number: it has to match the order of the group grids
// in CreateDrillDown and SubDetailOf and of the entries in SubDetails.
const char *const DrillGridNames[13] = {
    "ASG_ByAbonDetail",        "ASG_ByAbonDirectDetail", "ASG_ByOperatorDetail",
    "ASG_ByRegionDetail",      "ASG_ByOperAndRegDetail", "ASG_ByZonePCDetail",
    "ASG_ByZoneVTKDetail",     "ASG_ByServiceDetail",    "ASG_ByDaysDetail",
    "ASG_ByDaysDirectDetail",  "ASG_ByWeekDaysDetail",   "ASG_ByHoursDetail",
    "ASG_ByShortNumbersDetail"};

const QString SubDetailsSection = QStringLiteral("Phone Detail: SubDetails");

} // namespace

// Pairs each group grid with its detail panel by index. The grids and close buttons in SubDetails
// must exist before this runs, as they are dereferenced here.
void TfrmPhoneDetail::CreateDrillDown() {
    const QList<Platform::TAdvStringGrid *> groups = {
        ASG_ByAbonents,      ASG_ByAbonentsAndDirect, ASG_ByOperator,
        ASG_ByRegion,        ASG_ByOperAndReg,        ASG_ByZonePC,
        ASG_ByZoneVTK,       ASG_ByService,           ASG_ByDays,
        ASG_ByDaysAndDirect, ASG_ByWeekDays,          ASG_ByHours,
        ASG_ByShortNumbers};
    for (int i = 0; i < 13; ++i) {
        TSubDetail &s = SubDetails[size_t(i)];
        s.Grid->setObjectName(QLatin1String(DrillGridNames[i]));
        Platform::TAdvStringGrid *g = groups[i];
        // The column and state of the click are dropped, because the handler reads the boxes of
        // the grid again.
        connect(g, &Platform::TAdvStringGrid::CheckBoxClick, this,
                [this, g](int, int row, bool) { GroupCheckBoxClick(*g, row); });
        // A panel is closed by way of clearing the check marks: the empty key list then hides it.
        connect(s.Close, &QPushButton::clicked, this, [this] { nUnCheckAllClick(); });
    }
    ppm_CheckAll = new QMenu(this);
    nUnCheckAll = ppm_CheckAll->addAction(QStringLiteral("Снять галочки со всех телефонов"));
    connect(nUnCheckAll, &QAction::triggered, this, [this] { nUnCheckAllClick(); });
    WireGrids();
}

// Compares grid pointers; -1 stands for a grid without a drill-down, on which GroupCheckBoxClick
// returns without touching the keys.
int TfrmPhoneDetail::SubDetailOf(const Platform::TAdvStringGrid *GroupGrid) const {
    const Platform::TAdvStringGrid *groups[13] = {
        ASG_ByAbonents,      ASG_ByAbonentsAndDirect, ASG_ByOperator,
        ASG_ByRegion,        ASG_ByOperAndReg,        ASG_ByZonePC,
        ASG_ByZoneVTK,       ASG_ByService,           ASG_ByDays,
        ASG_ByDaysAndDirect, ASG_ByWeekDays,          ASG_ByHours,
        ASG_ByShortNumbers};
    for (int i = 0; i < 13; ++i)
        if (groups[i] == GroupGrid)
            return i;
    return -1;
}

// Rebuilds the key list from the grid's visible rows instead of adding or removing the clicked
// one, so the list cannot drift from the check marks on show.
void TfrmPhoneDetail::GroupCheckBoxClick(Platform::TAdvStringGrid &Grid, int Row) {
    const int sub = SubDetailOf(&Grid);
    if (sub < 0)
        return;
    if (Row >= 0 && Row < Grid.RowCount() && !Grid.IsHiddenRow(Row))
        Grid.SetCurrentCell(qMax(0, Grid.Col()), Row);
    QStringList &keys = FReport.NeedRecords();
    keys.clear();
    // The key and the check state of the same row, also while rows are hidden.
    for (int v = 0; v < Grid.VisibleRowCount(); ++v) {
        // v counts visible rows and r all rows: with row 2 hidden, v = 2 gives r = 3. Row 0, the
        // heading, is left out.
        const int r = Grid.RealRowIndex(v);
        if (r >= 1 && Grid.HasCheckBox(0, r) && Grid.GetCheckBoxState(0, r))
            keys.append(TPhoneDetailReport::DrillDownKey(sub, Grid.Cells(1, r)));
    }
    ShowSubDetail(sub);
}

void TfrmPhoneDetail::ShowSubDetail(int SubDetail) {
    TSubDetail &s = SubDetails[size_t(SubDetail)];
    Platform::TAdvStringGrid &grid = *s.Grid;
    auto showPanel = [&s](bool on) {
        // Read before setVisible, which changes it. A panel that is already open is not resized,
        // so it keeps the height the user dragged it to.
        const bool wasHidden = s.Panel->isHidden();
        s.Panel->setVisible(on);
        if (s.Splitter && s.Splitter->handle(1))
            s.Splitter->handle(1)->setVisible(on);
        // A panel opens at its remembered height.
        if (on && wasHidden && s.Splitter) {
            // The total is raised to at least Height + 1 so that the upper part gets 1 or more:
            // with Height 200 and a splitter of 150 the sizes are 1 and 200.
            const int total = qMax(s.Splitter->height(), s.Height + 1);
            s.Splitter->setSizes({total - s.Height, s.Height});
        }
    };
    // Without keys the grid is cut back to its first row before it is hidden, so the calls of an
    // earlier choice do not linger in it.
    if (FReport.NeedRecords().isEmpty()) {
        grid.CopyLayoutFrom(FFullList->CustomDetail());
        grid.SetRowCount(1);
        showPanel(false);
        return;
    }
    showPanel(true);
    // Stands before processEvents and lasts until the method returns, so it covers both the events
    // pumped here and the build.
    const TBuildScope scope(this);
    QCoreApplication::processEvents();
    grid.BeginUpdate();
    try {
        grid.CopyLayoutFrom(FFullList->CustomDetail());
        grid.SetRowCount(1);
        // Loaded after the layout copy, which could otherwise overwrite the stored widths.
        FormMethods::LoadColWidth(FContext.IniFile, &grid, SubDetailsSection, 45);

        RunBuild([&](Classes::Common::IProgress *progress) {
            FReport.RunDrillDown(SubDetail, progress,
                                 [&] { FillFullList(grid, FReport.DrillDownRows(SubDetail)); });
        });
        grid.SetFixedRows(1);
        SetGridPresentation(grid);
    } catch (const std::exception &e) {
        // Balances BeginUpdate on the error path before the new exception leaves; the normal path
        // has its own EndUpdate below.
        grid.EndUpdate();
        throw TxException(QString(), {QStringLiteral("{C9731190-8E88-4314-9AB1-6024D74E3B5D}")},
                          &e);
    }
    grid.EndUpdate();
}

// Works on the tab in front; on a tab that is not in the list it does nothing.
void TfrmPhoneDetail::nUnCheckAllClick() {
    QWidget *page = PageControlMain->currentWidget();
    const QList<QPair<QWidget *, Platform::TAdvStringGrid *>> pages = {
        {tsByAbonents, ASG_ByAbonents},
        {tsByAbonentsAndDirect, ASG_ByAbonentsAndDirect},
        {tsByShortNumbers, ASG_ByShortNumbers},
        {tsByOperator, ASG_ByOperator},
        {tsByRegion, ASG_ByRegion},
        {tsByOperAndReg, ASG_ByOperAndReg},
        {tsByZonePC, ASG_ByZonePC},
        {tsByZoneVTK, ASG_ByZoneVTK},
        {tsByService, ASG_ByService},
        {tsByDay, ASG_ByDays},
        {tsByDaysAndDirect, ASG_ByDaysAndDirect},
        {tsByWeekDays, ASG_ByWeekDays},
        {tsByHours, ASG_ByHours}};
    for (const auto &[sheet, grid] : pages) {
        if (sheet != page)
            continue;
        // Hidden rows too: a row checked before it was hidden would come back checked.
        for (int r = 1; r < grid->RowCount(); ++r)
            if (grid->HasCheckBox(0, r))
                grid->SetCheckBoxState(0, r, false);
        // One call after the boxes are cleared finds no checked row, empties the key list and
        // hides the panel.
        GroupCheckBoxClick(*grid, 0);
        return;
    }
}

} // namespace Korimo::Forms::PhoneDetail
