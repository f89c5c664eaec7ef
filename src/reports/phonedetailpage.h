#pragma once

// What the commands of the call-detail window ask of a page that shows grids: the sort, the
// search and the redraw of its own grids, and the rows it gives to the workbook export.

#include <QList>
#include <QPoint>
#include <QSet>
#include <QString>

namespace Platform {
class TAdvStringGrid;
enum class TSortDirection;
} // namespace Platform

namespace Korimo::Forms::PhoneDetail {

// One sheet of a workbook export: the grid whose rows are written and how.
struct TPhoneDetailExportSheet {
    // A form is written from its grid's first row and column; the call list and the tables
    // below the blank top row and right of the row numbers, a call list longer than a sheet
    // after a question.
    enum class TKind { Form, CallList, Table };

    QString Name;
    Platform::TAdvStringGrid *Grid = nullptr;
    // The operator column, written without the blanks its grid texts begin with below the
    // fixed rows; -1 for none.
    int OperCol = -1;
    // The columns written as text.
    QSet<int> TextCols;
    // The sheet's name in the progress window when it differs from Name.
    QString ProgressName = {};
    TKind Kind = TKind::Table;
    // Single cells (column, row) written as text.
    QList<QPoint> TextCells = {};
};

class TPhoneDetailGridPage {
public:
    virtual ~TPhoneDetailGridPage() = default;
    // The grid of the page while it is shown (the search and the drawing mode act on it).
    virtual const Platform::TAdvStringGrid *ActiveGrid() const = 0;
    // The page's grid right-clicked last sorted by its current column.
    virtual void SortClicked(Platform::TSortDirection Direction) = 0;
    // The shown grids repainted (a new drawing mode).
    virtual void Redraw() = 0;
    // Text looked for in the active grid: from its top, or (Next) after the last cell found
    // and from the top again past the end. False when no cell holds it.
    virtual bool Find(const QString &Text, bool Next) = 0;

protected:
    TPhoneDetailGridPage() = default;
    TPhoneDetailGridPage(const TPhoneDetailGridPage &) = default;
    TPhoneDetailGridPage &operator=(const TPhoneDetailGridPage &) = default;
};

// The helpers the pages share for their own grids.
namespace GridCommands {
// The search of TPhoneDetailGridPage::Find in Grid.
bool Find(Platform::TAdvStringGrid &Grid, const QString &Text, bool Next);
// Sorted by the current column in Direction, which becomes the only sort index; nothing
// without a grid.
void SortByCurrentColumn(Platform::TAdvStringGrid *Grid, Platform::TSortDirection Direction);
// A click on title row 0 turns the column's sort index over.
void ToggleSortOnTitle(Platform::TAdvStringGrid &Grid, int Col, int Row);
} // namespace GridCommands

} // namespace Korimo::Forms::PhoneDetail
