/*
 * Shows the summary tables as tabs with one grid each, fills them during a build and passes the
 * grids' events on as signals that name the table. The number of a TSvodGridKind indexes the
 * pages, the grids and their names, so these must keep one order. Prepare sets the grids up, then
 * BuildChosen writes a row into the per-phone grids as each phone is ready, and FillTotals fills
 * the rest from the collected summaries. BindPresentation hooks colours, alignment and drawing
 * into the grids. A TPaintPause held around the filling puts off the grids' updates until it ends.
 */
#include "reports/svodtablepages.h"

#include "core/commonmethods.h"
#include "core/settings.h"
#include "forms/formmethods.h"
#include "forms/gridcells.h"
#include "platform/grid/advstringgrid.h"
#include "reports/svoddrawmodes.h"
#include "reports/svodgrids.h"
#include "reports/svodgridsheet.h"
#include "reports/svodpresentation.h"
#include "reports/svodreportmodel.h"
#include "reports/svodtotals.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace Korimo::Forms::SvodReport {

using Classes::CalcPhoneSvod::TPhoneSvod;
using Classes::Common::FormMethods;
using Classes::Common::GridCells;
using Platform::TAdvStringGrid;

namespace {

// The object names of page and grid are plain Latin letters and the tab's caption is UTF-8, which
// is why the constructor converts them differently.
struct TSheetName {
    const char *Sheet;
    const char *Grid;
    const char *Caption;
};

// In the order of TSvodGridKind.
const TSheetName SheetNames[TSvodTablePages::SheetCount] = {
    {"tsPROSTOY", "ASG_PROSTOY", "Простой отчет"},
    {"tsPOLNIY", "ASG_POLNIY", "Полный отчет"},
    {"tsRouming", "ASG_Rouming", "Роуминг"},
    {"tsByPhonesAndShortNumbers", "ASG_ByPhonesAndShortNumbers", "Короткие и сервисные номера"},
    {"tsByOperAndReg", "ASG_ByOperAndReg", "По оператору и региону"},
    {"tsByServices_Summar", "ASG_ByServices_Summar", "По сервисам (суммарный)"},
    {"tsByServices_Phones", "ASG_ByServices_Phones", "По сервисам (телефоны)"},
    {"tsByServices_Phones2", "ASG_ByServices_Phones2", "По сервисам (телефоны 2)"},
    {"tsByMonth", "ASG_ByMonth", "По месяцам (без учета АП.)"},
    {"tsWeekHour", "ASG_WeekHour", "По дням недели и времени суток"},
    {"tsLimits", "ASG_LIMITS", "Лимиты"},
    {"tsDEPARTMENT", "ASG_DEPARTMENT", "По подразделениям"},
    {"tsCUSTOM", "ASG_CUSTOM", "Собственные отчеты"}};

// The tab images: 2 marks the active tab, 3 the others.
QIcon TabImage(int index) {
    QPixmap p(12, 12);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(index == 2 ? QColor(0, 150, 60) : QColor(190, 190, 190));
    painter.drawEllipse(1, 1, 10, 10);
    return QIcon(p);
}

} // namespace

TSvodTablePages::TSvodTablePages(TSvodReport &Report, QWidget *Parent)
    : QWidget(Parent), FReport(Report) {
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    FTabs = new QTabWidget(this);
    FTabs->setObjectName(QStringLiteral("PageControlTables"));
    l->addWidget(FTabs);
    for (int i = 0; i < SheetCount; ++i) {
        FGrids[i] = FormMethods::AddGridSheet(
            *FTabs, FSheets[i], QString::fromLatin1(SheetNames[i].Sheet),
            QString::fromUtf8(SheetNames[i].Caption), QString::fromLatin1(SheetNames[i].Grid));
    }
    // Done before the tab signal is connected at the end, so building the pages does not report a
    // change of sheet.
    FTabs->setCurrentIndex(0);
    for (int i = 0; i < SheetCount; ++i) {
        TGrid *g = FGrids[i];
        const auto kind = TSvodGridKind(i);
        // The connection is to the selection model the grid has now; giving the grid another one
        // would silence both signals. CurrentRowChanged comes from the active grid only, while
        // CurrentCellChanged also reports grids on hidden tabs.
        connect(g->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, g, kind] {
            if (g == ActiveGrid())
                emit CurrentRowChanged(g->Row());
            emit CurrentCellChanged(kind, g->Col(), g->Row());
        });
        connect(g, &TGrid::ButtonClick, this,
                [this, kind](int col, int row) { emit CellButtonClicked(kind, col, row); });
        connect(g, &TGrid::DblClickCell, this,
                [this, kind](int col, int row) { emit CellDblClicked(kind, col, row); });
        connect(g, &TGrid::RightClickCell, this,
                [this, kind](int col, int row) { emit CellRightClicked(kind, col, row); });
        connect(g, &TGrid::ClickCell, this,
                [this, kind](int col, int row) { emit CellClicked(kind, col, row); });
        // The cell and its new state are dropped; a receiver can get the whole choice from
        // CheckedRows.
        connect(g, &TGrid::CheckBoxClick, this,
                [this, kind](int, int, bool) { emit CheckBoxClicked(kind); });
        // Only these two report Enter; for the other grids the key takes its usual course.
        if (kind == TSvodGridKind::Prostoy || kind == TSvodGridKind::Polniy)
            g->installEventFilter(this);
    }
    connect(FTabs, &QTabWidget::currentChanged, this, [this] { emit ActiveSheetChanged(); });
}

TSvodTablePages::~TSvodTablePages() = default;

bool TSvodTablePages::eventFilter(QObject *Object, QEvent *Event) {
    if (Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // The cast relies on the constructor installing this filter on grids alone. Returning
            // true keeps the grid from handling Enter itself.
            auto *g = static_cast<TGrid *>(Object);
            emit EnterPressed(KindOf(g), g->Col(), g->Row());
            return true;
        }
    }
    return QWidget::eventFilter(Object, Event);
}

bool TSvodTablePages::ActiveKind(TSvodGridKind &Kind) const {
    return KindOfSheet(FTabs->currentWidget(), Kind);
}

QString TSvodTablePages::CurrentCell(TSvodGridKind Kind, int Col) const {
    const TGrid *g = Grid(Kind);
    return g->Cells(Col, g->Row());
}

int TSvodTablePages::CurrentRow(TSvodGridKind Kind) const {
    return Grid(Kind)->Row();
}

QString TSvodTablePages::CellAt(TSvodGridKind Kind, int Col, int Row) const {
    return Grid(Kind)->Cells(Col, Row);
}

bool TSvodTablePages::IsDataRow(TSvodGridKind Kind, int Row) const {
    return Grid(Kind)->IsDataRow(Row);
}

int TSvodTablePages::ColCount(TSvodGridKind Kind) const {
    return Grid(Kind)->ColCount();
}

int TSvodTablePages::RowCount(TSvodGridKind Kind) const {
    return Grid(Kind)->RowCount();
}

bool TSvodTablePages::IsHiddenRow(TSvodGridKind Kind, int Row) const {
    return Grid(Kind)->IsHiddenRow(Row);
}

void TSvodTablePages::SetCell(TSvodGridKind Kind, int Col, int Row, const QString &Text) {
    Grid(Kind)->SetCells(Col, Row, Text);
}

void TSvodTablePages::RemoveRows(TSvodGridKind Kind, const QList<int> &Rows) {
    TGrid *g = Grid(Kind);
    g->BeginUpdate();
    // Rows has to be ascending: going from the end, 3, 5, 8 are removed as 8, 5, 3, and no removal
    // shifts an index still to come. From the front, removing 3 would turn row 5 into row 4.
    for (auto it = Rows.crbegin(); it != Rows.crend(); ++it)
        g->RemoveRows(*it, 1);
    g->EndUpdate();
}

QList<int> TSvodTablePages::CheckedRows(TSvodGridKind Kind) const {
    const TGrid &g = *Grid(Kind);
    QList<int> rows;
    // Heading and footer rows are left out: with 20 rows, 2 fixed and 1 footer, r runs from 2 to
    // 18. Hidden rows do not count either, even when checked.
    for (int r = g.FixedRows(); r < g.RowCount() - g.FixedFooters(); ++r)
        if (!g.IsHiddenRow(r) && g.HasCheckBox(0, r) && g.GetCheckBoxState(0, r))
            rows << r;
    return rows;
}

void TSvodTablePages::CheckRows(TSvodGridKind Kind, const std::function<bool(int Row)> &Rule) {
    TGrid &g = *Grid(Kind);
    // Hidden rows are set too, and a box the rule rejects is unchecked, so the result does not
    // depend on earlier checks.
    for (int r = g.FixedRows(); r < g.RowCount() - g.FixedFooters(); ++r)
        if (g.HasCheckBox(0, r))
            g.SetCheckBoxState(0, r, Rule(r));
}

void TSvodTablePages::ClearChecks(TSvodGridKind Kind) {
    TGrid &g = *Grid(Kind);
    for (int r = 0; r < g.RowCount(); ++r)
        if (g.HasCheckBox(0, r))
            g.SetCheckBoxState(0, r, false);
}

bool TSvodTablePages::IsFiltered(TSvodGridKind Kind) const {
    return Grid(Kind)->FilterActive();
}

QStringList TSvodTablePages::ShownCells(TSvodGridKind Kind, int Col) const {
    const TGrid *g = Grid(Kind);
    QStringList cells;
    for (int row = g->FixedRows(); row < g->RowCount() - g->FixedFooters(); ++row)
        if (!g->IsHiddenRow(row))
            cells << g->Cells(Col, row);
    return cells;
}

// Looks for an exact match in column 1 and takes the first; without one the cursor goes to the
// first row below the headings, so the result does not tell whether Text was found.
int TSvodTablePages::GoToRow(TSvodGridKind Kind, const QString &Text) {
    ShowSheet(Kind);
    TGrid *target = Grid(Kind);
    int found = target->FixedRows();
    for (int r = target->FixedRows(); r < target->RowCount(); ++r)
        if (target->Cells(1, r) == Text) {
            found = r;
            break;
        }
    // The current column is kept unless it lies in the fixed ones: column 0 with 3 fixed columns
    // becomes 3.
    target->SetCurrentCell(qMax(target->Col(), target->FixedCols()), found);
    return target->Row();
}

bool TSvodTablePages::FindFirst(const QString &Text) {
    TGrid *g = ActiveGrid();
    // An empty text or no active grid counts as success, so the caller has no failed search to
    // report.
    if (Text.isEmpty() || !g)
        return true;
    Platform::TFindParams p;
    p.IncludeFixed = true;
    p.Wrap = true;
    p.AutoGoto = true;
    return g->FindFirst(Text, p).x() >= 0;
}

bool TSvodTablePages::FindNext(const QString &Text) {
    TGrid *g = ActiveGrid();
    if (Text.isEmpty() || !g)
        return true;
    // The grid goes on with its own last search; Text is used only for the new start below, so a
    // changed text has to go through FindFirst first.
    QPoint hit = g->FindNext();
    if (hit.x() < 0) {
        Platform::TFindParams p;
        p.IncludeFixed = true;
        hit = g->FindFirst(Text, p);
    }
    return hit.x() >= 0;
}

void TSvodTablePages::SortActive(bool Descending) {
    TGrid *g = ActiveGrid();
    if (!g)
        return;
    const auto dir =
        Descending ? Platform::TSortDirection::sdDescending : Platform::TSortDirection::sdAscending;
    const int col = qMax(0, g->Col());
    g->SortByColumn(col, dir);
    // Replaces the whole list, so a former order over several columns is forgotten and the next
    // ToggleSort starts from this one.
    g->SortIndexes() = {{col, dir}};
    const TSvodGridKind kind = KindOf(g);
    if (kind == TSvodGridKind::ShortNumbers || kind == TSvodGridKind::ServicesPhones2)
        TSvodPresentation::AfterSort(*g, col);
}

void TSvodTablePages::ToggleSort(TSvodGridKind Kind, int Col) {
    TGrid &g = *Grid(Kind);
    g.ToggleSortIndex(Col);
    // AfterSort gets the leading sort column, which is read after the toggle because the toggle
    // may change it.
    if (Kind == TSvodGridKind::ShortNumbers || Kind == TSvodGridKind::ServicesPhones2)
        TSvodPresentation::AfterSort(g, g.SortIndexes().first().Column);
}

void TSvodTablePages::FocusActive() {
    if (TGrid *g = ActiveGrid())
        g->setFocus();
}

void TSvodTablePages::FitCaptionRows(TSvodGridKind Kind) {
    TSvodPresentation::EndColumnSize(*Grid(Kind));
}

void TSvodTablePages::EditSheet(TSvodGridKind Kind, const std::function<void(TGrid &)> &Edit) {
    Edit(*Grid(Kind));
}

void TSvodTablePages::ExportSheet(TSvodGridKind Kind, Platform::TWorkbook &Book,
                                  const QString &SheetName, Classes::Common::IProgress *Progress,
                                  int OperCol) const {
    ExportGridToSheet(*Grid(Kind), Book, SheetName, Progress, OperCol);
}

void TSvodTablePages::RefillDepartments() {
    TGrid &g = *Grid(TSvodGridKind::Department);
    // The department summaries are rebuilt from the phone summaries, so the old ones go first.
    FReport.DepSvods().Clear();
    TSvodTotals::FillDepartmentTable(g, FReport.PhoneSvods(), FReport.DepSvods());
    for (int c = 2; c <= 15 && c < g.ColCount(); ++c)
        GridCells::FillPercentValues(g, c);
}

// Meant to be called once, as every further call would add its connections again.
void TSvodTablePages::BindPresentation(const TSvodDrawModes &Modes) {
    // The drawing callbacks keep this pointer and ask for the method at each painting, so Modes
    // has to outlive their use.
    const TSvodDrawModes *modes = &Modes;
    for (int i = 0; i < SheetCount; ++i) {
        TGrid *g = FGrids[i];
        const auto kind = TSvodGridKind(i);
        // What remains are the simple, full, week and hour, limits and department tables; only
        // these get their colours from CellColors.
        if (kind != TSvodGridKind::Rouming && kind != TSvodGridKind::ShortNumbers &&
            kind != TSvodGridKind::OperAndReg && kind != TSvodGridKind::ServicesSummar &&
            kind != TSvodGridKind::ServicesPhones && kind != TSvodGridKind::ServicesPhones2 &&
            kind != TSvodGridKind::ByMonth && kind != TSvodGridKind::Custom)
            g->SetOnGetCellColor([g, kind](int col, int row, QColor &bg, QColor &font, bool &bold) {
                TSvodCellColors c{bg, font, bold};
                const bool fixed = row < g->FixedRows();
                // FixedRows() - 1 is the last heading row: index 1 when there are 2.
                TSvodPresentation::CellColors(kind, col, row, fixed, g->FixedRows() - 1,
                                              g->Cells(col, row), c);
                bg = c.Background;
                font = c.Font;
                bold = c.Bold;
            });
        if (kind != TSvodGridKind::Custom)
            g->SetOnGetAlignment([g, kind](int col, int row, Qt::Alignment &align) {
                align = TSvodPresentation::Alignment(kind, col, row < g->FixedRows(), align);
            });
        if (kind != TSvodGridKind::OperAndReg && kind != TSvodGridKind::ServicesSummar &&
            kind != TSvodGridKind::Limits && kind != TSvodGridKind::Custom)
            g->SetOnDrawCell([g, modes](QPainter &p, int col, int row, const QRect &rect,
                                        const Platform::TGridDrawState &state) {
                GridCells::DrawCellWithGraph(*g, p, col, row, rect, state, modes->Method());
            });
        // Fitted once the resize has ended.
        auto pending = std::make_shared<bool>(false);
        // Dragging a column border sends many resize signals. The first raises the flag and queues
        // one fit for when control returns to the event loop; those that come before it are
        // ignored. The flag is shared because the lambdas outlive this loop pass, and it is
        // lowered before the fit, so widths changed by the fit itself can queue another.
        connect(g->horizontalHeader(), &QHeaderView::sectionResized, g, [g, pending] {
            if (*pending)
                return;
            *pending = true;
            QTimer::singleShot(0, g, [g, pending] {
                *pending = false;
                TSvodPresentation::EndColumnSize(*g);
            });
        });
    }
    // The operator and region keys are HTML; the grid shows their text.
    TGrid *operAndReg = Grid(TSvodGridKind::OperAndReg);
    // The cells themselves keep the tags, so code that reads Cells sees the key and not the shown
    // text.
    operAndReg->SetOnGetDisplText([operAndReg](int col, int row, const QString &text) {
        if (col == 1 && operAndReg->IsDataRow(row))
            return Classes::Common::CommonMethods::RemoveTags(text);
        return text;
    });
    // Connected after the constructor's own handler, so CheckBoxClicked has already been sent when
    // this one runs.
    connect(operAndReg, &TGrid::CheckBoxClick, operAndReg,
            [operAndReg](int col, int row, bool state) {
                TSvodPresentation::TotalsCheckBoxClick(*operAndReg, col, row, state, true);
            });
    TGrid *services = Grid(TSvodGridKind::ServicesSummar);
    connect(services, &TGrid::CheckBoxClick, services, [services](int col, int row, bool state) {
        TSvodPresentation::TotalsCheckBoxClick(*services, col, row, state, false);
    });
    // Only the active grid is repainted; a grid on another tab picks up the new mode when it is
    // shown.
    for (QToolButton *b : Modes.Buttons())
        connect(b, &QToolButton::clicked, this, [this] {
            if (TGrid *g = ActiveGrid())
                g->viewport()->update();
        });
}

TAdvStringGrid *TSvodTablePages::Grid(TSvodGridKind Kind) const {
    return FGrids[int(Kind)];
}

QWidget *TSvodTablePages::Sheet(TSvodGridKind Kind) const {
    return FSheets[int(Kind)];
}

TAdvStringGrid *TSvodTablePages::CustomGrid() const {
    return Grid(TSvodGridKind::Custom);
}

// An unknown grid also gives Custom, so the result alone does not prove that the grid is the
// custom one.
TSvodGridKind TSvodTablePages::KindOf(const TGrid *Grid) const {
    for (int i = 0; i < SheetCount; ++i)
        if (FGrids[i] == Grid)
            return TSvodGridKind(i);
    return TSvodGridKind::Custom;
}

// False leaves Kind untouched, and a null Sheet matches nothing.
bool TSvodTablePages::KindOfSheet(const QWidget *Sheet, TSvodGridKind &Kind) const {
    for (int i = 0; i < SheetCount; ++i)
        if (Sheet && FSheets[i] == Sheet) {
            Kind = TSvodGridKind(i);
            return true;
        }
    return false;
}

void TSvodTablePages::ShowSheet(TSvodGridKind Kind) {
    FTabs->setCurrentWidget(Sheet(Kind));
}

void TSvodTablePages::MarkActiveTab() {
    for (int i = 0; i < FTabs->count(); ++i)
        FTabs->setTabIcon(i, TabImage(i == FTabs->currentIndex() ? 2 : 3));
}

QWidget *TSvodTablePages::ProgressParent() const {
    return FTabs;
}

// The page becomes the bar's parent and so its owner. The bar comes first in the page's layout; on
// a page without a box layout it is only reparented and gets no place.
void TSvodTablePages::AddSheetBar(TSvodGridKind Kind, QWidget *Bar) {
    QWidget *sheet = Sheet(Kind);
    Bar->setParent(sheet);
    if (auto *l = qobject_cast<QBoxLayout *>(sheet->layout()))
        l->insertWidget(0, Bar);
}

TAdvStringGrid *TSvodTablePages::ActiveGrid() const {
    TSvodGridKind kind;
    return KindOfSheet(FTabs->currentWidget(), kind) ? Grid(kind) : nullptr;
}

// The strings are keys of the ini file: changing one loses the widths stored under it. Prepare and
// SaveWidths both walk this list, so a grid missing here, as the custom one is, neither loads nor
// saves its widths through them.
QList<QPair<TAdvStringGrid *, QString>> TSvodTablePages::WidthSections() const {
    using K = TSvodGridKind;
    const auto s = [](const char *name) { return QString::fromUtf8(name); };
    return {{Grid(K::Prostoy), s("SvodTable: Простой")},
            {Grid(K::Polniy), s("SvodTable: Полный")},
            {Grid(K::Rouming), s("SvodTable: Роуминг")},
            {Grid(K::ServicesSummar), s("SvodTable: По сервисам (суммарный)")},
            {Grid(K::OperAndReg), s("SvodTable: По оператору и региону")},
            {Grid(K::ServicesPhones), s("SvodTable: По сервисам (телефоны) 1")},
            {Grid(K::ServicesPhones2), s("SvodTable: По сервисам (телефоны) 2")},
            {Grid(K::ShortNumbers), s("SvodTable: По телефонам и коротким номерам")},
            {Grid(K::ByMonth), s("SvodTable: По месяцам")},
            {Grid(K::WeekHour), s("SvodTable: По дням недели и времени суток")},
            {Grid(K::Limits), s("SvodTable: Лимиты")},
            {Grid(K::Department), s("SvodTable: Департаменты")}};
}

// The same seven grids that FillPhone writes, one row per phone; a new per-phone grid has to be
// added in both places.
QList<TAdvStringGrid *> TSvodTablePages::PhoneGrids() const {
    using K = TSvodGridKind;
    return {Grid(K::Prostoy), Grid(K::Polniy),   Grid(K::Rouming), Grid(K::ServicesPhones),
            Grid(K::ByMonth), Grid(K::WeekHour), Grid(K::Limits)};
}

void TSvodTablePages::SaveWidths(Platform::TMemIniFile *Ini) const {
    for (const auto &[grid, section] : WidthSections())
        FormMethods::SaveColWidth(Ini, grid, section);
}

// N goes to the grids that FillPhone later fills by row index, so it has to be known before the
// first phone arrives. The two lists given 0 get their content from FillTotals. Widths are loaded
// after the columns have been set up.
void TSvodTablePages::Prepare(int N, Platform::TMemIniFile *Ini) {
    using K = TSvodGridKind;
    TSvodGrids::PrepareProstoyGrid(*Grid(K::Prostoy), N);
    TSvodGrids::PreparePolniyGrid(*Grid(K::Polniy), N);
    TSvodGrids::PrepareRoumingGrid(*Grid(K::Rouming), N);
    TSvodGrids::PrepareServicesByPhoneGrid(*Grid(K::ServicesPhones), N);
    TSvodGrids::PrepareByMonthGrid(*Grid(K::ByMonth), N);
    TSvodGrids::PrepareWeekHourGrid(*Grid(K::WeekHour), N);
    TSvodGrids::PrepareLimitsGrid(*Grid(K::Limits), N);
    TSvodTotals::PrepareOperAndRegGrid(*Grid(K::OperAndReg));
    TSvodTotals::PrepareServicesSummaryGrid(*Grid(K::ServicesSummar));
    TSvodTotals::PrepareServicesByPhone2Grid(*Grid(K::ServicesPhones2), 0);
    TSvodTotals::PrepareShortNumbersGrid(*Grid(K::ShortNumbers), 0);
    TSvodTotals::PrepareDepartmentGrid(*Grid(K::Department));
    for (TGrid *g : PhoneGrids())
        TSvodPresentation::ApplySortStyles(*g, KindOf(g));
    for (const auto &[grid, section] : WidthSections()) {
        FormMethods::LoadColWidth(Ini, grid, section, 45);
        // Figures fit their widest text at every build: a width kept from the last time is
        // the least they take.
        const TSvodGridKind kind = KindOf(grid);
        // Takes right-aligned columns that have no automatic width yet. A column of width 0 is
        // skipped, as a fitted width could bring it back into view.
        for (int c = 0; c < grid->ColCount(); ++c)
            if (!grid->IsColAutoWidth(c) && grid->ColWidths(c) > 0 &&
                (TSvodPresentation::Alignment(kind, c, false, Qt::AlignLeft) & Qt::AlignRight))
                grid->SetColAutoWidth(c, grid->ColWidths(c));
    }
    const Classes::Common::TSettings &settings = FReport.Settings();
    // Read once per preparation, so all rows of a build round their minutes by the same rule.
    FRoundAfter60 = settings.RoundMinutes == Classes::Common::TRoundMinutes::After60;
    // Keeps the first three columns in place while the rest scrolls; grids with fewer columns are
    // left alone.
    if (settings.FixPhoneSotrud)
        for (TGrid *g : {Grid(K::Prostoy), Grid(K::Polniy), Grid(K::Rouming),
                         Grid(K::ServicesPhones), Grid(K::ServicesPhones2), Grid(K::ShortNumbers),
                         Grid(K::ByMonth), Grid(K::WeekHour), Grid(K::Limits)})
            if (g->ColCount() >= 3)
                g->SetFixedCols(3);
}

// Row is an index among the report's phones or TOTAL_ROW, which sends the total through the same
// functions.
void TSvodTablePages::FillPhone(int Row, const TPhoneSvod &Svod) {
    using K = TSvodGridKind;
    TSvodGrids::FillProstoyRow(*Grid(K::Prostoy), Row, Svod);
    TSvodGrids::FillPolniyRow(*Grid(K::Polniy), Row, Svod, FRoundAfter60);
    TSvodGrids::FillRoumingRow(*Grid(K::Rouming), Row, Svod);
    TSvodGrids::FillServicesByPhoneRow(*Grid(K::ServicesPhones), Row, Svod);
    TSvodGrids::FillByMonthRow(*Grid(K::ByMonth), Row, Svod);
    TSvodGrids::FillWeekHourRow(*Grid(K::WeekHour), Row, Svod);
    TSvodGrids::FillLimitsRow(*Grid(K::Limits), Row, Svod);
}

QStringList TSvodTablePages::BuildChosen(const Classes::CalcPhoneSvod::TSvodBuildParams &Params,
                                         const std::function<void(const QStringList &)> &OnChosen,
                                         const TOnPhone &OnPhone) {
    // A phone without a row (-1) is written nowhere but still reported to OnPhone. This callback
    // never ends the build itself; that is left to the report's stop flag.
    QStringList phones = FReport.BuildChosen(Params, OnChosen, [&](TPhoneSvod &s, int i, int done) {
        if (i >= 0)
            FillPhone(i, s);
        if (OnPhone)
            OnPhone(s, done);
        return true;
    });
    // Needs the summaries of all phones, so it follows the build; it runs after a stopped build as
    // well.
    FillTotals(*FReport.Total());
    return phones;
}

// The tables built from all summaries are filled first and the percentages last, as those are
// worked out from the figures already in a grid.
void TSvodTablePages::FillTotals(const TPhoneSvod &Total) {
    using K = TSvodGridKind;
    FillPhone(TOTAL_ROW, Total);
    const auto &svods = FReport.PhoneSvods();
    TSvodTotals::FillOperAndRegTable(*Grid(K::OperAndReg), TOTAL_ROW, Total);
    TSvodTotals::FillServicesSummaryTable(*Grid(K::ServicesSummar), svods);
    TSvodTotals::FillServicesByPhone2Table(*Grid(K::ServicesPhones2), svods);
    TSvodTotals::FillShortNumbersTable(*Grid(K::ShortNumbers), svods);
    TSvodTotals::FillDepartmentTable(*Grid(K::Department), svods, FReport.DepSvods());
    // The sort styles of the month grid follow its month columns.
    TSvodPresentation::ApplySortStyles(*Grid(K::ByMonth), TSvodGridKind::ByMonth);

    // The upper bound is cut to the columns a grid has: 7 to 54 in a grid of 40 columns ends at
    // 39.
    const auto percents = [](TGrid *g, int from, int to) {
        for (int c = from; c <= to && c < g->ColCount(); ++c)
            GridCells::FillPercentValues(*g, c);
    };
    TGrid *byMonth = Grid(K::ByMonth);
    TGrid *byServices = Grid(K::ServicesPhones);
    percents(Grid(K::Prostoy), 6, 21);
    percents(Grid(K::Polniy), 7, 54);
    percents(Grid(K::Rouming), 8, 19);
    if (byMonth->ColCount() > 4)
        percents(byMonth, 4, byMonth->ColCount() - 1);
    if (byServices->ColCount() > 4)
        percents(byServices, 4, byServices->ColCount() - 1);
    percents(Grid(K::WeekHour), 3, 38);
    percents(Grid(K::Department), 2, 15);
}

// The object is to be held while the grids are filled, and the pages must outlive it, since its
// grid pointers are used again at the end.
TSvodTablePages::TPaintPause::TPaintPause(TSvodTablePages &Pages)
    : FGrids(Pages.PhoneGrids()), FLists({Pages.Grid(TSvodGridKind::ServicesPhones2),
                                          Pages.Grid(TSvodGridKind::ShortNumbers)}) {
    // The widths loaded before are kept by the grids through the pause.
    for (TGrid *g : FGrids) {
        for (int c = 0; c < g->ColCount(); ++c)
            g->SetColWidths(c, g->columnWidth(c));
        g->BeginUpdate();
    }
    // The per-phone lists (filled after the phones, their column filters after them) fit their
    // columns once, when the pause ends.
    for (TGrid *g : FLists)
        g->BeginUpdate();
}

// Ends each pause the constructor began, also when an exception leaves the build; the lists come
// second.
TSvodTablePages::TPaintPause::~TPaintPause() {
    for (TGrid *g : FGrids)
        g->EndUpdate();
    for (TGrid *g : FLists)
        g->EndUpdate();
}

} // namespace Korimo::Forms::SvodReport
