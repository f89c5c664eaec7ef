#pragma once

// The kinds of the summary report's grids.

namespace Korimo::Forms::SvodReport {

// The sheets in tab order.
enum class TSvodGridKind {
    Prostoy,
    Polniy,
    Rouming,
    ShortNumbers,
    OperAndReg,
    ServicesSummar,
    ServicesPhones,
    ServicesPhones2,
    ByMonth,
    WeekHour,
    Limits,
    Department,
    Custom
};

} // namespace Korimo::Forms::SvodReport
