#include "readers/groups.h"

#include "readers/other/comstar_txt.h"
#include "readers/other/goodline_xls.h"
#include "readers/other/istline_xls.h"
#include "readers/other/mtt800_txt_var_1.h"
#include "readers/other/mtt800_txt_var_2.h"
#include "readers/other/orange_dbf.h"
#include "readers/other/skype_csv.h"
#include "readers/other/sovintel_dbf.h"

namespace Korimo::Loaders::Other {

// The group's readers, in the order the load window lists them: one Loaders.Add<...>() each.
void RegisterLoaders(TLoaderRegistrar &Loaders) {
    Loaders.Add<Skype_CSV::TLoader>();
    Loaders.Add<MTT800_TXT_var_1::TLoader>();
    Loaders.Add<MTT800_TXT_var_2::TLoader>();
    Loaders.Add<Sovintel_DBF::TLoader>();
    Loaders.Add<Orange_DBF::TLoader>();
    Loaders.Add<Comstar_TXT::TLoader>();
    Loaders.Add<Goodline_XLS::TLoader>();
    Loaders.Add<IstLine_XLS::TLoader>();
}

} // namespace Korimo::Loaders::Other
