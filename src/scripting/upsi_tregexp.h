#pragma once

namespace Platform::Pascal {
class Engine;
}

namespace Korimo::Classes::Plugins::uPSI_TRegExp {

// The class "TRegExp" for scripts: Create, Free, Expression, Match[i], Exec, ExecNext. The
// compile-time half declares the names and signatures, the run-time half binds the routines;
// a script host calls both.
void SIRegister_TRegExp(Platform::Pascal::Engine &CL);
void RIRegister_TRegExp(Platform::Pascal::Engine &CL);

} // namespace Korimo::Classes::Plugins::uPSI_TRegExp
