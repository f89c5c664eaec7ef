#include "reports/svodcommandhooks.h"

#include "reports/svodcostcorrection.h"
#include "reports/svodfilters.h"
#include "reports/svodreport.h"
#include "reports/usetotalplataquestion.h"

namespace Korimo::Forms::SvodReport {

void InstallSvodCommandHooks() {
    TSvodReportHooks &hooks = TfrmSvodReport::Hooks();
    hooks.AskOperatorTotals = [](TfrmSvodReport &w) {
        Dialogs::UseTotalPlataQuestion::TfrmUseTotalPlataQuestion question(w.Context(), &w);
        return question.Execute();
    };
    hooks.BuildColumnFilters = [](TfrmSvodReport &w) {
        if (w.ColumnFilters)
            w.ColumnFilters->BuildColumnFilters();
    };
    hooks.ApplyClientCostCorrection = &TSvodCostCorrection::ApplyClientCostCorrection;
}

} // namespace Korimo::Forms::SvodReport
