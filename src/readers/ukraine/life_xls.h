#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Ukraine::Life_XLS {

// Life's call-detail workbook: columns A to F of the first sheet, a heading row per phone,
// one call a row, a total row per phone. A failure shows the error box naming the file and the
// worksheet row.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Ukraine::Life_XLS
