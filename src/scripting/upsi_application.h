#pragma once

#include "platform/pascal/value.h"

namespace Platform::Pascal {
class Engine;
}

namespace Korimo::Classes::Plugins::uPSI_Application {

// The class "TApplication" of the script variable Application: ProcessMessages and the
// read-only Title. Scripts cannot create one.
void SIRegister_TApplication(Platform::Pascal::Engine &CL);
void RIRegister_TApplication(Platform::Pascal::Engine &CL);
// The application object as the script sees it.
Platform::Pascal::Value ApplicationObject(Platform::Pascal::Engine &CL);

} // namespace Korimo::Classes::Plugins::uPSI_Application
