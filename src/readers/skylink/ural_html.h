#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Skylink::Ural_HTML {

// The Yekaterinburg HTML bill: five charges per phone (total, VAT, periodic services, the
// rest and telephone services). A failure shows the error box naming the file and line.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Skylink::Ural_HTML
