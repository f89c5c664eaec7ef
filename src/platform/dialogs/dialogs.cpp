#include "platform/dialogs/dialogs.h"

#include <QCoreApplication>
#include <QVariant>

namespace Platform {

namespace {

// Without a handler nothing can show: a message is logged and gets the answer that goes on
// least, every other dialog counts as cancelled.
class ConsoleDialogHandler final : public IDialogHandler {
public:
    // The answer comes from LeastAnswer, so Question asked without a handler returns false and the
    // caller takes its "no" branch.
    MsgResult Message(const MessageRequest &request) override {
        qWarning("%s: %s", qUtf8Printable(request.caption), qUtf8Printable(request.text));
        return Dialogs::LeastAnswer(request.buttons);
    }
    std::optional<QString> Input(const InputRequest &) override { return std::nullopt; }
    QStringList OpenFiles(const FileRequest &) override { return {}; }
    std::optional<QString> SaveFile(const FileRequest &) override { return std::nullopt; }
    std::optional<QString> SelectFolder(const FolderRequest &) override { return std::nullopt; }
};

// Built at the first call, so it is ready even for a message sent while other static objects are
// being initialised.
ConsoleDialogHandler &ConsoleHandler() {
    static ConsoleDialogHandler handler;
    return handler;
}

// Returns the pointer by reference so that SetHandler can write it. The handler is not owned:
// whoever installs one must take it out before destroying it, or the next dialog calls into a dead
// object.
IDialogHandler *&Current() {
    static IDialogHandler *current = nullptr;
    return current;
}

IDialogHandler &Active() {
    return Current() ? *Current() : ConsoleHandler();
}

QString &SetTitle() {
    static QString title;
    return title;
}

} // namespace

// The default for handlers that show no windows, the console one included. The number is written
// out because QDialog is only declared here; including it would tie this half to Qt Widgets.
int IDialogHandler::Exec(QDialog &) {
    return 0; // QDialog::Rejected
}

MsgResult Dialogs::LeastAnswer(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::Ok:
        return MsgResult::Ok;
    case MsgButtons::YesNo:
        return MsgResult::No;
    // OkCancel and YesNoCancel come here. A new button set without Cancel needs a case of its own,
    // or callers get an answer that was not offered.
    default:
        return MsgResult::Cancel;
    }
}

// An empty title takes the setting back, and ApplicationTitle falls through to Qt's names again.
void Dialogs::SetApplicationTitle(const QString &title) {
    SetTitle() = title;
}

QString Dialogs::ApplicationTitle() {
    if (!SetTitle().isEmpty())
        return SetTitle();
    // A GUI application's display name; without one the application name, as Qt does.
    if (const QCoreApplication *app = QCoreApplication::instance()) {
        // Read by property name because the display name belongs to QGuiApplication, which is not
        // in Qt Core. A plain QCoreApplication has no such property and gives an invalid QVariant.
        const QVariant name = app->property("applicationDisplayName");
        if (name.isValid())
            return name.toString();
    }
    return QCoreApplication::applicationName();
}

MsgResult Dialogs::Message(const MessageRequest &request) {
    return Active().Message(request);
}

MsgResult Dialogs::MessageBox(const QString &text, const QString &caption, MsgIcon icon,
                              MsgButtons buttons, QWidget *parent) {
    MessageRequest request;
    request.parent = parent;
    request.caption = caption;
    request.text = text;
    request.icon = icon;
    request.buttons = buttons;
    return Message(request);
}

void Dialogs::Information(const QString &text, const QString &caption, QWidget *parent) {
    MessageBox(text, caption, MsgIcon::Information, MsgButtons::Ok, parent);
}

void Dialogs::Warning(const QString &text, const QString &caption, QWidget *parent) {
    MessageBox(text, caption, MsgIcon::Warning, MsgButtons::Ok, parent);
}

void Dialogs::Error(const QString &text, const QString &caption, QWidget *parent) {
    MessageBox(text, caption, MsgIcon::Error, MsgButtons::Ok, parent);
}

// Whatever is not Yes counts as no, so a handler that answers Cancel is a refusal too.
bool Dialogs::Question(const QString &text, const QString &caption, QWidget *parent) {
    return MessageBox(text, caption, MsgIcon::Question, MsgButtons::YesNo, parent) ==
           MsgResult::Yes;
}

void Dialogs::ShowMessage(const QString &text, QWidget *parent) {
    MessageBox(text, ApplicationTitle(), MsgIcon::None, MsgButtons::Ok, parent);
}

std::optional<QString> Dialogs::Input(const InputRequest &request) {
    return Active().Input(request);
}

// value is written only after a confirmed answer. An empty text that was confirmed still returns
// true and clears value, which differs from cancelling.
bool Dialogs::InputQuery(const QString &caption, const QString &prompt, QString &value,
                         QWidget *parent) {
    InputRequest request;
    request.parent = parent;
    request.caption = caption;
    request.prompt = prompt;
    request.value = value;
    const std::optional<QString> answer = Input(request);
    if (!answer)
        return false;
    value = *answer;
    return true;
}

QStringList Dialogs::OpenFiles(const FileRequest &request) {
    return Active().OpenFiles(request);
}

// multiSelect keeps its default of false; should a handler return several files all the same, the
// first one is taken.
QString Dialogs::OpenFile(const QString &caption, const QString &filter, const QString &initialDir,
                          QWidget *parent) {
    FileRequest request;
    request.parent = parent;
    request.caption = caption;
    request.filter = filter;
    request.initialDir = initialDir;
    const QStringList files = OpenFiles(request);
    return files.isEmpty() ? QString() : files.first();
}

std::optional<QString> Dialogs::SaveFile(const FileRequest &request) {
    return Active().SaveFile(request);
}

// Works as InputQuery does: directory is both the proposal and the result, and keeps its value
// when the choice is cancelled.
bool Dialogs::SelectDirectory(const QString &caption, QString &directory, QWidget *parent) {
    FolderRequest request;
    request.parent = parent;
    request.caption = caption;
    request.directory = directory;
    const std::optional<QString> answer = Active().SelectFolder(request);
    if (!answer)
        return false;
    directory = *answer;
    return true;
}

int Dialogs::Exec(QDialog &dialog) {
    return Active().Exec(dialog);
}

// Returns null, not the console handler, when none was installed. Passing the result back to
// SetHandler restores the former state, so temporary handlers can be nested if they are removed in
// reverse order.
IDialogHandler *Dialogs::SetHandler(IDialogHandler *handler) {
    IDialogHandler *previous = Current();
    Current() = handler;
    return previous;
}

IDialogHandler *Dialogs::Handler() {
    return &Active();
}

// Reads the parts in pairs of description and masks. "|*.csv; *.txt;*.csv" has an empty
// description and a repeated mask: the masks become "*.csv" and "*.txt", and joined they also
// serve as the description, giving "*.csv *.txt (*.csv *.txt)".
QStringList Dialogs::ConvertFilter(const QString &windowsFilter) {
    QStringList result;
    if (windowsFilter.trimmed().isEmpty())
        return result;
    const QStringList parts = windowsFilter.split(QLatin1Char('|'));
    for (int i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        // A description without its mask serves as the mask.
        const QString maskText = i + 1 < parts.size() ? parts[i + 1] : parts[i];
        QStringList masks;
        for (QString mask : maskText.split(QLatin1Char(';'))) {
            mask = mask.trimmed();
            if (mask.isEmpty())
                continue;
            if (mask == QLatin1String("*.*"))
                mask = QStringLiteral("*");
            // Tested after "*.*" has become "*", so "*;*.*" gives a single "*".
            if (!masks.contains(mask))
                masks.append(mask);
        }
        // Drops a pair without masks, such as the empty part a trailing "|" leaves behind.
        if (masks.isEmpty())
            continue;
        result.append((description.isEmpty() ? masks.join(QLatin1Char(' ')) : description) +
                      QLatin1String(" (") + masks.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return result;
}

} // namespace Platform
