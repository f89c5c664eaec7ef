#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Rostelecom::TXT_var_2 {

// The printed text bill with call layouts found by expression, read from the last line up.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Rostelecom::TXT_var_2
