#pragma once

// What makes the windows read as a Russian desktop program: Qt's own Russian texts for the
// standard dialogs and buttons, and disabled text that stays readable on the program's
// backgrounds.

#include <QColor>
#include <QList>

class QPalette;

namespace Korimo::Forms::DesktopLook {

// Installs Qt's Russian translations (qtbase_ru from Qt's translations folder) once; true
// when they are installed.
bool LoadQtTranslations();

// The background disabled text is drawn on besides the palette's own: the darkest tone of
// the texture of the main window and of the load window.
QColor TextureBackground();

// Contrast ratio of two colours (1 to 21), from their relative luminance.
double Contrast(const QColor &a, const QColor &b);

// Disabled window, button and edit text dark enough for a contrast of at least 3 against
// the palette's backgrounds and the texture, still lighter than enabled text.
void MakeDisabledTextReadable(QPalette &palette);

// Both on the running application: the translations and its palette.
void Apply();

} // namespace Korimo::Forms::DesktopLook
