/*
 * Checks the static dialog functions through the handler that answers in place of real windows. A
 * ScriptedDialogs object installs itself as that handler, gives out answers queued beforehand,
 * logs each request and puts the previous handler back when destroyed. A FormAnswerer does the
 * same for modal forms, chosen by type, and passes other requests to the handler beneath it.
 * Handlers therefore form a stack tied to scopes, and a test that changes the handler by hand must
 * restore it, because the handler is shared by the whole process.
 */
#include "platform/dialogs/dialogs.h"
#include "testkit/dialoganswerer.h"
#include "testkit/formanswerer.h"

#include <QDialog>
#include <QGuiApplication>
#include <QWidget>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using Platform::Dialogs;
using Platform::MsgButtons;
using Platform::MsgIcon;
using Platform::MsgResult;
using TestKit::ScriptedDialogs;

TEST(Dialogs, ConvertsWindowsFilters) {
    struct Case {
        QString windows;
        QStringList qt;
    };
    // A filter is a list of name and pattern pairs split at "|". Semicolons between patterns
    // become single spaces, and the pattern "*.*" becomes "*" while a name "*.*" stays. An empty
    // name is replaced by its pattern, a last name without a pattern serves as its own, and a pair
    // whose pattern is empty is dropped.
    const std::vector<Case> cases = {
        {QStringLiteral("*.xml|*.xml|*.*|*.*"), {"*.xml (*.xml)", "*.* (*)"}},
        {QStringLiteral("Text|*.txt|All|*.*"), {"Text (*.txt)", "All (*)"}},
        {QStringLiteral("Детализации|*.xls;*.xlsx; *.zip"), {"Детализации (*.xls *.xlsx *.zip)"}},
        {QStringLiteral("*.txlp|*.txlp|*.*|*.*"), {"*.txlp (*.txlp)", "*.* (*)"}},
        {QStringLiteral("|*.csv"), {"*.csv (*.csv)"}},
        {QStringLiteral("Bitmap|*.bmp|Lonely"), {"Bitmap (*.bmp)", "Lonely (Lonely)"}},
        {QStringLiteral("Empty|"), {}},
        {QString(), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Dialogs::ConvertFilter(c.windows), c.qt) << c.windows.toStdString();
}

TEST(Dialogs, AnswererRecordsAndAnswersEveryKind) {
    ScriptedDialogs dialogs;
    // Creating the object is enough to install it; no separate call is needed.
    EXPECT_EQ(Dialogs::Handler(), &dialogs);
    // The answers are queued in the order in which the dialogs below appear. Changing that order
    // on one side only would give a dialog an answer of the wrong kind.
    dialogs.AnswerMessage(MsgResult::Yes);
    dialogs.AnswerMessage(MsgResult::Cancel);
    dialogs.AnswerInput(QStringLiteral("новое"));
    // An absent value stands for a cancelled dialog, here and for the folder below.
    dialogs.AnswerInput(std::nullopt);
    dialogs.AnswerOpen({QStringLiteral("/d/a.xml"), QStringLiteral("/d/b.xml")});
    dialogs.AnswerSave(QStringLiteral("/d/out.xlsx"));
    dialogs.AnswerFolder(QStringLiteral("/d/chosen"));
    dialogs.AnswerFolder(std::nullopt);

    // A box with only OK needs no answer and leaves the queue alone.
    Dialogs::Information(QStringLiteral("Готово"), QStringLiteral("Инфо"));
    EXPECT_TRUE(Dialogs::Question(QStringLiteral("Файл существует. Заменить?"),
                                  QStringLiteral("Заменить?")));
    Dialogs::Error(QStringLiteral("Нет доступа"), QStringLiteral("Ошибка"));
    QWidget owner;
    // Takes the second message answer, Cancel. The owner is passed so that the log can show it
    // reached the handler.
    EXPECT_EQ(Dialogs::MessageBox(QStringLiteral("Продолжить?"), QStringLiteral("Повтор телефона"),
                                  MsgIcon::Question, MsgButtons::OkCancel, &owner),
              MsgResult::Cancel);

    QString value = QStringLiteral("старое");
    // The variable works both ways: it supplies the initial text and receives the answer. On
    // cancel it keeps its value, which the second call shows by leaving "новое" in place.
    EXPECT_TRUE(Dialogs::InputQuery(QStringLiteral("Ввод"), QStringLiteral("Имя:"), value));
    EXPECT_EQ(value, QStringLiteral("новое"));
    EXPECT_FALSE(Dialogs::InputQuery(QStringLiteral("Ввод"), QStringLiteral("Имя:"), value));
    EXPECT_EQ(value, QStringLiteral("новое"));

    Platform::FileRequest open;
    open.caption = QStringLiteral("Выбор детализации");
    open.filter = QStringLiteral("*.xml|*.xml");
    open.initialDir = QStringLiteral("/d");
    // Needed for an answer of two paths to make sense, and read back from the log below.
    open.multiSelect = true;
    EXPECT_EQ(Dialogs::OpenFiles(open),
              QStringList({QStringLiteral("/d/a.xml"), QStringLiteral("/d/b.xml")}));

    Platform::FileRequest save;
    save.caption = QStringLiteral("Экспорт");
    save.fileName = QStringLiteral("Отчет.xlsx");
    EXPECT_EQ(Dialogs::SaveFile(save), std::optional<QString>(QStringLiteral("/d/out.xlsx")));

    QString folder = QStringLiteral("/start");
    // The folder variable likewise gives the starting directory and receives the choice, so the
    // second, cancelled call starts from "/d/chosen" and leaves it there.
    EXPECT_TRUE(Dialogs::SelectDirectory(QStringLiteral("Папка"), folder));
    EXPECT_EQ(folder, QStringLiteral("/d/chosen"));
    EXPECT_FALSE(Dialogs::SelectDirectory(QStringLiteral("Папка"), folder));
    EXPECT_EQ(folder, QStringLiteral("/d/chosen"));
    // Each queued answer has been used; a leftover would make the destructor report a failure.
    EXPECT_EQ(dialogs.Pending(), 0);

    const QList<ScriptedDialogs::Entry> &log = dialogs.Log();
    // Entries follow call order: 0 to 3 are message boxes, 4 and 5 inputs, 6 the open dialog, 7
    // the save dialog, 8 and 9 folders. The size check is fatal because the lines below index up
    // to 9.
    ASSERT_EQ(log.size(), 10);
    EXPECT_EQ(log[0].icon, MsgIcon::Information);
    EXPECT_EQ(log[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(log[1].caption, QStringLiteral("Заменить?"));
    EXPECT_EQ(log[1].icon, MsgIcon::Question);
    EXPECT_EQ(log[1].buttons, MsgButtons::YesNo);
    EXPECT_EQ(log[2].icon, MsgIcon::Error);
    EXPECT_EQ(log[3].buttons, MsgButtons::OkCancel);
    EXPECT_EQ(log[3].parent, &owner);
    EXPECT_EQ(log[4].kind, ScriptedDialogs::Kind::Input);
    EXPECT_EQ(log[4].text, QStringLiteral("Имя:"));
    // The log keeps the value as it was passed in, before the answer replaced it; the next entry
    // shows "новое" because the first answer had become the input of the second call.
    EXPECT_EQ(log[4].value, QStringLiteral("старое"));
    EXPECT_EQ(log[5].value, QStringLiteral("новое"));
    EXPECT_EQ(log[6].kind, ScriptedDialogs::Kind::OpenFiles);
    EXPECT_EQ(log[6].filter, QStringLiteral("*.xml|*.xml"));
    EXPECT_EQ(log[6].initialDir, QStringLiteral("/d"));
    EXPECT_TRUE(log[6].multiSelect);
    EXPECT_EQ(log[7].fileName, QStringLiteral("Отчет.xlsx"));
    EXPECT_EQ(log[8].initialDir, QStringLiteral("/start"));
    EXPECT_EQ(log[9].initialDir, QStringLiteral("/d/chosen"));
    // Only texts of message boxes are listed, so the input prompt in entry 4 is absent.
    EXPECT_EQ(dialogs.MessageTexts(),
              QStringList({QStringLiteral("Готово"), QStringLiteral("Файл существует. Заменить?"),
                           QStringLiteral("Нет доступа"), QStringLiteral("Продолжить?")}));
}

TEST(Dialogs, AnswerersNestAndRestore) {
    // Remembered rather than assumed null, since a handler may already be installed when the test
    // starts.
    Platform::IDialogHandler *before = Dialogs::Handler();
    {
        ScriptedDialogs outer;
        {
            ScriptedDialogs inner;
            inner.AnswerMessage(MsgResult::No);
            EXPECT_FALSE(Dialogs::Question(QStringLiteral("inner"), QString()));
            // The innermost answerer deals with the question by itself, and the outer one does not
            // even log it.
            EXPECT_TRUE(outer.Log().isEmpty());
        }
        // Restoring relies on the objects being destroyed in the reverse order of their creation,
        // which nested scopes ensure.
        EXPECT_EQ(Dialogs::Handler(), &outer);
        outer.AnswerMessage(MsgResult::Yes);
        EXPECT_TRUE(Dialogs::Question(QStringLiteral("outer"), QString()));
    }
    EXPECT_EQ(Dialogs::Handler(), before);
}

TEST(Dialogs, UnscriptedQuestionsFailTheTestAndGoOnLeast) {
    ScriptedDialogs dialogs;
    // Starts as Yes so that the No expected below can come only from the call.
    MsgResult result = MsgResult::Yes;
    // The macro catches the failure that the answerer raises and passes only if there is exactly
    // one with this text. The assignment is inside it so the returned value can still be checked
    // afterwards.
    EXPECT_NONFATAL_FAILURE(result = Dialogs::MessageBox(QStringLiteral("Удалить?"), QString(),
                                                         MsgIcon::Question, MsgButtons::YesNo),
                            "no scripted answer");
    EXPECT_EQ(result, MsgResult::No);
    EXPECT_NONFATAL_FAILURE(result =
                                Dialogs::MessageBox(QStringLiteral("?"), QString(),
                                                    MsgIcon::Question, MsgButtons::YesNoCancel),
                            "no scripted answer");
    EXPECT_EQ(result, MsgResult::Cancel);

    // A queued answer of another kind is kept for the dialog it was meant for.
    dialogs.AnswerSave(QStringLiteral("/x.txt"));
    // A non-empty start value, so that the empty list below proves that the call returned one.
    QStringList files{QStringLiteral("sentinel")};
    EXPECT_NONFATAL_FAILURE(files = Dialogs::OpenFiles(Platform::FileRequest()),
                            "where a save dialog was expected");
    EXPECT_TRUE(files.isEmpty());
    // The save answer survived the mismatched open request. Using it here also keeps the
    // destructor from reporting it as unused.
    EXPECT_EQ(Dialogs::SaveFile(Platform::FileRequest()),
              std::optional<QString>(QStringLiteral("/x.txt")));

    // With a default set, a question that finds the queue empty gets that answer and no failure is
    // raised.
    dialogs.SetDefaultMessageAnswer(MsgResult::Yes);
    EXPECT_TRUE(Dialogs::Question(QStringLiteral("Заменить?"), QString()));
}

TEST(Dialogs, UnusedAnswersFailTheTest) {
    // The object lives and dies inside the macro's statement because the failure comes from its
    // destructor; declared outside, it would fail this test for real.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            dialogs.AnswerMessage(MsgResult::Yes);
        },
        "unused scripted answer for a message box");
}

TEST(Dialogs, WithoutAHandlerNothingShowsAndTheLeastAnswerComes) {
    // The replaced handler is returned by SetHandler and put back at the end. The checks between
    // are all non-fatal, so the restoring line is reached even when one fails.
    Platform::IDialogHandler *installed = Dialogs::SetHandler(nullptr);
    struct Case {
        MsgButtons buttons;
        MsgResult result;
    };
    // The least answer is Cancel where that button exists, otherwise No, and Ok only when nothing
    // else is offered.
    for (const Case &c :
         {Case{MsgButtons::Ok, MsgResult::Ok}, Case{MsgButtons::OkCancel, MsgResult::Cancel},
          Case{MsgButtons::YesNo, MsgResult::No}, Case{MsgButtons::YesNoCancel, MsgResult::Cancel}})
        EXPECT_EQ(Dialogs::MessageBox(QStringLiteral("?"), QString(), MsgIcon::Question, c.buttons),
                  c.result);
    EXPECT_FALSE(Dialogs::Question(QStringLiteral("Удалить?"), QString()));
    QString value = QStringLiteral("v");
    // Without a handler the input counts as cancelled, so the value passed in must stay as it was;
    // the folder below follows the same rule.
    EXPECT_FALSE(Dialogs::InputQuery(QStringLiteral("Ввод"), QString(), value));
    EXPECT_EQ(value, QStringLiteral("v"));
    EXPECT_TRUE(Dialogs::OpenFiles(Platform::FileRequest()).isEmpty());
    EXPECT_EQ(Dialogs::SaveFile(Platform::FileRequest()), std::nullopt);
    QString folder = QStringLiteral("/start");
    EXPECT_FALSE(Dialogs::SelectDirectory(QString(), folder));
    EXPECT_EQ(folder, QStringLiteral("/start"));
    Dialogs::SetHandler(installed);
}

TEST(Dialogs, ShowMessageIsCaptionedWithTheApplicationTitle) {
    ScriptedDialogs dialogs;
    const QString saved = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tarvexa 1.0"));
    Dialogs::ShowMessage(QStringLiteral("Готово"));
    // The display name belongs to the whole process, so it is put back right after the call and
    // before the fatal check, which could leave the test early.
    QGuiApplication::setApplicationDisplayName(saved);
    ASSERT_EQ(dialogs.Log().size(), 1);
    EXPECT_EQ(dialogs.Log().at(0).caption, QStringLiteral("Tarvexa 1.0"));
    EXPECT_EQ(dialogs.Log().at(0).icon, MsgIcon::None);
}

namespace {
// Two types with identical behaviour, so that only the type can decide which of them the form
// answerer takes.
class TNamedForm : public QDialog {};
class TOtherForm : public QDialog {};
} // namespace

TEST(Dialogs, ModalFormsGoToTheHandler) {
    TNamedForm named;
    TOtherForm other;
    {
        // Nothing installed: the form stays unshown and counts as rejected.
        Platform::IDialogHandler *installed = Dialogs::SetHandler(nullptr);
        // Set to Accepted first, because a new dialog's result is already Rejected and would prove
        // nothing about what Exec returns.
        named.setResult(QDialog::Accepted);
        EXPECT_EQ(Dialogs::Exec(named), int(QDialog::Rejected));
        EXPECT_FALSE(named.isVisible());
        Dialogs::SetHandler(installed);
    }
    // Installed before the form answerer so that it lies beneath it and receives what that one
    // does not take.
    ScriptedDialogs dialogs;
    {
        TestKit::FormAnswerer forms;
        forms.On<TNamedForm>([](TNamedForm &) { return 7; });
        // The lambda's number comes back from Exec unchanged, so forms may use codes other than
        // accepted and rejected.
        EXPECT_EQ(Dialogs::Exec(named), 7);
        // Another type and other dialogs go on to the handler it replaced.
        EXPECT_EQ(Dialogs::Exec(other), int(QDialog::Rejected));
        dialogs.AnswerMessage(MsgResult::Yes);
        EXPECT_TRUE(Dialogs::Question(QStringLiteral("Продолжить?"), QString()));
        // The same type again replaces the answer.
        forms.On<TNamedForm>([](TNamedForm &) { return int(QDialog::Accepted); });
        EXPECT_EQ(Dialogs::Exec(named), int(QDialog::Accepted));
        {
            // A scripted answerer above passes forms on to the form answerer below.
            ScriptedDialogs above;
            EXPECT_EQ(Dialogs::Exec(named), int(QDialog::Accepted));
        }
        // Three forms were answered: the 7, the replaced answer, and the one that came through the
        // scripted answerer above. The form of the other type is not counted.
        EXPECT_EQ(forms.Answered(), 3);
    }
    EXPECT_EQ(Dialogs::Handler(), &dialogs);
    // With the form answerer gone its registration is gone too, and the scripted answerer alone
    // rejects the form.
    EXPECT_EQ(Dialogs::Exec(named), int(QDialog::Rejected));
}
