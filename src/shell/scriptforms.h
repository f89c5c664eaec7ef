#pragma once

// The windows a script may show (the forms classes that scripting declares), bound to Qt
// widgets: a TForm is a dialog that ShowModal runs; its controls are the matching widgets.

#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace Platform::Pascal {
class Engine;
class Value;
} // namespace Platform::Pascal

namespace Korimo::Forms::ScriptForms {

// Installs the widgets as the scripts' forms runtime (start-up does it once).
void InstallScriptForms();
// Binds the widgets into an engine whose forms classes are declared (a host that always runs
// in a window may do so itself).
void BindScriptForms(Platform::Pascal::Engine &CL);
// An existing window as a script's TForm (the script cannot free it).
Platform::Pascal::Value WindowObject(Platform::Pascal::Engine &CL, QWidget *Window);

// Tests answer a script's ShowModal through this seam: the answerer gets the shown dialog
// (its controls found by their texts or types), may change them or click its buttons, and
// returns the modal result. Returns the previous answerer; an empty one runs the dialog.
using TModalAnswerer = std::function<int(QDialog &Form)>;
TModalAnswerer SetModalAnswerer(TModalAnswerer Answerer);

} // namespace Korimo::Forms::ScriptForms
