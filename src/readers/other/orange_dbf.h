#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Other::Orange_DBF {

// The operator's call list as a dBase table of 14 fields: one outgoing call per record.
class TLoader : public TCustomLoader {
public:
    TLoader();

    // Shows the error box with the record number (1 when the table does not open); the calls
    // delivered before stay delivered.
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Other::Orange_DBF
