#pragma once

#include <QModelIndex>
#include <QWidget>

namespace Platform {

class TAdvStringGrid;

// A fixed part of a grid kept in place over its viewport: the fixed rows at the top, the footer
// rows or every row, over the fixed columns or every column. It keeps nothing per row: it paints
// the grid's cells of its range where the grid's own rows and columns lie.
class TFrozenView : public QWidget {
public:
    enum class TRows { Top, Footer, All };
    TFrozenView(TAdvStringGrid *grid, TRows rows, bool fixedCols);

    // The view rows and the columns shown: [FirstRow, EndRow) and [0, EndCol).
    int FirstRow() const;
    int EndRow() const;
    int EndCol() const;
    // The place of a cell (of a merged cell's whole block) in this view; empty for a cell
    // outside its range or hidden.
    QRect CellRect(int viewRow, int col) const;
    // The cell at a point (a merged block's first cell); invalid outside the cells.
    QModelIndex IndexAt(const QPoint &pos) const;
    // The view row at a height, -1 outside the rows of this view.
    int ViewRowAt(int y) const;
    // The left side of a column in this view.
    int ColumnLeft(int col) const { return Left(col); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    int Top(int viewRow) const;
    int Left(int col) const;
    // The merged block (x col, y view row, spans) holding a cell; (col, row, 1, 1) otherwise.
    QRect Block(int viewRow, int col) const;
    // The place of a block in this view; empty when hidden.
    QRect BlockRect(const QRect &block) const;

    TAdvStringGrid *m_grid;
    TRows m_rows;
    bool m_fixedCols;
};

} // namespace Platform
