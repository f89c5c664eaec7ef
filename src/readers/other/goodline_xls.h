#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Other::Goodline_XLS {

// The call list as a workbook read as a value matrix: call rows are those whose second column
// holds a call time, so title, header and total rows are skipped. A failure shows the error box
// naming the file and row.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Other::Goodline_XLS
