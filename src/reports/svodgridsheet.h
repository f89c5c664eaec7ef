#pragma once

// The writing of one report grid as a workbook sheet.

#include "core/iprogress.h"

#include <QString>

namespace Platform {
class TAdvStringGrid;
class TWorkbook;
} // namespace Platform

namespace Korimo::Forms::SvodReport {

// One grid as a new sheet after the workbook's others: "Arial Cyr" 10, the last row
// filled with colour index 2, durations "[h]:mm:ss", the caption rows, fixed columns and
// column 1 as text. A grid with the blank 19-pixel top row is written from its row 1 and
// column 1, others from their first cell. OperCol (when 0 or more) is written trimmed in
// the data rows.
void ExportGridToSheet(Platform::TAdvStringGrid &Grid, Platform::TWorkbook &Book,
                       const QString &SheetName, Classes::Common::IProgress *Progress = nullptr,
                       int OperCol = -1);

} // namespace Korimo::Forms::SvodReport
