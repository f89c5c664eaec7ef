#pragma once

// The summary report's tables that are not one row per phone: operator and region, services
// (summed and per phone), short numbers, and the department roll-up.

#include <QString>

namespace Platform {
class TAdvStringGrid;
}
namespace Korimo::Classes::CalcPhoneSvod {
class TPhoneSvod;
class TPhoneSvodCollection;
} // namespace Korimo::Classes::CalcPhoneSvod

namespace Korimo::Forms::SvodReport {

class TSvodTotals {
public:
    TSvodTotals() = delete;
    using TGrid = Platform::TAdvStringGrid;
    using TSvod = Classes::CalcPhoneSvod::TPhoneSvod;
    using TSvods = Classes::CalcPhoneSvod::TPhoneSvodCollection;

    // The group of the phones without a department.
    static QString NoDepartment() { return QStringLiteral("Без подразделения"); }
    // "Empty ID" for the empty text, else the text itself.
    static QString DepartmentToSvodID(const QString &Department);

    static void PrepareOperAndRegGrid(TGrid &ASG);
    static void PrepareServicesSummaryGrid(TGrid &ASG);
    static void PrepareServicesByPhone2Grid(TGrid &ASG, int N);
    static void PrepareShortNumbersGrid(TGrid &ASG, int N);
    static void PrepareDepartmentGrid(TGrid &ASG);

    // Acts only for TOTAL_ROW with the total summary.
    static void FillOperAndRegTable(TGrid &ASG, int I, const TSvod &Total);
    // Over every summary of Svods but the last (the total).
    static void FillServicesSummaryTable(TGrid &ASG, const TSvods &Svods);
    static void FillServicesByPhone2Table(TGrid &ASG, const TSvods &Svods);
    static void FillShortNumbersTable(TGrid &ASG, const TSvods &Svods);
    // Rolls the phones of Svods (DepSvods expected empty) up into DepSvods and writes them.
    static void FillDepartmentTable(TGrid &ASG, const TSvods &Svods, TSvods &DepSvods);

    // The bar column of the data rows checked in CheckCol from the money in ValueCol: relative
    // to the largest value (plus 1 below 100) or percent of the sum; unchecked rows 0. With
    // WriteTotal the footer's ValueCol gets the sum of the checked rows. Its totals are read
    // from the cells, so it can run again over other rows.
    static void FillGraphColumn(TGrid &ASG, int CheckCol, int ValueCol, int BarCol,
                                bool RelativeToMax, bool WriteTotal);
    // First data row and the row after the last one.
    static int FirstDataRow(const TGrid &ASG);
    static int EndDataRow(const TGrid &ASG);
};

} // namespace Korimo::Forms::SvodReport
