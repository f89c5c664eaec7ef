#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Megafon::Federal_TXT {

// The tab-separated text detail of federal corporate accounts: blocks headed by the number
// ("+7" and ten digits for roaming), then one call a line. A failure shows the error box
// naming the file and line.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Megafon::Federal_TXT
