#pragma once

namespace Platform::Pascal {
class Engine;
}

namespace Korimo::Classes::Plugins {

// The result grid of the custom reports is a widget, so its script binding lives with the
// report windows. A report host registers, after the standard imports:
//   SIRegister_TROADOQuery, then SIRegister_TROMyAdvStringGrid (compile time),
//   RIRegister_TROADOQuery, then RIRegister_TROMyAdvStringGrid (run time),
// the query first because the grid's LoadFromQuery names it. RegisterReportClasses keeps that
// order and calls the grid's routines given here.
struct TReportGridRegistration {
    void (*SIRegister_TROMyAdvStringGrid)(Platform::Pascal::Engine &CL) = nullptr;
    void (*RIRegister_TROMyAdvStringGrid)(Platform::Pascal::Engine &CL) = nullptr;
};

// The data-set classes, TROADOQuery and the grid, compile-time halves then run-time halves.
void RegisterReportClasses(Platform::Pascal::Engine &CL, const TReportGridRegistration &Grid);

} // namespace Korimo::Classes::Plugins
