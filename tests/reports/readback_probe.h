#pragma once

// Which cells of a written sheet the workbook writer had to read back from their texts.

#include "platform/excel/excelreader.h"
#include "platform/grid/advstringgrid.h"

#include <QSet>
#include <QStringList>

namespace ReadBackProbe {

// The grid cells written from (StartRow, StartCol) into Sheet as a number or a date although
// the grid keeps no typed value behind their texts, as "col,row text"; the columns in Skip
// aside. Hidden rows are not written; hidden columns only when HiddenCols.
inline QStringList ReadBackCells(const Platform::TAdvStringGrid &Grid,
                                 const Platform::TSheetData &Sheet, int StartRow, int StartCol,
                                 bool HiddenCols, const QSet<int> &Skip = {}) {
    QStringList out;
    int xr = 0;
    for (int r = StartRow; r < Grid.RowCount(); ++r) {
        if (Grid.IsHiddenRow(r))
            continue;
        ++xr;
        int xc = 0;
        for (int c = StartCol; c < Grid.ColCount(); ++c) {
            if (!HiddenCols && Grid.ColWidths(c) <= 0)
                continue;
            ++xc;
            const Platform::TExcelValue v = Sheet.Value(xr, xc);
            if (Skip.contains(c) || !Grid.CellData(c, r).IsNone() ||
                (v.Kind != Platform::TExcelValue::vtNumber &&
                 v.Kind != Platform::TExcelValue::vtDateTime))
                continue;
            out << QStringLiteral("%1,%2 %3").arg(c).arg(r).arg(Grid.Cells(c, r));
        }
    }
    return out;
}

} // namespace ReadBackProbe
