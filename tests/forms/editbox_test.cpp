/*
 * Drives the edit box dialog with simulated keys and clicks, and checks what its static entry
 * points return. A test hands a script to ScriptedExec and then calls an entry point; the script
 * runs in place of the modal loop, and the call returns the result the script left behind. Checks
 * inside the script see the open dialog, those after the call see the answer and the value passed
 * by reference. The decimal separator, the clipboard and the installed dialog handler are shared
 * by the process, so changes to them outlast a single dialog.
 */
#include "forms/commonlist.h"
#include "forms/editbox.h"
#include "platform/rtl/formatsettings.h"
#include "platform/widgetdialogs/widgetdialogs.h"
#include "testkit/children.h"
#include "testkit/formanswerer.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using Korimo::Forms::Editors::EditBox::TfrmEditBox;
using Korimo::Forms::Lists::CommonList::TfrmCommonList;

namespace {

// Replaces the modal loop: each dialog is shown, driven by the script and closed by it.
struct ScriptedExec {
    // The handler is registered for QDialog and so also catches the pick list that an edit box
    // opens. It holds a pointer to this object, which therefore has to outlive the entry point
    // call and stay where it is.
    explicit ScriptedExec(std::function<void(QDialog &)> script) {
        forms.On<QDialog>([this, script](QDialog &d) {
            d.show();
            // -1 is neither Rejected (0) nor Accepted (1), so a script can test for it to see that
            // a key or click has not closed the dialog.
            d.setResult(-1);
            ++runs;
            script(d);
            return d.result();
        });
    }
    TestKit::FormAnswerer forms;
    int runs = 0;
};

// The memo is found by its object name, so renaming the widget in the form breaks the tests and
// not the build.
QPlainTextEdit *Memo(QDialog &d) {
    return TestKit::Child<QPlainTextEdit>(d, "memValue");
}

// Sends single key presses, so the text passes the box's key filter and length limit; setting the
// text directly would go round both.
void Type(QDialog &d, const QString &text) {
    QTest::keyClicks(Memo(d), text);
}

} // namespace

// Starts at the limit with 5 of 5 characters: "xy" is refused, Backspace leaves "abcd", and the
// freed place takes "z", which gives "abcdz".
TEST(EditBox, LengthLimitBlocksTypingButNotBackspace) {
    QString value = QStringLiteral("abcde");
    QString counter;
    ScriptedExec exec([&](QDialog &d) {
        auto &box = static_cast<TfrmEditBox &>(d);
        // Without this the Backspace and the "z" would act where the cursor happens to stand and
        // not behind the "e".
        TestKit::Child<QPlainTextEdit>(box, "memValue")->moveCursor(QTextCursor::End);
        counter = TestKit::Child<QLabel>(box, "lblMaxLength")->text();
        Type(d, QStringLiteral("xy"));
        EXPECT_EQ(box.Text(), QStringLiteral("abcde"));
        QTest::keyClick(TestKit::Child<QPlainTextEdit>(box, "memValue"), Qt::Key_Backspace);
        EXPECT_EQ(TestKit::Child<QLabel>(box, "lblMaxLength")->text(), QStringLiteral("4/5"));
        Type(d, QStringLiteral("z"));
        QTest::keyClick(TestKit::Child<QPlainTextEdit>(box, "memValue"),
                        Qt::Key_Return); // one line: OK
    });
    EXPECT_TRUE(
        TfrmEditBox::InputQueryStr(QStringLiteral("Имя"), QStringLiteral("Введите"), value, 5));
    EXPECT_EQ(counter, QStringLiteral("5/5"));
    EXPECT_EQ(value, QStringLiteral("abcdz"));
}

// The typed text reaches the caller's variable only on OK, so after Escape it still holds "old".
TEST(EditBox, EscapeCancelsAndKeepsTheValue) {
    QString value = QStringLiteral("old");
    ScriptedExec exec([&](QDialog &d) {
        Type(d, QStringLiteral("new"));
        QTest::keyClick(Memo(d), Qt::Key_Escape);
    });
    EXPECT_FALSE(TfrmEditBox::InputQueryStr(QStringLiteral("c"), QStringLiteral("p"), value));
    EXPECT_EQ(value, QStringLiteral("old"));
}

// The last argument asks for two lines. Return then breaks the line instead of pressing OK, and
// Ctrl+Return does nothing, so a single break stands between "a" and "b". The 0 before it sets no
// length limit.
TEST(EditBox, TwoLinesKeepEnterAsLineBreakAndDropCtrlEnter) {
    QString value;
    ScriptedExec exec([&](QDialog &d) {
        auto &box = static_cast<TfrmEditBox &>(d);
        Type(d, QStringLiteral("a"));
        QTest::keyClick(TestKit::Child<QPlainTextEdit>(box, "memValue"), Qt::Key_Return);
        QTest::keyClick(TestKit::Child<QPlainTextEdit>(box, "memValue"), Qt::Key_Return,
                        Qt::ControlModifier);
        Type(d, QStringLiteral("b"));
        EXPECT_EQ(d.result(), -1); // still open
        TestKit::Child<QPushButton>(box, "bnOK")->click();
    });
    EXPECT_TRUE(
        TfrmEditBox::InputQueryStr(QStringLiteral("c"), QStringLiteral("p"), value, 0, nullptr, 2));
    EXPECT_EQ(value, QStringLiteral("a\nb"));
}

TEST(EditBox, NumberEntryPoints) {
    struct Case {
        const char *typed;
        bool paste;
        bool ok;
        double value;
    };
    // The comma and the point both serve as decimal separator, and the letter in "1a2" is dropped
    // while typing, which leaves 12. The empty text and "1,2,3" are refused although OK is
    // pressed. Pasting does not pass the key filter, so "abc" gets into the box and has to be
    // refused there too. A refused entry keeps the starting value 7.
    const Case cases[] = {
        {"1,5", false, true, 1.5}, {"-2.25", false, true, -2.25}, {"", false, false, 7},
        {"1a2", false, true, 12},  {"abc", true, false, 7},       {"1,2,3", false, false, 7},
    };
    // A comma outside makes the switch visible: while the box is open the separator must be a
    // point, and after the call it must be a comma again, also when the entry was refused.
    Rtl::FormatSettings().DecimalSeparator = QLatin1Char(',');
    for (const Case &c : cases) {
        double value = 7;
        QChar inside;
        ScriptedExec exec([&](QDialog &d) {
            inside = Rtl::FormatSettings().DecimalSeparator;
            auto &box = static_cast<TfrmEditBox &>(d);
            EXPECT_EQ(box.Text(), QStringLiteral("7"));
            TestKit::Child<QPlainTextEdit>(box, "memValue")->selectAll();
            QTest::keyClick(TestKit::Child<QPlainTextEdit>(box, "memValue"), Qt::Key_Backspace);
            if (c.paste) {
                QGuiApplication::clipboard()->setText(QString::fromLatin1(c.typed));
                TestKit::Child<QPlainTextEdit>(box, "memValue")->paste();
            } else {
                Type(d, QString::fromLatin1(c.typed));
            }
            TestKit::Child<QPushButton>(box, "bnOK")->click();
        });
        EXPECT_EQ(TfrmEditBox::InputQueryDbl(QStringLiteral("c"), QStringLiteral("p"), value), c.ok)
            << c.typed;
        EXPECT_DOUBLE_EQ(value, c.value) << c.typed;
        EXPECT_EQ(inside, QLatin1Char('.'));
        EXPECT_EQ(Rtl::FormatSettings().DecimalSeparator, QLatin1Char(',')); // restored
    }
    Rtl::FormatSettings().DecimalSeparator = QLatin1Char('.');

    int n = 3;
    // The whole-number box lets through just the digits of this text: the minus after the 4, the
    // point and the "x" are dropped, which leaves 425.
    ScriptedExec exec([&](QDialog &d) {
        auto &box = static_cast<TfrmEditBox &>(d);
        TestKit::Child<QPlainTextEdit>(box, "memValue")->selectAll();
        Type(d, QStringLiteral("4-2.5x"));
        EXPECT_EQ(box.Text(), QStringLiteral("425"));
        TestKit::Child<QPushButton>(box, "bnOK")->click();
    });
    EXPECT_TRUE(TfrmEditBox::InputQueryInt(QStringLiteral("c"), QStringLiteral("p"), n));
    EXPECT_EQ(n, 425);
}

// In password mode a line edit with hidden characters takes the place of the memo. No list is
// passed, so the list button must be hidden as well.
TEST(EditBox, PasswordShowsStarsAndListButtonOnlyWithAList) {
    QString value = QStringLiteral("secret");
    ScriptedExec exec([&](QDialog &d) {
        auto &box = static_cast<TfrmEditBox &>(d);
        EXPECT_TRUE(TestKit::Child<QPlainTextEdit>(box, "memValue")->isHidden());
        EXPECT_EQ(TestKit::Child<QLineEdit>(box, "edPassword")->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(TestKit::Child<QPushButton>(box, "bnList")->isHidden());
        // Puts the cursor behind the last letter and drops any selection, so that "!" is appended
        // and does not replace the text.
        TestKit::Child<QLineEdit>(box, "edPassword")->end(false);
        QTest::keyClicks(TestKit::Child<QLineEdit>(box, "edPassword"), QStringLiteral("!"));
        QTest::keyClick(TestKit::Child<QLineEdit>(box, "edPassword"), Qt::Key_Return);
    });
    EXPECT_TRUE(TfrmEditBox::InputQueryStr(QStringLiteral("c"), QStringLiteral("p"), value, 0,
                                           nullptr, 1, true));
    EXPECT_EQ(value, QStringLiteral("secret!"));
}

TEST(EditBox, PickListReplacesTheTextWithTheChosenRow) {
    const QStringList list = {QStringLiteral("Директор "), QStringLiteral(" Бухгалтер")};
    QString value = QStringLiteral("x");
    int listRuns = 0;
    ScriptedExec exec([&](QDialog &d) {
        // The same script serves both dialogs. The click on bnList further down opens the list and
        // runs this branch, nested inside the run for the edit box.
        if (auto *l = qobject_cast<TfrmCommonList *>(&d)) {
            ++listRuns;
            Platform::TAdvStringGrid *g = TestKit::Child<Platform::TAdvStringGrid>(l, "ASG");
            EXPECT_EQ(g->Cells(0, 0), QStringLiteral("NN"));
            EXPECT_EQ(g->Cells(1, 0), QStringLiteral("Должность"));
            EXPECT_EQ(g->Cells(0, 2), QStringLiteral("2"));
            // A double click on the header does nothing; on a row it chooses.
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, 0).center());
            EXPECT_EQ(d.result(), -1);
            // The header click sorted the list; pick the row by its text.
            const int row = g->Cells(1, 1).contains(QStringLiteral("Бух")) ? 1 : 2;
            g->SetCurrentCell(1, row);
            QTest::keyClick(l, Qt::Key_Return);
            return;
        }
        auto &box = static_cast<TfrmEditBox &>(d);
        EXPECT_TRUE(TestKit::Child<QPushButton>(box, "bnList")->isVisible());
        // Returns after the list has closed, so the chosen row has already replaced "x" when OK is
        // clicked.
        TestKit::Child<QPushButton>(box, "bnList")->click();
        TestKit::Child<QPushButton>(box, "bnOK")->click();
    });
    EXPECT_TRUE(
        TfrmEditBox::InputQueryStr(QStringLiteral("c"), QStringLiteral("p"), value, 0, &list));
    EXPECT_EQ(listRuns, 1);
    // The list holds this entry with a leading blank, which must be gone from the answer.
    EXPECT_EQ(value, QStringLiteral("Бухгалтер"));
}

// The dialog service's number requests (a script's InputQueryDbl and InputQueryInt) show the
// number boxes, whose keys filter the text, and answer the number's text with ".".
TEST(EditBox, NumberRequestsOfTheDialogServiceShowTheNumberBoxes) {
    // The previous handler is kept so that the end of the test can put it back; requests from
    // later tests would otherwise still open real widgets.
    Platform::IDialogHandler *previous = Platform::WidgetDialogs::Install();
    TfrmEditBox::RegisterAsInputDialog();
    struct Case {
        Platform::InputFormat format;
        const char *value;
        const char *typed;
        const char *shown; // the text once typed
        std::optional<QString> answer;
    };
    // "1a,5" loses its letter, is shown as "1,5" and answered as "1.5". The whole-number box makes
    // 42 out of "4-2,x". An empty number box gives no answer at all, even on OK, while the plain
    // text request filters nothing and keeps its comma.
    const Case cases[] = {
        {Platform::InputFormat::Decimal, "2.5", "1a,5", "1,5", QStringLiteral("1.5")},
        {Platform::InputFormat::Decimal, "2.5", "-0.25x", "-0.25", QStringLiteral("-0.25")},
        {Platform::InputFormat::Decimal, "2.5", "", "", std::nullopt},
        {Platform::InputFormat::Integer, "7", "4-2,x", "42", QStringLiteral("42")},
        {Platform::InputFormat::Integer, "7", "", "", std::nullopt},
        {Platform::InputFormat::Text, "", "1a,5", "1a,5", QStringLiteral("1a,5")},
    };
    for (const Case &c : cases) {
        QString start, shown;
        ScriptedExec exec([&](QDialog &d) {
            auto &box = static_cast<TfrmEditBox &>(d);
            start = box.Text();
            TestKit::Child<QPlainTextEdit>(box, "memValue")->selectAll();
            QTest::keyClick(TestKit::Child<QPlainTextEdit>(box, "memValue"), Qt::Key_Backspace);
            Type(d, QString::fromLatin1(c.typed));
            shown = box.Text();
            TestKit::Child<QPushButton>(box, "bnOK")->click();
        });
        Platform::InputRequest r;
        r.format = c.format;
        r.caption = QStringLiteral("c");
        r.prompt = QStringLiteral("p");
        r.value = QString::fromLatin1(c.value);
        EXPECT_EQ(Platform::Dialogs::Input(r), c.answer) << c.typed;
        // One request opens one dialog; a second run would mean that a further box came up.
        EXPECT_EQ(exec.runs, 1);
        EXPECT_EQ(start, QString::fromLatin1(c.value)) << c.typed;
        EXPECT_EQ(shown, QString::fromLatin1(c.shown)) << c.typed;
    }
    // The edit box is taken out again before the old handler returns, so both parts of the setup
    // are undone.
    Platform::WidgetDialogs::SetInputImplementation({});
    Platform::Dialogs::SetHandler(previous);
}
