#pragma once

// Grid cell texts, value objects behind cells and column routines of the report grids.

#include "forms/celltexts.h"
#include "platform/grid/advstringgrid.h"
#include "platform/grid/cellvalue.h"
#include "platform/rtl/currency.h"

#include <QColor>
#include <QMap>
#include <QString>

class QIODevice;
class QPainter;

namespace Korimo::Classes::Common {

class GridCells : public CellTexts {
public:
    GridCells() = delete;
    using TGrid = Platform::TAdvStringGrid;

    // ---- Cell texts (IntToCell, FloatToCell, SecToCell, ... of CellTexts) ---------------
    // The inverse of SecToCell; also "mm:ss" and "h:mm:ss" with one hour digit.
    static quint32 CellToSec(const QString &cell);
    static int IntCustomCompare(int value1, int value2);
    static int TimeCustomCompare(const QString &str1, const QString &str2);

    // ---- Cells with value objects --------------------------------------------------------
    // The number cells keep the typed value of their text beside it.
    static void SetStrValue(TGrid &ASG, int ACol, int ARow, const QString &Value);
    static void SetIntValue(TGrid &ASG, int ACol, int ARow, qint64 Value);
    // A negative number of seconds shows as 0 (an empty cell); its value object keeps it.
    static void SetSecValue(TGrid &ASG, int ACol, int ARow, qint64 Seconds);
    static void SetFloatValue(TGrid &ASG, int ACol, int ARow, Rtl::Currency Value, int Digits = -1);
    static void FillPercentValues(TGrid &ASG, int ACol);

    // The colour of the in-cell bars (the settings' "GridGraphic"; set by the settings window).
    static QColor GraphColor();
    static void SetGraphColor(const QColor &color);
    // The bar of a cell with GraphPercent P inside the cell rectangle R; empty when P is 0.
    static QRect GraphBarRect(const QRect &R, int P, Korimo::Types::TDrawCellMethod Method);
    // Cell drawing of the report grids, called from the grid's OnDrawCell.
    static void DrawCellWithGraph(TGrid &Sender, QPainter &Canvas, int ACol, int ARow,
                                  const QRect &Rect, const Platform::TGridDrawState &State,
                                  Korimo::Types::TDrawCellMethod Method);
    // The drawing of a non-fixed cell whose bar length P is known (cells drawn from a source).
    static void DrawGraphBar(TGrid &Sender, QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                             int P, Korimo::Types::TDrawCellMethod Method);

    // ---- Column routines (data rows FixedRows .. RowCount-FixedFooters-1) -----------------
    // Sort styles by column (Rest for the others; ssCustom compares durations), column 2 compared
    // as weekday names when Weekday; fixed rows centred, columns RightFrom..RightTo (RightTo -1:
    // to the last) right-aligned.
    static void SetSortsAndAlignment(TGrid &ASG, const QMap<int, Platform::TSortStyle> &Styles,
                                     Platform::TSortStyle Rest, bool Weekday, int RightFrom,
                                     int RightTo);
    static void SetNullIfMinusToAsgColumn(TGrid &ASG, int ACol);
    static void SetSummToAsgColumn(TGrid &ASG, int ACol);
    static void AppendTextBefore(TGrid &ASG, int ACol, const QString &Text);
    static void DeleteTextBefore(TGrid &ASG, int ACol, int Count);
    static int CheckedCount(const TGrid &ASG, int ACol);
    static void FillASGCell(TGrid &ASG, const QString &CellName, const QString &CellValue);
    // The same with the typed value behind CellValue.
    static void FillASGCell(TGrid &ASG, const QString &CellName, const QString &CellValue,
                            const Platform::TCellData &Data);
    // Every row as one ";"-separated line in the ANSI code page.
    static void ExportAsgToCsv(const TGrid &ASG, const QString &FileName);
    static QByteArray AsgToCsv(const TGrid &ASG);

    // ---- Layouts -------------------------------------------------------------------------
    static void LoadAsgFromStream(TGrid &ASG, QIODevice &Stream);
    static void LoadASGFromResource(TGrid &ASG, const QString &ResName);
};

} // namespace Korimo::Classes::Common
