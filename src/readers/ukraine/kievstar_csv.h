#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Ukraine::Kievstar_CSV {

// Kievstar's semicolon-separated call list, one call a line after the heading line. A failure
// shows the error box naming the file and the line.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Ukraine::Kievstar_CSV
