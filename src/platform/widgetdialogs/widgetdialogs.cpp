#include "platform/widgetdialogs/widgetdialogs.h"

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

WidgetDialogs::InputImplementation &InputImpl() {
    static WidgetDialogs::InputImplementation impl;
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

void ReportSelectedFilter(const QFileDialog &dialog, const FileRequest &request) {
    if (!request.selectedFilter)
        return;
    const qsizetype index =
        Dialogs::ConvertFilter(request.filter).indexOf(dialog.selectedNameFilter());
    *request.selectedFilter = index >= 0 ? int(index) + 1 : request.filterIndex;
}

// Without a widget application (a console run) no window can show.
bool CanShowWindows() {
    return qobject_cast<QApplication *>(QCoreApplication::instance());
}

} // namespace

MsgResult WidgetDialogs::Message(const MessageRequest &request) {
    if (!CanShowWindows()) {
        qWarning("%s: %s", qUtf8Printable(request.caption), qUtf8Printable(request.text));
        return Dialogs::LeastAnswer(request.buttons);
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
    return Dialogs::LeastAnswer(request.buttons);
}

std::optional<QString> WidgetDialogs::Input(const InputRequest &request) {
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

QStringList WidgetDialogs::OpenFiles(const FileRequest &request) {
    if (!CanShowWindows())
        return {};
    QFileDialog dialog(request.parent, request.caption);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles
                                           : QFileDialog::ExistingFile);
    SetupFileDialog(dialog, request);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    ReportSelectedFilter(dialog, request);
    return dialog.selectedFiles();
}

std::optional<QString> WidgetDialogs::SaveFile(const FileRequest &request) {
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
    ReportSelectedFilter(dialog, request);
    return dialog.selectedFiles().first();
}

std::optional<QString> WidgetDialogs::SelectFolder(const FolderRequest &request) {
    if (!CanShowWindows())
        return std::nullopt;
    const QString dir = QFileDialog::getExistingDirectory(
        request.parent, request.caption, request.directory, QFileDialog::ShowDirsOnly);
    if (dir.isEmpty())
        return std::nullopt;
    return dir;
}

int WidgetDialogs::Exec(QDialog &dialog) {
    if (!CanShowWindows())
        return QDialog::Rejected;
    return dialog.exec();
}

WidgetDialogs &WidgetDialogs::Instance() {
    static WidgetDialogs handler;
    return handler;
}

IDialogHandler *WidgetDialogs::Install() {
    return Dialogs::SetHandler(&Instance());
}

void WidgetDialogs::SetInputImplementation(InputImplementation implementation) {
    InputImpl() = std::move(implementation);
}

} // namespace Platform
