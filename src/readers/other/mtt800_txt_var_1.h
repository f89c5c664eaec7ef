#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Other::MTT800_TXT_var_1 {

// The blank-separated call list, one call a line read as an outgoing call; lines
// without a call are skipped. A failure shows the error box naming the file and line.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Other::MTT800_TXT_var_1
