// The installer window on temporary folders, with the desktop folders pointed at them too.

#include "platform/os/programregistry.h"
#include "shell/install.h"
#include "testkit/children.h"
#include "testkit/dialoganswerer.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Korimo::Forms::Install::TfrmInstall;
using Platform::MsgResult;

namespace {

// A file that is missing or cannot be opened gives an empty array, so comparing with expected
// bytes also proves that the file exists.
QByteArray ReadBytes(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the missing parent folders first. The helper returns nothing because the ASSERT macros
// can be used only in void functions.
void WriteBytes(const QString &file, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Keeps the installer inside one temporary folder: the source file, the desktop and data folders
// and the stored settings all lie below it. Started programs are recorded by name and not
// launched.
struct Installer : ::testing::Test {
    QTemporaryDir tmp;
    TestKit::ScriptedDialogs dialogs;
    QString source, desktop, dataHome;
    QStringList started;
    QByteArray oldDesktop, oldDataHome;
    TfrmInstall::TProgram program;

    void SetUp() override {
        source = tmp.filePath("dist/tarvexa-txsetup");
        WriteBytes(source, "installer bytes");
        desktop = tmp.filePath("xdg/Desktop");
        dataHome = tmp.filePath("xdg/data");
        // The old values are read before they are replaced, so that TearDown can put them back for
        // the tests that follow in this process.
        oldDesktop = qgetenv("XDG_DESKTOP_DIR");
        oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DESKTOP_DIR", desktop.toLocal8Bit());
        qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
        // The program's stored values live in the test's folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.filePath("config"));
        // The source path is looked up at each call through the fixture, not fixed when the
        // function is assigned.
        program.SourceFile = [this] { return source; };
        program.Starter = [this](const QString &name, const QString &) {
            started << name;
            return true;
        };
    }
    void TearDown() override {
        // Goes back to the usual place of user settings: XDG_CONFIG_HOME if it is set, otherwise
        // .config in the home folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + "/.config"));
        qputenv("XDG_DESKTOP_DIR", oldDesktop);
        qputenv("XDG_DATA_HOME", oldDataHome);
    }
};

} // namespace

// The full path through the installer: a folder several levels deep is created, the source is
// copied under the name Tarvexa and made executable, both shortcuts are written, the program's
// path is stored and, after Yes, the program is started.
TEST_F(Installer, CopiesIntoMissingFoldersAndWritesBothShortcuts) {
    TfrmInstall w(nullptr, program);
    EXPECT_EQ(w.windowTitle(), "Установка программы \"Tarvexa\" v.18.05");
    EXPECT_EQ(TestKit::Child<QLineEdit>(w, "edPath")->text(), QDir::homePath() + "/Tarvexa/");
    EXPECT_TRUE(TestKit::Child<QCheckBox>(w, "cbDesctop")->isChecked());
    EXPECT_FALSE(TestKit::Child<QCheckBox>(w, "cbStart")->isChecked());
    const QString folder = tmp.filePath("opt/several/levels");
    // The blanks around the path must be trimmed; the target computed below has none.
    TestKit::Child<QLineEdit>(w, "edPath")->setText("  " + folder + "  ");
    TestKit::Child<QCheckBox>(w, "cbStart")->setChecked(true);
    dialogs.AnswerMessage(MsgResult::Yes);
    w.bnInstallClick();
    ASSERT_EQ(dialogs.Log().size(), 1) << dialogs.MessageTexts().join("\n").toStdString();
    EXPECT_EQ(dialogs.Log().at(0).text,
              "Программа \"Tarvexa\" успешно установлена.\r\nЗапустить ее сейчас?");
    EXPECT_EQ(dialogs.Log().at(0).caption, "Запуск?");

    const QString target = folder + "/Tarvexa";
    EXPECT_EQ(ReadBytes(target), "installer bytes");
    EXPECT_TRUE(QFileInfo(target).isExecutable());
    EXPECT_EQ(started, QStringList({target}));
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(Platform::TProgramRegistry::ReadString("ProgramPath"), target);
    // Proves that the stored path went into the temporary folder and not into the real user
    // settings.
    EXPECT_TRUE(Platform::TProgramRegistry::StoreFileName().startsWith(tmp.path()));

    // The two shortcut files differ in the comment alone. The program path is quoted, and the
    // working folder ends with a slash although the path was typed without one.
    const auto entry = [&](const QString &description) {
        return QString("[Desktop Entry]\nType=Application\nVersion=1.0\nName=Tarvexa\nComment=" +
                       description + "\nExec=\"" + target + "\"\nPath=" + folder +
                       "/\nTerminal=false\n")
            .toUtf8();
    };
    EXPECT_EQ(ReadBytes(desktop + "/Tarvexa.desktop"), entry("Кварнис (Tarvexa)"));
    EXPECT_EQ(ReadBytes(dataHome + "/applications/Tarvexa.desktop"),
              entry("Tarvexa разговоров сотовых операторов"));

    // The next run proposes the installed folder.
    TfrmInstall again(nullptr, program);
    EXPECT_EQ(TestKit::Child<QLineEdit>(again, "edPath")->text(), folder + "/");
}

// The same window is run twice on a folder that already holds the program. No to the update
// question leaves the old file and the window's result as they were; Yes replaces the file.
TEST_F(Installer, UpdatesAnExistingInstallOnlyWhenAsked) {
    const QString folder = tmp.filePath("installed/");
    WriteBytes(folder + "Tarvexa", "old program");
    TfrmInstall w(nullptr, program);
    TestKit::Child<QLineEdit>(w, "edPath")->setText(folder);
    TestKit::Child<QCheckBox>(w, "cbDesctop")->setChecked(false);
    dialogs.AnswerMessage(MsgResult::No);
    w.bnInstallClick();
    EXPECT_EQ(dialogs.Log().last().text, "Програма в этом каталоге уже установлена. Обновить?");
    EXPECT_EQ(dialogs.Log().last().caption, "Обновить?");
    EXPECT_EQ(ReadBytes(folder + "Tarvexa"), "old program");
    EXPECT_NE(w.result(), QDialog::Accepted);

    // Two answers in the order of the questions: Yes to the update, No to starting the program.
    dialogs.AnswerMessage(MsgResult::Yes);
    dialogs.AnswerMessage(MsgResult::No);
    w.bnInstallClick();
    EXPECT_EQ(ReadBytes(folder + "Tarvexa"), "installer bytes");
    EXPECT_TRUE(started.isEmpty());
    EXPECT_FALSE(QFile::exists(desktop + "/Tarvexa.desktop"));
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(Installer, AFailedDeleteWarnsAndKeepsWhatIsThere) {
    // A folder in the place of the program is never emptied.
    const QString folder = tmp.filePath("busy/");
    // Writing a file below it makes Tarvexa a folder, at the very path the installer has to clear.
    WriteBytes(folder + "Tarvexa/keep.txt", "keep");
    TfrmInstall w(nullptr, program);
    TestKit::Child<QLineEdit>(w, "edPath")->setText(folder);
    dialogs.AnswerMessage(MsgResult::Yes);
    w.bnInstallClick();
    // The update question first, then the error; nothing is asked about starting a program.
    ASSERT_EQ(dialogs.Log().size(), 2);
    EXPECT_EQ(dialogs.Log().at(1).caption, "Ошибка удаления");
    EXPECT_EQ(dialogs.Log().at(1).text,
              "Не удается удалить файл Tarvexa.\r\nВозможно, что программа \"Tarvexa\" уже "
              "запущена.");
    EXPECT_EQ(ReadBytes(folder + "Tarvexa/keep.txt"), "keep");

    // A link in the place of the program goes as a link; its folder stays whole.
    const QString linked = tmp.filePath("linked/");
    QDir().mkpath(linked);
    // The link points to the folder from the first half. Had the deletion followed it, the kept
    // file would be gone.
    ASSERT_TRUE(QFile::link(folder + "Tarvexa", linked + "Tarvexa"));
    TestKit::Child<QLineEdit>(w, "edPath")->setText(linked);
    TestKit::Child<QCheckBox>(w, "cbDesctop")->setChecked(false);
    dialogs.AnswerMessage(MsgResult::Yes);
    dialogs.AnswerMessage(MsgResult::No);
    w.bnInstallClick();
    EXPECT_EQ(ReadBytes(linked + "Tarvexa"), "installer bytes");
    EXPECT_EQ(ReadBytes(folder + "Tarvexa/keep.txt"), "keep");
}

// Three refusals in one window, each adding exactly one box: a path that is blank after trimming,
// a folder below the installer's own, and one that cannot be created.
TEST_F(Installer, RefusedFoldersLeaveTheWindowOpen) {
    TfrmInstall w(nullptr, program);
    TestKit::Child<QLineEdit>(w, "edPath")->setText("   ");
    w.bnInstallClick();
    ASSERT_EQ(dialogs.Log().size(), 1);
    EXPECT_EQ(dialogs.Log().at(0).text, "Ошибка в названии каталога установки");
    EXPECT_EQ(dialogs.Log().at(0).caption, "Ошибка");

    // Below the installer's own folder.
    TestKit::Child<QLineEdit>(w, "edPath")->setText(tmp.filePath("dist/sub"));
    w.bnInstallClick();
    ASSERT_EQ(dialogs.Log().size(), 2);
    EXPECT_EQ(dialogs.Log().at(1).caption, "Ошибка");
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("dist/sub")));

    // A folder that cannot be made.
    WriteBytes(tmp.filePath("plain"), "x");
    TestKit::Child<QLineEdit>(w, "edPath")->setText(tmp.filePath("plain/inside"));
    w.bnInstallClick();
    ASSERT_EQ(dialogs.Log().size(), 3);
    EXPECT_EQ(dialogs.Log().at(2).text,
              "Не удается создать каталог " + tmp.filePath("plain/inside/"));
    EXPECT_NE(w.result(), QDialog::Accepted);
}

// Installing beside the installer is allowed, unlike installing below it. The source is named
// tarvexa-txsetup and the copy Tarvexa, so both exist afterwards with the same bytes.
TEST_F(Installer, TheInstallersOwnFolderGetsASecondFile) {
    TfrmInstall w(nullptr, program);
    TestKit::Child<QLineEdit>(w, "edPath")->setText(tmp.filePath("dist"));
    TestKit::Child<QCheckBox>(w, "cbDesctop")->setChecked(false);
    dialogs.AnswerMessage(MsgResult::No);
    w.bnInstallClick();
    EXPECT_EQ(ReadBytes(tmp.filePath("dist/Tarvexa")), "installer bytes");
    EXPECT_EQ(ReadBytes(source), "installer bytes");
}
