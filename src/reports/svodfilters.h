#pragma once

// Column filters of the summary report's grids: a button in the filter row (row 0) opens a
// sticky menu of the column's distinct texts or numeric ranges with the number of rows each
// matches; the checked entries keep their rows shown. One column of a grid filters at a time.

#include "platform/grid/advstringgrid.h"
#include "platform/grid/cellobject.h"
#include "reports/svodtablepages.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QLabel;
class QPainter;
class QPushButton;
class QWidget;

namespace Platform {
class TAdvStickyPopupMenu;
struct TStickyMenuItem;
struct TStickyMenuDrawState;
} // namespace Platform

namespace Korimo::Forms::SvodReport {

class TSvodPageHost;
class TSvodReport;

// The entries of one column's filter, attached to the column's cell in the filter row (the
// grid owns it). A list of texts (style ssAlphabetic) is sorted without regard to letter case
// and keeps one entry per text; a list of ranges (ssNumeric) keeps the order of insertion.
class TMyFilterData : public Platform::TCellObject {
public:
    class TMyFilterDataParam {
    public:
        bool Checked = false;
        int Count = 0;
        QString Condition;
    };

    explicit TMyFilterData(Platform::TSortStyle Style) : FilterStyle(Style) {}

    Platform::TSortStyle FilterStyle;

    // Adds the caption (a text list reuses an entry whose caption equals it without regard to
    // letter case), sets its condition and count and returns its index.
    int Add(const QString &Caption, const QString &Condition, int Count);
    // The entry's parameters, created on first use.
    TMyFilterDataParam &GetParam(int Index);
    int Count() const { return int(FEntries.size()); }
    const QString &Strings(int Index) const { return FEntries[size_t(Index)].Text; }
    void Clear() { FEntries.clear(); }

private:
    struct TEntry {
        QString Text;
        std::unique_ptr<TMyFilterDataParam> Param;
    };
    std::vector<TEntry> FEntries;
};

// The filtered columns of one grid of the window.
struct TColumnFilterColumns {
    TSvodGridKind Kind;
    QList<int> Texts;  // lists of texts
    QList<int> Ranges; // lists of numeric ranges
};

class TSvodColumnFilters : public QObject {
    Q_OBJECT
public:
    // Creates the clear-filters button, the note and the menu as children of the host's window.
    TSvodColumnFilters(TSvodReport &Report, TSvodTablePages &Tables, TSvodPageHost &Host);
    ~TSvodColumnFilters() override;

    // The grids whose columns get a filter after each build.
    static const QList<TColumnFilterColumns> &ColumnFilterTable();

    // Every column of ColumnFilterTable (the build's last step).
    void BuildColumnFilters();

    // Builds and attaches the list of a column of any grid and puts the filter button into the
    // column's filter-row cell; a list without entries is not attached. A numeric column with
    // a cell that is no number raises.
    static void BuildColumnFilter(Platform::TAdvStringGrid &ASG, int ACol,
                                  Platform::TSortStyle Style);
    // Visible data rows whose cell text equals Text exactly (letter case counts).
    static int CountCellsEqual(const QString &Text, const Platform::TAdvStringGrid &ASG, int ACol);
    // The list attached to a column, or null.
    static TMyFilterData *FilterList(const Platform::TAdvStringGrid &ASG, int ACol);

    // The button of a filter-row cell of sheet Kind: fills and shows the menu under the cell.
    void ShowColumnFilterMenu(TSvodGridKind Kind, int ACol);
    // A click on entry Index of the menu (its check mark already toggled to Checked).
    void ApplyColumnFilter(int Index, bool Checked);
    // Removes the grid's filter and unchecks the lists of every column but ExceptCol (-1: all).
    static void ClearColumnFilters(Platform::TAdvStringGrid &ASG, int ExceptCol);
    void bnClearFiltersClick();
    // The button and the note follow the filter of the active grid.
    void ShowFilterState();
    // The note and the clear button, for the window to place.
    QList<QWidget *> Controls() const;

    void AdvFilterMenuMenuShow(Platform::TAdvStickyPopupMenu &Menu);
    void AdvFilterMenuMenuHide(Platform::TAdvStickyPopupMenu &Menu);
    static void AdvFilterMenuDrawItem(QPainter &Canvas, const Platform::TStickyMenuItem &Item,
                                      const QRect &Rect,
                                      const Platform::TStickyMenuDrawState &State);

private:
    static void SetFilterButton(Platform::TAdvStringGrid &ASG, int ACol, bool Active);
    static bool IsTotalGrid(TSvodGridKind Kind);
    // The footer of the simple or full report over its visible rows.
    void RecalcFilteredTotalRow(TSvodGridKind Kind, Platform::TAdvStringGrid &ASG);

    TSvodReport &FReport;
    TSvodTablePages &FTables;
    QPushButton *bnClearFilters;
    QLabel *lblTableFiltered;
    Platform::TAdvStickyPopupMenu *AdvFilterMenu;
    // The sheet and column of the menu shown last; no sheet before the first.
    bool FHasFilterMenu = false;
    TSvodGridKind FCurrentFilterKind = TSvodGridKind::Prostoy;
    int FCurrentFilterCol = -1;
};

} // namespace Korimo::Forms::SvodReport
