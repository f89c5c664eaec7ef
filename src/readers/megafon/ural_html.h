#pragma once

#include "import/customloader.h"
#include "readers/megafon/rowscan.h"

#include <QStringView>

namespace Korimo::Loaders::Megafon::Ural_HTML {

// The Urals branch's HTML detail pages, or the first entry of a zip archive: one call row per
// line, each line recoded from UTF-8 by itself, the first line never examined. A failure
// shows the error box with the file name and line.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

// The call row's groups.
bool FindCallRow(QStringView Line, RowScan::TGroups &Groups);

} // namespace Korimo::Loaders::Megafon::Ural_HTML
