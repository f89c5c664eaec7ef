/*
 * Stores the functions that the summary report's hook points call: the totals question, the column
 * filters, the cost correction with its department refill, and the batch export. The window
 * arrives as an argument of each call, so the stored functions capture nothing and hold no state
 * between calls.
 */
#include "reports/svodcommandhooks.h"

#include "reports/checkedexport.h"
#include "reports/svodchecked.h"
#include "reports/svodcostcorrection.h"
#include "reports/svodfilters.h"
#include "reports/svodreport.h"
#include "reports/svodtotals.h"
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
    TSvodCostCorrection::FillDepartmentTable() = [](TfrmSvodReport &w) {
        TSvodTotals::FillDepartmentTable(*w.ASG_DEPARTMENT, w.PhoneSvods(), w.DepSvods());
    };
    // The checked phones go to a batch export window of their own ("phone=alias" entries).
    TSvodCheckedPhones::ExportCheckedDetails() = [](TfrmSvodReport &w,
                                                    const TCheckedPhoneList &Phones,
                                                    const QString &DateBegin,
                                                    const QString &DateEnd, bool AddNDS) {
        using Helpers::ExportCheckedPhones::TfrmExportCheckedPhones;
        QList<TfrmExportCheckedPhones::TEntry> entries;
        for (const TCheckedPhone &p : Phones) {
            // Splits at the first "=" only, so an alias may hold one itself: "101=Desk=2" gives
            // phone "101" and alias "Desk=2". Without "=" the whole entry is the phone and the
            // alias stays empty.
            const qsizetype eq = p.Entry.indexOf(QLatin1Char('='));
            TfrmExportCheckedPhones::TEntry e;
            e.PhoneNum = eq < 0 ? p.Entry : p.Entry.left(eq);
            e.Alias = eq < 0 ? QString() : p.Entry.mid(eq + 1);
            e.Svod = p.Svod;
            entries.append(e);
        }
        // The report window is the parent and WA_DeleteOnClose frees the export on closing, so
        // nothing here deletes it.
        auto *batch = new TfrmExportCheckedPhones(w.Context(), &w);
        batch->setAttribute(Qt::WA_DeleteOnClose);
        batch->Execute(entries, DateBegin, DateEnd, AddNDS);
    };
}

} // namespace Korimo::Forms::SvodReport
