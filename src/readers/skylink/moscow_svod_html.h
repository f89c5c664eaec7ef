#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Skylink::Moscow_SVOD_HTML {

// The Moscow summary bill, an HTML page per account: per phone the subscription fee and what
// was charged above it. A failure shows the error box naming the file and line.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Skylink::Moscow_SVOD_HTML
