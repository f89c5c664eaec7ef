#pragma once

// The table pages of the summary report: the thirteen report sheets, each with its grid, in
// one tab control, and the writing of a build into the grids. The page owns these widgets;
// other classes work on a sheet through the operations below.

#include "reports/svodgridkind.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QTabWidget;

namespace Platform {
class TAdvStringGrid;
class TMemIniFile;
class TWorkbook;
} // namespace Platform
namespace Korimo::Classes::Common {
class IProgress;
}
namespace Korimo::Classes::CalcPhoneSvod {
class TPhoneSvod;
struct TSvodBuildParams;
} // namespace Korimo::Classes::CalcPhoneSvod

namespace Korimo::Forms::SvodReport {

class TSvodReport;
class TSvodDrawModes;

class TSvodTablePages : public QWidget {
    Q_OBJECT
public:
    static constexpr int SheetCount = 13;
    using TGrid = Platform::TAdvStringGrid;

    // Report: the summaries and settings the grids are written from.
    TSvodTablePages(TSvodReport &Report, QWidget *Parent);
    ~TSvodTablePages() override;

    // The tab of sheet Kind, to tell the sheets apart and show them; what it holds stays the
    // page's.
    QWidget *Sheet(TSvodGridKind Kind) const;
    // The sheet's kind, false for a widget that is no sheet of the page.
    bool KindOfSheet(const QWidget *Sheet, TSvodGridKind &Kind) const;
    // The grid of the custom sheet, given over to the custom reports page that the window
    // places on that sheet: that page fills it and runs its programs on it.
    TGrid *CustomGrid() const;
    void ShowSheet(TSvodGridKind Kind);
    // Marks the tab of the current sheet among the others.
    void MarkActiveTab();
    // The parent of a progress window over the sheets.
    QWidget *ProgressParent() const;
    // Places Bar (a row of a sheet's own controls) over the grid of sheet Kind.
    void AddSheetBar(TSvodGridKind Kind, QWidget *Bar);

    // The kind of the current sheet; false without one.
    bool ActiveKind(TSvodGridKind &Kind) const;
    // Cell Col of the current row of a sheet, "" for a cell out of the grid.
    QString CurrentCell(TSvodGridKind Kind, int Col) const;
    int CurrentRow(TSvodGridKind Kind) const;
    QString CellAt(TSvodGridKind Kind, int Col, int Row) const;
    // A row between the caption rows and the footer.
    bool IsDataRow(TSvodGridKind Kind, int Row) const;
    int ColCount(TSvodGridKind Kind) const;
    int RowCount(TSvodGridKind Kind) const;
    bool IsHiddenRow(TSvodGridKind Kind, int Row) const;
    void SetCell(TSvodGridKind Kind, int Col, int Row, const QString &Text);
    // Removes the rows (in ascending order) of a sheet.
    void RemoveRows(TSvodGridKind Kind, const QList<int> &Rows);
    // The shown data rows of a sheet whose column-0 box is checked.
    QList<int> CheckedRows(TSvodGridKind Kind) const;
    // Sets the column-0 box of every data row that has one (hidden ones included) by Rule.
    void CheckRows(TSvodGridKind Kind, const std::function<bool(int Row)> &Rule);
    // Clears every column-0 box of a sheet.
    void ClearChecks(TSvodGridKind Kind);
    // Whether a column filter hides rows of a sheet.
    bool IsFiltered(TSvodGridKind Kind) const;
    // Column Col of the data rows of a sheet that are shown.
    QStringList ShownCells(TSvodGridKind Kind, int Col) const;
    // Shows sheet Kind at the first row whose column 1 holds Text (at its first data row
    // without one) and returns the row.
    int GoToRow(TSvodGridKind Kind, const QString &Text);
    // Find in the current sheet: from the start, or on from the last hit; false when a text
    // that is not empty was not found.
    bool FindFirst(const QString &Text);
    bool FindNext(const QString &Text);
    // Sorts the current sheet by its current column.
    void SortActive(bool Descending);
    // A click on the caption row's cell Col sorts by that column (again: the other way).
    void ToggleSort(TSvodGridKind Kind, int Col);
    // Gives the grid of the current sheet the keyboard focus.
    void FocusActive();
    // Fits the caption rows below the filter row of a sheet to their texts.
    void FitCaptionRows(TSvodGridKind Kind);
    // Edit changes the grid of sheet Kind in place: its cells, column filters and cell
    // buttons. The grid does not outlive the call.
    void EditSheet(TSvodGridKind Kind, const std::function<void(TGrid &Grid)> &Edit);
    // Writes sheet Kind into Book as the workbook sheet SheetName (ExportGridToSheet).
    void ExportSheet(TSvodGridKind Kind, Platform::TWorkbook &Book, const QString &SheetName,
                     Classes::Common::IProgress *Progress, int OperCol) const;
    // The department sheet (and the report's department summaries) again from the phone
    // summaries, with the percent bars of the build.
    void RefillDepartments();
    // Binds the drawing rules of the grids; the in-cell bars follow Modes.
    void BindPresentation(const TSvodDrawModes &Modes);

    // Lays out the grids for N phones, loads the kept column widths and fixes the number and
    // name columns when the setting says so.
    void Prepare(int N, Platform::TMemIniFile *Ini);
    // Writes phone Row (from 0) of the per-phone grids, or their footer for TOTAL_ROW.
    void FillPhone(int Row, const Classes::CalcPhoneSvod::TPhoneSvod &Svod);
    // Builds the summaries of the phones the report chooses, which it returns, with Params:
    // OnChosen lays out the grids for them (Prepare) before the first phone, then each phone
    // gets its row and the totals follow. OnPhone (may be empty) follows each phone; the build
    // stops when the report is stopped.
    using TOnPhone = std::function<void(Classes::CalcPhoneSvod::TPhoneSvod &Svod, int Done)>;
    QStringList BuildChosen(const Classes::CalcPhoneSvod::TSvodBuildParams &Params,
                            const std::function<void(const QStringList &)> &OnChosen,
                            const TOnPhone &OnPhone = {});
    // After the phones: the footers, the totals tables, the department roll-up and the
    // percent columns.
    void FillTotals(const Classes::CalcPhoneSvod::TPhoneSvod &Total);
    // Suspends the painting of the per-phone grids and of the per-phone lists for the life of
    // the object (a build and what follows it).
    class TPaintPause {
    public:
        explicit TPaintPause(TSvodTablePages &Pages);
        ~TPaintPause();
        TPaintPause(const TPaintPause &) = delete;
        TPaintPause &operator=(const TPaintPause &) = delete;

    private:
        QList<TGrid *> FGrids;
        QList<TGrid *> FLists;
    };
    // Writes the column widths of the twelve report grids.
    void SaveWidths(Platform::TMemIniFile *Ini) const;

signals:
    // The current row of the current sheet changed.
    void CurrentRowChanged(int Row);
    void CellDblClicked(TSvodGridKind Kind, int Col, int Row);
    void CellRightClicked(TSvodGridKind Kind, int Col, int Row);
    void CellClicked(TSvodGridKind Kind, int Col, int Row);
    // A box of a sheet was clicked.
    void CheckBoxClicked(TSvodGridKind Kind);
    // Enter on the simple or full report.
    void EnterPressed(TSvodGridKind Kind, int Col, int Row);
    // The button of a cell was clicked (row 0: a column filter).
    void CellButtonClicked(TSvodGridKind Kind, int Col, int Row);
    // The current cell of a sheet changed, shown or not.
    void CurrentCellChanged(TSvodGridKind Kind, int Col, int Row);
    // Another sheet became the current one.
    void ActiveSheetChanged();

private:
    TGrid *Grid(TSvodGridKind Kind) const;
    // The kind of one of the page's grids; Custom for any other grid.
    TSvodGridKind KindOf(const TGrid *Grid) const;
    // The tab control of the sheets ("PageControlTables").
    QTabWidget *Tabs() const { return FTabs; }
    // The grid of the current sheet, null without one.
    TGrid *ActiveGrid() const;

    bool eventFilter(QObject *Object, QEvent *Event) override;
    // The twelve grids with their sections of column widths.
    QList<QPair<TGrid *, QString>> WidthSections() const;
    QList<TGrid *> PhoneGrids() const;

    TSvodReport &FReport;
    QTabWidget *FTabs;
    QWidget *FSheets[SheetCount];
    TGrid *FGrids[SheetCount];
    bool FRoundAfter60 = false;
};

} // namespace Korimo::Forms::SvodReport
