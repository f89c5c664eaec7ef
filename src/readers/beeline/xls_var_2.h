#pragma once

#include "readers/beeline/rowrules.h"

namespace Korimo::Loaders::BeeLine::XLS_var_2 {

// Call detail workbook of one phone, named by the file (nine columns).
class TLoader : public RowRules::TSheetLoader {
public:
    TLoader();
};

} // namespace Korimo::Loaders::BeeLine::XLS_var_2
