#pragma once

#include "import/customloader.h"
#include "readers/megafon/rowscan.h"

#include <QStringView>

namespace Korimo::Loaders::Megafon::Piter_HTML_var_2 {

// The St Petersburg HTML detail pages (variant 2): one call row per line, each line recoded from
// UTF-8 by itself, the first line never examined. A failure shows the error box with the
// line; the box names no file.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

// The call row's eight groups.
bool FindCallRow(QStringView Line, RowScan::TGroups &Groups);
// The summary row's twelve groups: the phone and eleven amounts.
bool FindSummaryRow(QStringView Line, RowScan::TGroups &Groups);

} // namespace Korimo::Loaders::Megafon::Piter_HTML_var_2
