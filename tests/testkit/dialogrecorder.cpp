/*
 * Takes over as the handler of Platform::Dialogs from construction to destruction, so that code
 * which opens dialogs runs on without a user. The overrides note the call and return an answer at
 * once, except Exec, which notes nothing and passes the form on. Message boxes are kept whole,
 * other dialogs as a prefix and caption.
 */
#include "testkit/dialogrecorder.h"

namespace TestKit {

using Platform::MsgButtons;
using Platform::MsgResult;

DialogRecorder::DialogRecorder() : FPrevious(Platform::Dialogs::SetHandler(this)) {}

DialogRecorder::~DialogRecorder() {
    // Puts back the replaced handler whatever is installed by now, so nested handlers must be
    // destroyed in reverse order of creation.
    Platform::Dialogs::SetHandler(FPrevious);
}

QStringList DialogRecorder::MessageTexts() const {
    QStringList texts;
    for (const Box &box : FBoxes)
        texts.append(box.text);
    return texts;
}

// Also drops queued files not yet handed out; call AnswerOpenFiles again afterwards.
void DialogRecorder::Clear() {
    FBoxes.clear();
    FOther.clear();
    FOpenAnswers.clear();
    FAnswered.clear();
}

MsgResult DialogRecorder::Message(const Platform::MessageRequest &request) {
    FBoxes.append({request.caption, request.text, request.icon, request.buttons});
    return Platform::Dialogs::LeastAnswer(request.buttons);
}

std::optional<QString> DialogRecorder::Input(const Platform::InputRequest &request) {
    FOther.append(QStringLiteral("input: ") + request.caption);
    return std::nullopt;
}

QStringList DialogRecorder::OpenFiles(const Platform::FileRequest &request) {
    if (!FOpenAnswers.isEmpty()) {
        FAnswered.append(QStringLiteral("open: ") + request.caption);
        return {FOpenAnswers.takeFirst()};
    }
    FOther.append(QStringLiteral("open: ") + request.caption);
    return {};
}

std::optional<QString> DialogRecorder::SaveFile(const Platform::FileRequest &request) {
    FOther.append(QStringLiteral("save: ") + request.caption);
    return std::nullopt;
}

std::optional<QString> DialogRecorder::SelectFolder(const Platform::FolderRequest &request) {
    FOther.append(QStringLiteral("folder: ") + request.caption);
    return std::nullopt;
}

int DialogRecorder::Exec(QDialog &dialog) {
    return FPrevious ? FPrevious->Exec(dialog) : 0; // rejected
}

} // namespace TestKit
