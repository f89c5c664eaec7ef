#pragma once

#include "platform/dialogs/dialogs.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace TestKit {

// Answers every dialog of Platform::Dialogs while it lives and records each call.
// Answers are queued in the order the dialogs come; a call whose next answer is of another
// kind, or that finds none, fails the test and gets the answer that goes on least (No or
// Cancel). A box with only OK takes no answer from the queue: it is logged and gets OK.
// Answers left unused at destruction fail the test too.
//
//   TestKit::ScriptedDialogs dialogs;
//   dialogs.AnswerMessage(Platform::MsgResult::Yes);
//   window.DeleteSelected();
//   EXPECT_EQ(dialogs.Log().at(0).text, "Удалить?");
class ScriptedDialogs final : public Platform::IDialogHandler {
public:
    enum class Kind { Message, Input, OpenFiles, SaveFile, SelectFolder };

    struct Entry {
        Kind kind = Kind::Message;
        QString caption;
        QString text; // message text or input prompt
        Platform::MsgIcon icon = Platform::MsgIcon::None;
        Platform::MsgButtons buttons = Platform::MsgButtons::Ok;
        QMap<Platform::MsgResult, QString> buttonTexts;
        QWidget *parent = nullptr;
        QString value;      // input's initial value
        QString filter;     // file dialogs, Windows form
        QString initialDir; // file dialogs; folder dialog's start folder
        QString fileName;
        bool multiSelect = false;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    void AnswerMessage(Platform::MsgResult result);
    // nullopt: cancelled.
    void AnswerInput(std::optional<QString> value);
    // Empty: cancelled.
    void AnswerOpen(QStringList files);
    // filterIndex: the 1-based filter chosen (0: the one the dialog proposed).
    void AnswerSave(std::optional<QString> fileName, int filterIndex = 0);
    void AnswerFolder(std::optional<QString> folder);

    // Message boxes without a queued answer get this answer instead of failing.
    void SetDefaultMessageAnswer(Platform::MsgResult result);

    const QList<Entry> &Log() const { return FLog; }
    // The texts of the message boxes, in order.
    QStringList MessageTexts() const;
    int Pending() const { return int(FAnswers.size()); }
    void Clear();

    Platform::MsgResult Message(const Platform::MessageRequest &request) override;
    std::optional<QString> Input(const Platform::InputRequest &request) override;
    QStringList OpenFiles(const Platform::FileRequest &request) override;
    std::optional<QString> SaveFile(const Platform::FileRequest &request) override;
    std::optional<QString> SelectFolder(const Platform::FolderRequest &request) override;
    // Modal forms go on to the handler this one replaced (a form answerer), else are rejected.
    int Exec(QDialog &dialog) override;

private:
    struct Answer {
        Kind kind = Kind::Message;
        Platform::MsgResult result = Platform::MsgResult::Cancel;
        std::optional<QString> text;
        QStringList files;
        int filterIndex = 0;
    };
    std::optional<Answer> Take(Kind kind, const Entry &entry);

    Platform::IDialogHandler *FPrevious = nullptr;
    QList<Answer> FAnswers;
    QList<Entry> FLog;
    std::optional<Platform::MsgResult> FDefaultMessage;
};

const char *KindName(ScriptedDialogs::Kind kind);

} // namespace TestKit
