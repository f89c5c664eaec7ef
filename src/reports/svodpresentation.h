#pragma once

// How the summary report's grids are drawn, aligned and sorted: per-grid rule tables for the
// cell colours, alignment and sort styles, the banding of row groups, the drawing mode of the
// in-cell bars and the select-all boxes of the two totals tables.

#include "platform/grid/advstringgrid.h"
#include "platform/grid/cellvalue.h"
#include "reports/svodtablepages.h"

#include <QColor>
#include <QString>

namespace Korimo::Forms::SvodReport {

struct TSvodCellColors {
    QColor Background;
    QColor Font;
    bool Bold = false;
};

class TSvodPresentation {
public:
    TSvodPresentation() = delete;
    using TGrid = Platform::TAdvStringGrid;

    // Named colours of the rules.
    static QColor Pink() { return QColor(255, 244, 244); }
    static QColor LightYellow() { return QColor(255, 255, 232); }
    static QColor LightGreen() { return QColor(234, 255, 234); }
    static QColor Orange() { return QColor(255, 128, 0); }
    static QColor Grey() { return QColor(233, 233, 233); }
    static QColor WeekdayYellow() { return QColor(255, 255, 215); }
    static QColor HourBlue() { return QColor(240, 248, 255); }
    static QColor GroupYellow() { return QColor(255, 255, 221); }
    static QColor Red() { return QColor(255, 0, 0); }
    static QColor Green() { return QColor(0, 128, 0); }
    static QColor Blue() { return QColor(0, 0, 255); }

    // Red below 0, blue for 0 (also an empty cell), green above 0.
    static QColor SignColor(const QString &Text);

    // The colours of a cell of a grid with LastCaptionRow the row above its first data row;
    // Colors comes in with the window and window-text colours and the grid's own, and leaves
    // with the rule's. Fixed rows keep theirs but for the working-calendar captions of the
    // weekday-and-hour grid.
    static void CellColors(TSvodGridKind Kind, int Col, int Row, bool FixedRow, int LastCaptionRow,
                           const QString &Text, TSvodCellColors &Colors);
    // The alignment of a cell; Current is the grid's own.
    static Qt::Alignment Alignment(TSvodGridKind Kind, int Col, bool FixedRow,
                                   Qt::Alignment Current);
    static Platform::TSortStyle SortStyle(TSvodGridKind Kind, int Col);
    // Sets every column's sort style, and the duration comparison of the custom columns.
    static void ApplySortStyles(TGrid &ASG, TSvodGridKind Kind);

    // Rows from the first data row to the footer: group yellow first, switching between group
    // yellow and white wherever the text of Col differs from the row above.
    static void ShadeGroupRows(TGrid &ASG, int Col);
    // After a sort of a banded list: banded again when sorted by column 1, else all white.
    static void AfterSort(TGrid &ASG, int SortedCol);
    // A check box of the totals tables: one in a fixed row sets column 0 of every data row;
    // then the bars follow the checked rows (the footer total too when WriteTotal).
    static void TotalsCheckBoxClick(TGrid &ASG, int Col, int Row, bool State, bool WriteTotal);
    // Rows 1 to the last fixed row fitted to their content; the filter row keeps its height.
    static void EndColumnSize(TGrid &ASG);
};

} // namespace Korimo::Forms::SvodReport
