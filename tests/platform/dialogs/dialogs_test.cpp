#include "platform/dialogs/dialogs.h"
#include "testkit/dialoganswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using Platform::Dialogs;
using Platform::MsgButtons;
using Platform::MsgIcon;
using Platform::MsgResult;
using TestKit::ScriptedDialogs;

namespace {

// Runs check on the modal window Qt opens next, then closes it; a guard ends a window that
// check failed to close so the test cannot hang.
template <typename Widget, typename Check> void OnNextModal(Check check) {
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [tries, poll, check]() {
        auto *w = qobject_cast<Widget *>(QApplication::activeModalWidget());
        if (w) {
            QPointer<QDialog> dialog(w);
            check(w);
            QTimer::singleShot(2000, [dialog] {
                if (dialog && dialog->isVisible())
                    dialog->reject();
            });
        } else if (++*tries < 500) {
            QTimer::singleShot(10, *poll);
        }
    };
    QTimer::singleShot(0, *poll);
}

} // namespace

TEST(Dialogs, ConvertsWindowsFilters) {
    struct Case {
        QString windows;
        QStringList qt;
    };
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
    EXPECT_EQ(Dialogs::Handler(), &dialogs);
    dialogs.AnswerMessage(MsgResult::Yes);
    dialogs.AnswerMessage(MsgResult::Cancel);
    dialogs.AnswerInput(QStringLiteral("новое"));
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
    EXPECT_EQ(Dialogs::MessageBox(QStringLiteral("Продолжить?"), QStringLiteral("Повтор телефона"),
                                  MsgIcon::Question, MsgButtons::OkCancel, &owner),
              MsgResult::Cancel);

    QString value = QStringLiteral("старое");
    EXPECT_TRUE(Dialogs::InputQuery(QStringLiteral("Ввод"), QStringLiteral("Имя:"), value));
    EXPECT_EQ(value, QStringLiteral("новое"));
    EXPECT_FALSE(Dialogs::InputQuery(QStringLiteral("Ввод"), QStringLiteral("Имя:"), value));
    EXPECT_EQ(value, QStringLiteral("новое"));

    Platform::FileRequest open;
    open.caption = QStringLiteral("Выбор детализации");
    open.filter = QStringLiteral("*.xml|*.xml");
    open.initialDir = QStringLiteral("/d");
    open.multiSelect = true;
    EXPECT_EQ(Dialogs::OpenFiles(open),
              QStringList({QStringLiteral("/d/a.xml"), QStringLiteral("/d/b.xml")}));

    Platform::FileRequest save;
    save.caption = QStringLiteral("Экспорт");
    save.fileName = QStringLiteral("Отчет.xlsx");
    EXPECT_EQ(Dialogs::SaveFile(save), std::optional<QString>(QStringLiteral("/d/out.xlsx")));

    QString folder = QStringLiteral("/start");
    EXPECT_TRUE(Dialogs::SelectDirectory(QStringLiteral("Папка"), folder));
    EXPECT_EQ(folder, QStringLiteral("/d/chosen"));
    EXPECT_FALSE(Dialogs::SelectDirectory(QStringLiteral("Папка"), folder));
    EXPECT_EQ(folder, QStringLiteral("/d/chosen"));
    EXPECT_EQ(dialogs.Pending(), 0);

    const QList<ScriptedDialogs::Entry> &log = dialogs.Log();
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
    EXPECT_EQ(log[4].value, QStringLiteral("старое"));
    EXPECT_EQ(log[5].value, QStringLiteral("новое"));
    EXPECT_EQ(log[6].kind, ScriptedDialogs::Kind::OpenFiles);
    EXPECT_EQ(log[6].filter, QStringLiteral("*.xml|*.xml"));
    EXPECT_EQ(log[6].initialDir, QStringLiteral("/d"));
    EXPECT_TRUE(log[6].multiSelect);
    EXPECT_EQ(log[7].fileName, QStringLiteral("Отчет.xlsx"));
    EXPECT_EQ(log[8].initialDir, QStringLiteral("/start"));
    EXPECT_EQ(log[9].initialDir, QStringLiteral("/d/chosen"));
    EXPECT_EQ(dialogs.MessageTexts(),
              QStringList({QStringLiteral("Готово"), QStringLiteral("Файл существует. Заменить?"),
                           QStringLiteral("Нет доступа"), QStringLiteral("Продолжить?")}));
}

TEST(Dialogs, AnswerersNestAndRestore) {
    Platform::IDialogHandler *before = Dialogs::Handler();
    {
        ScriptedDialogs outer;
        {
            ScriptedDialogs inner;
            inner.AnswerMessage(MsgResult::No);
            EXPECT_FALSE(Dialogs::Question(QStringLiteral("inner"), QString()));
            EXPECT_TRUE(outer.Log().isEmpty());
        }
        EXPECT_EQ(Dialogs::Handler(), &outer);
        outer.AnswerMessage(MsgResult::Yes);
        EXPECT_TRUE(Dialogs::Question(QStringLiteral("outer"), QString()));
    }
    EXPECT_EQ(Dialogs::Handler(), before);
}

TEST(Dialogs, UnscriptedQuestionsFailTheTestAndGoOnLeast) {
    ScriptedDialogs dialogs;
    MsgResult result = MsgResult::Yes;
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
    QStringList files{QStringLiteral("sentinel")};
    EXPECT_NONFATAL_FAILURE(files = Dialogs::OpenFiles(Platform::FileRequest()),
                            "where a save dialog was expected");
    EXPECT_TRUE(files.isEmpty());
    EXPECT_EQ(Dialogs::SaveFile(Platform::FileRequest()),
              std::optional<QString>(QStringLiteral("/x.txt")));

    dialogs.SetDefaultMessageAnswer(MsgResult::Yes);
    EXPECT_TRUE(Dialogs::Question(QStringLiteral("Заменить?"), QString()));
}

TEST(Dialogs, UnusedAnswersFailTheTest) {
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            dialogs.AnswerMessage(MsgResult::Yes);
        },
        "unused scripted answer for a message box");
}

TEST(Dialogs, InputGoesToTheRegisteredImplementation) {
    Platform::InputRequest seen;
    Dialogs::SetInputImplementation([&seen](const Platform::InputRequest &request) {
        seen = request;
        return std::optional<QString>(request.value + QStringLiteral("!"));
    });
    Platform::InputRequest request;
    request.caption = QStringLiteral("Ввод");
    request.value = QStringLiteral("abc");
    request.maxLength = 10;
    EXPECT_EQ(Dialogs::Input(request), std::optional<QString>(QStringLiteral("abc!")));
    EXPECT_EQ(seen.caption, QStringLiteral("Ввод"));
    EXPECT_EQ(seen.maxLength, 10);
    {
        // An installed answerer still takes every input.
        ScriptedDialogs dialogs;
        dialogs.AnswerInput(QStringLiteral("scripted"));
        EXPECT_EQ(Dialogs::Input(request), std::optional<QString>(QStringLiteral("scripted")));
    }
    Dialogs::SetInputImplementation({});
}

TEST(Dialogs, QtMessageBoxShowsTheRequestAndMapsTheButton) {
    QString title, text;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    OnNextModal<QMessageBox>([&](QMessageBox *box) {
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        for (QAbstractButton *b : box->buttons())
            buttons.append(b->text());
        box->button(QMessageBox::No)->click();
    });
    Platform::MessageRequest request;
    request.caption = QStringLiteral("Детализация уже существует");
    request.text = QStringLiteral("Что сделать?\r\nВыберите.");
    request.icon = MsgIcon::Warning;
    request.buttons = MsgButtons::YesNoCancel;
    request.buttonTexts = {{MsgResult::Yes, QStringLiteral("Создать заново")},
                           {MsgResult::No, QStringLiteral("Добавить")}};
    EXPECT_EQ(Dialogs::Message(request), MsgResult::No);
    EXPECT_EQ(title, QStringLiteral("Детализация уже существует"));
    EXPECT_EQ(text, QStringLiteral("Что сделать?\nВыберите."));
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_TRUE(buttons.contains(QStringLiteral("Создать заново")));
    EXPECT_TRUE(buttons.contains(QStringLiteral("Добавить")));
    EXPECT_EQ(buttons.size(), 3);

    // Closed without a button (Esc): Cancel.
    OnNextModal<QMessageBox>([](QMessageBox *box) { box->reject(); });
    EXPECT_EQ(Dialogs::MessageBox(QStringLiteral("?"), QString(), MsgIcon::Question,
                                  MsgButtons::OkCancel),
              MsgResult::Cancel);
}

TEST(Dialogs, QtOpenDialogGetsFilterFolderAndMode) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList filters;
    QString selected, directory;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    OnNextModal<QFileDialog>([&](QFileDialog *dialog) {
        filters = dialog->nameFilters();
        selected = dialog->selectedNameFilter();
        directory = dialog->directory().absolutePath();
        mode = dialog->fileMode();
        dialog->reject();
    });
    Platform::FileRequest request;
    request.caption = QStringLiteral("Выбор детализации");
    request.filter = QStringLiteral("XML|*.xml|Все|*.*");
    request.filterIndex = 2;
    request.initialDir = dir.path();
    request.multiSelect = true;
    EXPECT_TRUE(Dialogs::OpenFiles(request).isEmpty());
    EXPECT_EQ(filters, QStringList({QStringLiteral("XML (*.xml)"), QStringLiteral("Все (*)")}));
    EXPECT_EQ(selected, QStringLiteral("Все (*)"));
    EXPECT_EQ(directory, QDir(dir.path()).absolutePath());
    EXPECT_EQ(mode, QFileDialog::ExistingFiles);
}

TEST(Dialogs, QtSaveDialogLeavesTheOverwriteQuestionToTheCaller) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    bool confirms = true;
    QString suffix;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    OnNextModal<QFileDialog>([&](QFileDialog *dialog) {
        confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        suffix = dialog->defaultSuffix();
        mode = dialog->acceptMode();
        dialog->reject();
    });
    Platform::FileRequest request;
    request.filter = QStringLiteral("*.bmp|*.bmp");
    request.defaultExt = QStringLiteral("*.bmp");
    request.initialDir = dir.path();
    EXPECT_EQ(Dialogs::SaveFile(request), std::nullopt);
    EXPECT_FALSE(confirms);
    EXPECT_EQ(suffix, QStringLiteral("bmp"));
    EXPECT_EQ(mode, QFileDialog::AcceptSave);

    // A cancelled folder picker leaves the folder as it was.
    QString caption;
    OnNextModal<QFileDialog>([&](QFileDialog *dialog) {
        caption = dialog->windowTitle();
        dialog->reject();
    });
    QString folder = dir.path();
    EXPECT_FALSE(Dialogs::SelectDirectory(QStringLiteral("Каталог для установки"), folder));
    EXPECT_EQ(folder, dir.path());
    EXPECT_EQ(caption, QStringLiteral("Каталог для установки"));
}
