#pragma once

#include "readers/ukraine/mts_common.h"

namespace Korimo::Loaders::Ukraine::MTS_SVOD_CSV {

// The summary reading of the Ukrainian MTS corporate bill: each contract's total only.
class TLoader : public MtsCommon::TMtsCorporateLoader {
public:
    TLoader();
};

} // namespace Korimo::Loaders::Ukraine::MTS_SVOD_CSV
