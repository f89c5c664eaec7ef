#pragma once

#include "platform/grid/celldata.h"
#include "platform/grid/cellobject.h"
#include "platform/rtl/exception.h"

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QTableView>

#include <array>
#include <functional>
#include <memory>

class QIODevice;

namespace Korimo::Types {
class TIntCellValue;
class TFloatCellValue;
} // namespace Korimo::Types

namespace Platform {

class TAdvGridModel;
class TFrozenView;

// Ordinal values as the grid pack numbers them (a filter list keeps 1 and 2).
enum TSortStyle {
    ssAutomatic = 0,
    ssAlphabetic = 1, // without regard to letter case
    ssNumeric = 2,
    ssDate = 3,
    ssAlphaCase = 4,
    ssFinancial = 5, // number with thousands separators and decimals
    ssTime = 6,      // h:mm:ss
    ssCustom = 7,    // the column's custom comparison of the two texts
    ssRaw = 8,       // the column's raw comparison of the two cells
    ssCheckBox = 9,
};

enum class TSortDirection { sdAscending, sdDescending };

struct TSortIndex {
    int Column = 0;
    TSortDirection Direction = TSortDirection::sdAscending;
};

struct TFilterData {
    int Column = 0;
    QString Condition;
};

struct TFindParams {
    bool MatchCase = false;
    bool WholeCell = false;
    bool Wrap = true; // find next goes on from the start after the last cell
    bool IncludeFixed = false;
    bool AutoGoto = true; // the found cell becomes the current cell
};

struct TGridDrawState {
    bool Selected = false;
    bool Focused = false;
    bool Fixed = false;
};

// What a cell source gives a cell beside its text: a check box, a button, a bitmap. One record
// serves every cell that shows the same.
struct TCellAdornment {
    bool CheckBox = false;
    bool Button = false;
    QString ButtonCaption;
    QPixmap ButtonGlyph;
    QSize ButtonSize;
    Qt::Alignment ButtonAlign = Qt::AlignRight;
    bool HasBitmap = false;
    QPixmap Bitmap;
    Qt::Alignment BitmapAlign = Qt::AlignLeft | Qt::AlignVCenter;
};

struct TCellRef {
    QString Text;
    const TCellObject *Object = nullptr;
};

// Draws a cell's text; a one-line text wider than the rectangle is cut on the right with an
// ellipsis, so that its start always shows.
void DrawCellText(QPainter &painter, const QRect &rect, int flags, const QString &text);

class TGridError : public Rtl::Exception {
public:
    using Rtl::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EGridError"); }
};

// The report grid: cells addressed (col, row) from 0, fixed rows and columns included; the last
// FixedFooters rows are the footer. A column is resized by dragging its right border in the
// fixed rows at the top; only data rows become the current row by mouse or keys. Rows hidden by the
// filter keep their indexes: every accessor takes the real row; DisplRowIndex/RealRowIndex convert
// to and from shown rows.
class TAdvStringGrid : public QTableView {
    Q_OBJECT
public:
    explicit TAdvStringGrid(QWidget *parent = nullptr);
    ~TAdvStringGrid() override;

    // Size and fixed parts.
    int RowCount() const;
    void SetRowCount(int rows);
    int ColCount() const;
    void SetColCount(int cols);
    int FixedRows() const;
    void SetFixedRows(int rows);
    int FixedCols() const;
    void SetFixedCols(int cols);
    int FixedFooters() const;
    void SetFixedFooters(int rows);
    bool IsFixedCell(int col, int row) const;
    bool IsDataRow(int row) const;

    // Texts.
    QString Cells(int col, int row) const;
    // Setting a text drops the typed value the cell's stored text had.
    void SetCells(int col, int row, const QString &text);
    void SetCells(int col, int row, QString &&text);
    // The text and the typed value behind it, kept together until the text is set again.
    void SetCells(int col, int row, const QString &text, const TCellData &data);
    // Virtual cells: a cell whose text was never set (or was cleared) reads its text from the
    // source, asked by the physical row (which sorting and row inserts keep with its data), a
    // row without a colour of its own takes the source's, and a cell without an object of its
    // own the source's object (null for none; sorting, bars and value readers take it as the
    // cell's), and a cell without a check box, button or bitmap of its own the source's
    // adornment (the grid keeps the states of the source's check boxes), and the typed value
    // behind the text the source's data; fixed and stored cells work as always. The grid
    // stores nothing per source cell.
    void SetCellSource(std::function<QString(int col, int physRow)> text,
                       std::function<QColor(int physRow)> rowColor = {},
                       std::function<TCellObject *(int col, int physRow)> object = {},
                       std::function<const TCellAdornment *(int col, int physRow)> adornment = {},
                       std::function<TCellData(int col, int physRow)> data = {});
    bool HasCellSource() const;
    // The typed value behind the cell's text: a stored text's own, else the source's for a
    // cell that reads its text from the source; none for the others.
    TCellData CellData(int col, int row) const;
    // The physical row of a row, -1 outside the grid.
    int PhysRow(int row) const;
    // Text shown: the cell text passed through OnGetDisplText when set.
    QString DisplayText(int col, int row) const;

    // Owned objects, at most one per cell.
    TCellObject *Objects(int col, int row) const;
    void SetObjects(int col, int row, std::unique_ptr<TCellObject> object);
    std::unique_ptr<TCellObject> TakeObject(int col, int row);
    // The cell's integer or money value object, made when the cell has none of that kind (an
    // object of another kind goes). These are kept by column without a heap object each; the
    // reference holds until the next value of the column is made.
    Korimo::Types::TIntCellValue &IntValueAt(int col, int row);
    Korimo::Types::TFloatCellValue &FloatValueAt(int col, int row);

    // Check boxes, buttons, bitmaps and progress bars in cells.
    void AddCheckBox(int col, int row, bool state = false);
    void RemoveCheckBox(int col, int row);
    bool HasCheckBox(int col, int row) const;
    bool GetCheckBoxState(int col, int row) const;
    void SetCheckBoxState(int col, int row, bool state);
    void AddButton(int col, int row, int width, int height, const QString &caption,
                   Qt::Alignment align = Qt::AlignRight);
    void AddBitmapButton(int col, int row, int width, int height, const QPixmap &glyph,
                         Qt::Alignment align = Qt::AlignRight);
    void RemoveButton(int col, int row);
    bool HasButton(int col, int row) const;
    // The picture of a bitmap button; null without one.
    QPixmap ButtonGlyph(int col, int row) const;
    void AddBitmap(int col, int row, const QPixmap &bitmap,
                   Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
    void RemoveBitmap(int col, int row);
    bool HasBitmap(int col, int row) const;
    // The bar shows the cell text read as an integer percentage.
    void AddProgress(int col, int row, const QColor &color = QColor(0, 120, 215),
                     const QColor &background = Qt::white);
    void RemoveProgress(int col, int row);
    bool HasProgress(int col, int row) const;

    // Merged cells: (col,row) is the top left cell of a spanX x spanY block.
    void MergeCells(int col, int row, int spanX, int spanY);
    void SplitCell(int col, int row);
    bool IsMergedCell(int col, int row) const;
    QPoint CellSpan(int col, int row) const; // (spanX, spanY) of a base cell, (1,1) otherwise

    // Colours, fonts and alignment.
    void SetRowColor(int row, const QColor &color);
    QColor RowColor(int row) const;
    void SetCellColor(int col, int row, const QColor &color);
    QColor CellColor(int col, int row) const;
    void SetFontColor(int col, int row, const QColor &color);
    QColor FontColor(int col, int row) const;
    void SetFontStyle(int col, int row, bool bold, bool italic = false);
    bool IsBold(int col, int row) const;
    bool IsItalic(int col, int row) const;
    void SetFontSize(int col, int row, int pointSize);
    void SetAlignment(int col, int row, Qt::Alignment align);
    void SetColAlignment(int col, Qt::Alignment align);
    Qt::Alignment Alignment(int col, int row) const;
    void SetWordWrap(int col, int row, bool wrap);
    QColor FixedColor() const { return m_fixedColor; }
    void SetFixedColor(const QColor &c);

    // Sizes.
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    int RowHeights(int row) const;
    void SetRowHeights(int row, int height);
    void SetDefaultRowHeight(int height);
    // Widths fitted to the shown texts (the first 5000 shown rows), at least minWidth.
    void AutoSizeCol(int col, int minWidth = 0);
    // Automatic width: the column is fitted to its shown texts, fixed rows included, now and
    // again whenever the grid has been filled or its cells changed, between minWidth and
    // MaxAutoWidth. A width other than the column's own (SetColWidths) or minWidth below 0
    // ends it.
    void SetColAutoWidth(int col, int minWidth);
    bool IsColAutoWidth(int col) const;
    static constexpr int MaxAutoWidth = 400;
    void AutoSizeColumns(int minWidth = 0);
    // Height fitted to the row's texts at the current widths (word-wrapped cells included).
    void AutoSizeRow(int row);

    // Painting and model updates are suspended between the two (nesting allowed).
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return m_updateCount > 0; }

    // Structure.
    void InsertRows(int row, int count);
    void RemoveRows(int row, int count);
    void InsertCols(int col, int count);
    void RemoveCols(int col, int count);
    void SwapRows(int row1, int row2);
    void SwapColumns(int col1, int col2);
    void Clear();            // every cell, object, attribute and span; sizes stay
    void ClearNormalCells(); // texts and objects of the non-fixed cells
    void ClearRows(int row, int count);

    // Automatic numbering: 1..n (plus offset) in the shown data rows of the column.
    void AutoNumberCol(int col);
    void SetAutoNumberColumn(int col) { m_autoNumberCol = col; } // renumbered after sort/filter
    void SetAutoNumberOffset(int offset) { m_autoNumberOffset = offset; }

    // Sorting of the data rows; fixed rows and footers stay put; the sort is stable.
    void SetSortStyle(int col, TSortStyle style);
    TSortStyle SortStyle(int col) const;
    void SetCustomCompare(int col, std::function<int(const QString &, const QString &)> cmp);
    void SetRawCompare(int col, std::function<int(const TCellRef &, const TCellRef &)> cmp);
    void SetSortBlanksLast(bool on) { m_blanksLast = on; }
    bool SortBlanksLast() const { return m_blanksLast; }
    QList<TSortIndex> &SortIndexes() { return m_sortIndexes; }
    const QList<TSortIndex> &SortIndexes() const { return m_sortIndexes; }
    int SortColumn() const { return m_sortColumn; }
    TSortDirection SortDirection() const { return m_sortDirection; }
    void SetSortColumn(int col, TSortDirection dir);
    void QSort();        // by SortColumn / SortDirection
    void QSortIndexed(); // by SortIndexes in list order
    // Adds Col to SortIndexes ascending, or turns its direction when it is there, and sorts.
    void ToggleSortIndex(int Col);
    void SortByColumn(int col, TSortDirection dir);
    int CompareCells(int col, int row1, int row2) const; // by the column's style, ascending
    // The same, writing texts it decodes to keptA and keptB.
    int CompareCells(int col, int row1, int row2, QString &keptA, QString &keptB) const;
    // The number a cell of a numeric column sorts by, from its object or its text; false when it
    // has none.
    bool SortNumber(int col, int row, QStringView text, long double &value) const;
    // The cell's text as Cells gives it, read in place when the grid stores it as UTF-16; a
    // source's text, or one stored a byte a character, is written to kept. Lasts until the
    // column or kept is changed.
    QStringView CellView(int col, int row, QString &kept) const;

    // Filter: one condition per column; rows failing any entry are hidden while active.
    QList<TFilterData> &Filter() { return m_filter; }
    bool FilterActive() const { return m_filterActive; }
    // Both show the rows the filter keeps at once, also between BeginUpdate and EndUpdate.
    void SetFilterActive(bool on);
    void ApplyFilter();
    void SetFilterCaseSensitive(bool on) { m_filterCaseSensitive = on; }
    bool IsHiddenRow(int row) const;
    void HideRow(int row);
    void UnHideRow(int row);
    int VisibleRowCount() const;
    int DisplRowIndex(int realRow) const; // -1 when hidden
    int RealRowIndex(int displRow) const;

    // Find over the shown cells, row by row; (-1,-1) when nothing is found.
    QPoint FindFirst(const QString &text, const TFindParams &params = {});
    QPoint FindNext();

    // Current cell (real indexes).
    int Row() const;
    int Col() const;
    void SetCurrentCell(int col, int row);
    QRect CellRect(int col, int row) const; // in viewport coordinates

    // Layouts: our own JSON with the layout header fields; a header length other than 518 is
    // refused. Throws TGridError.
    void LoadFromStream(QIODevice &stream);
    void LoadFromJson(const QByteArray &json);
    QByteArray SaveToJson() const;
    // Copies size, fixed parts, texts, spans, colours, fonts and widths of another grid.
    void CopyLayoutFrom(const TAdvStringGrid &other);

    // Hooks the owner sets, as the grid's events (empty: none).
    using TGetDisplText = std::function<QString(int col, int row, const QString &text)>;
    using TGetCellColor =
        std::function<void(int col, int row, QColor &background, QColor &font, bool &bold)>;
    using TGetAlignment = std::function<void(int col, int row, Qt::Alignment &align)>;
    // Called after the cell is painted; the painter's brush is the cell's background.
    using TDrawCell = std::function<void(QPainter &painter, int col, int row, const QRect &rect,
                                         const TGridDrawState &state)>;
    void SetOnGetDisplText(TGetDisplText hook) { FOnGetDisplText = std::move(hook); }
    void SetOnGetCellColor(TGetCellColor hook) { FOnGetCellColor = std::move(hook); }
    void SetOnGetAlignment(TGetAlignment hook) { FOnGetAlignment = std::move(hook); }
    void SetOnDrawCell(TDrawCell hook) { FOnDrawCell = std::move(hook); }
    const TGetDisplText &OnGetDisplText() const { return FOnGetDisplText; }
    const TGetCellColor &OnGetCellColor() const { return FOnGetCellColor; }
    const TGetAlignment &OnGetAlignment() const { return FOnGetAlignment; }
    const TDrawCell &OnDrawCell() const { return FOnDrawCell; }

Q_SIGNALS:
    void CheckBoxClick(int col, int row, bool state);
    void ButtonClick(int col, int row);
    void RightClickCell(int col, int row);
    void ClickCell(int col, int row);
    void DblClickCell(int col, int row);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent *event) override;

private:
    friend class TAdvGridModel;
    friend class TAdvGridDelegate;
    friend class TFrozenView;
    TGetDisplText FOnGetDisplText;
    TGetCellColor FOnGetCellColor;
    TGetAlignment FOnGetAlignment;
    TDrawCell FOnDrawCell;
    QModelIndex ViewIndex(int col, int row) const;
    template <typename T> T &ValueAt(int col, int row);
    // Mouse handling of the grid and of its frozen parts: i the cell under the mouse, cell its
    // place in view; true when the event was used.
    bool HandleMousePress(QWidget *view, QMouseEvent *event, const QModelIndex &i,
                          const QRect &cell);
    void HandleDoubleClick(QMouseEvent *event, const QModelIndex &i);
    // The column whose right border lies at pos in the fixed rows at the top of view (the grid
    // itself for its viewport, or a frozen part), -1 elsewhere.
    int ResizeBorderAt(QWidget *view, const QPoint &pos) const;
    // Resizing by dragging a border: true when the event was used.
    bool HandleResizeMouse(QWidget *view, QMouseEvent *event);
    QRect ButtonRect(int col, int row, const QRect &cell) const;
    QRect CheckBoxRect(int col, int row, const QRect &cell) const;
    void RebuildView();
    void ApplySpans();
    void ApplyRowHeights();
    // Automatic widths are fitted once the current batch of changes is done.
    void ScheduleAutoWidths();
    void FitAutoWidths();
    int FittedWidth(int col, int minWidth, int maxWidth) const;
    void ApplyColWidth(int col, int width);
    void ShowRowHeight(int viewRow, int height);
    void AfterReorder();
    // What a cell sorts by besides its text: the number of a numeric column (SortNumber), the
    // seconds of a time, the moment of a date; false when it has none.
    bool SortKeyNumber(int col, int row, QStringView text, long double &value) const;
    // Two cells of col by its style, ascending, from their texts and SortKeyNumber.
    int CompareSortKeys(int col, int row1, int row2, QStringView a, QStringView b, bool okA,
                        long double x, bool okB, long double y) const;
    void SortRange(const QList<TSortIndex> &keys);
    void UpdateFrozen();
    std::array<TFrozenView *, 5> FrozenViews() const;
    void CellChanged(int col, int row);

    TAdvGridModel *m_model;
    TFrozenView *m_frozenTop = nullptr;
    TFrozenView *m_frozenBottom = nullptr;
    TFrozenView *m_frozenLeft = nullptr;
    TFrozenView *m_frozenTopLeft = nullptr;
    TFrozenView *m_frozenBottomLeft = nullptr;
    // The merged blocks as shown: x the column, y the view row, the spans as the size.
    QList<QRect> m_viewSpans;
    int m_updateCount = 0;
    QColor m_fixedColor;
    QList<TSortIndex> m_sortIndexes;
    int m_sortColumn = 0;
    TSortDirection m_sortDirection = TSortDirection::sdAscending;
    bool m_blanksLast = false;
    QList<TFilterData> m_filter;
    bool m_filterActive = false;
    bool m_filterCaseSensitive = false;
    int m_autoNumberCol = -1;
    int m_autoNumberOffset = 0;
    QString m_findText;
    TFindParams m_findParams;
    QPoint m_findPos{-1, -1};
    bool m_fitPending = false;
    int m_resizeCol = -1;
    int m_resizeFrom = 0; // the global x where the drag began
    int m_resizeWidth = 0;
};

} // namespace Platform
