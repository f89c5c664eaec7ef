#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::BeeLine::CSV::AbonPlata {

// Monthly charges, one line of 28 or 29 fields per number.
class TLoader : public TCustomLoader {
public:
    TLoader();

    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::BeeLine::CSV::AbonPlata
