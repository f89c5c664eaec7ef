/*
 * Builds the filter lists of the report grids' columns, offers them in a menu and turns the
 * checked entries into the grid's filter. A build attaches a list to a column's cell in row 0; a
 * click on the button there fills the menu from that list and remembers the sheet and column,
 * which a later click on a menu entry reads back. Lists, counts and totals are taken from visible
 * rows, so an old filter must be off before lists are built, and a new one in force before the
 * footer is summed again. The check marks live in the lists; the menu is refilled from them at
 * each opening.
 */
#include "reports/svodfilters.h"

#include "analysis/phonesvod.h"
#include "core/commonmethods.h"
#include "core/settings.h"
#include "core/txexception.h"
#include "platform/grid/gridfilter.h"
#include "platform/grid/stickymenu.h"
#include "reports/svodgrids.h"
#include "reports/svodpagehost.h"
#include "reports/svodreportmodel.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <vector>

// Qt's resource compiler generates this function at global scope, so it has to be declared outside
// the namespaces below.
int qInitResources_svodfilters();

namespace Korimo::Forms::SvodReport {

using Classes::CalcPhoneSvod::TPhoneSvod;
using Classes::Common::CommonMethods;
using Classes::Common::TSettings;
using Classes::Exceptions::TxException;
using Platform::TAdvStringGrid;
using Platform::TSortStyle;

namespace {

// The data rows of a grid that are shown.
template <class F> void ForVisibleDataRows(const TAdvStringGrid &ASG, F &&f) {
    // Starts below the filter and caption rows and stops before the footer, so a total is not
    // counted as data.
    for (int r = ASG.FixedRows(); r < ASG.RowCount() - ASG.FixedFooters(); ++r)
        if (!ASG.IsHiddenRow(r))
            f(r);
}

// A cell of a numeric column: "" and "-" read as 0; false for a text that is no number.
bool CellNumber(const QString &text, long double &value) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("-")) {
        value = 0;
        return true;
    }
    return Platform::TGridCondition::ReadNumber(t, value);
}

// A text inside the quotes of a condition: a quote is written twice.
QString Quoted(const QString &text) {
    // The inner quotes are doubled before the outer ones are put on; in the other order the outer
    // pair would be doubled too. The text a"b becomes "a""b".
    QString t = text;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// Cuts toward zero: 2.9 gives 2 and -2.9 gives -2. The range limits below add or subtract 1 to get
// past the value that was cut.
qint64 Trunc(long double v) {
    return qint64(std::trunc(v));
}

// Two passes, because an entry needs the final count of its text. The cells "A", "", "A" give rows
// = 3 and counts of 2 for "A" and 1 for the empty text; the list then holds "A" with 2, the entry
// for empty cells with 1 and the one for filled cells with 3 - 1 = 2.
void BuildTextList(TMyFilterData &list, const TAdvStringGrid &ASG, int ACol) {
    // CountCellsEqual of every text, counted in one pass.
    int rows = 0;
    QHash<QString, int> equal;
    ForVisibleDataRows(ASG, [&](int r) {
        ++rows;
        ++equal[ASG.Cells(ACol, r)];
    });
    // A repeated text calls Add again, which finds the entry and writes the same condition and
    // count, so duplicates need no check here.
    ForVisibleDataRows(ASG, [&](int r) {
        const QString t = ASG.Cells(ACol, r);
        const int n = equal.value(t);
        if (!t.isEmpty()) {
            list.Add(t, QStringLiteral("(=") + Quoted(t) + QLatin1Char(')'), n);
        } else {
            // These two entries come from an empty cell, so a column without a visible empty cell
            // offers neither.
            list.Add(QStringLiteral("<пусто>"), QStringLiteral("(=\"\")"), n);
            list.Add(QStringLiteral("<не пусто>"), QStringLiteral("(>\"\")"), rows - n);
        }
    });
}

// Ranges (g, h] from below the smallest value (from 0 when it is 0, its zeros being the "=0"
// entry) to the integer above the largest, at most seven, each of them wider than zero.
void BuildRangeList(TMyFilterData &list, const TAdvStringGrid &ASG, int ACol) {
    // Reads the column once, then adds the sign entries and the ranges. For the values 0, 5 and 20
    // the spread of 20 is capped to n = 7, step is 2 and top is 21, which gives (0, 3], (3, 6] and
    // so on up to (18, 21].
    bool any = false, zero = false;
    long double max = 0, min = 0;
    // The column read once: the ranges are counted over its values.
    std::vector<long double> values;
    ForVisibleDataRows(ASG, [&](int r) {
        long double v = 0;
        // One unreadable cell gives up the whole column: the exception leaves the row loop and
        // BuildColumnFilter wraps it with the column number.
        if (!CellNumber(ASG.Cells(ACol, r), v))
            throw TxException(QStringLiteral("В столбце %1 строки %2 не число: \"%3\"")
                                  .arg(ACol)
                                  .arg(r)
                                  .arg(ASG.Cells(ACol, r)),
                              {QStringLiteral("{5F3B3BFF-A91B-4F9D-AF4C-07D09CAEE919}")});
        // The first value sets both limits whatever it is; without the test of any, the starting
        // zeros would count as data in a column of, say, 5 to 9.
        if (!any || v > max)
            max = v;
        if (!any || v < min)
            min = v;
        zero = zero || v == 0;
        any = true;
        values.push_back(v);
    });
    if (!any)
        return;
    // Open below and closed above, like the condition texts of the ranges, so a value on a border
    // is counted in one range and not in its neighbour.
    const auto count = [&values](long double lower, long double upper) {
        return int(std::count_if(values.begin(), values.end(),
                                 [&](long double v) { return lower < v && v <= upper; }));
    };
    // The upper limit belongs to the interval, so it lies just under zero to keep zeros out of the
    // negative count.
    if (min < 0)
        list.Add(QStringLiteral("<0"), QStringLiteral("(<0)"), count(-2147483647.0L, -0.00001L));
    if (zero)
        list.Add(QStringLiteral("=0"), QStringLiteral("(=\"\")"), count(-0.00001L, 0));
    list.Add(QStringLiteral(">0"), QStringLiteral(">0"), count(0, 2147483647.0L));
    // The number of ranges is the whole part of the spread, at most 7. A spread below 1, as with
    // 3.2 and 3.9, gives 0: the entries added above are dropped again, and the empty list makes
    // BuildColumnFilter attach no list and no button. The return also keeps n = 0 out of the
    // division below.
    const qint64 n = qMin<qint64>(Trunc(max - min), 7);
    if (n <= 0) {
        list.Clear();
        return;
    }
    const qint64 step = Trunc((max - min) / n);
    const qint64 top = Trunc(max) + 1;
    // Starting one below the cut minimum lets the open lower limit include the minimum: a minimum
    // of 3 starts at 2.
    qint64 g = min == 0 ? 0 : Trunc(min) - 1;
    // Ranges are step + 1 wide and may reach top before n is used up. From 0 to 8, n is 7, step 1
    // and top 9, and the loop ends after five ranges with (8, 9].
    for (qint64 i = 1; i <= n && g < top; ++i) {
        // The last range is stretched to top, so the largest value is covered whatever the
        // division cut off: from 1 to 21 the seventh range is (18, 22], one wider than the others.
        const qint64 h = i == n ? top : qMin(g + step + 1, top);
        list.Add(QStringLiteral(">%1 && <=%2").arg(g).arg(h),
                 QStringLiteral("(>%1 & <=%2)").arg(g).arg(h), count(g, h));
        g = h;
    }
}

QPixmap FilterBitmap(bool active) {
    // The static local runs the registration once, before the first bitmap is fetched. Qt
    // resources linked in from a static library may not register themselves.
    static const int registered = qInitResources_svodfilters();
    (void)registered;
    return CommonMethods::GetBmpFromResource(active ? QStringLiteral("filter_active")
                                                    : QStringLiteral("filter_not_active"));
}

} // namespace

// ---- TMyFilterData ----------------------------------------------------------------------

int TMyFilterData::Add(const QString &Caption, const QString &Condition, int Count) {
    // An ssAlphabetic list is searched by halves, which works because each insertion goes to its
    // sorted place. An entry that is found gets its condition and count overwritten. The returned
    // index holds until a later insertion in front of it.
    int index = int(FEntries.size());
    if (FilterStyle == Platform::ssAlphabetic) {
        const auto less = [](const TEntry &e, const QString &t) {
            return QString::compare(e.Text, t, Qt::CaseInsensitive) < 0;
        };
        const auto it = std::lower_bound(FEntries.begin(), FEntries.end(), Caption, less);
        // Taken before the insertion, which invalidates the iterator; the position itself stays
        // right for the new entry.
        index = int(it - FEntries.begin());
        if (it == FEntries.end() || QString::compare(it->Text, Caption, Qt::CaseInsensitive) != 0)
            FEntries.insert(it, TEntry{Caption, nullptr});
    } else {
        FEntries.push_back(TEntry{Caption, nullptr});
    }
    TMyFilterDataParam &p = GetParam(index);
    p.Condition = Condition;
    p.Count = Count;
    return index;
}

// An index out of range raises here, through at(), while Strings does not check it. The parameters
// sit behind a pointer, so a reference to them outlives the growth of the vector.
TMyFilterData::TMyFilterDataParam &TMyFilterData::GetParam(int Index) {
    TEntry &e = FEntries.at(size_t(Index));
    if (!e.Param)
        e.Param = std::make_unique<TMyFilterDataParam>();
    return *e.Param;
}

// ---- Tables -----------------------------------------------------------------------------

const QList<TColumnFilterColumns> &TSvodColumnFilters::ColumnFilterTable() {
    // The numbers are grid columns and must follow the column tables that lay out the grids; a
    // column inserted there shifts them. A kind may stand here once: the click handler opens a
    // menu for each entry that matches the kind.
    static const QList<TColumnFilterColumns> table = {
        {TSvodGridKind::Prostoy,
         {3, 4, 5},
         {6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}},
        {TSvodGridKind::Polniy, {3, 4, 5, 6}, {}},
        {TSvodGridKind::Rouming, {}, {7}},
        {TSvodGridKind::ShortNumbers, {4}, {7}},
        {TSvodGridKind::ServicesPhones2, {4}, {7}},
    };
    return table;
}

// ---- The controller ---------------------------------------------------------------------

TSvodColumnFilters::TSvodColumnFilters(TSvodReport &Report, TSvodTablePages &Tables,
                                       TSvodPageHost &Host)
    : QObject(&Host.DialogParent()), FReport(Report), FTables(Tables) {
    // The window is the Qt parent of the controller and its widgets and destroys them. The report
    // and the tables are held by reference and have to outlive the controller.
    QWidget *owner = &Host.DialogParent();
    bnClearFilters = new QPushButton(QStringLiteral("Сбросить фильтры"), owner);
    bnClearFilters->setObjectName(QStringLiteral("bnClearFilters"));
    bnClearFilters->setVisible(false);
    lblTableFiltered = new QLabel(QStringLiteral("Отчет отфильтрован"), owner);
    lblTableFiltered->setObjectName(QStringLiteral("lblTableFiltered"));
    lblTableFiltered->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    lblTableFiltered->setVisible(false);
    AdvFilterMenu = new Platform::TAdvStickyPopupMenu(owner);
    AdvFilterMenu->setObjectName(QStringLiteral("AdvFilterMenu"));
    AdvFilterMenu->SetOnDrawItem(&TSvodColumnFilters::AdvFilterMenuDrawItem);
    AdvFilterMenu->SetOnMenuShow(
        [this](Platform::TAdvStickyPopupMenu &m) { AdvFilterMenuMenuShow(m); });
    AdvFilterMenu->SetOnMenuHide(
        [this](Platform::TAdvStickyPopupMenu &m) { AdvFilterMenuMenuHide(m); });
    connect(bnClearFilters, &QPushButton::clicked, this, [this] { bnClearFiltersClick(); });
    connect(&FTables, &TSvodTablePages::CellButtonClicked, this,
            [this](TSvodGridKind kind, int col, int row) {
                // The signal reports button clicks of other rows as well; filter buttons sit in
                // row 0.
                if (row != 0)
                    return;
                // A kind without an entry in the table opens no menu, even if its row 0 has a
                // button.
                for (const TColumnFilterColumns &t : ColumnFilterTable())
                    if (t.Kind == kind)
                        ShowColumnFilterMenu(kind, col);
            });
    connect(&FTables, &TSvodTablePages::ActiveSheetChanged, this, [this] { ShowFilterState(); });
}

TSvodColumnFilters::~TSvodColumnFilters() = default;

QList<QWidget *> TSvodColumnFilters::Controls() const {
    return {lblTableFiltered, bnClearFilters};
}

void TSvodColumnFilters::BuildColumnFilters() {
    // The old filter goes first, since the builders skip hidden rows and would otherwise list just
    // the rows it left.
    for (const TColumnFilterColumns &t : ColumnFilterTable())
        FTables.EditSheet(t.Kind, [&t](TAdvStringGrid &g) {
            // A filter of an earlier build goes with its lists.
            g.Filter().clear();
            g.SetFilterActive(false);
            for (int c : t.Texts)
                BuildColumnFilter(g, c, Platform::ssAlphabetic);
            for (int c : t.Ranges)
                BuildColumnFilter(g, c, Platform::ssNumeric);
        });
    ShowFilterState();
}

// A column outside the grid, or a grid without rows, is passed over silently, so the table may
// name columns that a grid lacks. A failure is raised again with the column number around its
// cause.
void TSvodColumnFilters::BuildColumnFilter(TAdvStringGrid &ASG, int ACol, TSortStyle Style) {
    try {
        if (ACol < 0 || ACol >= ASG.ColCount() || ASG.RowCount() == 0)
            return;
        auto list = std::make_unique<TMyFilterData>(Style);
        if (Style == Platform::ssNumeric)
            BuildRangeList(*list, ASG, ACol);
        else
            BuildTextList(*list, ASG, ACol);
        if (list->Count() == 0)
            return;
        // The grid takes ownership; FilterList later finds the list again in this cell.
        ASG.SetObjects(ACol, 0, std::move(list));
        SetFilterButton(ASG, ACol, false);
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("BuildColumnFilter: столбец %1").arg(ACol),
                          {QStringLiteral("{637F3913-565F-46B4-8016-0B0CC903AA8C}")}, e);
    }
}

int TSvodColumnFilters::CountCellsEqual(const QString &Text, const TAdvStringGrid &ASG, int ACol) {
    int n = 0;
    ForVisibleDataRows(ASG, [&](int r) {
        if (ASG.Cells(ACol, r) == Text)
            ++n;
    });
    return n;
}

TMyFilterData *TSvodColumnFilters::FilterList(const TAdvStringGrid &ASG, int ACol) {
    if (ACol < 0 || ACol >= ASG.ColCount() || ASG.RowCount() == 0)
        return nullptr;
    // The cast gives null for a cell with no object or with one of another class, and callers take
    // that as a column without a filter.
    return dynamic_cast<TMyFilterData *>(ASG.Objects(ACol, 0));
}

void TSvodColumnFilters::SetFilterButton(TAdvStringGrid &ASG, int ACol, bool Active) {
    // The old button is removed first, because the bitmap, not a state of the button, tells
    // whether the filter is active.
    ASG.RemoveButton(ACol, 0);
    ASG.AddBitmapButton(ACol, 0, 18, 18, FilterBitmap(Active), Qt::AlignRight);
}

bool TSvodColumnFilters::IsTotalGrid(TSvodGridKind Kind) {
    return Kind == TSvodGridKind::Prostoy || Kind == TSvodGridKind::Polniy;
}

// Fills the menu from the list of the column and opens it. Nothing happens for a column without a
// list, and the remembered sheet and column then stay as they were.
void TSvodColumnFilters::ShowColumnFilterMenu(TSvodGridKind Kind, int ACol) {
    try {
        FTables.EditSheet(Kind, [&](TAdvStringGrid &ASG) {
            const int ARow = 0;
            TMyFilterData *list = FilterList(ASG, ACol);
            if (!list)
                return;
            // Remembered before the menu opens, since the click handler of an entry knows just its
            // index and ApplyColumnFilter takes the rest from here.
            FCurrentFilterCol = ACol;
            FCurrentFilterKind = Kind;
            FHasFilterMenu = true;
            if (list->FilterStyle == Platform::ssAlphabetic ||
                list->FilterStyle == Platform::ssNumeric) {
                AdvFilterMenu->ClearItems();
                for (int i = 0; i < list->Count(); ++i) {
                    // The blanks only pad the caption: AdvFilterMenuDrawItem trims them and writes
                    // the number at the right edge of the item.
                    const TMyFilterData::TMyFilterDataParam &p = list->GetParam(i);
                    Platform::TStickyMenuItem &item = AdvFilterMenu->AddItem(
                        list->Strings(i) + QString(10, QLatin1Char(' ')), p.Checked, p.Count);
                    item.OnClick = [this, i](Platform::TStickyMenuItem &clicked) {
                        ApplyColumnFilter(i, clicked.Checked);
                    };
                }
            }
            // The menu's corner goes 16 pixels left of the cell's right edge, under the
            // right-aligned button, which is 18 wide. The cell is in viewport coordinates, so the
            // viewport maps it to the screen.
            const QRect cell = ASG.CellRect(ACol, ARow);
            AdvFilterMenu->Popup(
                ASG.viewport()->mapToGlobal(QPoint(cell.right() - 16, cell.bottom())));
        });
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("ShowColumnFilterMenu"),
                          {QStringLiteral("{ABACBE0A-115D-4206-A7DA-2FE217ED8558}")}, e);
    }
}

// Rebuilds the filter from the check marks of one column. With the entries "A" and "B" checked the
// condition is (="A") ^ (="B"); with none checked it is empty, the filter stays off and the button
// takes its inactive bitmap.
void TSvodColumnFilters::ApplyColumnFilter(int Index, bool Checked) {
    if (!FHasFilterMenu)
        return;
    try {
        const TSvodGridKind kind = FCurrentFilterKind;
        FTables.EditSheet(kind, [&](TAdvStringGrid &grid) {
            TAdvStringGrid *g = &grid;
            TMyFilterData *list = FilterList(*g, FCurrentFilterCol);
            if (!list)
                return;
            {
                // The grid shows the new rows when its update ends.
                g->BeginUpdate();
                // Ends the update on leaving the block, also when an exception leaves it. The
                // block closes before the note and the total are refreshed, because the total
                // reads which rows are visible.
                struct TResume {
                    TAdvStringGrid *G;
                    ~TResume() { G->EndUpdate(); }
                } resume{g};
                g->SetFilterActive(false);
                // Unchecks the other columns and empties the filter; the current column keeps its
                // marks, which the loop below collects.
                ClearColumnFilters(*g, FCurrentFilterCol);
                QStringList parts;
                for (int i = 0; i < list->Count(); ++i) {
                    TMyFilterData::TMyFilterDataParam &p = list->GetParam(i);
                    if (i == Index)
                        p.Checked = Checked;
                    if (p.Checked)
                        parts << p.Condition;
                }
                const QString condition = parts.join(QStringLiteral(" ^ "));
                g->Filter().append({FCurrentFilterCol, condition});
                SetFilterButton(*g, FCurrentFilterCol, !condition.isEmpty());
                g->SetFilterActive(!condition.isEmpty());
            }
            ShowFilterState();
            // The two total grids have a footer that follows the filter; the other grids keep
            // theirs.
            if (IsTotalGrid(kind))
                RecalcFilteredTotalRow(kind, *g);
        });
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("ApplyColumnFilter"),
                          {QStringLiteral("{88156FED-724C-4563-88C9-F089E0627A14}")}, e);
    }
}

// Walks the columns by their lists, so it needs no table of kinds. An ExceptCol of -1 equals no
// column and thus clears them all.
void TSvodColumnFilters::ClearColumnFilters(TAdvStringGrid &ASG, int ExceptCol) {
    try {
        ASG.Filter().clear();
        for (int c = 0; c < ASG.ColCount(); ++c) {
            if (c == ExceptCol)
                continue;
            TMyFilterData *list = FilterList(ASG, c);
            if (!list)
                continue;
            for (int i = 0; i < list->Count(); ++i)
                list->GetParam(i).Checked = false;
            SetFilterButton(ASG, c, false);
        }
        ASG.SetFilterActive(false);
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("ClearColumnFilters"),
                          {QStringLiteral("{D933D221-3997-4CEB-A96F-E3F9FC4E2E3E}")}, e);
    }
}

// Sums the phones' summaries again instead of the cell texts, which may be rounded or formatted.
// It has to run after the filter took effect, and for one of the two kinds that IsTotalGrid
// accepts.
void TSvodColumnFilters::RecalcFilteredTotalRow(TSvodGridKind Kind, TAdvStringGrid &ASG) {
    TPhoneSvod total(QStringLiteral("TOTAL"));
    bool emptyAdded = false;
    ForVisibleDataRows(ASG, [&](int r) {
        const QString phone = ASG.Cells(1, r);
        TPhoneSvod *svod = nullptr;
        if (phone.isEmpty()) {
            // The calls without a number: their one row, when the build made it.
            svod = FReport.PhoneSvods().GetSvodByID(TSvodReport::PhoneToSvodID(QString()));
            // The summary without a number may be absent, and it enters the total once however
            // many visible rows have an empty phone.
            if (!svod || emptyAdded)
                return;
            emptyAdded = true;
        } else {
            svod = FReport.PhoneSvods().GetSvodByID(TSvodReport::PhoneToSvodID(phone));
            // A phone shown in the grid must have a summary; leaving it out would give a total
            // that is silently too small.
            if (!svod)
                throw TxException(QStringLiteral("4636: Ошибка, которой не должно быть!!!"),
                                  {QStringLiteral("{B142BAF6-8C12-4C36-AE32-0EC6817B4876}")});
        }
        total.IncPhoneSvod(*svod);
    });
    if (Kind == TSvodGridKind::Prostoy) {
        TSvodGrids::FillProstoyRow(ASG, TOTAL_ROW, total);
    } else {
        const TSettings &settings = FReport.Settings();
        TSvodGrids::FillPolniyRow(ASG, TOTAL_ROW, total,
                                  settings.RoundMinutes == Classes::Common::TRoundMinutes::After60);
    }
}

// Without an active grid there is nothing to clear, and the button and the note are just hidden.
void TSvodColumnFilters::bnClearFiltersClick() {
    TSvodGridKind kind;
    if (FTables.ActiveKind(kind))
        FTables.EditSheet(kind, [&](TAdvStringGrid &grid) {
            TAdvStringGrid *g = &grid;
            {
                g->BeginUpdate();
                struct TResume {
                    TAdvStringGrid *G;
                    ~TResume() { G->EndUpdate(); }
                } resume{g};
                ClearColumnFilters(*g, -1);
            }
            if (IsTotalGrid(kind))
                RecalcFilteredTotalRow(kind, *g);
        });
    bnClearFilters->setVisible(false);
    lblTableFiltered->setVisible(false);
}

void TSvodColumnFilters::ShowFilterState() {
    TSvodGridKind kind;
    // The order of the test matters: kind has no value until ActiveKind has returned true.
    const bool filtered = FTables.ActiveKind(kind) && FTables.IsFiltered(kind);
    bnClearFilters->setVisible(filtered);
    lblTableFiltered->setVisible(filtered);
}

void TSvodColumnFilters::AdvFilterMenuMenuShow(Platform::TAdvStickyPopupMenu &Menu) {
    QScreen *screen = Menu.screen() ? Menu.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Caps the menu at half the screen: on a screen 1080 high a menu of 800 shrinks to 540. It
    // gets wider by the scroll bar's own width, so the bar takes no room from the entries.
    const int half = screen->geometry().height() / 2;
    if (Menu.height() > half) {
        Menu.SetVerticalScrollBar(true);
        Menu.resize(Menu.width() + QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                    half);
    }
}

void TSvodColumnFilters::AdvFilterMenuMenuHide(Platform::TAdvStickyPopupMenu &Menu) {
    // Scrolled back on hiding, so the next opening, perhaps for another column, starts at the
    // first entry.
    if (Menu.VerticalScrollBarShown())
        Menu.VerticalScrollBar()->setValue(0);
}

void TSvodColumnFilters::AdvFilterMenuDrawItem(QPainter &Canvas,
                                               const Platform::TStickyMenuItem &Item,
                                               const QRect &Rect,
                                               const Platform::TStickyMenuDrawState &State) {
    if (State.Selected) {
        Canvas.setPen(Qt::black);
        Canvas.setBrush(QColor(255, 238, 194));
        // One pixel is taken off at the right and bottom because the pen draws the outline past
        // the rectangle's size.
        Canvas.drawRoundedRect(Rect.adjusted(0, 0, -1, -1), 5, 5);
    }
    const QRect r = Rect.adjusted(3, 0, -3, 0);
    Canvas.setPen(Qt::black);
    Canvas.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    Item.Caption.trimmed());
    // An entry that matches no row has its number in red.
    Canvas.setPen(Item.Tag < 1 ? Qt::red : Qt::blue);
    Canvas.drawText(r, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                    QStringLiteral("[%1]").arg(Item.Tag));
}

} // namespace Korimo::Forms::SvodReport
