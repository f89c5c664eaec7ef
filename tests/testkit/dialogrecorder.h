#pragma once

#include "platform/dialogs/dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace TestKit {

// Records every dialog of Platform::Dialogs while it lives, without a test framework (tools
// and benchmarks use it too). A message box gets the answer that goes on least (OK, No or
// Cancel); an open-file dialog gets the next of the files given to AnswerOpenFiles; every
// other dialog counts as cancelled and is listed by its caption.
//
//   TestKit::DialogRecorder dialogs;
//   loader.LoadDetail(path);
//   dialogs.MessageTexts(); // the texts of the boxes shown, in order
class DialogRecorder final : public Platform::IDialogHandler {
public:
    struct Box {
        QString caption;
        QString text;
        Platform::MsgIcon icon = Platform::MsgIcon::None;
        Platform::MsgButtons buttons = Platform::MsgButtons::Ok;
    };

    DialogRecorder();
    ~DialogRecorder() override;
    DialogRecorder(const DialogRecorder &) = delete;
    DialogRecorder &operator=(const DialogRecorder &) = delete;

    const QList<Box> &Boxes() const { return FBoxes; }
    QStringList MessageTexts() const;
    // "input: caption", "open: caption", ... for each cancelled dialog other than a message box.
    const QStringList &OtherDialogs() const { return FOther; }
    // The next open-file dialogs get these files, one each, in order; the dialogs after them
    // are cancelled again.
    void AnswerOpenFiles(const QStringList &files) { FOpenAnswers = files; }
    // "open: caption" for each open-file dialog that got a file.
    const QStringList &AnsweredDialogs() const { return FAnswered; }
    void Clear();

    Platform::MsgResult Message(const Platform::MessageRequest &request) override;
    std::optional<QString> Input(const Platform::InputRequest &request) override;
    QStringList OpenFiles(const Platform::FileRequest &request) override;
    std::optional<QString> SaveFile(const Platform::FileRequest &request) override;
    std::optional<QString> SelectFolder(const Platform::FolderRequest &request) override;
    // Modal forms go on to the handler this one replaced (a form answerer), else are rejected.
    int Exec(QDialog &dialog) override;

private:
    Platform::IDialogHandler *FPrevious = nullptr;
    QList<Box> FBoxes;
    QStringList FOther;
    QStringList FOpenAnswers;
    QStringList FAnswered;
};

} // namespace TestKit
