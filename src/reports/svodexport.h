#pragma once

// The summary window's workbooks: all twelve summary grids in one workbook with the
// program-information sheet, and the writing of one grid as a sheet.

#include <QString>

namespace Platform {
class TAdvStringGrid;
class TWorkbook;
} // namespace Platform
namespace Korimo::Classes::Common {
class IProgress;
}

namespace Korimo::Forms::SvodReport {

class TSvodPageHost;
class TSvodReport;
class TSvodTablePages;

class TSvodExport {
public:
    TSvodExport() = delete;

    // "Экспорт сводных отчетов в Excel": the proposed name, the save dialog, the replace
    // question, the workbook with its progress window, the offer to open it.
    static void bnExportSvodReportsClick(const TSvodReport &Report, TSvodTablePages &Tables,
                                         TSvodPageHost &Host);
    // The twelve sheets in order into FileName, then the information sheet; a stop seen after
    // a sheet writes the sheets so far and nothing more. True when all were written.
    static bool WriteSvodWorkbook(TSvodTablePages &Tables, const QString &FileName,
                                  Classes::Common::IProgress &Progress);
    // One grid as a new sheet after the workbook's others: "Arial Cyr" 10, the last row
    // filled with colour index 2, durations "[h]:mm:ss", the caption rows, fixed columns and
    // column 1 as text. A grid with the blank 19-pixel top row is written from its row 1 and
    // column 1, others from their first cell. OperCol (when 0 or more) is written trimmed in
    // the data rows.
    static void ExportGridToSheet(Platform::TAdvStringGrid &Grid, Platform::TWorkbook &Book,
                                  const QString &SheetName,
                                  Classes::Common::IProgress *Progress = nullptr, int OperCol = -1);
};

} // namespace Korimo::Forms::SvodReport
