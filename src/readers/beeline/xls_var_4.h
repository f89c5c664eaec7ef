#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::BeeLine::XLS_var_4 {

// Call detail workbook whose own number is the most frequent of columns 3 and 4.
class TLoader : public TCustomLoader {
public:
    TLoader();

    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::BeeLine::XLS_var_4
