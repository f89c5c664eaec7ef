#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>

namespace Platform::Pascal {
class Engine;
}

namespace Korimo::Classes::Plugins::uPSI_Forms {

// The controls, standard controls and forms a script uses to ask its user something (TForm,
// TLabel, TEdit, TMemo, TButton, TCheckBox, TRadioButton, TComboBox, TListBox, TPanel,
// TGroupBox, TScrollBox, TImage, TTimer, TFont, the TColor and modal-result constants, the
// events OnClick, OnDblClick, OnKeyPress, OnChange, OnShow, OnClose and OnTimer) and the
// graphics (TBitmap, TPicture, TCanvas, TPen, TBrush, TRect). The compile-time half declares them
// all. The run-time half binds the graphics here and the window classes through the runtime the
// windows' side installs at start-up; without one (a headless run) a script that makes a window
// fails with a run-time error that says so.
void SIRegister_Forms(Platform::Pascal::Engine &CL);
void RIRegister_Forms(Platform::Pascal::Engine &CL);

// Binds the window classes a compile-time half declared.
using TFormsRuntime = void (*)(Platform::Pascal::Engine &CL);
// Installs the runtime (null: none); returns the previous one.
TFormsRuntime SetFormsRuntime(TFormsRuntime Runtime);

// The text of the run-time error of a headless run.
extern const char *const NoWindowsMessage;

// The object behind TBitmap, TPicture and TCanvas: an image in memory with the canvas's
// drawing state (a TImage shows one).
struct TBitmapData {
    QImage image{1, 1, QImage::Format_RGB32};
    QColor pen = Qt::black;
    QColor brush = Qt::white;
    QFont font;
    QColor fontColor = Qt::black;
    QPoint at;
};

} // namespace Korimo::Classes::Plugins::uPSI_Forms
