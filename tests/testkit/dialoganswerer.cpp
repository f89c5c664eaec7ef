/*
 * Answers the program's dialogs in tests from a queue of scripted answers and logs the requests.
 * Each request method copies its request into a log entry and hands it to Take, which picks the
 * answer or reports a test failure; the method then turns a missing answer into a cancelled or
 * least result. The object is the active handler from construction to destruction, so it must
 * exist before the code that opens dialogs runs.
 */
#include "dialoganswerer.h"

#include <QDialog>

#include <gtest/gtest.h>

namespace TestKit {

using Platform::MsgButtons;
using Platform::MsgResult;

const char *KindName(ScriptedDialogs::Kind kind) {
    switch (kind) {
    case ScriptedDialogs::Kind::Message:
        return "message box";
    case ScriptedDialogs::Kind::Input:
        return "input";
    case ScriptedDialogs::Kind::OpenFiles:
        return "open dialog";
    case ScriptedDialogs::Kind::SaveFile:
        return "save dialog";
    case ScriptedDialogs::Kind::SelectFolder:
        return "folder dialog";
    }
    return "?";
}

// The handler replaced here is kept and put back by the destructor, so nested objects must be
// destroyed in the reverse order of their creation.
ScriptedDialogs::ScriptedDialogs() : FPrevious(Platform::Dialogs::SetHandler(this)) {}

ScriptedDialogs::~ScriptedDialogs() {
    Platform::Dialogs::SetHandler(FPrevious);
    // An answer left over means an expected dialog never came, which fails the test.
    for (const Answer &answer : FAnswers)
        ADD_FAILURE() << "unused scripted answer for a " << KindName(answer.kind);
}

void ScriptedDialogs::AnswerMessage(MsgResult result) {
    Answer a;
    a.kind = Kind::Message;
    a.result = result;
    FAnswers.append(a);
}

// An empty value reaches the caller as it is, like a cancelled input, and without the failure that
// a missing answer would report.
void ScriptedDialogs::AnswerInput(std::optional<QString> value) {
    Answer a;
    a.kind = Kind::Input;
    a.text = std::move(value);
    FAnswers.append(a);
}

void ScriptedDialogs::AnswerOpen(QStringList files) {
    Answer a;
    a.kind = Kind::OpenFiles;
    a.files = std::move(files);
    FAnswers.append(a);
}

void ScriptedDialogs::AnswerSave(std::optional<QString> fileName, int filterIndex) {
    Answer a;
    a.kind = Kind::SaveFile;
    a.text = std::move(fileName);
    a.filterIndex = filterIndex;
    FAnswers.append(a);
}

void ScriptedDialogs::AnswerFolder(std::optional<QString> folder) {
    Answer a;
    a.kind = Kind::SelectFolder;
    a.text = std::move(folder);
    FAnswers.append(a);
}

void ScriptedDialogs::SetDefaultMessageAnswer(MsgResult result) {
    FDefaultMessage = result;
}

// Includes boxes with only OK, which are logged though they take no answer.
QStringList ScriptedDialogs::MessageTexts() const {
    QStringList texts;
    for (const Entry &e : FLog)
        if (e.kind == Kind::Message)
            texts.append(e.text);
    return texts;
}

// Dropped answers are no longer reported as unused by the destructor. The default message answer
// stays set.
void ScriptedDialogs::Clear() {
    FAnswers.clear();
    FLog.clear();
}

// Logs first, so even a request that fails is in the log. An empty result does not by itself mean
// failure: the caller decides what it stands for.
std::optional<ScriptedDialogs::Answer> ScriptedDialogs::Take(Kind kind, const Entry &entry) {
    FLog.append(entry);
    // A box with only OK has nothing to choose: it takes no answer.
    if (kind == Kind::Message && entry.buttons == MsgButtons::Ok)
        return std::nullopt;
    // Only the front of the queue is looked at, so answers must be scripted in the order the
    // dialogs come. One of another kind is not skipped but stays queued.
    if (!FAnswers.isEmpty() && FAnswers.first().kind == kind)
        return FAnswers.takeFirst();
    // Tried after the queue, so a scripted answer wins over the default. With a default set, a
    // message box that comes while a save answer is first gets the default and leaves the save
    // answer waiting.
    if (kind == Kind::Message && FDefaultMessage)
        return std::nullopt;
    if (FAnswers.isEmpty())
        ADD_FAILURE() << "no scripted answer for the " << KindName(kind) << " \""
                      << entry.caption.toStdString() << "\": " << entry.text.toStdString();
    else
        ADD_FAILURE() << "the " << KindName(kind) << " \"" << entry.caption.toStdString()
                      << "\" came where a " << KindName(FAnswers.first().kind)
                      << " was expected: " << entry.text.toStdString();
    return std::nullopt;
}

MsgResult ScriptedDialogs::Message(const Platform::MessageRequest &request) {
    Entry e;
    e.parent = request.parent;
    e.kind = Kind::Message;
    e.caption = request.caption;
    e.text = request.text;
    e.icon = request.icon;
    e.buttons = request.buttons;
    e.buttonTexts = request.buttonTexts;
    const std::optional<Answer> answer = Take(Kind::Message, e);
    if (answer)
        return answer->result;
    // Take also returns nothing for a box with only OK, so the buttons are checked again;
    // otherwise a default meant for questions would be returned for a box that does not offer it.
    if (FDefaultMessage && request.buttons != MsgButtons::Ok)
        return *FDefaultMessage;
    return Platform::Dialogs::LeastAnswer(request.buttons);
}

std::optional<QString> ScriptedDialogs::Input(const Platform::InputRequest &request) {
    Entry e;
    e.parent = request.parent;
    e.kind = Kind::Input;
    e.caption = request.caption;
    e.text = request.prompt;
    e.value = request.value;
    const std::optional<Answer> answer = Take(Kind::Input, e);
    // Empty both when the script gave an empty value and when no answer matched; only the second
    // has reported a failure.
    return answer ? answer->text : std::nullopt;
}

QStringList ScriptedDialogs::OpenFiles(const Platform::FileRequest &request) {
    Entry e;
    e.parent = request.parent;
    e.kind = Kind::OpenFiles;
    e.caption = request.caption;
    e.filter = request.filter;
    e.initialDir = request.initialDir;
    e.fileName = request.fileName;
    e.multiSelect = request.multiSelect;
    const std::optional<Answer> answer = Take(Kind::OpenFiles, e);
    return answer ? answer->files : QStringList();
}

std::optional<QString> ScriptedDialogs::SaveFile(const Platform::FileRequest &request) {
    Entry e;
    e.parent = request.parent;
    e.kind = Kind::SaveFile;
    e.caption = request.caption;
    e.filter = request.filter;
    e.initialDir = request.initialDir;
    e.fileName = request.fileName;
    const std::optional<Answer> answer = Take(Kind::SaveFile, e);
    // The filter is written back only when a file name is returned, so a cancelled save leaves the
    // caller's value alone. A scripted index of 2 gives 2; 0 gives the index the request came
    // with.
    if (answer && answer->text && request.selectedFilter)
        *request.selectedFilter =
            answer->filterIndex > 0 ? answer->filterIndex : request.filterIndex;
    return answer ? answer->text : std::nullopt;
}

std::optional<QString> ScriptedDialogs::SelectFolder(const Platform::FolderRequest &request) {
    Entry e;
    e.parent = request.parent;
    e.kind = Kind::SelectFolder;
    e.caption = request.caption;
    e.initialDir = request.directory;
    const std::optional<Answer> answer = Take(Kind::SelectFolder, e);
    return answer ? answer->text : std::nullopt;
}

// Not scripted or logged: the dialog goes to the handler that was active before, and counts as
// rejected when there was none.
int ScriptedDialogs::Exec(QDialog &dialog) {
    return FPrevious ? FPrevious->Exec(dialog) : int(QDialog::Rejected);
}

} // namespace TestKit
