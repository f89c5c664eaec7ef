#pragma once

// The question after a file is written: "Открыть?"; Yes hands the file to the desktop.

#include <QString>

class QWidget;

namespace Korimo::Forms {

// Asks Question (caption "Открыть?", Yes and No); on Yes opens the file with the desktop.
void OfferToOpen(const QString &Question, const QString &FileName, QWidget *Owner);
// Hands the file to the desktop's application for it; a desktop that cannot open it is told
// in a box naming the file. True when the desktop took it.
bool OpenWithDesktop(const QString &FileName, QWidget *Owner);
// The box's text when the desktop cannot open the file.
QString CannotOpenText(const QString &FileName);

} // namespace Korimo::Forms
