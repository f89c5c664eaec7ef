#pragma once

// The cost correction of client 213: after a build, the difference between the bill's amount
// due (the detail's table Customer_213) and the calculated total of all phones is spread over
// the phones in proportion to their full-cost limits, and the employee and organisation shares
// follow.

namespace Korimo::Forms::SvodReport {

class TSvodPageHost;
class TSvodReport;
class TSvodTablePages;

class TSvodCostCorrection {
public:
    TSvodCostCorrection() = delete;

    // Asks first; the expected failures end it with an error box (the added column stays).
    static void ApplyClientCostCorrection(TSvodReport &Report, TSvodTablePages &Tables,
                                          TSvodPageHost &Host);

    // The caption of the added column of the simple report.
    static const char *const ColumnCaption;
};

} // namespace Korimo::Forms::SvodReport
