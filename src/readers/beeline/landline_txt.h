#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::BeeLine::LandLine_TXT {

// The fixed-width text bill of land lines: one outgoing call per line, the zone in CP866.
class TLoader : public TCustomLoader {
public:
    TLoader();

    // Raises TxException naming the file and line instead of showing the error box; the
    // records delivered before stay delivered.
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::BeeLine::LandLine_TXT
