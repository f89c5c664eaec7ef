#pragma once

// The operator-totals question answers "calculated" without showing, for the life of the
// object, unless a test drives it.

#include "platform/grid/advstringgrid.h"
#include "reports/usetotalplataquestion.h"
#include "testkit/formanswerer.h"

#include <QDialog>
#include <QStringList>

namespace SvodCommandsKit {

struct TInstalledHooks {
    using Question = Korimo::Forms::Dialogs::UseTotalPlataQuestion::TfrmUseTotalPlataQuestion;
    TInstalledHooks() {
        forms.On<Question>([](Question &) { return int(QDialog::Rejected); });
    }
    TestKit::FormAnswerer forms;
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
