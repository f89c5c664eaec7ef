#include "readers/groups.h"

#include "readers/ukraine/kievstar_csv.h"
#include "readers/ukraine/kievstar_txt.h"
#include "readers/ukraine/life_xls.h"
#include "readers/ukraine/mts_csv.h"
#include "readers/ukraine/mts_svod_csv.h"

namespace Korimo::Loaders::Ukraine {

// The group's readers, in the order the load window lists them: one Loaders.Add<...>() each.
void RegisterLoaders(TLoaderRegistrar &Loaders) {
    Loaders.Add<MTS_CSV::TLoader>();
    Loaders.Add<MTS_SVOD_CSV::TLoader>();
    Loaders.Add<Kievstar_CSV::TLoader>();
    Loaders.Add<Kievstar_TXT::TLoader>();
    Loaders.Add<Life_XLS::TLoader>();
}

} // namespace Korimo::Loaders::Ukraine
