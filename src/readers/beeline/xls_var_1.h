#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::BeeLine::XLS_var_1 {

// Call detail workbook whose header rows "Номер абонента" name the phone of the calls below.
class TLoader : public TCustomLoader {
public:
    TLoader();

    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::BeeLine::XLS_var_1
