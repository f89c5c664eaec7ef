// The directory commands of the main window.

#include "core/globals.h"
#include "platform/db/connection.h"
#include "platform/grid/advstringgrid.h"
#include "platform/ini/memini.h"
#include "shell/directories/directorywindows.h"
#include "shell/directories/simplephones.h"
#include "shell/directories/sotrudphones.h"
#include "shell/hintpause.h"
#include "shell/mainform.h"
#include "shell/program.h"
#include "shell/resourceicons.h"
#include "storage/datbaseconnections.h"
#include "testkit/children.h"
#include "testkit/dialoganswerer.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace Dir = Korimo::Forms::Directories;
using Korimo::Forms::Main::TfrmMain;
using Korimo::Forms::SimplePhones::TfrmSimplePhonesEditor;
using Korimo::Forms::SotrudPhones::TfrmSotrudPhonesEditor;
using Korimo::Program::TProgram;
using TestKit::Child;

// Starts the whole program on temporary folders and drives the directory commands through the main
// window's menu actions. The three kinds of window behave differently on a second call: the
// employee editor is kept and read again, the partner editor is kept as it was, and the numbered
// extra directories reuse one window that switches to the number chosen.
TEST(DirectoryCommands, OpenTheDirectoriesOnceAndShareTheExtraWindow) {
    QTemporaryDir work, config;
    // Set before the program is built, so that user-scope settings opened in the native format
    // resolve to the temporary folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    const QString savedWorkDir = Korimo::WorkDir;
    TestKit::ScriptedDialogs dialogs;
    {
        TProgram p(work.path());
        TfrmMain *main = p.Main();
        (void)QTest::qWaitFor([&] { return main->SecondStageDone() || !dialogs.Log().isEmpty(); },
                              10000);
        // The wait above also ends at the first logged dialog, so a start that stops with a
        // message fails at once with that text and does not use up the ten seconds.
        ASSERT_TRUE(main->SecondStageDone()) << dialogs.MessageTexts().join("\n").toStdString();

        // The hint pause checked further down depends on which window is active, so the main
        // window has to be active first.
        main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(main));

        // "Телефоны сотрудников" twice: one editor, read again each time.
        QAction *sotrud = main->WindowAction(Dir::SotrudPhonesWindowId());
        ASSERT_NE(sotrud, nullptr);
        EXPECT_EQ(sotrud->text(), QStringLiteral("Телефоны сотрудников"));
        sotrud->trigger();
        auto *editor =
            qobject_cast<TfrmSotrudPhonesEditor *>(main->WindowOf(Dir::SotrudPhonesWindowId()));
        ASSERT_NE(editor, nullptr);
        // Taken as a starting count because the registry may already hold employees; the later
        // checks compare against it and not against a fixed number.
        const int rows = Child<Platform::TAdvStringGrid>(editor, "ASG")->RowCount();
        EXPECT_GT(rows, 1);
        // The row goes straight into the table, past the open editor, so the editor can show it
        // only by reading the table again.
        p.DM()->ADOConnectionReestr->Execute(
            QStringLiteral("insert into reestr_Phones (PhoneNum10, PhoneNum, phone_type) values "
                           "('9169999999', '9169999999', 'S')"));
        sotrud->trigger();
        EXPECT_EQ(main->WindowOf(Dir::SotrudPhonesWindowId()), editor);
        EXPECT_EQ(Child<Platform::TAdvStringGrid>(editor, "ASG")->RowCount(), rows + 1);
        // The report windows' entry moves to a number.
        main->ShowSotrudPhones(QStringLiteral("9999999"));
        // The seven digits asked for are the end of the ten-digit number inserted above.
        EXPECT_EQ(editor->CurrentPhone(), QStringLiteral("9169999999"));
        // Long hints while the employee editor is the active window.
        EXPECT_EQ(Korimo::Forms::THintHidePause::Get(), 20000);

        // Partners: created and read once.
        QAction *partners = main->WindowAction(Dir::PartnerPhonesWindowId());
        ASSERT_NE(partners, nullptr);
        partners->trigger();
        auto *p1 =
            qobject_cast<TfrmSimplePhonesEditor *>(main->WindowOf(Dir::PartnerPhonesWindowId()));
        ASSERT_NE(p1, nullptr);
        EXPECT_EQ(p1->windowTitle(), QStringLiteral("Телефоны партнеров"));
        EXPECT_EQ(Korimo::Forms::THintHidePause::Get(), 2500);
        // Compares the icons as drawn at 16 pixels. The null check on the first one matters
        // because two missing icons would draw equal images and pass.
        const auto sameIcon = [](const QIcon &a, const QIcon &b) {
            return !a.isNull() && a.pixmap(16).toImage() == b.pixmap(16).toImage();
        };
        EXPECT_TRUE(sameIcon(p1->windowIcon(),
                             Korimo::Forms::ResourceIcon(QStringLiteral("Partners_ico"))));
        EXPECT_FALSE(
            sameIcon(p1->windowIcon(), Korimo::Forms::ResourceIcon(QStringLiteral("Phone_ico"))));
        const int partnerRows = Child<Platform::TAdvStringGrid>(p1, "ASG")->RowCount();
        p.DM()->ADOConnectionReestr->Execute(
            QStringLiteral("insert into reestr_Phones (PhoneNum10, PhoneNum, phone_type) values "
                           "('4959999999', '4959999999', 'P')"));
        partners->trigger();
        EXPECT_EQ(main->WindowOf(Dir::PartnerPhonesWindowId()), p1);
        // The count stays the same although a partner row was added, which shows that this window
        // is not read again.
        EXPECT_EQ(Child<Platform::TAdvStringGrid>(p1, "ASG")->RowCount(), partnerRows);
        ASSERT_NE(main->WindowAction(Dir::KnownPhonesWindowId()), nullptr);

        // Extra directories 2 and then 5 share one window; a rename recaptions the menu.
        Korimo::IniFile->WriteString(QStringLiteral("Custom Phones Sparav"),
                                     QStringLiteral("Name_5"), QStringLiteral("Поставщики"));
        main->CustomSpravAction(2)->trigger();
        QWidget *extra = main->WindowOf(Dir::CustomPhonesWindowId());
        ASSERT_NE(extra, nullptr);
        main->CustomSpravAction(5)->trigger();
        auto *custom =
            qobject_cast<TfrmSimplePhonesEditor *>(main->WindowOf(Dir::CustomPhonesWindowId()));
        // The window opened for directory 2 is the one now showing directory 5; its phone type is
        // the directory's number as text.
        EXPECT_EQ(custom, extra);
        EXPECT_EQ(custom->PhoneType(), QStringLiteral("5"));
        EXPECT_TRUE(sameIcon(custom->windowIcon(),
                             Korimo::Forms::ResourceIcon(QStringLiteral("Phone_ico"))));
        EXPECT_EQ(Child<QLabel>(custom, "stSpravName")->text(), QStringLiteral("Поставщики"));
        EXPECT_TRUE(Child<QWidget>(custom, "plTop")->isVisibleTo(custom));
        // The answer is queued before the click, because the input dialog is asked and answered
        // inside that call.
        dialogs.AnswerInput(QStringLiteral("Склад"));
        custom->bnSpravNameClick();
        EXPECT_EQ(main->CustomSpravAction(5)->text(), QStringLiteral("5. Склад"));
        EXPECT_EQ(main->CustomSpravAction(3)->text(), QStringLiteral("3. Доп. справочник 3"));
    }
    // Put back after the inner block, when the program object is already destroyed.
    Korimo::WorkDir = savedWorkDir;
}
