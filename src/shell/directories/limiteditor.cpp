/*
 * Edits one limit in a modal dialog where a fixed phrase in the box stands for no limit. EditLimit
 * fills the box, runs the dialog and turns the text back into digits or an empty string; ReadInt64
 * gives -1 for whatever is not a number, the phrase included, and that value means no limit on the
 * way out. Key presses in the box pass through eventFilter to edStrKeyPress, which decides whether
 * the box gets them.
 */
#include "shell/directories/limiteditor.h"

#include "forms/formmethods.h"
#include "platform/dialogs/dialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Korimo::Forms::Editors::LimitEditor {

using Classes::Common::FormMethods;

namespace {

const QString kSection = QStringLiteral("StrEdit");

// The text read as a 64-bit integer, -1 when it is none.
qint64 ReadInt64(const QString &text) {
    // Blanks around the number are dropped; an empty text, letters and a number beyond 64 bits all
    // give -1.
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : -1;
}

} // namespace

TfrmLimitEditor::TfrmLimitEditor(QWidget *owner) : QDialog(owner) {
    setWindowFlag(Qt::Tool);
    setWindowTitle(QStringLiteral("Редактор"));
    lblPrompt = new QLabel(this);
    QFont bold = lblPrompt->font();
    bold.setBold(true);
    lblPrompt->setFont(bold);
    edStr = new QLineEdit(this);
    edStr->setMinimumWidth(393);
    edStr->installEventFilter(this);
    bnOK = new QPushButton(QStringLiteral("ОК"), this);
    bnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    bnNoLimit = new QPushButton(NoLimitText(), this);
    FormMethods::SetObjectNames({
        {lblPrompt, "lblPrompt"},
        {edStr, "edStr"},
        {bnOK, "bnOK"},
        {bnCancel, "bnCancel"},
        {bnNoLimit, "bnNoLimit"},
    });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(bnNoLimit);
    buttons->addStretch(1);
    buttons->addWidget(bnOK);
    buttons->addWidget(bnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(lblPrompt);
    layout->addWidget(edStr);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(bnOK, &QPushButton::clicked, this, &TfrmLimitEditor::bnOKClick);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(bnNoLimit, &QPushButton::clicked, this, &TfrmLimitEditor::bnNoLimitClick);
    FormMethods::LoadFormPosition(this, kSection, true);
}

TfrmLimitEditor::~TfrmLimitEditor() {
    FormMethods::SaveFormPosition(this, kSection);
}

bool TfrmLimitEditor::EditLimit(QString &Limit, const QString &Caption, const QString &Prompt) {
    setWindowTitle(Caption);
    lblPrompt->setText(Prompt);
    Limit = Limit.trimmed();
    bool ok = false;
    const qint64 v = Limit.toLongLong(&ok);
    // An empty, unreadable or negative limit is shown as no limit: "500" appears as 500, while
    // "-3" and "abc" appear as the phrase.
    edStr->setText(Limit.isEmpty() || !ok || v < 0 ? NoLimitText() : Limit);
    if (Platform::Dialogs::Exec(*this) != QDialog::Accepted)
        return false;
    const qint64 read = ReadInt64(edStr->text());
    // The number is written anew, so "007" comes back as "7".
    Limit = read == -1 ? QString() : QString::number(read);
    return true;
}

void TfrmLimitEditor::bnNoLimitClick() {
    edStr->setText(NoLimitText());
}

void TfrmLimitEditor::bnOKClick() {
    // Checked first, because the phrase reads as -1 and would be refused below as a wrong limit.
    if (edStr->text() == NoLimitText()) {
        accept();
        return;
    }
    if (ReadInt64(edStr->text()) < 0) {
        Platform::Dialogs::MessageBox(QStringLiteral("Неправильный лимит!"),
                                      QStringLiteral("Ошибка"), Platform::MsgIcon::Error,
                                      Platform::MsgButtons::Ok, this);
        return;
    }
    accept();
}

bool TfrmLimitEditor::edStrKeyPress(QChar Key) {
    if (Key == QChar(13)) {
        accept();
        return false;
    }
    if (Key == QChar(27)) {
        reject();
        return false;
    }
    // True lets the key through to the box.
    return (Key >= QLatin1Char('0') && Key <= QLatin1Char('9')) || Key == QChar(8);
}

bool TfrmLimitEditor::eventFilter(QObject *watched, QEvent *event) {
    if (watched == edStr && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        QChar ch;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            ch = QChar(13);
            break;
        case Qt::Key_Escape:
            ch = QChar(27);
            break;
        case Qt::Key_Backspace:
            ch = QChar(8);
            break;
        default:
            // Arrows, Home and the like carry no text and go to the box untouched.
            if (key->text().isEmpty())
                return false; // movement and editing keys
            ch = key->text().at(0);
        }
        // The filter returns true to swallow a key, the reverse of edStrKeyPress. Enter and Escape
        // are swallowed too, so the dialog does not handle them a second time.
        return !edStrKeyPress(ch);
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace Korimo::Forms::Editors::LimitEditor
