/*
 * Runs the program's modal input box in three modes and hands a value back only when the user
 * confirms. InputQueryStr, InputQueryDbl and InputQueryInt set the shared EditBoxFormat, build a
 * box on the stack, run it and convert its text. Inside, Editor() picks the plain text edit or the
 * password edit, and eventFilter decides whether a key pressed there confirms, cancels, is
 * swallowed or reaches the edit. RegisterAsInputDialog routes the dialog service's input requests
 * to the same three functions.
 */
#include "forms/editbox.h"

#include "core/commonmethods.h"
#include "forms/formmethods.h"
#include "platform/dialogs/dialogs.h"

#include "forms/commonlist.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"
#include "platform/widgetdialogs/widgetdialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace Korimo::Types {
// One value for the whole process: eventFilter reads it at each typed character, so it has to be
// set before a box runs.
TEditBoxFormat EditBoxFormat = ebfText;
}

namespace Korimo::Forms::Editors::EditBox {

using Korimo::Forms::Lists::CommonList::TfrmCommonList;
using Korimo::Types::EditBoxFormat;

TfrmEditBox::TfrmEditBox(const QString &ACaption, const QString &APrompt, const QString &Value,
                         int MaxLength, const QStringList *List, int Lines, bool IsPassword,
                         const QFont *Font, QWidget *parent)
    : QDialog(parent ? parent : Classes::Common::FormMethods::MainWindow(),
              Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(ACaption);
    lblPrompt = new QLabel(APrompt, this);
    lblPrompt->setWordWrap(true);
    memValue = new QPlainTextEdit(this);
    memValue->setLineWrapMode(QPlainTextEdit::NoWrap);
    memValue->setTabChangesFocus(true);
    edPassword = new QLineEdit(this);
    edPassword->setEchoMode(QLineEdit::Password);
    bnOK = new QPushButton(QStringLiteral("OK"), this);
    bnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    bnList = new QPushButton(QStringLiteral("Из списка"), this);
    lblMaxLength = new QLabel(this);
    Classes::Common::FormMethods::SetObjectNames({
        {lblPrompt, "lblPrompt"},
        {memValue, "memValue"},
        {edPassword, "edPassword"},
        {bnOK, "bnOK"},
        {bnCancel, "bnCancel"},
        {bnList, "bnList"},
        {lblMaxLength, "lblMaxLength"},
    });
    lblMaxLength->setStyleSheet(QStringLiteral("color: maroon; font-weight: bold"));
    // QDialog's push buttons are auto-default, which lets Enter press one of them. Enter is left
    // to the rules in eventFilter instead.
    for (QPushButton *b : {bnOK, bnCancel, bnList})
        b->setAutoDefault(false);

    FMaxLength = MaxLength;
    FLines = Lines > 0 ? Lines : 1;
    // The list is not copied, so the caller's list has to outlive the box.
    FList = List;
    // The password edit has a single line, so a request for more lines goes to memValue even with
    // IsPassword. The choice must come before the font, text and filter steps below, since
    // Editor() finds the active edit by which one is hidden.
    if (IsPassword && FLines == 1) {
        memValue->hide();
    } else {
        edPassword->hide();
    }
    if (Font) {
        QFont f = *Font;
        Editor()->setFont(f);
        QPalette p = Editor()->palette();
        p.setColor(QPalette::Text, Qt::black);
        Editor()->setPalette(p);
    }
    // The change signals are connected later, so this does not reach TextChanged; the call at the
    // end of the constructor sets the counter and scroll bars for the first time.
    SetText(Value);
    Editor()->installEventFilter(this);
    if (Editor() == memValue)
        memValue->viewport()->installEventFilter(this);

    // One line of the editor's font, measured as a single-line edit with "Test" would be.
    QLineEdit probe;
    probe.setFont(Editor()->font());
    probe.setText(QStringLiteral("Test"));
    const int lineHeight = QFontMetrics(Editor()->font()).lineSpacing();
    const int frame = memValue->frameWidth() * 2 + int(memValue->document()->documentMargin() * 2);
    // With a line spacing of 16, a frame width of 1 and a document margin of 4, three lines take 3
    // x 16 + 1 + 10 = 59 pixels.
    if (Editor() == memValue)
        memValue->setFixedHeight(FLines * lineHeight + 1 + frame);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(bnOK, 0, Qt::AlignLeft | Qt::AlignBottom);
    buttons->addWidget(bnCancel, 0, Qt::AlignLeft | Qt::AlignBottom);
    buttons->addWidget(lblMaxLength, 0, Qt::AlignLeft | Qt::AlignBottom);
    buttons->addStretch();
    buttons->addWidget(bnList, 0, Qt::AlignRight | Qt::AlignBottom);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 3);
    layout->addWidget(lblPrompt);
    layout->addWidget(memValue, 1);
    layout->addWidget(edPassword);
    layout->addSpacing(7);
    layout->addLayout(buttons);
    // Depends on the pointer alone: an empty list still shows the button, and bnListClick then
    // does nothing.
    bnList->setVisible(List != nullptr);
    // A box of several lines may grow and shrink, so the fixed height gives way to a minimum of
    // one line and no practical maximum.
    if (FLines > 1) {
        memValue->setMinimumHeight(lineHeight + frame);
        memValue->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    adjustSize();
    setMinimumHeight(height());
    setMinimumWidth(360);
    // Together with the minimum height above this fixes the height of a one-line box; only its
    // width can be changed.
    if (FLines == 1)
        setMaximumHeight(height());
    resize(qMax(width(), 360), height());

    connect(bnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(bnList, &QPushButton::clicked, this, &TfrmEditBox::bnListClick);
    connect(memValue, &QPlainTextEdit::textChanged, this, &TfrmEditBox::TextChanged);
    connect(edPassword, &QLineEdit::textChanged, this, &TfrmEditBox::TextChanged);
    TextChanged();
    Editor()->setFocus();
}

// isHidden reflects the constructor's hide() and is right before the dialog is shown, when
// isVisible would be false for both edits.
QWidget *TfrmEditBox::Editor() const {
    return edPassword->isHidden() ? static_cast<QWidget *>(memValue) : edPassword;
}

QString TfrmEditBox::Text() const {
    return Editor() == edPassword ? edPassword->text() : memValue->toPlainText();
}

void TfrmEditBox::SetText(const QString &text) {
    if (Editor() == edPassword)
        edPassword->setText(text);
    else
        memValue->setPlainText(text);
}

// Without a limit the counter stays blank; with 7 characters of 20 it reads "7/20".
void TfrmEditBox::TextChanged() {
    if (FMaxLength > 0)
        lblMaxLength->setText(Rtl::Fmt(QStringLiteral("%d/%d"), int(Text().size()), FMaxLength));
    UpdateScrollBars();
}

void TfrmEditBox::UpdateScrollBars() {
    // In a one-line box a horizontal bar would take the height of the line itself.
    if (FLines <= 1) {
        memValue->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memValue->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        memValue->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        memValue->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
}

void TfrmEditBox::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    UpdateScrollBars();
}

// Returning true swallows the key, false lets the edit handle it. The order matters: backspace,
// copy and paste are let through before the number and length rules, so a full box can still be
// corrected.
bool TfrmEditBox::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress || (watched != memValue && watched != edPassword))
        return QDialog::eventFilter(watched, event);
    auto *k = static_cast<QKeyEvent *>(event);
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    // 1. Esc and Enter.
    if (k->key() == Qt::Key_Escape) {
        bnCancel->click();
        return true;
    }
    if (enter && !ctrl && FLines == 1) {
        bnOK->click();
        return true;
    }
    // 2. Copy, backspace and paste always pass.
    if (k->key() == Qt::Key_Backspace || k->matches(QKeySequence::Copy) ||
        k->matches(QKeySequence::Paste))
        return false;
    // 3. Ctrl+Enter is dropped, Ctrl+A selects everything.
    if (enter && ctrl)
        return true;
    if (k->matches(QKeySequence::SelectAll)) {
        if (Editor() == memValue)
            memValue->selectAll();
        else
            edPassword->selectAll();
        return true;
    }
    const QString t = k->text();
    // Enter in a box of several lines adds a line break, so it counts as a character towards the
    // limit. Arrows, Tab and Delete carry no printable text and pass on to the edit.
    const bool isChar = (!t.isEmpty() && t.at(0).isPrint()) || (enter && FLines > 1);
    if (!isChar)
        return false;
    // 4. Number modes let only their characters through.
    if (EditBoxFormat == Korimo::Types::ebfDecimal) {
        // The number entry points open one-line boxes, where Enter has been dealt with above, so t
        // is not empty here. isDigit also accepts digits of other scripts; the bound of 128 leaves
        // 0 to 9.
        const QChar c = t.at(0);
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char(',') && c != QLatin1Char('-') &&
            c != QLatin1Char('.'))
            return true;
    } else if (EditBoxFormat == Korimo::Types::ebfInteger) {
        const QChar c = t.at(0);
        if (!(c.isDigit() && c.unicode() < 128))
            return true;
    }
    // 5. The limit.
    if (FMaxLength > 0) {
        TextChanged();
        // Checked before the edit inserts the character: with a limit of 5, the fifth passes at a
        // length of 4 and the sixth is swallowed at 5.
        if (Text().size() >= FMaxLength)
            return true;
    }
    return false;
}

// Gets the keys that the focused child did not consume, for example while a button has the focus.
void TfrmEditBox::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        bnCancel->click();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))
        return; // only the editor's own rule confirms with Enter
    QDialog::keyPressEvent(event);
}

void TfrmEditBox::bnListClick() {
    if (!FList || FList->isEmpty())
        return;
    TfrmCommonList list(this);
    Platform::TAdvStringGrid *g = list.Grid();
    g->BeginUpdate();
    g->SetColCount(2);
    // One row more than the list has entries, for the header; entry i therefore sits in row i + 1.
    g->SetRowCount(int(FList->size()) + 1);
    g->SetFixedRows(1);
    g->SetFixedCols(0);
    g->SetCells(0, 0, QStringLiteral("NN"));
    g->SetCells(1, 0, QStringLiteral("Должность"));
    for (int i = 0; i < FList->size(); ++i) {
        g->SetCells(0, i + 1, QString::number(i + 1));
        g->SetCells(1, i + 1, FList->at(i));
    }
    // Sorted as text, 10 would come before 2.
    g->SetSortStyle(0, Platform::ssNumeric);
    g->SetColWidths(0, 40);
    g->EndUpdate();
    // Puts the choice on the first entry, so confirming at once picks it. The early return for an
    // empty list guarantees that this row exists.
    g->SetCurrentCell(1, 1);
    if (Platform::Dialogs::Exec(list) == QDialog::Accepted) {
        // The text is read from the grid and not from FList, because a sort may have moved the
        // rows away from the list's order.
        const int row = g->Row();
        if (row >= g->FixedRows())
            SetText(g->Cells(1, row).trimmed());
    }
}

// Value is written only after OK; on cancel it keeps what the caller passed in.
bool TfrmEditBox::InputQueryStr(const QString &ACaption, const QString &APrompt, QString &Value,
                                int MaxLength, const QStringList *List, int Lines, bool IsPassword,
                                const QFont *Font, QWidget *Owner) {
    EditBoxFormat = Korimo::Types::ebfText;
    TfrmEditBox box(ACaption, APrompt, Value, MaxLength, List, Lines, IsPassword, Font, Owner);
    // Uses the box's actual parent, which is the main window when Owner is null.
    Platform::WidgetDialogs::PlaceOverOwner(box, box.parentWidget());
    const int result = Platform::Dialogs::Exec(box);
    // The window that asked is in front again, not the main window.
    if (Owner && Owner->isVisible()) {
        Owner->window()->raise();
        Owner->window()->activateWindow();
    }
    if (result != QDialog::Accepted)
        return false;
    Value = box.Text();
    return true;
}

bool TfrmEditBox::InputQueryDbl(const QString &ACaption, const QString &APrompt, double &Value) {
    EditBoxFormat = Korimo::Types::ebfDecimal;
    Rtl::TFormatSettings &fs = Rtl::FormatSettings();
    const QChar oldSeparator = fs.DecimalSeparator;
    // Puts the process-wide separator back on each way out: cancel, success, failed conversion or
    // an exception.
    struct Restore {
        Rtl::TFormatSettings &fs;
        QChar old;
        ~Restore() { fs.DecimalSeparator = old; }
    } restore{fs, oldSeparator};
    fs.DecimalSeparator = QLatin1Char('.');
    TfrmEditBox box(ACaption, APrompt, Rtl::FloatToStr(Value), 0, nullptr, 1, false, nullptr);
    if (Platform::Dialogs::Exec(box) != QDialog::Accepted)
        return false;
    QString t = box.Text();
    // The key filter admits both separators, so "3,5" is turned into "3.5" to match the one set
    // above.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    try {
        Value = Rtl::StrToFloat(t);
        return true;
    } catch (const std::exception &) {
        // Text that is no number gives the same result as a cancel, and Value stays unchanged.
        return false;
    }
}

bool TfrmEditBox::InputQueryInt(const QString &ACaption, const QString &APrompt, int &Value) {
    EditBoxFormat = Korimo::Types::ebfInteger;
    TfrmEditBox box(ACaption, APrompt, QString::number(Value), 0, nullptr, 1, false, nullptr);
    if (Platform::Dialogs::Exec(box) != QDialog::Accepted)
        return false;
    // Converted into a local first, so that a failed conversion returns false without touching
    // Value.
    int v = 0;
    if (!Rtl::TryStrToInt(box.Text(), v))
        return false;
    Value = v;
    return true;
}

void TfrmEditBox::RegisterAsInputDialog() {
    Platform::WidgetDialogs::SetInputImplementation(
        [](const Platform::InputRequest &r) -> std::optional<QString> {
            // Number boxes: the value in and out as a number's text with ".".
            Rtl::TFormatSettings point = Rtl::FormatSettings();
            point.DecimalSeparator = QLatin1Char('.');
            if (r.format == Platform::InputFormat::Decimal) {
                double d = 0;
                Rtl::TryStrToFloat(r.value, d, point);
                if (!InputQueryDbl(r.caption, r.prompt, d))
                    return std::nullopt;
                // 17 significant digits are enough to read back exactly the same double, at the
                // price of texts such as 0.10000000000000001 for 0.1.
                return QString::number(d, 'g', 17);
            }
            if (r.format == Platform::InputFormat::Integer) {
                int n = 0;
                Rtl::TryStrToInt(r.value, n);
                if (!InputQueryInt(r.caption, r.prompt, n))
                    return std::nullopt;
                return QString::number(n);
            }
            QString v = r.value;
            // Null hides the list button. The pointer into the request stays good because the box
            // is modal and gone before this call returns.
            const QStringList *list = r.values.isEmpty() ? nullptr : &r.values;
            if (!InputQueryStr(r.caption, r.prompt, v, r.maxLength, list, r.lines, r.password,
                               r.font, Platform::WidgetDialogs::Owner(r.parent)))
                return std::nullopt;
            return v;
        });
}

} // namespace Korimo::Forms::Editors::EditBox
