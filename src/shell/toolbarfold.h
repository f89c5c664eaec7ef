#pragma once

class QMenu;
class QToolBar;

namespace Korimo::Forms::Main {

// The extension button ("»") of a tool bar too narrow for its commands opens a menu of the
// commands that do not fit (a button with a menu of its own gives that menu). The menu is
// returned for the caller to look at; it belongs to the tool bar.
QMenu *FoldCommandsIntoMenu(QToolBar *Bar);

} // namespace Korimo::Forms::Main
