/*
 * Makes the data-set classes, the report query and the grid known to a script engine. The
 * declarations come first because the run-time halves bind to classes already declared; a grid
 * routine left null is skipped.
 */
#include "scripting/reportclasses.h"
#include "scripting/upsi_db.h"
#include "scripting/upsi_troadoquery.h"

namespace Korimo::Classes::Plugins {

void RegisterReportClasses(Platform::Pascal::Engine &CL, const TReportGridRegistration &Grid) {
    uPSI_DB::SIRegister_DB(CL);
    uPSI_TROADOQuery::SIRegister_TROADOQuery(CL);
    if (Grid.SIRegister_TROMyAdvStringGrid)
        Grid.SIRegister_TROMyAdvStringGrid(CL);
    uPSI_DB::RIRegister_DB(CL);
    uPSI_TROADOQuery::RIRegister_TROADOQuery(CL);
    if (Grid.RIRegister_TROMyAdvStringGrid)
        Grid.RIRegister_TROMyAdvStringGrid(CL);
}

} // namespace Korimo::Classes::Plugins
