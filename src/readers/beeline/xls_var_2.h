#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::BeeLine::XLS_var_2 {

// Call detail workbook of one phone, named by the file (nine columns).
class TLoader : public TCustomLoader {
public:
    TLoader();

    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::BeeLine::XLS_var_2
