#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Ukraine::Kievstar_TXT {

// Kievstar's semicolon-separated report: a header line per subscriber, its calls, and a total
// line per subscriber. A failure shows the error box naming the file and the line.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Ukraine::Kievstar_TXT
