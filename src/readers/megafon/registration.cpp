/*
 * Adds the readers of this group to the registrar passed in by the caller. The classes share the
 * name TLoader, so the namespace in front tells them apart. The order of the calls carries
 * meaning, since it is the order of the list: a new reader needs its header included above and its
 * Add call at the place where it should appear.
 */
#include "readers/groups.h"

#include "readers/megafon/center_html_var_1.h"
#include "readers/megafon/center_html_var_2.h"
#include "readers/megafon/dv_html.h"
#include "readers/megafon/federal_txt.h"
#include "readers/megafon/kavkaz_html.h"
// St Petersburg, Siberia, Urals and Volga
#include "readers/megafon/piter_html_var_1.h"
#include "readers/megafon/piter_html_var_2.h"
#include "readers/megafon/povolzhe_html_var_1.h"
#include "readers/megafon/povolzhe_html_var_2.h"
#include "readers/megafon/povolzhe_html_var_3.h"
#include "readers/megafon/povolzhe_mht.h"
#include "readers/megafon/povolzhe_txt.h"
#include "readers/megafon/sibir_html.h"
#include "readers/megafon/ural_html.h"
// Moscow readers
#include "readers/megafon/moscow_html_var1.h"
#include "readers/megafon/moscow_html_var2.h"
#include "readers/megafon/moscow_html_var3.h"
#include "readers/megafon/moscow_html_var4.h"
#include "readers/megafon/moscow_html_var5.h"
#include "readers/megafon/moscow_piter_xml.h"

namespace Korimo::Loaders::Megafon {

// The group's readers, in the order the load window lists them: one Loaders.Add<...>() each.
void RegisterLoaders(TLoaderRegistrar &Loaders) {
    // Moscow readers
    Loaders.Add<Moscow_HTML_var1::TLoader>();
    Loaders.Add<Moscow_HTML_var2::TLoader>();
    Loaders.Add<Moscow_HTML_var3::TLoader>();
    Loaders.Add<Moscow_HTML_var4::TLoader>();
    Loaders.Add<Moscow_HTML_var5::TLoader>();
    Loaders.Add<Moscow_Piter_XML::TLoader>();
    // St Petersburg
    Loaders.Add<Piter_HTML_var_1::TLoader>();
    Loaders.Add<Piter_HTML_var_2::TLoader>();

    // Centre, in two variants, then Caucasus.
    Loaders.Add<Center_HTML_var_1::TLoader>();
    Loaders.Add<Center_HTML_var_2::TLoader>();
    Loaders.Add<Kavkaz_HTML::TLoader>();

    // Urals and Siberia
    Loaders.Add<Ural_HTML::TLoader>();
    Loaders.Add<Sibir_HTML::TLoader>();

    Loaders.Add<DV_HTML::TLoader>();

    // Volga
    Loaders.Add<Povolzhe_TXT::TLoader>();
    // The three HTML variants stand between the text and the MHT reader.
    Loaders.Add<Povolzhe_HTML_var_1::TLoader>();
    Loaders.Add<Povolzhe_HTML_var_2::TLoader>();
    Loaders.Add<Povolzhe_HTML_var_3::TLoader>();
    // Shares its base class with Povolzhe_TXT; the two differ in the layout their constructors
    // pass on.
    Loaders.Add<Povolzhe_MHT::TLoader>();

    // Kept at the end, after the regional readers.
    Loaders.Add<Federal_TXT::TLoader>();
}

} // namespace Korimo::Loaders::Megafon
