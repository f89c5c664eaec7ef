#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Other::Comstar_TXT {

// The fixed-width call list: one outgoing call a line in one of three column layouts; lines of
// no layout are skipped. A failure shows the error box naming the file and line.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Other::Comstar_TXT
