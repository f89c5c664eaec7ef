/*
 * Adds the seven readers of this group to the registrar it is given, one Add call for each loader
 * type.
 */
#include "readers/groups.h"
#include "readers/rostelecom/html.h"
#include "readers/rostelecom/txt_var_1.h"
#include "readers/rostelecom/txt_var_2.h"
#include "readers/rostelecom/txt_var_3.h"
#include "readers/rostelecom/xls_var_1.h"
#include "readers/rostelecom/xls_var_2.h"
#include "readers/rostelecom/xml.h"

namespace Korimo::Loaders::Rostelecom {

// The group's readers, in the order the load window lists them.
void RegisterLoaders(TLoaderRegistrar &Loaders) {
    // All the classes are named TLoader, so the namespace alone tells which reader a line adds.
    Loaders.Add<XML::TLoader>();
    Loaders.Add<TXT_var_1::TLoader>();
    Loaders.Add<TXT_var_2::TLoader>();
    Loaders.Add<TXT_var_3::TLoader>();
    Loaders.Add<XLS_var_1::TLoader>();
    Loaders.Add<XLS_var_2::TLoader>();
    Loaders.Add<HTML::TLoader>();
}

} // namespace Korimo::Loaders::Rostelecom
