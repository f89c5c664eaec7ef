#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::BeeLine::CSV::var_2 {

// Call detail of 10 quoted fields; the own number is the most frequent one.
class TLoader : public TCustomLoader {
public:
    TLoader();

    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::BeeLine::CSV::var_2
