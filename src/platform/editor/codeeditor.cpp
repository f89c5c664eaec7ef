/*
 * Wraps a QScintilla widget so that callers work with UTF-16 offsets and line/column places while
 * the widget counts UTF-8 bytes. Places coming in are clamped and turned into byte positions by
 * ByteOfOffset or ByteOfPos; places going out pass through OffsetOfByte or PosOfByte. Font and
 * lexer are held in TImpl because a change of either has to be applied to the other again.
 * Modified joins the widget's own state with a flag kept here, and keys reach the installed
 * handler through an event filter before the widget sees them.
 */
#include "platform/editor/codeeditor.h"

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QFontDatabase>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace Platform {

namespace {

constexpr int LineNumberMargin = 0;

} // namespace

// Scintilla keeps the text as UTF-8 and counts in bytes; every place handed in or out is
// converted to UTF-16 characters here.
struct TCodeEditor::TImpl {
    // Sci is a child of the editor widget and is freed by it; Lexer is a child of Sci.
    QsciScintilla *Sci = nullptr;
    QsciLexer *Lexer = nullptr;
    TEditorLanguage Language = TEditorLanguage::Plain;
    QFont Font;
    bool ForcedModified = false;
    TKeyHandler KeyHandler;

    long Send(unsigned int msg, unsigned long wParam = 0, long lParam = 0) const {
        return Sci->SendScintilla(msg, wParam, lParam);
    }

    int Length() const { return int(Send(QsciScintillaBase::SCI_GETLENGTH)); }

    // Characters between two byte positions.
    int Units(int from, int to) const {
        return int(Send(QsciScintillaBase::SCI_COUNTCODEUNITS, (unsigned long)from, to));
    }

    int OffsetOfByte(int bytePos) const { return Units(0, bytePos); }

    // The byte position `units` characters after `from`; inside a surrogate pair, its start.
    int Advance(int from, int units) const {
        const auto to = [&](int n) {
            return int(
                Send(QsciScintillaBase::SCI_POSITIONRELATIVECODEUNITS, (unsigned long)from, n));
        };
        // Scintilla answers 0 when the walk runs off the text, and it does so too when the target
        // splits a surrogate pair. In "a😀b" two units from 0 end inside the pair: to(2) gives 0,
        // and to(1) gives byte 1, where the pair starts.
        int pos = to(units);
        if (units > 0 && pos == 0)
            pos = to(units - 1);
        return pos;
    }

    int ByteOfOffset(int offset) const {
        // Counts the whole text, so a conversion costs time in proportion to its length; avoid
        // calling it in a loop over many offsets.
        const int total = Units(0, Length());
        return Advance(0, std::clamp(offset, 0, total));
    }

    // The line is clamped first, since the column's limit depends on it. On a line "aя", column 5
    // becomes 2, which is three bytes after the line's start. The line break is not counted as
    // part of the line.
    int ByteOfPos(const TCaretPos &pos) const {
        const int lines = int(Send(QsciScintillaBase::SCI_GETLINECOUNT));
        const int line = std::clamp(pos.Line, 0, lines - 1);
        const int start = int(Send(QsciScintillaBase::SCI_POSITIONFROMLINE, line));
        const int end = int(Send(QsciScintillaBase::SCI_GETLINEENDPOSITION, line));
        const int column = std::clamp(pos.Column, 0, Units(start, end));
        return Advance(start, column);
    }

    // Counts only from the start of the line, so the column is in UTF-16 units although bytePos is
    // in bytes.
    TCaretPos PosOfByte(int bytePos) const {
        const int line = int(Send(QsciScintillaBase::SCI_LINEFROMPOSITION, bytePos));
        const int start = int(Send(QsciScintillaBase::SCI_POSITIONFROMLINE, line));
        return {line, Units(start, bytePos)};
    }

    // The width is measured from a string of nines, one more than the digits needed and at least
    // three: 120 lines give "9999", and 7 lines give "999".
    void UpdateMarginWidth() {
        const int digits = int(QString::number(std::max(Sci->lines(), 1)).size());
        Sci->setMarginWidth(LineNumberMargin, QString(std::max(digits, 2) + 1, QLatin1Char('9')));
    }

    // A lexer has fonts of its own that override the widget's, so both are set. The margin width
    // comes last because it is measured in the margin's font.
    void ApplyFont() {
        if (Lexer) {
            Lexer->setDefaultFont(Font);
            Lexer->setFont(Font); // every style
        }
        Sci->setFont(Font);
        Sci->setMarginsFont(Font);
        UpdateMarginWidth();
    }

    // Rebuilds the lexer even when the language is the same; SetLanguage filters that case out.
    // Plain leaves Lexer null, which takes the highlighting off.
    void SetLexer(TEditorLanguage language) {
        QsciLexer *old = Lexer;
        Lexer = nullptr;
        switch (language) {
        case TEditorLanguage::Plain:
            break;
        case TEditorLanguage::Pascal:
            Lexer = new QsciLexerPascal(Sci);
            break;
        case TEditorLanguage::Sql:
            Lexer = new QsciLexerSQL(Sci);
            break;
        }
        Language = language;
        if (Lexer) {
            Lexer->setDefaultFont(Font);
            Lexer->setFont(Font);
        }
        Sci->setLexer(Lexer);
        // Deleted only after setLexer has moved Sci to the new lexer, so Sci does not hold a
        // pointer to a freed one.
        delete old;
        ApplyFont();
    }
};

TCodeEditor::TCodeEditor(QWidget *parent) : QWidget(parent), d(std::make_unique<TImpl>()) {
    d->Sci = new QsciScintilla(this);
    // The conversions in TImpl count on UTF-8 text; in another mode the byte positions would not
    // match.
    d->Sci->setUtf8(true);
    d->Sci->setEolMode(QsciScintilla::EolUnix);
    d->Sci->setIndentationsUseTabs(true);
    d->Sci->setTabWidth(2);
    d->Sci->setMarginType(LineNumberMargin, QsciScintilla::NumberMargin);
    d->Sci->setMarginLineNumbers(LineNumberMargin, true);
    d->Font = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->Sci);
    setFocusProxy(d->Sci);

    d->Sci->installEventFilter(this);
    d->Sci->viewport()->installEventFilter(this);
    connect(d->Sci, &QsciScintilla::textChanged, this, &TCodeEditor::Changed);
    connect(d->Sci, &QsciScintilla::linesChanged, this, [this] { d->UpdateMarginWidth(); });

    // Language is Plain already, so SetLanguage would do nothing; the direct call applies the font
    // and the margin width for the first time.
    d->SetLexer(TEditorLanguage::Plain);
}

// Defined here because unique_ptr needs the complete TImpl to delete it, and the header only
// declares it.
TCodeEditor::~TCodeEditor() = default;

TEditorLanguage TCodeEditor::Language() const {
    return d->Language;
}

void TCodeEditor::SetLanguage(TEditorLanguage language) {
    if (language != d->Language)
        d->SetLexer(language);
}

QString TCodeEditor::LexerName() const {
    return d->Lexer ? QString::fromLatin1(d->Lexer->language()) : QString();
}

QString TCodeEditor::Text() const {
    return d->Sci->text();
}

void TCodeEditor::SetText(const QString &text) {
    d->Sci->setText(text);
    // Set by hand so that Modified stays true whatever state the widget takes on when its text is
    // replaced.
    d->ForcedModified = true;
    d->Send(QsciScintillaBase::SCI_GOTOPOS, 0);
}

QStringList TCodeEditor::Lines() const {
    QStringList out;
    const int n = d->Sci->lines();
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        // The widget returns a line together with its break, so the CR and LF are cut off. An
        // empty text still has one line, and the list then holds one empty string.
        QString line = d->Sci->text(i);
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        out << line;
    }
    return out;
}

int TCodeEditor::LineCount() const {
    return d->Sci->lines();
}

void TCodeEditor::Clear() {
    d->Sci->clear();
    d->ForcedModified = true;
}

bool TCodeEditor::Modified() const {
    return d->ForcedModified || d->Sci->isModified();
}

// The widget lets its modified state be cleared but not set, so true lives in ForcedModified
// alone. Clearing has to reset both, or Modified would go on returning true.
void TCodeEditor::SetModified(bool modified) {
    d->ForcedModified = modified;
    if (!modified)
        d->Sci->setModified(false);
}

bool TCodeEditor::ReadOnly() const {
    return d->Sci->isReadOnly();
}
void TCodeEditor::SetReadOnly(bool readOnly) {
    d->Sci->setReadOnly(readOnly);
}

QFont TCodeEditor::EditorFont() const {
    return d->Font;
}

void TCodeEditor::SetEditorFont(const QFont &font) {
    d->Font = font;
    d->ApplyFont();
}

int TCodeEditor::TabWidth() const {
    return d->Sci->tabWidth();
}
void TCodeEditor::SetTabWidth(int width) {
    d->Sci->setTabWidth(width);
}

TCaretPos TCodeEditor::CaretPos() const {
    return d->PosOfByte(int(d->Send(QsciScintillaBase::SCI_GETCURRENTPOS)));
}

// SCI_GOTOPOS also drops the selection and scrolls the caret into view.
void TCodeEditor::SetCaretPos(const TCaretPos &pos) {
    d->Send(QsciScintillaBase::SCI_GOTOPOS, (unsigned long)d->ByteOfPos(pos));
}

int TCodeEditor::CaretOffset() const {
    return d->OffsetOfByte(int(d->Send(QsciScintillaBase::SCI_GETCURRENTPOS)));
}

void TCodeEditor::SetCaretOffset(int offset) {
    d->Send(QsciScintillaBase::SCI_GOTOPOS, (unsigned long)d->ByteOfOffset(offset));
}

TCaretPos TCodeEditor::PosFromOffset(int offset) const {
    return d->PosOfByte(d->ByteOfOffset(offset));
}

int TCodeEditor::OffsetFromPos(const TCaretPos &pos) const {
    return d->OffsetOfByte(d->ByteOfPos(pos));
}

void TCodeEditor::EnsureCaretVisible() {
    d->Sci->ensureCursorVisible();
}

bool TCodeEditor::HasSelection() const {
    return d->Sci->hasSelectedText();
}
QString TCodeEditor::SelectedText() const {
    return d->Sci->selectedText();
}

int TCodeEditor::SelectionStart() const {
    return d->OffsetOfByte(int(d->Send(QsciScintillaBase::SCI_GETSELECTIONSTART)));
}

int TCodeEditor::SelectionEnd() const {
    return d->OffsetOfByte(int(d->Send(QsciScintillaBase::SCI_GETSELECTIONEND)));
}

void TCodeEditor::SetSelection(int anchorOffset, int caretOffset) {
    // Scintilla gives negative positions a meaning of their own here, such as the end of the text;
    // the clamping in ByteOfOffset keeps them out.
    d->Send(QsciScintillaBase::SCI_SETSEL, (unsigned long)d->ByteOfOffset(anchorOffset),
            d->ByteOfOffset(caretOffset));
}

void TCodeEditor::SelectAll() {
    d->Sci->selectAll(true);
}

bool TCodeEditor::Find(const QString &text, const TEditorFindOptions &options) {
    // Leaves before findFirst, so a later FindNext still goes on with the search made before.
    if (text.isEmpty())
        return false;
    // Starts beyond the current selection on the side of the search, so a repeated Find moves on
    // instead of hitting the match it has just selected.
    const int from = int(d->Send(options.Forward ? QsciScintillaBase::SCI_GETSELECTIONEND
                                                 : QsciScintillaBase::SCI_GETSELECTIONSTART));
    int line = 0, index = 0;
    d->Sci->lineIndexFromPosition(from, &line, &index);
    // The text is taken literally, not as a regular expression, and also matches inside words; the
    // last argument scrolls the match into view.
    return d->Sci->findFirst(text, false, options.MatchCase, false, options.Wrap, options.Forward,
                             line, index, true);
}

bool TCodeEditor::FindNext() {
    return d->Sci->findNext();
}

// An empty function switches the handling off, since eventFilter tests it before the call.
void TCodeEditor::SetKeyDownHandler(TKeyHandler handler) {
    d->KeyHandler = std::move(handler);
}

// Returning true stops the event here, so the widget neither types the key nor runs its command.
bool TCodeEditor::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress && d->KeyHandler &&
        (watched == d->Sci || watched == d->Sci->viewport())) {
        if (d->KeyHandler(static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace Platform
