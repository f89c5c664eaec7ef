#pragma once

// The dialog service's handler that shows Qt's windows; start-up installs it.

#include "platform/dialogs/dialogs.h"

#include <functional>

class QWidget;

namespace Platform {

class WidgetDialogs final : public IDialogHandler {
public:
    // Without a widget application (a console run) it shows nothing, as the service does
    // without a handler.
    MsgResult Message(const MessageRequest &request) override;
    std::optional<QString> Input(const InputRequest &request) override;
    QStringList OpenFiles(const FileRequest &request) override;
    std::optional<QString> SaveFile(const FileRequest &request) override;
    std::optional<QString> SelectFolder(const FolderRequest &request) override;
    int Exec(QDialog &dialog) override;

    // The one handler of the run.
    static WidgetDialogs &Instance();
    // Makes it the service's handler; returns the one it replaces.
    static IDialogHandler *Install();

    // The window a dialog belongs to: the requested one's window, else the active modal
    // dialog, the active window (a tool window not), or the main window; null when none.
    static QWidget *Owner(QWidget *requested);
    // Centres a window that is about to show and was not placed yet over its owner (the
    // screen when none), inside the owner's screen, and keeps it above a window that stays
    // on top (a progress window).
    static void PlaceOverOwner(QWidget &window, QWidget *owner);

    // The folder an open or save dialog starts in when the caller names none: the one last
    // used for that kind of file (its filter), else the working folder.
    static QString StartFolder(const FileRequest &request);
    // The working folder the open dialogs start in before a folder was used; empty: the
    // current folder.
    static void SetWorkFolder(const QString &folder);

    // The implementation used for text input (the program's input box); an empty function
    // restores the plain Qt one.
    using InputImplementation = std::function<std::optional<QString>(const InputRequest &)>;
    static void SetInputImplementation(InputImplementation implementation);
};

} // namespace Platform
