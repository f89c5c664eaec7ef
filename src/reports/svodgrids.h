#pragma once

// The per-phone grids of the summary report: one row per phone in build order under a
// 19-pixel filter row and the caption rows, and a footer row with the total.

#include "platform/rtl/currency.h"

#include <QString>

namespace Platform {
class TAdvStringGrid;
}
namespace Korimo::Classes::CalcPhoneSvod {
class TPhoneSvod;
}

namespace Korimo::Forms::SvodReport {

// Given to a row filler instead of a phone index, it fills the footer (total) row.
constexpr int TOTAL_ROW = 111111111;

class TSvodGrids {
public:
    TSvodGrids() = delete;
    using TGrid = Platform::TAdvStringGrid;
    using TSvod = Classes::CalcPhoneSvod::TPhoneSvod;

    // Layouts for N phones.
    static void PrepareProstoyGrid(TGrid &ASG, int N);
    static void PreparePolniyGrid(TGrid &ASG, int N);
    static void PrepareRoumingGrid(TGrid &ASG, int N);
    static void PrepareWeekHourGrid(TGrid &ASG, int N);
    static void PrepareLimitsGrid(TGrid &ASG, int N);
    static void PrepareByMonthGrid(TGrid &ASG, int N);
    static void PrepareServicesByPhoneGrid(TGrid &ASG, int N);

    // Row I (from 0) of a phone, or the footer for TOTAL_ROW. RoundByAfter60: the rounded
    // outgoing minutes of the full report follow the after-60-seconds rule.
    static void FillProstoyRow(TGrid &ASG, int I, const TSvod &Svod);
    static void FillPolniyRow(TGrid &ASG, int I, const TSvod &Svod, bool RoundByAfter60);
    static void FillRoumingRow(TGrid &ASG, int I, const TSvod &Svod);
    static void FillWeekHourRow(TGrid &ASG, int I, const TSvod &Svod);
    static void FillLimitsRow(TGrid &ASG, int I, const TSvod &Svod);
    // The footer also orders and captions the month columns.
    static void FillByMonthRow(TGrid &ASG, int I, const TSvod &Svod);
    static void FillServicesByPhoneRow(TGrid &ASG, int I, const TSvod &Svod);

    // "Б/Л" for a negative (unlimited) limit, else the number.
    static QString LimitToText(int Limit);
    static QString BoolToYesNo(bool Value);
    // A month key "yyyymm" as "Январь 2018"; the undated key "" as its own caption.
    static QString MonthKeyToCaption(const QString &Key);
    // The operator's total less the calculated one; 0 without an operator's total or when
    // below 0.01 either way.
    static Rtl::Currency Difference(const TSvod &Svod);
    // The grid row of phone I or of TOTAL_ROW.
    static int RowOf(const TGrid &ASG, int I);
};

} // namespace Korimo::Forms::SvodReport
