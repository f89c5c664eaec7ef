#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QKeyEvent;

namespace Platform {

// The highlighting of the editor's text.
enum class TEditorLanguage { Plain, Pascal, Sql };

// A place in the text: Line and Column count from 0; Column counts the UTF-16 characters of
// the line before the place.
struct TCaretPos {
    int Line = 0;
    int Column = 0;
    friend bool operator==(const TCaretPos &, const TCaretPos &) = default;
};

struct TEditorFindOptions {
    bool MatchCase = false;
    bool Forward = true;
    bool Wrap = true; // past the end (or the start, going back) the search goes on from the other
};

// A code editor with syntax highlighting and line numbers. Offsets count the UTF-16 characters
// of Text(), every line break as it stands in the text (CR LF counts 2). Places beyond the end
// of a line or of the text are moved back to that end. Enter inserts LF.
class TCodeEditor : public QWidget {
    Q_OBJECT
public:
    explicit TCodeEditor(QWidget *parent = nullptr);
    ~TCodeEditor() override;

    TEditorLanguage Language() const;
    void SetLanguage(TEditorLanguage language);
    // The highlighter's language name ("Pascal", "SQL"), empty for plain text.
    QString LexerName() const;

    QString Text() const;
    // Replaces the whole text; the caret goes to the start. Marks the text modified.
    void SetText(const QString &text);
    // The lines of the text without their line breaks (CR LF, LF or CR).
    QStringList Lines() const;
    int LineCount() const;
    void Clear();

    // True once the text was edited or SetModified(true) was called, until SetModified(false).
    bool Modified() const;
    void SetModified(bool modified);

    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);

    // The font of every highlighting style and of the line numbers.
    QFont EditorFont() const;
    void SetEditorFont(const QFont &font);
    // Tabs are kept in the text; this is the width they show in, in characters.
    int TabWidth() const;
    void SetTabWidth(int width);

    TCaretPos CaretPos() const;
    void SetCaretPos(const TCaretPos &pos);
    int CaretOffset() const;
    void SetCaretOffset(int offset);
    TCaretPos PosFromOffset(int offset) const;
    int OffsetFromPos(const TCaretPos &pos) const;
    // Makes the caret's line visible.
    void EnsureCaretVisible();

    bool HasSelection() const;
    QString SelectedText() const;
    // The selection as offsets into Text(): start <= end; both the caret's offset when none.
    int SelectionStart() const;
    int SelectionEnd() const;
    // Selects from anchor to caret (the caret ends at `caret`, either side of the anchor).
    void SetSelection(int anchorOffset, int caretOffset);
    void SelectAll();

    // Finds the text from the caret (from the selection's start going back) and selects it.
    // False when it is not found; the selection then stays.
    bool Find(const QString &text, const TEditorFindOptions &options = {});
    // The next match of the last Find, in its direction.
    bool FindNext();

    // Called for every key pressed in the editor before the editor handles it; true consumes it.
    using TKeyHandler = std::function<bool(QKeyEvent *event)>;
    void SetKeyDownHandler(TKeyHandler handler);

signals:
    // Every change of the text.
    void Changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TImpl;
    std::unique_ptr<TImpl> d;
};

} // namespace Platform
