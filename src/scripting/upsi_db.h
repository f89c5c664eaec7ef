#pragma once

namespace Platform::Pascal {
class Engine;
}

namespace Korimo::Classes::Plugins::uPSI_DB {

// The data-set classes scripts reach through queries the host gives them: "TField" (FieldName,
// Value, IsNull, AsString, AsInteger, AsFloat, AsCurrency, AsBoolean) and "TDataSet" (First,
// Next, Prior, Last, Eof, Bof, RecordCount, RecNo, FieldCount, Fields[i], FieldByName,
// Locate, Active, Close). Scripts cannot create either; objects are Platform::TADOQuery and
// Platform::TField.
void SIRegister_DB(Platform::Pascal::Engine &CL);
void RIRegister_DB(Platform::Pascal::Engine &CL);

} // namespace Korimo::Classes::Plugins::uPSI_DB
