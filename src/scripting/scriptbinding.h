#pragma once

#include "platform/pascal/engine.h"

class QWidget;

namespace Korimo::Classes::Plugins {

// A routine declared at compile time whose run-time routine is not bound yet.
Platform::Pascal::HostFunction UnboundRoutine(const QString &className, const QString &member);

// The class a compile-time registration declared; raises std::logic_error when it is missing.
Platform::Pascal::HostClass &DeclaredClass(Platform::Pascal::Engine &CL, const QString &name);

// The event pump of a running script (Engine::setEventPump): processes the application's
// pending events, so its windows stay responsive and their stop buttons can be pressed.
void PumpScriptEvents();

// Frees an object the script owns, as the built-in Free does.
void FreeScriptObject(const Platform::Pascal::Value &self);

// InputQueryStr, InputQueryDbl and InputQueryInt: an input box owned by Parent (may be null)
// that answers whether the value was entered and, if so, sets it. The number inputs ask for a
// number box (Platform::InputFormat) and read "," as "."; an empty or unreadable text answers
// False.
void RegisterInputQueries(Platform::Pascal::Engine &CL, QWidget *Parent);

} // namespace Korimo::Classes::Plugins
