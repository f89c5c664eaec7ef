#pragma once

// The summary window's workbook: all twelve summary grids in one workbook with the
// program-information sheet.

#include <QString>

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
};

} // namespace Korimo::Forms::SvodReport
