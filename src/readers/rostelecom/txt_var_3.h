#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Rostelecom::TXT_var_3 {

// The printed text bill in CP866 with a number header above its calls, read top down.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Rostelecom::TXT_var_3
