#pragma once

#include "readers/ukraine/mts_common.h"

namespace Korimo::Loaders::Ukraine::MTS_CSV {

// The Ukrainian MTS corporate bill (comma-separated): each contract's calls, subscription
// fees, other charges and total.
class TLoader : public MtsCommon::TMtsCorporateLoader {
public:
    TLoader();
};

} // namespace Korimo::Loaders::Ukraine::MTS_CSV
