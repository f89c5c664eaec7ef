/*
 * Exercises TCodeEditor, the code editor widget built on QScintilla, through its public calls:
 * caret and offset conversion, language and lexer, search, selection, the modified flag, key
 * handling and tabs. Each test builds its own editor, loads text with SetText, acts on it, then
 * reads the state back through a different call than the one that set it where it can.
 * Table-driven tests reuse one editor for their cases, so state left by one case is present when
 * the next begins. Positions are zero-based lines and columns, and offsets are indexes into the
 * QString. Where the public calls are not enough, the inner QsciScintilla is reached directly to
 * read styles or receive keys.
 */
#include "platform/editor/codeeditor.h"

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using Platform::TCaretPos;
using Platform::TCodeEditor;
using Platform::TEditorFindOptions;
using Platform::TEditorLanguage;

namespace {

// Finds the inner Scintilla widget through the Qt object tree. The editor keeps ownership, and the
// result is null if there is no such child.
QsciScintilla *Sci(TCodeEditor &editor) {
    return editor.findChild<QsciScintilla *>();
}

} // namespace

TEST(CodeEditor, CaretMovesToALineAndColumnAndReadsBackAsPlaceAndOffset) {
    struct TCase {
        const char *Name;
        QString Text;
        TCaretPos Set;
        TCaretPos Expected;
        // Written in the table as a sum of the lengths of the lines before, breaks included, plus
        // the column: 6 + 10 + 4 is "begin" with LF, the second line with LF, then column 4. With
        // CR LF each earlier line adds one more.
        int ExpectedOffset;
    };
    const QString lf = QStringLiteral("begin\n  x := 1;\n  y := 2;\nend.");
    const QString crlf = QStringLiteral("begin\r\n  x := 1;\r\n  y := 2;\r\nend.");
    const QString cyr = QStringLiteral("// Отчёт\n  ИТОГ := 1;\n  ещё := 'ж';\nend.");
    const TCase cases[] = {
        {"third line", lf, {2, 4}, {2, 4}, 6 + 10 + 4},
        {"third line, CR LF", crlf, {2, 4}, {2, 4}, 7 + 11 + 4},
        {"third line, Cyrillic", cyr, {2, 7}, {2, 7}, 9 + 13 + 7},
        {"past the line end", lf, {2, 99}, {2, 9}, 6 + 10 + 9},
        {"past the last line", lf, {9, 1}, {3, 1}, 6 + 10 + 10 + 1},
        {"negative", lf, {-1, -5}, {0, 0}, 0},
    };
    TCodeEditor editor;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        editor.SetText(c.Text);
        // The previous case left the caret elsewhere, so this also shows that SetText puts it back
        // at the start.
        EXPECT_EQ(editor.CaretPos(), (TCaretPos{0, 0}));
        editor.SetCaretPos(c.Set);
        EXPECT_EQ(editor.CaretPos(), c.Expected);
        EXPECT_EQ(editor.CaretOffset(), c.ExpectedOffset);
        EXPECT_EQ(editor.OffsetFromPos(c.Expected), c.ExpectedOffset);
        EXPECT_EQ(editor.PosFromOffset(c.ExpectedOffset), c.Expected);
    }
}

TEST(CodeEditor, EveryOffsetOfTheTextRoundTrips) {
    // Line breaks both ways, Cyrillic and a character outside the basic plane.
    const QString text = QStringLiteral("ab\r\nЖё\nx") + QString::fromUtf8("\xF0\x9F\x93\x9E") +
                         QStringLiteral("y\n");
    TCodeEditor editor;
    editor.SetText(text);
    // The loop below indexes the local string, so its offsets mean something only if the editor
    // kept the mixed line breaks unchanged.
    ASSERT_EQ(editor.Text(), text);
    // The end of the text, offset 12, is a valid caret place too, hence the inclusive bound.
    for (int offset = 0; offset <= text.size(); ++offset) {
        // No caret between CR and LF or inside a surrogate pair.
        if (offset == 3 || (offset > 0 && text[offset - 1].isHighSurrogate()))
            continue;
        SCOPED_TRACE(offset);
        editor.SetCaretOffset(offset);
        EXPECT_EQ(editor.CaretOffset(), offset);
        EXPECT_EQ(editor.OffsetFromPos(editor.CaretPos()), offset);
    }
    editor.SetCaretOffset(text.size() + 10);
    EXPECT_EQ(editor.CaretOffset(), text.size());
    editor.SetCaretOffset(10); // after the telephone sign
    EXPECT_EQ(editor.CaretPos(), (TCaretPos{2, 3}));
    // Inside the sign's surrogate pair: before the sign.
    editor.SetCaretOffset(9);
    EXPECT_EQ(editor.CaretOffset(), 8);
    editor.SetCaretPos({2, 2});
    EXPECT_EQ(editor.CaretOffset(), 8);
}

TEST(CodeEditor, LexerFollowsTheLanguageAndHighlightsItsKeywords) {
    struct TCase {
        TEditorLanguage Language;
        const char *Name;
        QString Text;
        int KeywordStyle; // style at offset 0 after highlighting; -1 for plain text
    };
    const TCase cases[] = {
        {TEditorLanguage::Pascal, "Pascal", QStringLiteral("begin x := 1; end."),
         QsciLexerPascal::Keyword},
        {TEditorLanguage::Sql, "SQL", QStringLiteral("select * from Detail"),
         QsciLexerSQL::Keyword},
        {TEditorLanguage::Plain, "", QStringLiteral("select begin"), -1},
    };
    TCodeEditor editor;
    const QFont courier(QStringLiteral("Courier New"), 10);
    // Set once, before any language is chosen, so the font has to be carried over to each lexer
    // created later.
    editor.SetEditorFont(courier);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        editor.SetLanguage(c.Language);
        EXPECT_EQ(editor.Language(), c.Language);
        EXPECT_EQ(editor.LexerName(), QString::fromLatin1(c.Name));
        editor.SetText(c.Text);
        QsciScintilla *sci = Sci(editor);
        ASSERT_NE(sci, nullptr);
        // Scintilla normally styles text when it is needed for painting, and this widget is never
        // shown. Styling from 0 to -1, the end of the document, makes the style read next
        // meaningful.
        sci->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
        const long style = sci->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 0);
        if (c.KeywordStyle >= 0) {
            EXPECT_EQ(style, c.KeywordStyle);
            // A font set before the language keeps holding for the new lexer's styles.
            ASSERT_NE(sci->lexer(), nullptr);
            EXPECT_EQ(sci->lexer()->font(c.KeywordStyle).family(), courier.family());
            // Style 0 is checked besides the keyword style, so the font must reach more than one
            // style.
            EXPECT_EQ(sci->lexer()->font(0).family(), courier.family());
        } else {
            EXPECT_EQ(sci->lexer(), nullptr);
            // Plain text has no lexer at all, so even a word that is a keyword in SQL keeps style
            // 0.
            EXPECT_EQ(style, 0);
        }
    }
}

TEST(CodeEditor, FindSelectsTheMatchWithCaseDirectionAndWrap) {
    // The three matches start at 0, 10 and 20 and differ only in case; only the one at 10 is all
    // lower case.
    const QString text = QStringLiteral("Select a;\nselect b;\nSELECT c;");
    struct TCase {
        const char *Name;
        int StartOffset;
        TEditorFindOptions Options;
        bool Found;
        int SelStart;
    };
    // The options are, in order, match case, forward and wrap. Backward from 26 finds 20, because
    // that match ends exactly at 26; from 25 it ends too late, so 10 is found. A failed search
    // leaves the selection start at the caret, as 11 shows.
    const TCase cases[] = {
        {"forward, any case", 1, {false, true, true}, true, 10},
        {"forward, matching case", 0, {true, true, true}, true, 10},
        {"matching case, wraps", 11, {true, true, true}, true, 10},
        {"matching case, no wrap", 11, {true, true, false}, false, 11},
        {"backward, any case", 26, {false, false, true}, true, 20},
        {"backward, only matches ending before the caret", 25, {false, false, true}, true, 10},
        {"backward from the start, no wrap", 0, {false, false, false}, false, 0},
        {"backward from the start, wraps", 0, {false, false, true}, true, 20},
    };
    TCodeEditor editor;
    editor.SetText(text);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        editor.SetCaretOffset(c.StartOffset);
        EXPECT_EQ(editor.Find(QStringLiteral("select"), c.Options), c.Found);
        EXPECT_EQ(editor.SelectionStart(), c.SelStart);
        if (c.Found) {
            EXPECT_EQ(editor.SelectionEnd(), c.SelStart + 6);
            EXPECT_EQ(editor.SelectedText().toLower(), QStringLiteral("select"));
        }
    }

    // Next matches go on in the direction of the search.
    editor.SetCaretOffset(0);
    // Called without options, the search runs forward and ignores case, as the hits at 0, 10 and
    // 20 show.
    ASSERT_TRUE(editor.Find(QStringLiteral("select")));
    EXPECT_EQ(editor.SelectionStart(), 0);
    ASSERT_TRUE(editor.FindNext());
    EXPECT_EQ(editor.SelectionStart(), 10);
    ASSERT_TRUE(editor.FindNext());
    EXPECT_EQ(editor.SelectionStart(), 20);

    editor.SetCaretOffset(text.size());
    ASSERT_TRUE(editor.Find(QStringLiteral("select"), {false, false, false}));
    EXPECT_EQ(editor.SelectionStart(), 20);
    // FindNext reuses the direction of the last Find and must step past the match now selected, so
    // it goes from 20 back to 10.
    ASSERT_TRUE(editor.FindNext());
    EXPECT_EQ(editor.SelectionStart(), 10);

    // An empty search text counts as not found rather than matching at the caret.
    EXPECT_FALSE(editor.Find(QString()));
}

TEST(CodeEditor, SelectionAndLines) {
    TCodeEditor editor;
    editor.SetText(QStringLiteral("-- выбор\r\nselect 1\nfrom t\n"));
    // CR LF and a lone LF both separate lines, and the final break yields an empty fourth line.
    EXPECT_EQ(editor.Lines(), (QStringList{QStringLiteral("-- выбор"), QStringLiteral("select 1"),
                                           QStringLiteral("from t"), QString()}));
    EXPECT_EQ(editor.LineCount(), 4);

    EXPECT_FALSE(editor.HasSelection());
    // Caret before the anchor: the selection still reads from start to end.
    editor.SetSelection(16, 3);
    EXPECT_TRUE(editor.HasSelection());
    EXPECT_EQ(editor.SelectionStart(), 3);
    EXPECT_EQ(editor.SelectionEnd(), 16);
    EXPECT_EQ(editor.CaretOffset(), 3);
    EXPECT_EQ(editor.SelectedText(), QStringLiteral("выбор\r\nselect"));

    editor.SelectAll();
    EXPECT_EQ(editor.SelectedText(), editor.Text());
    EXPECT_EQ(editor.SelectionStart(), 0);
    EXPECT_EQ(editor.SelectionEnd(), editor.Text().size());
}

TEST(CodeEditor, ModifiedFlagFollowsEditsAndIsSetOrClearedOnRequest) {
    TCodeEditor editor;
    QSignalSpy changed(&editor, &TCodeEditor::Changed);
    EXPECT_FALSE(editor.Modified());

    editor.SetText(QStringLiteral("begin\r\nend."));
    // Loading text counts as an edit, so a caller that wants a fresh document unmodified has to
    // clear the flag afterwards.
    EXPECT_TRUE(editor.Modified());
    EXPECT_GE(changed.count(), 1);

    editor.SetModified(false);
    EXPECT_FALSE(editor.Modified());
    // Marking a text modified without an edit holds until it is cleared.
    editor.SetModified(true);
    EXPECT_TRUE(editor.Modified());
    editor.SetModified(false);
    EXPECT_FALSE(editor.Modified());

    // SetText has already emitted the signal; without clearing the spy, the exact count below
    // would include those emissions.
    changed.clear();
    // Offset 5 is just before the CR, so the typed semicolon must land ahead of the line break and
    // leave it whole.
    editor.SetCaretOffset(5);
    QTest::keyClicks(Sci(editor), QStringLiteral(";"));
    EXPECT_TRUE(editor.Modified());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(editor.Text(), QStringLiteral("begin;\r\nend."));

    editor.SetModified(false);
    editor.SetReadOnly(true);
    // Keys go to the inner widget as real typing would, so read-only mode must stop them there
    // without touching the text or the flag.
    QTest::keyClicks(Sci(editor), QStringLiteral("x"));
    EXPECT_FALSE(editor.Modified());
    EXPECT_EQ(editor.Text(), QStringLiteral("begin;\r\nend."));
}

TEST(CodeEditor, KeyHandlerSeesKeysFirstAndCanConsumeThem) {
    TCodeEditor editor;
    editor.SetText(QString());
    QList<int> seen;
    // Returning true consumes the key. F5 and A are swallowed while B passes on, which leaves only
    // "b" in the text, yet all three are recorded.
    editor.SetKeyDownHandler([&](QKeyEvent *event) {
        seen << event->key();
        return event->key() == Qt::Key_F5 || event->key() == Qt::Key_A;
    });
    QTest::keyClick(Sci(editor), Qt::Key_F5);
    QTest::keyClicks(Sci(editor), QStringLiteral("ab"));
    // Each click sends a press and a release, but a key appears once, so the handler is called for
    // presses only.
    EXPECT_EQ(seen, (QList<int>{Qt::Key_F5, Qt::Key_A, Qt::Key_B}));
    EXPECT_EQ(editor.Text(), QStringLiteral("b"));
}

TEST(CodeEditor, TabsAreKeptAtTheirWidth) {
    TCodeEditor editor;
    editor.SetTabWidth(2);
    EXPECT_EQ(editor.TabWidth(), 2);
    editor.SetText(QString());
    QTest::keyClick(Sci(editor), Qt::Key_Tab);
    // The width affects display only: the key inserts one tab character, not two spaces.
    EXPECT_EQ(editor.Text(), QStringLiteral("\t"));
}
