#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Other::IstLine_XLS {

// The call list as a workbook addressed as the grid import places it: call rows are those whose
// first column holds a seven-character city number. A failure shows the error box naming the file
// and row.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Other::IstLine_XLS
