#pragma once

#include <QString>

namespace Korimo::Forms::Main {

// Identities of the mailing window, the update check and the about box in the window table.
QString MailDetailsWindowId();
QString CheckUpdateWindowId();
QString AboutBoxWindowId();

// Registers the three kinds: the mailing under "Выполнить" and on the tool bar, the update
// check and the about box under "О программе"; each is one top-level window at a time.
void RegisterHelpWindows();

} // namespace Korimo::Forms::Main
