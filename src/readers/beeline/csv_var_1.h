#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::BeeLine::CSV::var_1 {

// Call detail in 15 or 16 fields with the own number in every line.
class TLoader : public TCustomLoader {
public:
    TLoader();

    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::BeeLine::CSV::var_1
