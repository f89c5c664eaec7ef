#pragma once

namespace Platform::Pascal {
class Engine;
}

namespace Korimo::Classes::Plugins::uPSI_Forms {

// The controls, standard controls and forms a script uses to ask its user something (TForm,
// TLabel, TEdit, TMemo, TButton, TCheckBox, TRadioButton, TComboBox, TListBox, TPanel,
// TGroupBox, TFont, the TColor and modal-result constants) and the graphics (TBitmap, TCanvas,
// TPen, TBrush, TRect). The compile-time half declares them all. The run-time half binds the
// graphics here and the window classes through the runtime the windows' side installs at
// start-up; without one (a headless run) a script that makes a window fails with a run-time
// error that says so.
void SIRegister_Forms(Platform::Pascal::Engine &CL);
void RIRegister_Forms(Platform::Pascal::Engine &CL);

// Binds the window classes a compile-time half declared.
using TFormsRuntime = void (*)(Platform::Pascal::Engine &CL);
// Installs the runtime (null: none); returns the previous one.
TFormsRuntime SetFormsRuntime(TFormsRuntime Runtime);

// The text of the run-time error of a headless run.
extern const char *const NoWindowsMessage;

} // namespace Korimo::Classes::Plugins::uPSI_Forms
