#pragma once

namespace Platform::Pascal {
class Engine;
}

namespace Korimo::Classes::Plugins::uPSI_TROADOQuery {

// The class "TROADOQuery" for scripts: Open, FieldByName, SQL, DataSet. Needs the data-set
// classes (uPSI_DB) registered first. Objects are TROADOQuery given by the host.
void SIRegister_TROADOQuery(Platform::Pascal::Engine &CL);
void RIRegister_TROADOQuery(Platform::Pascal::Engine &CL);

} // namespace Korimo::Classes::Plugins::uPSI_TROADOQuery
