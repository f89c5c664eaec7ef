#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::BeeLine::CSV::Main {

// The registered CSV reader: hands the file to the inner reader that the field count of its first
// line names.
class TLoader : public TCustomLoader {
public:
    TLoader();

    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::BeeLine::CSV::Main
