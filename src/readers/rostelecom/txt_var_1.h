#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Rostelecom::TXT_var_1 {

// The printed text bill in CP866 with fixed call columns, read from the last line up.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Rostelecom::TXT_var_1
