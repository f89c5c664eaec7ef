#pragma once

// The dialog service's handler that shows Qt's windows; start-up installs it.

#include "platform/dialogs/dialogs.h"

#include <functional>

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

    // The implementation used for text input (the program's input box); an empty function
    // restores the plain Qt one.
    using InputImplementation = std::function<std::optional<QString>(const InputRequest &)>;
    static void SetInputImplementation(InputImplementation implementation);
};

} // namespace Platform
