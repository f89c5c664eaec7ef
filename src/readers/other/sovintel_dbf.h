#pragma once

#include "import/customloader.h"

namespace Korimo::Loaders::Other::Sovintel_DBF {

// The operator's call list as a dBase table: one outgoing call per record, the duration in
// minutes.
class TLoader : public TCustomLoader {
public:
    TLoader();

    // Shows the error box with the record number (1 when the table does not open); the calls
    // delivered before stay delivered.
    void LoadDetail(const QString &FileName) override;
};

} // namespace Korimo::Loaders::Other::Sovintel_DBF
