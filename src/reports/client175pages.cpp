/*
 * Collects the call records of one build and shows them on three grid pages, then writes those
 * grids to a workbook. AddRecord puts a record into both FTables, which sums by counterpart and
 * day, and FFull, which keeps it as a row. AfterCreateReports lets the full-detail grid read FFull
 * through callbacks, while the two FillASG methods copy results of FTables into cells. Pages are
 * made on first use at fixed positions, so the calls must come in this order: records,
 * AfterCreateReports, counterpart page, seven-day page. FPages and FGrids share the TPage index
 * and stay null until then.
 */
#include "reports/client175pages.h"

#include "analysis/phonedetailbuild.h"
#include "analysis/phonesvod.h"
#include "core/commonmethods.h"
#include "core/iprogress.h"
#include "forms/gridcells.h"
#include "forms/gridexcel.h"
#include "platform/excel/workbook.h"
#include "platform/grid/advstringgrid.h"
#include "platform/rtl/currency.h"
#include "platform/rtl/format.h"
#include "reports/phonedetailgrouppages.h"
#include "reports/phonedetailmenu.h"

#include <QCursor>
#include <QDate>
#include <QHash>
#include <QIcon>
#include <QVBoxLayout>

#include <cmath>

// Outside any namespace, as the resource macro needs.
static void InitClient175Resources() {
    Q_INIT_RESOURCE(client175);
}

namespace Korimo::Forms::PhoneDetail {

using Classes::Common::CommonMethods;
using Classes::Common::GridCells;
using Classes::Common::TAdvGridExcelIO;
using Platform::TAdvStringGrid;
using Platform::TSortDirection;

namespace {

const QColor TotalColor(153, 0, 0);
const QString SelectionStyle = QStringLiteral(
    "QTableView { gridline-color: black; selection-background-color: rgb(182, 202, 234); "
    "selection-color: black; }");

// Turns "20240305" into "05.03.2024". A text that is no date gives an invalid QDate, whose
// toString is empty.
QString DateText(const QString &yyyymmdd) {
    return QDate::fromString(yyyymmdd, QStringLiteral("yyyyMMdd"))
        .toString(QStringLiteral("dd.MM.yyyy"));
}

// Fits the rows [From, To) to their texts.
void FitRows(TAdvStringGrid &Grid, int From, int To) {
    for (int r = From; r < To; ++r)
        Grid.AutoSizeRow(r);
}

} // namespace

TCustomer175Pages::TCustomer175Pages(TPhoneDetailPageHost &Host, TPhoneDetailGridMenu &Menu)
    : FHost(Host), FMenu(Menu) {
    // The layouts that AddPage loads come from this resource, so it is registered before a page
    // can be made. Repeating the call for another window does no harm.
    InitClient175Resources();
}

// The full-detail grid is the one with a cell source, and its callbacks reach FFull and FFullPhys
// through this object. The other two grids were given cell texts of their own.
TCustomer175Pages::~TCustomer175Pages() {
    // The window owns the grid; it must not read rows that are gone.
    if (FGrids[FullDetail])
        FGrids[FullDetail]->SetCellSource({}, {});
}

// The grid and the layout are children of the page widget and are deleted with it; FPages and
// FGrids only point to them. Index is the slot in both arrays, Position the place among the host's
// pages, and the two differ.
TAdvStringGrid &TCustomer175Pages::AddPage(TPage Index, const QString &PageName,
                                           const QString &GridName, const QString &Caption,
                                           int Position, const QString &Layout) {
    QWidget &page = FHost.InsertPage(Position, PageName, Caption, QIcon());
    FPages[size_t(Index)] = &page;
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *grid = new TAdvStringGrid(&page);
    FGrids[size_t(Index)] = grid;
    grid->setObjectName(GridName);
    layout->addWidget(grid);
    GridCells::LoadASGFromResource(*grid, Layout);
    grid->setWordWrap(true);
    grid->setShowGrid(true);
    grid->setStyleSheet(SelectionStyle);
    // ClientGridGetAlignment: every cell centred vertically.
    grid->SetOnGetAlignment([](int, int, Qt::Alignment &align) {
        // Replaces the vertical bits and keeps the horizontal ones: AlignRight with AlignTop
        // becomes AlignRight with AlignVCenter.
        align = (align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    });
    grid->SetSortBlanksLast(true);
    return *grid;
}

// Goes in at position 0, in front of the host's own pages. CreateByAbonentsPage later does the
// same and so pushes this page to second place.
void TCustomer175Pages::CreateFullDetailPage() {
    TAdvStringGrid &g =
        AddPage(FullDetail, QStringLiteral("PAGE_Customer_175_2_Полная_детализация"),
                QStringLiteral("ASG_Customer_175_2_Полная_детализация"),
                QStringLiteral("Полная детализация 2"), 0,
                QStringLiteral("asg_175_noviy_list_detalizacii_2_asg"));
    // Both items go in at row 0, so the second pushes the first down: the list then reads caption,
    // blank separator, earlier items. Swapping the calls would put the separator on top.
    FHost.InsertListItem(0, QString(), nullptr);
    FHost.InsertListItem(0, QStringLiteral("Полная детализация 2"), FPages[FullDetail]);
    g.BeginUpdate();
    g.SetFixedFooters(0);
    // No row may be fixed while the blank row goes in at the very top. The title row gets its
    // height of 21 while it is still row 0; after the insert it is row 1, and the blank row and
    // the titles together make the two fixed rows.
    g.SetFixedRows(0);
    g.SetRowHeights(0, 21);
    g.InsertRows(0, 1);
    g.SetRowHeights(0, 19);
    g.SetFixedRows(2);
    g.SetSortStyle(0, Platform::ssDate);
    g.SetSortStyle(1, Platform::ssTime);
    for (int c = 2; c <= 5; ++c)
        g.SetSortStyle(c, Platform::ssAlphabetic);
    // This column mixes talk times, volumes in "Кб" and "SMS/MMS", so neither a time nor an
    // alphabetic sort fits all its texts.
    g.SetSortStyle(6, Platform::ssCustom);
    g.SetCustomCompare(
        6, [](const QString &a, const QString &b) { return GridCells::TimeCustomCompare(a, b); });
    g.EndUpdate();
    // The last argument is the column that holds the number on this page: 3 here, 2 on the
    // counterpart page and 1 on the seven-day page.
    QObject::connect(&g, &TAdvStringGrid::RightClickCell, &g,
                     [this, &g](int col, int row) { RightClick(g, col, row, 3); });
    QObject::connect(&g, &TAdvStringGrid::ClickCell, &g,
                     [this, &g](int col, int row) { TitleClick(g, col, row); });
}

void TCustomer175Pages::CreateByAbonentsPage() {
    TAdvStringGrid &g =
        AddPage(Abonents, QStringLiteral("PAGE_Customer_175_1_По_Абонентам"),
                QStringLiteral("ASG_Customer_175_1_По_Абонентам"), QStringLiteral("По абонентам 2"),
                0, QStringLiteral("asg_175_noviy_list_detalizacii_1_asg"));
    FHost.InsertListItem(0, QStringLiteral("По абонентам 2"), FPages[Abonents]);
    for (int c = 0; c < g.ColCount(); ++c) {
        // The columns of the letters "f", "k" and "o", which hold seconds. Letter "b" is in column
        // 3, so "f", four letters on, is in 7, "k" in 12 and "o" in 16. FillASG_По_Абонентам picks
        // its formats by the same letters, so the two must change together.
        const bool time = c == 7 || c == 12 || c == 16;
        g.SetSortStyle(c, c <= 2 ? Platform::ssAlphabetic
                                 : (time ? Platform::ssTime : Platform::ssFinancial));
    }
    QObject::connect(&g, &TAdvStringGrid::RightClickCell, &g,
                     [this, &g](int col, int row) { RightClick(g, col, row, 2); });
    QObject::connect(&g, &TAdvStringGrid::ClickCell, &g,
                     [this, &g](int col, int row) { TitleClick(g, col, row); });
}

// Position 2 counts on the counterpart and full-detail pages being there already as 0 and 1, in
// the window and in its list alike.
void TCustomer175Pages::CreateSevenDaysPage() {
    TAdvStringGrid &g =
        AddPage(SevenDays, QStringLiteral("PAGE_Customer_175_3_По_7_дней"),
                QStringLiteral("ASG_Customer_175_3_По_7_дней"), QStringLiteral("По 7 дней"), 2,
                QStringLiteral("asg_175_noviy_list_detalizacii_3_asg"));
    FHost.InsertListItem(2, QStringLiteral("По 7 дней"), FPages[SevenDays]);
    g.BeginUpdate();
    g.InsertRows(0, 1);
    g.SetRowHeights(0, 19);
    // The blank row and the column titles. The layout's row below them stays free for the title of
    // the first block, see AddSevenDayBlock.
    g.SetFixedRows(2);
    g.EndUpdate();
    // No sorting by the column titles: the blocks keep their order.
    QObject::connect(&g, &TAdvStringGrid::RightClickCell, &g,
                     [this, &g](int col, int row) { RightClick(g, col, row, 1); });
}

// Does not touch a grid: the rows show up once AfterCreateReports has run.
void TCustomer175Pages::AddRecord(const Classes::PhoneDetail::TReadRecord &R) {
    using Classes::PhoneDetail::TPhoneDetailBuild;
    bool ok = false;
    // An empty text leaves ok false and toLongLong clears it for a text that is no number, so both
    // are stored as 0, which stands for "no date" from here on.
    const qint64 when = R.CallDateTime.isEmpty() ? 0 : R.CallDateTime.toLongLong(&ok);
    const QString type = TPhoneDetailBuild::SpravName(R.Letter);
    const QColor color = TPhoneDetailBuild::SpravColor(R.Letter);
    // The totals are keyed by the last ten characters, the page row keeps the whole number without
    // its plus: "+71234567890" is counted under "1234567890" and shown as "71234567890".
    FTables.AddToGroups(ok ? when : 0, type, R.AbonAlias, R.AbonentPrep.right(10), R.Service,
                        R.ServicePrep, R.Direction, R.Duration, color);
    TFullRow row;
    row.DateTime = ok ? when : 0;
    row.Number = R.AbonentPrep.startsWith(QLatin1Char('+')) ? R.AbonentPrep.mid(1) : R.AbonentPrep;
    row.Alias = R.AbonAlias;
    row.Type = type;
    row.Color = color;
    row.Duration = R.Duration;
    row.Direction = R.Direction;
    // Kind decides how Duration is read later: seconds for 'C', bytes for 'N', not shown for 'S'.
    // The match is exact, so a differently written service counts as 'C'.
    row.Kind = R.ServicePrep == QLatin1String("SMS")        ? 'S'
               : R.ServicePrep == QLatin1String("INTERNET") ? 'N'
                                                            : 'C';
    FFull.push_back(std::move(row));
}

// Index must be a valid position in FFull, not a grid row; the callbacks in AfterCreateReports
// translate the row first. Texts are made on demand, so a change in FFull shows at the next
// repaint.
QString TCustomer175Pages::FullCellText(int Col, int Index) const {
    const TFullRow &r = FFull[size_t(Index)];
    // A charge without a date shows no date rather than the day a date of 0 stands for.
    const QString t = r.DateTime ? QString::number(r.DateTime) : QString();
    switch (Col) {
    case 0:
        // A full date and time has 14 digits: 20240305143007 gives "05.03.2024" here and
        // "14:30:07" in the next column. Any other length leaves both cells empty.
        return t.size() == 14 ? DateText(t.left(8)) : QString();
    case 1:
        return t.size() == 14
                   ? t.mid(8, 2) + QLatin1Char(':') + t.mid(10, 2) + QLatin1Char(':') + t.mid(12, 2)
                   : QString();
    case 2:
        return CommonMethods::DirectionToStr(QString(QLatin1Char(r.Direction)));
    case 3:
        return r.Number;
    case 4:
        return r.Alias;
    case 5:
        return r.Type;
    case 6:
        if (r.Kind == 'S')
            return QStringLiteral("SMS/MMS");
        // Rounded to the nearest whole unit: 1536 bytes are 1.5 and show as "2 Кб".
        if (r.Kind == 'N')
            return QString::number(qRound64(double(r.Duration) / 1024.0)) + QStringLiteral(" Кб");
        // A negative duration is raised to 0 before the cast, as an unsigned value would turn it
        // into a huge time.
        return GridCells::SecToCell(quint64(qMax<qint64>(0, r.Duration)));
    default:
        return QString();
    }
}

// Follows the cases of FullCellText, so a change to a column there needs its counterpart here.
// Columns without a typed value return an empty TCellData.
Platform::TCellData TCustomer175Pages::FullCellData(int Col, int Index) const {
    const TFullRow &r = FFull[size_t(Index)];
    const QString t = r.DateTime ? QString::number(r.DateTime) : QString();
    switch (Col) {
    case 0:
        return t.size() == 14
                   ? GridCells::DateToData(QDate::fromString(t.left(8), QStringLiteral("yyyyMMdd")))
                   : Platform::TCellData();
    case 1: {
        if (t.size() != 14)
            return {};
        // The last six digits are the time of day: 20240305143007 leaves 143007, which splits into
        // 14, 30 and 7 and gives 52207 seconds. With minutes or seconds of 60 or more the cell has
        // a text but no typed value.
        const qint64 hms = r.DateTime % 1000000;
        const int h = int(hms / 10000), m = int(hms / 100 % 100), s = int(hms % 100);
        return m < 60 && s < 60 ? Platform::TCellData::Seconds(h * 3600 + m * 60 + s)
                                : Platform::TCellData();
    }
    case 6:
        // Messages and volumes are marked as text, so that they do not pass for a talk time.
        return r.Kind == 'C' ? GridCells::SecToData(r.Duration) : Platform::TCellData::Text();
    default:
        return {};
    }
}

// Call it when the last record has been added: the row count and the row map are taken from FFull
// as it stands now.
void TCustomer175Pages::AfterCreateReports() {
    // Also a report without records gets its (empty) page, so that it can be exported.
    if (!FGrids[FullDetail])
        CreateFullDetailPage();
    TAdvStringGrid &g = *FGrids[FullDetail];
    const int n = int(FFull.size());
    g.BeginUpdate();
    g.SetRowCount(n + 2);
    // The cell source is asked by physical row, so the map is indexed by that and not by the
    // displayed row. It starts with a few spare places and grows below if PhysRow returns a higher
    // one. Record 0 belongs to displayed row 2, below the blank row and the titles.
    FFullPhys.assign(size_t(n + 8), -1);
    for (int r = 2; r < n + 2; ++r) {
        const int phys = g.PhysRow(r);
        if (phys >= int(FFullPhys.size()))
            FFullPhys.resize(size_t(phys) + 1, -1);
        FFullPhys[size_t(phys)] = r - 2;
    }
    // Fixed rows and rows beyond the map give -1, for which the callbacks return an empty text,
    // colour or value instead of indexing FFull.
    auto index = [this](int phys) {
        return phys >= 0 && phys < int(FFullPhys.size()) ? FFullPhys[size_t(phys)] : -1;
    };
    // The callbacks outlive this method, so they hold a copy of index; the records themselves are
    // read through this object, which is why the destructor removes the source.
    g.SetCellSource(
        [this, index](int col, int phys) {
            const int i = index(phys);
            return i < 0 ? QString() : FullCellText(col, i);
        },
        [this, index](int phys) {
            const int i = index(phys);
            return i < 0 ? QColor() : FFull[size_t(i)].Color;
        },
        {}, {},
        [this, index](int col, int phys) {
            const int i = index(phys);
            return i < 0 ? Platform::TCellData() : FullCellData(col, i);
        });
    // Every row fitted to its text; a row fits on one line unless a text is wider than its
    // column, which is tested once per distinct text.
    FitRows(g, 1, 2);
    const QFontMetrics fm(g.font());
    QHash<QString, bool> wide;
    auto tooWide = [&](int col, const QString &text) {
        auto it = wide.constFind(text);
        // A text counts as too wide when it needs more than the column's width less 4 pixels: in a
        // column of 100 pixels, from 97 on.
        if (it == wide.constEnd())
            it = wide.insert(text, fm.horizontalAdvance(text) > g.ColWidths(col) - 4);
        return *it;
    };
    for (int r = 2; r < n + 2; ++r) {
        const TFullRow &row = FFull[size_t(r - 2)];
        // Number, alias and type come from the data and can be long; the remaining columns hold
        // short generated texts and are not measured.
        if (tooWide(3, row.Number) || tooWide(4, row.Alias) || tooWide(5, row.Type))
            g.AutoSizeRow(r);
    }
    g.SetRowHeights(0, 19);
    g.EndUpdate();
}

// Call it once per object, as a filling inserts another blank row at the top. Without a summary or
// its dates the page is still made, but keeps its layout's content and is not selected.
void TCustomer175Pages::FillASG_По_Абонентам(const Classes::CalcPhoneSvod::TPhoneSvod *PhoneSvod) {
    if (!FGrids[Abonents])
        CreateByAbonentsPage();
    if (!PhoneSvod || PhoneSvod->DateBegin.isEmpty() || PhoneSvod->DateEnd.isEmpty())
        return;
    TAdvStringGrid &g = *FGrids[Abonents];
    g.BeginUpdate();
    GridCells::FillASGCell(g, QStringLiteral("<%Sotrud_Period%>"),
                           PhoneSvod->PhoneAliasFromAnySprav() + QStringLiteral("\r\n") +
                               QStringLiteral("в период с %1 по %2")
                                   .arg(DateText(PhoneSvod->DateBegin.Text().left(8)),
                                        DateText(PhoneSvod->DateEnd.Text().left(8))));
    const QVector<TCustomer175::TAbonentRow> rows = FTables.AbonentRows();
    // While the grid is being filled, row 0 is the period title, row 1 the column titles and the
    // data start at row 2. The blank top row is inserted at the end and moves all of them down by
    // one.
    g.SetRowCount(2 + int(rows.size()));
    const QString letters = QStringLiteral("bcdefghijklmnopqrs");
    for (int i = 0; i < rows.size(); ++i) {
        const TCustomer175::TAbonentRow &a = rows[i];
        const int r = 2 + i;
        g.SetCells(0, r, a.Type);
        g.SetCells(1, r, a.Alias);
        g.SetCells(2, r, a.Number);
        g.SetRowColor(r, a.Color);
        for (int k = 0; k < letters.size(); ++k) {
            const char l = letters[k].toLatin1();
            // Place k of V belongs to column 3 + k: "b" is 0 and goes to column 3, "s" is 17 and
            // goes to column 20.
            const double v = a.V[size_t(k)]; // the letters in column order
            if (l == 'f' || l == 'k' || l == 'o') {
                const qint64 sec = qint64(qMax(0.0, v));
                g.SetCells(3 + k, r, GridCells::SecToCell(quint64(sec)), GridCells::SecToData(sec));
            } else if (l == 'g' || l == 'j' || l == 'n') {
                // Text and typed value are made from the same Currency, so what is shown and what
                // is exported cannot be rounded from different numbers.
                const Rtl::Currency share = Rtl::Currency::FromDouble(v);
                g.SetCells(3 + k, r, GridCells::FloatToCell(share, -1),
                           GridCells::FloatToData(share, -1));
            } else {
                g.SetCells(3 + k, r, GridCells::IntToCell(qint64(v)),
                           GridCells::IntToData(qint64(v)));
            }
        }
    }
    // The fitting measures the grid's font; the large title keeps at least its layout height.
    const int titleHeight = g.RowHeights(0);
    FitRows(g, 0, g.RowCount());
    g.SetRowHeights(0, qMax(titleHeight, g.RowHeights(0)));
    g.InsertRows(0, 1);
    g.SetRowHeights(0, 19);
    // The blank row, the period title and the column titles. TitleClick takes the last fixed row
    // for the column titles, so this count has to match.
    g.SetFixedRows(3);
    g.EndUpdate();
    // List row 0 is the item of this page, inserted there by CreateByAbonentsPage.
    FHost.ShowListRow(0);
}

void TCustomer175Pages::FillASG_Процент_По_7_дней() {
    if (!FGrids[SevenDays])
        CreateSevenDaysPage();
    // Fetched before BeginUpdate: a bad key raises an exception here, and the grid is then not
    // left with an open update.
    const QVector<TCustomer175::TBlock> blocks = FTables.SevenDayBlocks();
    TAdvStringGrid &g = *FGrids[SevenDays];
    g.BeginUpdate();
    for (int i = 0; i < blocks.size(); ++i)
        AddSevenDayBlock(blocks[i], i == 0);
    g.EndUpdate();
}

// Appends at the current end of the grid, so the blocks must come in their final order. With two
// fixed rows the first title is in row 2; if it has three lines, they take rows 3 to 5 and the
// next title row 6.
void TCustomer175Pages::AddSevenDayBlock(const TCustomer175::TBlock &Block, bool FirstBlock) {
    TAdvStringGrid &g = *FGrids[SevenDays];
    // The first block takes the empty row below the fixed rows.
    int row = g.FixedRows();
    if (!FirstBlock || row >= g.RowCount()) {
        row = g.RowCount();
        g.SetRowCount(row + 1);
    }
    g.SetCells(0, row, Block.Title());
    g.MergeCells(0, row, 3, 1);
    g.SetAlignment(0, row, Qt::AlignCenter);
    g.SetFontStyle(0, row, true);
    if (Block.Total)
        g.SetFontColor(0, row, TotalColor);
    for (const TCustomer175::TBlockRow &b : Block.Rows) {
        const int r = g.RowCount();
        g.SetRowCount(r + 1);
        g.SetCells(0, r, QString::number(b.Pos), Platform::TCellData::Integer(b.Pos));
        g.SetCells(1, r, b.Name);
        // The share in whole hundredths, for its text and its value alike.
        const qint64 hundredths = qint64(std::nearbyint(b.Share * 100));
        g.SetCells(2, r, Rtl::Fmt(QStringLiteral("%.2f"), double(hundredths) / 100),
                   Platform::TCellData::Amount(Rtl::Currency::FromRaw(hundredths * 100), 2));
        g.SetAlignment(2, r, Qt::AlignRight | Qt::AlignVCenter);
        g.SetFontStyle(2, r, true);
        if (Block.Total)
            for (int c = 0; c < 3; ++c)
                g.SetFontColor(c, r, TotalColor);
    }
}

// Null when the host shows another page; Redraw then does nothing and Find reports false.
TAdvStringGrid *TCustomer175Pages::GetActiveASG() const {
    const QWidget *page = FHost.CurrentPage();
    if (!page)
        return nullptr;
    if (page == FPages[Abonents])
        return FGrids[Abonents];
    if (page == FPages[FullDetail])
        return FGrids[FullDetail];
    if (page == FPages[SevenDays])
        return FGrids[SevenDays];
    return nullptr;
}

void TCustomer175Pages::RightClick(TAdvStringGrid &Grid, int Col, int Row, int NumberCol) {
    TPhoneDetailGridMenu &menu = FMenu;
    // The menu's target and FClicked are set before the row is tested, so a click on the fixed
    // rows registers this page too, though no menu opens there.
    menu.Clicked(*this);
    FClicked = &Grid;
    if (Row < Grid.FixedRows())
        return;
    Grid.SetCurrentCell(Col, Row);
    const QString number = Grid.Cells(NumberCol, Row);
    // The sort and hide-zero items do not serve these pages: hidden while the menu is open.
    menu.PopupNumber(number, number.right(10), QCursor::pos(), false);
}

// Works on the grid last right-clicked, which need not be the active page's. FClicked is null
// until the first right click.
void TCustomer175Pages::SortClicked(TSortDirection Direction) {
    GridCommands::SortByCurrentColumn(FClicked, Direction);
}

void TCustomer175Pages::Redraw() {
    if (TAdvStringGrid *g = GetActiveASG())
        g->viewport()->update();
}

bool TCustomer175Pages::Find(const QString &Text, bool Next) {
    TAdvStringGrid *g = GetActiveASG();
    return g && GridCommands::Find(*g, Text, Next);
}

// Reacts to the last fixed row alone: row 1 on the full-detail page, row 2 on the counterpart
// page. Clicks on column 4 sort ascending, descending, ascending; a click on another column starts
// with ascending again.
void TCustomer175Pages::TitleClick(TAdvStringGrid &Grid, int Col, int Row) {
    if (Row != Grid.FixedRows() - 1 || Col < 0)
        return;
    const QList<Platform::TSortIndex> &keys = Grid.SortIndexes();
    // Worked out before the sort, because keys refers to the very list that is overwritten below.
    const bool again = keys.size() == 1 && keys[0].Column == Col &&
                       keys[0].Direction == TSortDirection::sdAscending;
    const TSortDirection dir = again ? TSortDirection::sdDescending : TSortDirection::sdAscending;
    Grid.SortByColumn(Col, dir);
    // Leaves this column as the one sort key, which is what the next click compares with.
    Grid.SortIndexes() = {{Col, dir}};
}

// PhoneNum must have the form that PhoneNumTo10 returns, as the rows are matched by equality.
// FTables and the seven-day page keep the names of the build.
void TCustomer175Pages::ChangePhoneTypeAndAliasInGrids(const QString &PhoneNum,
                                                       const QString &PhoneType,
                                                       const QString &PhoneAlias) {
    // The last three arguments are the columns of number, type and alias on this page.
    if (FGrids[Abonents])
        TPhoneDetailGroupPages::ChangePhoneTypeAndAliasInGrid(*FGrids[Abonents], PhoneNum,
                                                              PhoneType, PhoneAlias, 2, 0, 1);
    // The full-detail grid reads its rows from here: they change, as the grid's cells would.
    if (!FGrids[FullDetail])
        return;
    // An empty type means the number has left the directory: name and alias are cleared, whatever
    // PhoneAlias holds.
    const QString name = PhoneType.isEmpty() ? QString() : CommonMethods::PhoneSpravName(PhoneType);
    const QString alias = PhoneType.isEmpty() ? QString() : PhoneAlias;
    const QColor color = CommonMethods::PhoneSpravColor(PhoneType);
    for (TFullRow &r : FFull) {
        if (CommonMethods::PhoneNumTo10(r.Number) != PhoneNum)
            continue;
        r.Type = name;
        r.Alias = alias;
        r.Color = color;
    }
    // A repaint is enough, as the number of records and the row map are unchanged.
    FGrids[FullDetail]->viewport()->update();
}

void TCustomer175Pages::ExportToExcel(Classes::Common::IProgress *Progress,
                                      Platform::TWorkbook &Book) {
    TAdvGridExcelIO io;
    io.GridStartRow = 1; // the blank top row is not written
    io.GridStartCol = 0;
    io.Options.ExportFormulas = false; // cell texts are data, never formulas
    io.Options.ExportHiddenColumns = true;
    io.Options.ExportCellFormats = true;
    io.Options.ExportCellProperties = true;
    io.Options.ExportCellSizes = true;
    io.Options.ExportShowGridLines = true;
    io.Options.ExportPrintOptions = true;
    io.Options.ExportWordWrapped = true;
    io.Options.ExportHardBorders = true;
    io.Options.ExportCellMargins = true;
    io.Options.UseExcelStandardColorPalette = false;
    io.OnDateTimeFormat = [](int col, int, const QString &value, QString &numFormat) {
        // Columns 0 and 1 can hold a date and a time of day and keep their format. From column 2
        // on a colon marks a duration, and "[h]" lets it pass 24 hours: 25:10:00 would otherwise
        // show as 1:10:00.
        if (col >= 2 && value.contains(QLatin1Char(':')))
            numFormat = QStringLiteral("[h]:mm:ss");
    };
    io.OnProgress = [Progress](int r, int t) {
        if (Progress && (r == t || r % 100 == 0))
            Progress->Progress(r, t + 1);
    };
    CommonMethods::wait(100);

    struct TSheet {
        TAdvStringGrid *Grid;
        const char *Name;
        const char *Message;
        int TextCol; // numbers and names written as text
    };
    // Written last sheet first: a sheet goes to the front of the book, so "ДАТА и ВРЕМЯ", written
    // last, ends up before the other two.
    const TSheet sheets[] = {
        {FGrids[SevenDays], "По 7 дней", "1/3: По 7 дней", 1},
        {FGrids[Abonents], "По абонентам 2", "2/3: По абонентам", 2},
        {FGrids[FullDetail], "ДАТА и ВРЕМЯ", "3/3: ДАТА и ВРЕМЯ", 3},
    };
    for (const TSheet &s : sheets) {
        if (Progress)
            Progress->Progress(1, 13, QString::fromUtf8(s.Message));
        // A page that was not made is left out; its message has been shown by then, so the steps
        // still count to three.
        if (!s.Grid)
            continue;
        TAdvStringGrid &g = *s.Grid;
        io.AdvStringGrid = &g;
        const int textCol = s.TextCol;
        // Written as text, a long number keeps its digits and is not turned into a numeric cell.
        // The handler is set anew for each sheet because the column differs.
        io.OnExportColumnFormat = [textCol](int col, int, const QString &, bool &asString) {
            if (col == textCol)
                asString = true;
        };
        // The period title of the counterpart page keeps its large font.
        const bool abonents = &g == FGrids[Abonents];
        io.OnCellFormat = [abonents](int col, int row, int, int, const QString &,
                                     Platform::TCellFormat &f) {
            // Row 1 because the blank row stands above the title.
            if (abonents && col == 0 && row == 1) {
                f.FontName = QStringLiteral("Arial");
                f.FontSize = 16;
                f.Bold = true;
            }
        };
        // Put back on both ways out, since RightClick and TitleClick tell titles from data by this
        // count. After a failure the exception goes on to the caller with the grid restored and
        // its update closed.
        const int fixedRows = g.FixedRows();
        g.BeginUpdate();
        g.SetFixedRows(0);
        try {
            io.XLSExport(Book, QString::fromUtf8(s.Name), 0, 1);
        } catch (...) {
            g.SetFixedRows(fixedRows);
            g.EndUpdate();
            throw;
        }
        g.SetFixedRows(fixedRows);
        g.EndUpdate();
    }
    Book.SetActiveSheet(1);
}

} // namespace Korimo::Forms::PhoneDetail
