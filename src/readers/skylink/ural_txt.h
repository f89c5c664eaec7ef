#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Skylink::Ural_TXT {

// The Yekaterinburg tab-separated call list, one call a line of nine fields; it parses with
// the separators in force. A failure shows the error box naming the file and line.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Skylink::Ural_TXT
