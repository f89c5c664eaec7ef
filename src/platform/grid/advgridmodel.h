#pragma once

#include "platform/grid/advstringgrid.h"

#include <QAbstractTableModel>
#include <QVector>

#include <functional>

#include <map>
#include <unordered_map>

namespace Platform {

struct TCellAttr {
    QColor Background;
    QColor Font;
    Qt::Alignment Align;
    bool HasAlign = false;
    qint8 Bold = -1;
    qint8 Italic = -1;
    int FontSize = 0;
    bool Wrap = false;
    qint8 Check = -1; // -1 no check box, else its state
    bool Button = false;
    QString ButtonCaption;
    QPixmap ButtonGlyph;
    QSize ButtonSize;
    Qt::Alignment ButtonAlign;
    bool HasBitmap = false;
    QPixmap Bitmap;
    Qt::Alignment BitmapAlign;
    bool Progress = false;
    QColor ProgressColor;
    QColor ProgressBackground;
    std::unique_ptr<TCellObject> Object;

    bool IsEmpty() const {
        return !Background.isValid() && !Font.isValid() && !HasAlign && Bold < 0 && Italic < 0 &&
               FontSize == 0 && !Wrap && Check < 0 && !Button && !HasBitmap && !Progress && !Object;
    }
};

// The texts of one column by physical row. Texts are kept for the rows written so far from
// the top and, beyond those, only for the cells written: a grid of a million rows whose data
// rows come from a cell source holds no string per row.
class TCellTexts {
public:
    int size() const { return FSize; }
    void resize(int n);
    const QString &operator[](int phys) const {
        if (phys < int(FDense.size()))
            return FDense[size_t(phys)];
        if (!FSparse.empty()) {
            const auto it = FSparse.find(phys);
            if (it != FSparse.end())
                return it->second;
        }
        return Empty();
    }
    // The cell's text, stored from now on.
    QString &operator[](int phys);
    // Drops the cell's text without storing anything.
    void Erase(int phys) {
        if (phys < int(FDense.size()))
            FDense[size_t(phys)] = QString();
        else if (!FSparse.empty())
            FSparse.erase(phys);
    }

private:
    static const QString &Empty();
    std::vector<QString> FDense;
    std::unordered_map<int, QString> FSparse;
    int FSize = 0;
};

struct TGridColumn {
    TCellTexts Cells; // by physical row
    std::unordered_map<int, TCellAttr> Attrs;
    Qt::Alignment Align = Qt::AlignLeft | Qt::AlignVCenter;
    bool HasAlign = false;
    TSortStyle Style = ssAutomatic;
    std::function<int(const QString &, const QString &)> Custom;
    std::function<int(const TCellRef &, const TCellRef &)> Raw;
    int Width = -1;
};

struct TRowAttr {
    QColor Color;
    int Height = -1;
    bool Hidden = false;
};

// Cell storage: one text vector per column over physical rows; a logical row maps to its
// physical row, so sorting, swapping and inserting move integers, not cells. Attributes are
// kept only for cells that have any.
class TAdvGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TAdvGridModel(TAdvStringGrid *grid);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void NotifyCell(int viewRow, int col) {
        const QModelIndex i = index(viewRow, col);
        Q_EMIT dataChanged(i, i);
    }

    int Rows() const { return int(RowMap.size()); }
    int Cols() const { return int(Columns.size()); }
    void SetRows(int rows);
    void SetCols(int cols);
    int Phys(int row) const { return RowMap[row]; }
    bool Valid(int col, int row) const {
        return col >= 0 && row >= 0 && col < Cols() && row < Rows();
    }
    const TCellAttr *Attr(int col, int row) const;
    TCellAttr &AttrRef(int col, int row);
    void DropIfEmpty(int col, int row);
    const TRowAttr *RowAttr(int row) const;
    TRowAttr &RowAttrRef(int row);
    void InsertRows(int row, int count);
    void RemoveRows(int row, int count);
    void ClearPhys(int phys);

    TAdvStringGrid *Grid;
    std::vector<std::unique_ptr<TGridColumn>> Columns;
    QVector<int> RowMap; // logical -> physical
    QVector<int> FreePhys;
    int PhysRows = 0;
    std::unordered_map<int, TRowAttr> RowAttrs;  // by physical row
    std::map<std::pair<int, int>, QPoint> Spans; // (row, col) logical -> (spanX, spanY)
    int FixedRows = 1;
    int FixedCols = 1;
    int FixedFooters = 0;
    // Texts and row colours of cells the grid does not store, by physical row.
    std::function<QString(int col, int phys)> SourceText;
    std::function<QColor(int phys)> SourceRowColor;
    // Shown rows: empty with Identity true when every row is shown.
    bool Identity = true;
    QVector<int> View;    // view row -> logical row
    QVector<int> DisplOf; // logical row -> view row or -1
};

} // namespace Platform
