#pragma once

// The table of window kinds the main window builds its menus, tool bar and tabs from. The
// shell registers its own kinds; the libraries of later windows register theirs at start-up.

#include "shell/windowcontext.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace Korimo::Forms {

// The main-window menu a kind's command sits in.
enum class TMenuPlace {
    None,  // no command: other windows open it
    Sprav, // "Справочники"
    Run,   // "Выполнить"
    Admin, // "Инструменты Администратора"
    About  // "О программе" (plain commands, never shown as pressed)
};

// How the main window shows a new window of the kind.
enum class TWindowShow {
    MdiChild, // a child of the MDI area with its tab
    TopLevel, // a window of its own, freed when closed
    Modal     // shown modally, freed when it ends
};

// Creates a window of the kind for the context, as a child of Owner (null: a top-level
// window); null when it cannot.
using TWindowFactory = std::function<QWidget *(const TWindowContext &Context, QWidget *Owner)>;

struct TWindowKind {
    QString Id; // identity, unique in the table
    TMenuPlace MenuPlace = TMenuPlace::None;
    QString MenuCaption;
    QString Hint;         // the command's tool tip; the caption when empty
    bool ToolBar = false; // the command is on the tool bar too
    int TabImage = -1;    // the main window's tab image (TfrmMain::TabImage), -1 none
    QString Icon;         // the command's image (ResourceIcon); empty: the tab image
    bool Single = true;   // at most one window at a time: the command shows the one there is
    TWindowShow Show = TWindowShow::MdiChild;
    TWindowFactory Factory;
    // Runs each time the command has shown the window (e.g. to read it again); may be empty.
    std::function<void(QWidget *Window)> OnShow;
};

class TWindowTable {
public:
    TWindowTable() = delete;

    // Adds a kind, or replaces the kind of the same identity in its place; a kind without
    // identity or factory is refused (false).
    static bool Register(TWindowKind Kind);
    static void Unregister(const QString &Id);
    // Null when no kind has that identity; valid until the table changes.
    static const TWindowKind *Find(const QString &Id);
    // In the order of registration.
    static QList<TWindowKind> Kinds();

    // A window of the kind, made by its factory; null when there is no such kind.
    static QWidget *Create(const QString &Id, const TWindowContext &Context,
                           QWidget *Owner = nullptr);
};

} // namespace Korimo::Forms
