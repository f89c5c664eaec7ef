#pragma once

// The summary window's build with the column filters, the operator-totals question and the
// client cost correction plugged in, for the life of the object; the question answers
// "calculated" without showing unless a test drives it.

#include "platform/grid/advstringgrid.h"
#include "reports/svodcommandhooks.h"
#include "reports/svodreport.h"
#include "reports/usetotalplataquestion.h"

#include <QDialog>
#include <QStringList>

namespace SvodCommandsKit {

struct TInstalledHooks {
    TInstalledHooks() {
        Korimo::Forms::SvodReport::InstallSvodCommandHooks();
        Question::Exec = [](QDialog &) { return int(QDialog::Rejected); };
    }
    ~TInstalledHooks() {
        auto &h = Korimo::Forms::SvodReport::TfrmSvodReport::Hooks();
        h.AskOperatorTotals = nullptr;
        h.BuildColumnFilters = nullptr;
        h.ApplyClientCostCorrection = nullptr;
        Question::Exec = [](QDialog &d) { return d.exec(); };
    }
    using Question = Korimo::Forms::Dialogs::UseTotalPlataQuestion::TfrmUseTotalPlataQuestion;
};

// Column 1 of the shown phone rows.
inline QStringList ShownPhones(const Platform::TAdvStringGrid &g) {
    QStringList l;
    for (int r = g.FixedRows(); r < g.RowCount() - g.FixedFooters(); ++r)
        if (!g.IsHiddenRow(r))
            l << g.Cells(1, r);
    return l;
}

inline QString Footer(const Platform::TAdvStringGrid &g, int col) {
    return g.Cells(col, g.RowCount() - 1);
}

} // namespace SvodCommandsKit
