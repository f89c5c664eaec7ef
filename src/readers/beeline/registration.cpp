#include "readers/beeline/csv_main.h"
#include "readers/beeline/landline_txt.h"
#include "readers/beeline/xls_var_1.h"
#include "readers/beeline/xls_var_2.h"
#include "readers/beeline/xls_var_3.h"
#include "readers/beeline/xls_var_4.h"
#include "readers/groups.h"

namespace Korimo::Loaders::BeeLine {

// The group's readers, in the order the load window lists them. The inner CSV readers are
// reached only through the CSV dispatcher.
void RegisterLoaders(TLoaderRegistrar &Loaders) {
    Loaders.Add<CSV::Main::TLoader>();
    Loaders.Add<XLS_var_1::TLoader>();
    Loaders.Add<XLS_var_2::TLoader>();
    Loaders.Add<XLS_var_3::TLoader>();
    Loaders.Add<XLS_var_4::TLoader>();
    Loaders.Add<LandLine_TXT::TLoader>();
}

} // namespace Korimo::Loaders::BeeLine
