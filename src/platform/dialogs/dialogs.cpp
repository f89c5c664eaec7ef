#include "platform/dialogs/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace Platform {

namespace {

QString DisplayText(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString Suffix(QString ext) {
    if (ext.startsWith(QLatin1String("*.")))
        ext.remove(0, 2);
    else if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    return ext.contains(QLatin1Char('*')) ? QString() : ext;
}

Dialogs::InputImplementation &InputImpl() {
    static Dialogs::InputImplementation impl;
    return impl;
}

void SetupFileDialog(QFileDialog &dialog, const FileRequest &request) {
    const QStringList filters = Dialogs::ConvertFilter(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const int index = request.filterIndex - 1;
        dialog.selectNameFilter(filters.value(index >= 0 && index < filters.size() ? index : 0));
    }
    if (!request.initialDir.isEmpty())
        dialog.setDirectory(request.initialDir);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
}

// The answer that goes on least: OK alone, else No or Cancel.
MsgResult LeastAnswer(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::Ok:
        return MsgResult::Ok;
    case MsgButtons::YesNo:
        return MsgResult::No;
    default:
        return MsgResult::Cancel;
    }
}

// Without a widget application (a console run) no window can show.
bool CanShowWindows() {
    return qobject_cast<QApplication *>(QCoreApplication::instance());
}

class QtDialogHandler final : public IDialogHandler {
public:
    MsgResult Message(const MessageRequest &request) override {
        if (!CanShowWindows()) {
            qWarning("%s: %s", qUtf8Printable(request.caption), qUtf8Printable(request.text));
            return LeastAnswer(request.buttons);
        }
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        switch (request.icon) {
        case MsgIcon::None:
            break;
        case MsgIcon::Information:
            icon = QMessageBox::Information;
            break;
        case MsgIcon::Warning:
            icon = QMessageBox::Warning;
            break;
        case MsgIcon::Error:
            icon = QMessageBox::Critical;
            break;
        case MsgIcon::Question:
            icon = QMessageBox::Question;
            break;
        }
        QMessageBox box(icon, DisplayText(request.caption), DisplayText(request.text),
                        QMessageBox::NoButton, request.parent);
        box.setTextFormat(Qt::PlainText);
        struct Item {
            MsgResult result;
            QMessageBox::StandardButton button;
        };
        QList<Item> items;
        switch (request.buttons) {
        case MsgButtons::Ok:
            items = {{MsgResult::Ok, QMessageBox::Ok}};
            break;
        case MsgButtons::OkCancel:
            items = {{MsgResult::Ok, QMessageBox::Ok}, {MsgResult::Cancel, QMessageBox::Cancel}};
            break;
        case MsgButtons::YesNo:
            items = {{MsgResult::Yes, QMessageBox::Yes}, {MsgResult::No, QMessageBox::No}};
            break;
        case MsgButtons::YesNoCancel:
            items = {{MsgResult::Yes, QMessageBox::Yes},
                     {MsgResult::No, QMessageBox::No},
                     {MsgResult::Cancel, QMessageBox::Cancel}};
            break;
        }
        for (const Item &item : items) {
            QPushButton *button = box.addButton(item.button);
            const auto text = request.buttonTexts.constFind(item.result);
            if (text != request.buttonTexts.cend())
                button->setText(*text);
        }
        // The first button is the default one, as on Windows.
        box.setDefaultButton(items.first().button);
        box.exec();
        const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
        for (const Item &item : items)
            if (item.button == pressed)
                return item.result;
        // Closed without a button.
        return LeastAnswer(request.buttons);
    }

    std::optional<QString> Input(const InputRequest &request) override {
        if (InputImpl())
            return InputImpl()(request);
        if (!CanShowWindows())
            return std::nullopt;
        QInputDialog dialog(request.parent);
        dialog.setWindowTitle(request.caption);
        dialog.setLabelText(request.prompt);
        if (request.font)
            dialog.setFont(*request.font);
        if (!request.values.isEmpty()) {
            dialog.setComboBoxItems(request.values);
            dialog.setComboBoxEditable(true);
        } else if (request.lines > 1) {
            dialog.setOption(QInputDialog::UsePlainTextEditForTextInput);
        } else if (request.password) {
            dialog.setTextEchoMode(QLineEdit::Password);
        }
        dialog.setTextValue(request.value);
        if (request.maxLength > 0)
            for (QLineEdit *edit : dialog.findChildren<QLineEdit *>())
                edit->setMaxLength(request.maxLength);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        QString value = dialog.textValue();
        if (request.maxLength > 0)
            value.truncate(request.maxLength);
        return value;
    }

    QStringList OpenFiles(const FileRequest &request) override {
        if (!CanShowWindows())
            return {};
        QFileDialog dialog(request.parent, request.caption);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles
                                               : QFileDialog::ExistingFile);
        SetupFileDialog(dialog, request);
        if (dialog.exec() != QDialog::Accepted)
            return {};
        return dialog.selectedFiles();
    }

    std::optional<QString> SaveFile(const FileRequest &request) override {
        if (!CanShowWindows())
            return std::nullopt;
        QFileDialog dialog(request.parent, request.caption);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The callers ask before replacing a file themselves.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        const QString suffix = Suffix(request.defaultExt);
        if (!suffix.isEmpty())
            dialog.setDefaultSuffix(suffix);
        SetupFileDialog(dialog, request);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().first();
    }

    std::optional<QString> SelectFolder(const FolderRequest &request) override {
        if (!CanShowWindows())
            return std::nullopt;
        const QString dir = QFileDialog::getExistingDirectory(
            request.parent, request.caption, request.directory, QFileDialog::ShowDirsOnly);
        if (dir.isEmpty())
            return std::nullopt;
        return dir;
    }
};

QtDialogHandler &QtHandler() {
    static QtDialogHandler handler;
    return handler;
}

IDialogHandler *&Current() {
    static IDialogHandler *current = nullptr;
    return current;
}

IDialogHandler &Active() {
    return Current() ? *Current() : QtHandler();
}

} // namespace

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

bool Dialogs::Question(const QString &text, const QString &caption, QWidget *parent) {
    return MessageBox(text, caption, MsgIcon::Question, MsgButtons::YesNo, parent) ==
           MsgResult::Yes;
}

void Dialogs::ShowMessage(const QString &text, QWidget *parent) {
    MessageBox(text, QGuiApplication::applicationDisplayName(), MsgIcon::None, MsgButtons::Ok,
               parent);
}

std::optional<QString> Dialogs::Input(const InputRequest &request) {
    return Active().Input(request);
}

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

IDialogHandler *Dialogs::SetHandler(IDialogHandler *handler) {
    IDialogHandler *previous = Current();
    Current() = handler;
    return previous;
}

IDialogHandler *Dialogs::Handler() {
    return &Active();
}

void Dialogs::SetInputImplementation(InputImplementation implementation) {
    InputImpl() = std::move(implementation);
}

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
            if (!masks.contains(mask))
                masks.append(mask);
        }
        if (masks.isEmpty())
            continue;
        result.append((description.isEmpty() ? masks.join(QLatin1Char(' ')) : description) +
                      QLatin1String(" (") + masks.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return result;
}

} // namespace Platform
