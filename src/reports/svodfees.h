#pragma once

// The summary window's fee commands: entry of a phone's subscription fee or other charges in
// the full report, their import from a workbook and their export to one.

#include <QString>

namespace Korimo::Forms::SvodReport {

class TSvodHeader;
class TSvodNavigation;
class TSvodPageHost;
class TSvodReport;
class TSvodTablePages;

class TSvodFees {
public:
    TSvodFees() = delete;

    // The full report's columns of the fee and of the other charges.
    static constexpr int AbonCol = 48;
    static constexpr int OtherCol = 49;
    static bool IsFeeCell(const TSvodTablePages &Tables, int Col, int Row);

    // The buttons "Импорт АП" and "Экспорт АП" on the full report's tab, their items in the
    // navigation's menu (made before), the key button in a fee cell and the export button of
    // the summary workbook.
    static void Install(TSvodReport &Report, TSvodTablePages &Tables, TSvodHeader &Header,
                        TSvodNavigation &Navigation, TSvodPageHost &Host);

    // Asks the amount of the fee cell (Col 48 or 49) and stores it under the phone's own
    // number in the detail that holds it; the cell shows the amount only once it is stored.
    // False when the user cancelled. A failure raises, the cell unchanged.
    static bool EnterFee(TSvodReport &Report, TSvodTablePages &Tables, TSvodPageHost &Host, int Col,
                         int Row);

    static void bnImportAPClick(TSvodTablePages &Tables, TSvodPageHost &Host);
    // The fees of a workbook's first sheet (from row 2: A phone, B fee, C other charges) into
    // the one chosen detail; the number of phones. Nothing is stored when a row fails.
    static int ImportFees(TSvodTablePages &Tables, TSvodPageHost &Host, const QString &FileName);

    static void bnExportAPClick(TSvodTablePages &Tables, TSvodPageHost &Host);
    static void WriteFeeWorkbook(TSvodTablePages &Tables, TSvodPageHost &Host,
                                 const QString &FileName);
};

} // namespace Korimo::Forms::SvodReport
