/*
 * Shows the calls of a build in a grid that keeps almost no text of its own: Fill sets the row
 * count and installs callbacks that turn a physical row into a record index and read text,
 * colours, icons and bars from the build. Present then adds sort styles, alignment and colour
 * bands, wrapping the colour hook Fill installed, so it has to come after Fill. The drill-down
 * lists use the same Fill, Present and WireListGrid as the two lists owned here. ShowPage sets the
 * grid that Find and Redraw work on, while a right click sets the one that SortClicked sorts.
 */
#include "reports/phonedetailfulllist.h"

#include "analysis/phonedetailbuild.h"
#include "core/commonmethods.h"
#include "core/settings.h"
#include "forms/formmethods.h"
#include "forms/gridcells.h"
#include "platform/grid/advstringgrid.h"
#include "reports/phonedetailgroups.h"
#include "reports/phonedetailmenu.h"

#include <QCursor>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QTabWidget>

#include <algorithm>
#include <memory>
#include <vector>

namespace Korimo::Forms::PhoneDetail {

using Classes::Common::CommonMethods;
using Classes::Common::FormMethods;
using Classes::Common::GridCells;
using Classes::PhoneDetail::TPhoneDetailBuild;
namespace PD = Classes::PhoneDetail;
using Rtl::Currency;

namespace {

// Passes one name as both name arguments of AddGridSheet; Sheet is an output parameter, which is
// how the constructor fills FSheetOne and FSheetAll.
Platform::TAdvStringGrid *AddListSheet(QTabWidget &Pages, QWidget *&Sheet, const QString &Name,
                                       const QString &GridName) {
    return FormMethods::AddGridSheet(Pages, Sheet, Name, Name, GridName);
}

} // namespace

// Creates both lists whatever the report holds; ReportOpened later hides the one not needed.
// FCustomDetail has no parent widget and belongs to the unique_ptr alone. Report is kept by
// reference and has to outlive this object.
TPhoneDetailFullList::TPhoneDetailFullList(QTabWidget &Pages, TPhoneDetailReport &Report,
                                           TView View)
    : QObject(&Pages), FPages(Pages), FReport(Report), FView(std::move(View)),
      FCustomDetail(std::make_unique<Platform::TAdvStringGrid>()) {
    FGridOne = AddListSheet(Pages, FSheetOne, QStringLiteral("tsFull"), QStringLiteral("ASG_FULL"));
    FGridAll =
        AddListSheet(Pages, FSheetAll, QStringLiteral("tsFullAll"), QStringLiteral("ASG_FULL_ALL"));
    SetFullListCaptions(*FGridOne, true);
    SetFullListCaptions(*FGridAll, false);
}

// Defined here because the header only forward-declares TAdvStringGrid, and the unique_ptr needs
// the complete type to delete it.
TPhoneDetailFullList::~TPhoneDetailFullList() = default;

// Asks the report on each call instead of storing a choice. Sheet and Grid test the same condition
// and must keep agreeing, or the visible tab and the filled list would differ.
QWidget *TPhoneDetailFullList::Sheet() const {
    return FReport.IsOnePhoneReport() ? FSheetOne : FSheetAll;
}

Platform::TAdvStringGrid &TPhoneDetailFullList::Grid() const {
    return FReport.IsOnePhoneReport() ? *FGridOne : *FGridAll;
}

// The copy is taken from the list that fits the report, so the drill-down lists start with the
// columns of the one-phone or the several-phone layout that Fill will write to.
void TPhoneDetailFullList::ReportOpened() {
    QWidget *other = FReport.IsOnePhoneReport() ? FSheetAll : FSheetOne;
    FPages.setTabVisible(FPages.indexOf(other), false);
    FCustomDetail->CopyLayoutFrom(Grid());
}

// Two colons tell a duration with hours from other texts. "0:00:07" becomes "00:07", while
// "1:05:23" stays whole because its hour is not zero, and "05:23" stays because it has one colon.
QString TPhoneDetailFullList::ShortDurationText(int Col, const QString &Text, bool Full) {
    if (!Full && Col >= 2 && Text.count(QLatin1Char(':')) == 2 && Text.startsWith(QLatin1Char('0')))
        return Text.mid(2);
    return Text;
}

void TPhoneDetailFullList::Fill() {
    Fill(Grid(), FReport.MainRows());
}

// Rows.Build must be set. The callbacks installed here hold references to the build, to Rows and
// to Grid, so the build and Rows must live as long as the grid may paint with these callbacks.
// Numbers given by an earlier RenumberShownRows are dropped, since they belong to the old rows.
void TPhoneDetailFullList::Fill(Platform::TAdvStringGrid &Grid, TListRows &Rows) const {
    const TPhoneDetailBuild &B = *Rows.Build;
    const bool one = B.OnePhone();
    const int n = B.Count();
    std::vector<int> &map = Rows.PhysToRow;
    // Swapping with an empty vector gives the memory back, which clear() would not do; the map is
    // often not needed again.
    std::vector<int>().swap(map);
    Rows.Numbers.clear();
    Grid.BeginUpdate();
    Grid.SetFixedFooters(0);
    Grid.SetRowCount(1);
    // The title, n records and the total: with n = 3 the grid has 5 rows, records in rows 1 to 3
    // and the total in row 4.
    Grid.SetRowCount(n + 2);
    Grid.SetFixedFooters(1);
    // A list filled anew has its records on consecutive physical rows: no map is needed then.
    Rows.FirstPhys = Grid.PhysRow(1);
    Rows.Listed = n;
    for (int r = 1; r <= n; ++r)
        if (Grid.PhysRow(r) != Rows.FirstPhys + r - 1) {
            // One row out of sequence is enough to switch to the map. FirstPhys and Listed go to 0
            // and the map gives the record index by physical row, with -1 for a row without a
            // record. If view row 1 is physical row 4, then map[4] = 0.
            Rows.FirstPhys = Rows.Listed = 0;
            map.assign(size_t(n + 8), -1);
            for (int k = 1; k <= n; ++k) {
                const int phys = Grid.PhysRow(k);
                // Physical numbers may lie beyond n + 8, so the map grows as needed; the new
                // places are -1 too, not 0, which would mean the first record.
                if (phys >= int(map.size()))
                    map.resize(size_t(phys) + 1, -1);
                map[size_t(phys)] = k - 1;
            }
            break;
        }
    // Gives a negative index for a row that holds no record. Each callback tests for it before
    // touching the build.
    auto indexOf = [&Rows](int phys) { return Rows.RecordOf(phys); };
    // The lookup buttons of the counterpart column, when asked for.
    const auto &settings = Classes::Common::TSettings::Current();
    const int lookupCol = one ? 4 : 6;
    // Stays null when the buttons are switched off. The callback holds its own share, so the raw
    // pointer it returns remains valid while the callback is installed.
    std::shared_ptr<const Platform::TCellAdornment> lookUp;
    if (settings.AddAbcdefButtons)
        lookUp = std::make_shared<const Platform::TCellAdornment>(LookUpButton());
    Grid.SetCellSource(
        [indexOf, &B, &Rows](int col, int phys) {
            const int i = indexOf(phys);
            if (i < 0)
                return QString();
            // A positive entry in Numbers replaces the record's own number. 0, or a row past the
            // end of the vector, means that the row was not given another one.
            if (col == 0 && phys < int(Rows.Numbers.size()) && Rows.Numbers[size_t(phys)] > 0)
                return QString::number(Rows.Numbers[size_t(phys)]);
            return TPhoneDetailReport::FullCellText(B, col, i);
        },
        [indexOf, &B](int phys) {
            const int i = indexOf(phys);
            return i < 0 ? QColor() : TPhoneDetailBuild::SpravColor(B.RowLetter(i));
        },
        {},
        [indexOf, lookUp, lookupCol](int col, int phys) -> const Platform::TCellAdornment * {
            return lookUp && col == lookupCol && indexOf(phys) >= 0 ? lookUp.get() : nullptr;
        },
        [indexOf, &B](int col, int phys) {
            const int i = indexOf(phys);
            return i < 0 ? Platform::TCellData() : TPhoneDetailReport::FullCellData(B, col, i);
        });
    // Dates of holidays in red; each day of a 14-digit date is looked up once.
    auto holidays = std::make_shared<QHash<qint64, bool>>();
    Grid.SetOnGetCellColor([indexOf, &B, &Grid, holidays](int col, int row, QColor &, QColor &font,
                                                          bool &) {
        if ((col != 1 && col != 2) || !Grid.IsDataRow(row))
            return;
        const int i = indexOf(Grid.PhysRow(row));
        const qint64 when = i < 0 ? 0 : B.RowDateTime(i);
        if (when == 0)
            return;
        // Keeps the first eight digits as the day and adds a fixed time, so the hour of the call
        // does not matter to the lookup.
        auto isHoliday = [when] {
            const QString day = QString::number(when).left(8);
            return CommonMethods::IsItHolyday(
                CommonMethods::SQLDateTimeToDateTime(day + QStringLiteral("010101")));
        };
        bool holiday = false;
        // Just 14-digit values are cached, because dividing by 1000000 cuts off exactly hours,
        // minutes and seconds: 20240308123456 gives the key 20240308. Values of another length are
        // looked up each time.
        if (when >= 10000000000000 && when < 100000000000000) {
            auto known = holidays->constFind(when / 1000000);
            if (known == holidays->constEnd())
                known = holidays->insert(when / 1000000, isHoliday());
            holiday = *known;
        } else {
            holiday = isHoliday();
        }
        if (holiday)
            font = Qt::red;
    });
    // The operator icons are drawn for the shown rows only.
    const bool icons = settings.ShowOperIcons;
    const int operCol = one ? 8 : 10;
    // Copied, so that the callbacks below do not reach back into this object for the view's
    // functions.
    const TView view = FView;
    Grid.SetOnGetDisplText(
        [operCol, icons, &Grid, indexOf, &B, view](int col, int row, const QString &text) {
            if (icons && col == operCol && Grid.IsDataRow(row)) {
                const int i = indexOf(Grid.PhysRow(row));
                // The spaces leave room for the icon that the draw callback paints at the left
                // edge. Both use the same setting, column and record test, so text and icon move
                // together.
                if (i >= 0 && B.RowIcon(i) != 0)
                    return QStringLiteral("      ") + text;
            }
            return ShortDurationText(col, text, view.FullDurations && view.FullDurations());
        });
    Grid.SetOnDrawCell([=, &Grid, &B, &Rows](QPainter &p, int col, int row, const QRect &rect,
                                             const Platform::TGridDrawState &) {
        if (!Grid.IsDataRow(row))
            return;
        const int i = indexOf(Grid.PhysRow(row));
        if (i < 0)
            return;
        // The bar style is asked for at each paint, so a changed choice needs a repaint and no new
        // Fill. Method 0, or no function at all, means no bars.
        if (const int method = view.DrawCellMethod ? view.DrawCellMethod() : 0; method != 0) {
            const int percent = TPhoneDetailReport::BarPercent(Rows, col, Grid.PhysRow(row));
            if (percent >= 0)
                GridCells::DrawGraphBar(Grid, p, col, row, rect, percent,
                                        Types::TDrawCellMethod(method));
        }
        // Drawn after the bar, so the icon lies on top of it. An id of 0 means the record has no
        // icon.
        if (const quint32 iconId = icons && col == operCol ? B.RowIcon(i) : 0; iconId != 0) {
            const QPixmap icon = OperatorIcon(B.Text(iconId));
            if (!icon.isNull())
                p.drawPixmap(rect.left() + 2, rect.top() + (rect.height() - icon.height()) / 2,
                             icon);
        }
    });

    // The total row.
    const int total = n + 1;
    // The total row is kept as cell text, unlike the record rows, so what an earlier fill left
    // there is cleared first.
    for (int c = 0; c < Grid.ColCount(); ++c)
        Grid.SetCells(c, total, QString());
    const PD::TDetailTotals &t = B.Totals();
    // A negative sum is raised to 0 first, since the cast to an unsigned type would make it a huge
    // duration.
    QString duration = GridCells::SecToCell(quint64(qMax<qint64>(0, t.Seconds)));
    if (t.InternetBytes != 0)
        duration +=
            QStringLiteral(" / ") + GridCells::KbToCell(t.InternetBytes) + QStringLiteral(" Кб");
    const QString counts = QStringLiteral("%1/%2").arg(t.CountOut).arg(t.CountIn);
    // The one-phone layout has its columns two places further left: cost is 14 against 16, counts
    // 3 against 5, duration 12 against 14. The worker and employer sums and the operator's note
    // are written in this layout only.
    if (one) {
        GridCells::SetFloatValue(Grid, 14, total, t.Cost, -1);
        Grid.SetCells(3, total, counts);
        Grid.SetCells(12, total, duration);
        GridCells::SetSecValue(Grid, 13, total, t.RoundSeconds);
        GridCells::SetFloatValue(Grid, 15, total, t.PayWorker, -1);
        GridCells::SetFloatValue(Grid, 16, total, t.PayEmployer, -1);
        if (!t.OperatorSumNote.isEmpty()) {
            Grid.SetCells(18, total, t.OperatorSumNote);
            Grid.SetFontStyle(18, total, false, true);
        }
    } else {
        GridCells::SetFloatValue(Grid, 16, total, t.Cost, -1);
        Grid.SetCells(5, total, counts);
        Grid.SetCells(14, total, duration);
        GridCells::SetSecValue(Grid, 15, total, t.RoundSeconds);
    }
    Grid.SetCells(1, total, QStringLiteral("ИТОГО: "));
    // A width kept from the last time that is narrower than a total widens to show it whole.
    QFont bold = Grid.font();
    bold.setBold(true);
    const QFontMetrics totals(bold);
    for (int c = 0; c < Grid.ColCount(); ++c)
        if (!Grid.Cells(c, total).isEmpty() && !Grid.IsColAutoWidth(c) && Grid.ColWidths(c) > 0 &&
            Grid.ColWidths(c) < totals.horizontalAdvance(Grid.Cells(c, total)) + 8)
            Grid.AutoSizeCol(c, Grid.ColWidths(c));
    // The bars: each cell's share of its column's largest value over the listed records.
    Rows.MeasureBars(Grid.ColCount());
    Grid.SetSortColumn(1, Platform::TSortDirection::sdAscending);
    Grid.EndUpdate();
}

void TPhoneDetailFullList::SetHideZero(bool Hide) {
    // 14 and 16 are the cost columns Fill writes in the two layouts. The filter goes to both
    // lists, so the hidden one is in the same state.
    for (const auto &[grid, col] : {std::pair{FGridOne, 14}, std::pair{FGridAll, 16}})
        SetZeroFilter(*grid, col, Hide);
    // Both lists read their numbers from the same rows: only the shown one numbers them.
    RenumberShownRows(Grid(), FReport.MainRows());
    Refresh();
}

void TPhoneDetailFullList::RenumberShownRows(Platform::TAdvStringGrid &Grid, TListRows &Rows) {
    // The lists draw their rows from a source: the numbers go beside it, not into the cells,
    // and only once a row's number is not its record's own.
    std::vector<int> &numbers = Rows.Numbers;
    numbers.clear();
    int n = 1;
    // Walks the rows between title and total in their present order, so the numbers follow the
    // current sorting as well as the filter.
    for (int r = Grid.FixedRows(); r < Grid.RowCount() - Grid.FixedFooters(); ++r) {
        if (Grid.IsHiddenRow(r))
            continue;
        const int phys = Grid.PhysRow(r);
        const int number = n++;
        // While the vector is empty, rows whose number equals record index + 1 need no entry. With
        // the second of three records hidden, record 0 keeps 1 and is skipped, and record 2 gets
        // number 2 instead of 3, which starts the vector. From then on the rows are stored even if
        // they match.
        if (numbers.empty() && Rows.RecordOf(phys) + 1 == number)
            continue;
        // Sized at once to the whole map where there is one, which saves growing row by row; the
        // unused places hold 0, which the cell source reads as "own number".
        if (phys >= int(numbers.size()))
            numbers.resize(std::max(Rows.PhysToRow.size(), size_t(phys) + 1), 0);
        numbers[size_t(phys)] = number;
    }
    Grid.viewport()->update();
}

void TPhoneDetailFullList::Refresh() {
    FGridOne->viewport()->update();
    FGridAll->viewport()->update();
}

// Works out the layout from the grid's identity or, for drill-down lists, from an object name
// ending in "Detail", so a new drill-down grid must be named that way or it is left alone. Fill
// installs a new colour hook, so bands set before a Fill are lost and Present has to run again.
void TPhoneDetailFullList::Present(Platform::TAdvStringGrid &Grid) const {
    const bool drill = Grid.objectName().endsWith(QLatin1String("Detail"));
    const bool onePhone = FReport.IsOnePhoneReport() || (!drill && &Grid == FGridOne);
    QMap<int, Platform::TSortStyle> styles;
    int rightFrom = -1, rightTo = -1;
    // A drill-down list takes the one-phone column numbers when the report has one phone, as its
    // layout then comes from that list.
    if (&Grid == FGridOne || (drill && onePhone)) {
        styles = {{0, Platform::ssFinancial},  {1, Platform::ssDate},
                  {3, Platform::ssAlphabetic}, {12, Platform::ssAlphabetic},
                  {14, Platform::ssFinancial}, {15, Platform::ssFinancial},
                  {16, Platform::ssFinancial}};
        rightFrom = 12;
        rightTo = 16;
    } else if (&Grid == FGridAll || drill) {
        styles = {{0, Platform::ssFinancial},
                  {16, Platform::ssFinancial},
                  {1, Platform::ssDate},
                  {14, Platform::ssAlphabetic}};
        rightFrom = 14;
        rightTo = 16;
    } else {
        return;
    }
    // Column 2 compares weekday names in the lists, not in the drill-downs.
    GridCells::SetSortsAndAlignment(Grid, styles, Platform::ssAutomatic, !drill, rightFrom,
                                    rightTo);
    // The filler keeps its own colour hook (holidays); the bands come first.
    Platform::TAdvStringGrid *g = &Grid;
    auto previous = Grid.OnGetCellColor();
    // The earlier hook runs last and gets the colours already set here, so it has the final word.
    Grid.SetOnGetCellColor(
        [g, previous, onePhone](int col, int row, QColor &bg, QColor &font, bool &bold) {
            if (onePhone && row >= g->FixedRows() && col >= g->FixedCols()) {
                if (col >= 15 && col <= 18)
                    bg = QColor(223, 244, 255);
                if (col == 17)
                    font = Qt::gray;
            }
            if (previous)
                previous(col, row, bg, font, bold);
        });
}

// Menu is the context of both connections, so they end when it is destroyed, while Page must live
// as long as clicks can arrive. Where Rows returns a non-null pointer, its Build must be set,
// since the layout is read from it.
void TPhoneDetailFullList::WireListGrid(Platform::TAdvStringGrid &Grid, TPhoneDetailGridPage &Page,
                                        TPhoneDetailGridMenu &Menu,
                                        std::function<const TListRows *()> Rows,
                                        std::function<void(Platform::TAdvStringGrid &)> Clicked) {
    Platform::TAdvStringGrid *g = &Grid;
    TPhoneDetailGridMenu *menu = &Menu;
    TPhoneDetailGridPage *page = &Page;
    // The counterpart column of the full-list layout.
    auto numberCol = [](const TListRows &rows) { return rows.Build->OnePhone() ? 4 : 6; };
    QObject::connect(g, &Platform::TAdvStringGrid::RightClickCell, menu, [=](int col, int row) {
        menu->Clicked(*page);
        // Reported before the title test, so a click that only toggles the sorting also makes this
        // grid the clicked one.
        if (Clicked)
            Clicked(*g);
        GridCommands::ToggleSortOnTitle(*g, col, row);
        if (row < g->FixedRows())
            return;
        // The clicked cell becomes the current one first, so that a menu command working on the
        // current column or row meets what the user pointed at.
        g->SetCurrentCell(col, row);
        const QPoint at = QCursor::pos();
        if (const TListRows *rows = Rows()) {
            // The menu gets the number as shown and its last ten characters; a shorter number is
            // passed whole both times.
            const QString n = g->Cells(numberCol(*rows), row);
            menu->PopupNumber(n, n.right(10), at);
        } else {
            menu->PopupPlain(at);
        }
    });
    QObject::connect(g, &Platform::TAdvStringGrid::ButtonClick, menu,
                     [=](int col, int row) { menu->LookUp(g->Cells(col, row)); });
}

// The rows are passed as a function, so each click reads the report's main rows as they are at
// that time. The clicked grid is kept for SortClicked, which the menu calls later without naming a
// grid.
void TPhoneDetailFullList::WireCommands(TPhoneDetailGridMenu &Menu) {
    for (Platform::TAdvStringGrid *g : Lists()) {
        Present(*g);
        WireListGrid(
            *g, *this, Menu, [this] { return &FReport.MainRows(); },
            [this](Platform::TAdvStringGrid &clicked) { FClicked = &clicked; });
        // The header rows fit new widths.
        connect(g->horizontalHeader(), &QHeaderView::sectionResized, this,
                [g] { FitHeaderRowsOf(*g); });
    }
}

int TPhoneDetailFullList::BarPercent(const Platform::TAdvStringGrid &Grid, int Col, int Row) const {
    if (!IsList(&Grid) || !Grid.IsDataRow(Row))
        return -1;
    // Goes by physical row, as the callbacks of Fill do, so the bar stays with its record after
    // sorting.
    return TPhoneDetailReport::BarPercent(FReport.MainRows(), Col, Grid.PhysRow(Row));
}

void TPhoneDetailFullList::InsertSpacerRows() {
    for (Platform::TAdvStringGrid *g : Lists())
        InsertSpacerRow(*g);
}

void TPhoneDetailFullList::FitHeaderRows() {
    for (Platform::TAdvStringGrid *g : Lists())
        FitHeaderRowsOf(*g);
}

namespace {

// The names stand in the order of Lists(), as loading and saving pair the two by index. Changing a
// name loses the widths stored under it.
const QStringList &ListSections() {
    static const QStringList sections = {QStringLiteral("Phone Detail: Full"),
                                         QStringLiteral("Phone Detail: Full All")};
    return sections;
}

} // namespace

void TPhoneDetailFullList::LoadSettings(Platform::TMemIniFile *Ini) {
    const QList<Platform::TAdvStringGrid *> lists = Lists();
    for (int i = 0; i < lists.size(); ++i)
        FormMethods::LoadColWidth(Ini, lists[i], ListSections()[i], 45);
}

void TPhoneDetailFullList::SaveSettings(Platform::TMemIniFile *Ini) const {
    const QList<Platform::TAdvStringGrid *> lists = Lists();
    for (int i = 0; i < lists.size(); ++i)
        FormMethods::SaveColWidth(Ini, lists[i], ListSections()[i]);
}

bool TPhoneDetailFullList::ShowPage(const QWidget *Sheet) {
    // A null sheet or one of another page clears the active grid, so a later Find or Redraw does
    // not touch a list that is no longer shown.
    FActive = !Sheet               ? nullptr
              : Sheet == FSheetOne ? FGridOne
              : Sheet == FSheetAll ? FGridAll
                                   : nullptr;
    return FActive != nullptr;
}

TPhoneDetailExportSheet TPhoneDetailFullList::ExportSheet() const {
    const bool one = FReport.IsOnePhoneReport();
    TPhoneDetailExportSheet s = {QStringLiteral("Полная детализация"),
                                 &Grid(),
                                 one ? 8 : 10,
                                 {one ? 4 : 6},
                                 QStringLiteral("Полная")};
    s.Kind = TPhoneDetailExportSheet::TKind::CallList;
    return s;
}

void TPhoneDetailFullList::SortClicked(Platform::TSortDirection Direction) {
    // Works on the list last right-clicked, which need not be the active one.
    GridCommands::SortByCurrentColumn(FClicked, Direction);
}

void TPhoneDetailFullList::Redraw() {
    if (FActive)
        FActive->viewport()->update();
}

bool TPhoneDetailFullList::Find(const QString &Text, bool Next) {
    // Without an active list the answer is false, which the search box shows as not found.
    return FActive && GridCommands::Find(*FActive, Text, Next);
}

} // namespace Korimo::Forms::PhoneDetail
