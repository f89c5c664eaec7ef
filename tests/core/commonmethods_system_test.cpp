/*
 * Checks the side of CommonMethods that deals with the process and its surroundings: command line,
 * working folder, embedded resources, settings, temporary files, memory, event loop and folder
 * dialog. Several tests replace process-wide state, namely the settings pointer, the working
 * folder with its parameter list, or the dialog handler, and put the old value back before they
 * end, because later tests share the process. Pixmaps and timers need a Qt application object, so
 * one must exist before these tests run. Files are written to temporary folders that remove
 * themselves, apart from the temporary files under test, which are deleted by hand.
 */
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "platform/dialogs/dialogs.h"
#include "platform/ini/memini.h"
#include "platform/rtl/exception.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;

namespace {

// Points the program's settings object at a fresh in-memory one for a test.
class WithSettings : public ::testing::Test {
protected:
    void SetUp() override {
        // The old pointer is kept first, then the global is pointed at a member of this fixture.
        // Google Test builds a new fixture for each test, so settings never carry over.
        saved = Korimo::IniFile;
        Korimo::IniFile = &ini;
    }
    // Must run before the fixture is destroyed, or the global would point at a dead object. It
    // also undoes a test that sets the pointer to null.
    void TearDown() override { Korimo::IniFile = saved; }
    Platform::TMemIniFile ini;
    Platform::TMemIniFile *saved = nullptr;
};

// Just one leading mark is taken off, so "--e" becomes "-e" and "/" becomes an empty text. Empty
// arguments stay in the list, which keeps the positions of the others.
TEST(CommonMethodsCommandLine, LeadingMarkIsDropped) {
    EXPECT_EQ(CommonMethods::ParseParams({"-a", "/b=1", "\\c", "d", "", "--e", "/"}),
              QStringList({"a", "b=1", "c", "d", "", "-e", ""}));
}

TEST(CommonMethodsCommandLine, WorkDirFromParamsOrExecutableFolder) {
    QTemporaryDir work, exe;
    ASSERT_TRUE(work.isValid() && exe.isValid());
    const QString w = work.path(), e = exe.path();
    struct Case {
        QStringList args;
        QString expected;
    };
    // The name matches in any letter case and the result ends in exactly one slash, whether or not
    // the argument had it. A folder that does not exist, an empty value and a parameter without
    // "=" all fall back to the executable's folder.
    const std::vector<Case> cases = {
        {{"-WorkDir=" + w}, w + "/"},
        {{"/WorkDir=" + w}, w + "/"},
        {{"\\WorkDir=" + w}, w + "/"},
        {{"WorkDir=" + w + "/"}, w + "/"},
        {{"-workdir=" + w}, w + "/"},
        {{"-other=1", "/WorkDir=" + w}, w + "/"},
        {{"-WorkDir=" + w + "/missing"}, e + "/"},
        {{"/WorkDir=" + w + "/missing"}, e + "/"},
        {{"-WorkDir="}, e + "/"},
        {{"-WorkDir"}, e + "/"},
        {{}, e + "/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(CommonMethods::WorkDirFromParams(CommonMethods::ParseParams(c.args), e),
                  c.expected);
    }
}

TEST(CommonMethodsCommandLine, InitSetsWorkDirAndParamList) {
    QTemporaryDir work;
    const QString savedDir = Korimo::WorkDir;
    const QStringList savedParams = CommonMethods::ParamList();

    // The second argument is a folder that does not exist, so the result can only have come from
    // the parameter.
    CommonMethods::InitCommandLine({"/WorkDir=" + work.path(), "-Client=139"}, "/nonexistent");
    EXPECT_EQ(Korimo::WorkDir, work.path() + "/");
    EXPECT_EQ(CommonMethods::ParamList(), QStringList({"WorkDir=" + work.path(), "Client=139"}));
    EXPECT_EQ(CommonMethods::ParamValue("client"), "139");
    EXPECT_EQ(CommonMethods::ParamValue("absent"), "");

    // InitCommandLine sets WorkDir as well as the parameter list, so the saved folder has to be
    // put back after this call; the other way round it would be overwritten.
    CommonMethods::InitCommandLine(savedParams, QString());
    Korimo::WorkDir = savedDir;
}

// Relies on start-up code having set the folder before any test runs, and on the test above having
// restored it.
TEST(CommonMethodsCommandLine, WorkDirIsSetAtStartup) {
    EXPECT_FALSE(Korimo::WorkDir.isEmpty());
    EXPECT_TRUE(Korimo::WorkDir.endsWith('/'));
    EXPECT_TRUE(QFileInfo(Korimo::WorkDir).isDir());
}

TEST(CommonMethodsResources, BytesTextAndFiles) {
    const QByteArray bytes = CommonMethods::ResourceToBytes("test_script_sql");
    EXPECT_TRUE(bytes.startsWith("select * from reestr_Phones"));
    EXPECT_EQ(CommonMethods::ResourceToStr("test_script_sql", "FILES"),
              "select * from reestr_Phones -- Справочник\r\n");

    QTemporaryDir dir;
    const QString out = dir.filePath("out.sql");
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old contents are longer than the resource, so a save that did not truncate the file
    // would leave a tail and fail the comparison below.
    old.write("old contents that are longer than the resource itself, all of them");
    old.close();
    CommonMethods::SaveResourceToFile(out, "test_script_sql");
    QFile in(out);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), bytes);

    EXPECT_THROW(CommonMethods::ResourceToBytes("no_such_resource"), Rtl::EResNotFound);
    EXPECT_THROW(CommonMethods::ResourceToBytes("test_script_sql", "BITMAP"), Rtl::EResNotFound);
    // The type limits the lookup: a name that climbs into another type's folder is not found, just
    // like a plain name asked for under the wrong type.
    EXPECT_THROW(CommonMethods::ResourceToBytes("../FILES/test_script_sql", "BITMAP"),
                 Rtl::EResNotFound);
    // Missing parent folders are not created; the failure to create the file is raised to the
    // caller.
    EXPECT_THROW(
        CommonMethods::SaveResourceToFile(dir.filePath("missing/dir/x.sql"), "test_script_sql"),
        Rtl::EFCreateError);
}

TEST(CommonMethodsResources, BitmapsAreCachedAndFailuresWrapped) {
    const QPixmap a = CommonMethods::GetBmpFromResource("test_icon");
    EXPECT_EQ(a.size(), QSize(3, 2));
    EXPECT_EQ(a.toImage().pixelColor(0, 0), QColor(255, 0, 0));
    // Equal cache keys mean that both pixmaps share the same data, so the second call did not
    // decode the image again.
    EXPECT_EQ(CommonMethods::GetBmpFromResource("test_icon").cacheKey(), a.cacheKey());
    // Damaged data, an unknown name and a name in the wrong letter case must all end in the same
    // TxException, which names the resource and carries the inner error on a line of its own.
    // Another exception type would escape the catch and fail the test.
    for (const QString name : {"test_broken", "no_such_bitmap", "TEST_ICON"}) {
        try {
            CommonMethods::GetBmpFromResource(name);
            ADD_FAILURE() << name.toStdString();
        } catch (const TxException &e) {
            EXPECT_EQ(e.GUIDs(), QStringList{"{8E2648F2-DD09-4977-BBDD-392FDB68E66A}"});
            EXPECT_TRUE(e.Message().contains("Ресурс: " + name));
            EXPECT_TRUE(e.Message().contains("\r\nInternal E")) << e.Message().toStdString();
        }
    }
}

TEST_F(WithSettings, AccessBaseFollowsTheBaseType) {
    // Empty settings count as an Access base, and so does a null settings pointer at the end; of
    // the values tried, only MSSQL turns it off.
    EXPECT_TRUE(CommonMethods::IsAccessBase());
    ini.WriteString("Base", "Type", "MSSQL");
    EXPECT_FALSE(CommonMethods::IsAccessBase());
    ini.WriteString("Base", "Type", "Local");
    EXPECT_TRUE(CommonMethods::IsAccessBase());
    Korimo::IniFile = nullptr;
    EXPECT_TRUE(CommonMethods::IsAccessBase());
}

TEST(CommonMethodsProcess, GuidsTempFilesMemory) {
    const QRegularExpression guid(
        "^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
    const QString g1 = CommonMethods::NewGuid(), g2 = CommonMethods::NewGuid();
    EXPECT_TRUE(guid.match(g1).hasMatch()) << g1.toStdString();
    EXPECT_NE(g1, g2);

    EXPECT_TRUE(CommonMethods::GetTempPath().endsWith('/'));
    // GetTempFileName creates the file as well as the name, so the name is already taken when the
    // second call looks for a free one.
    const QString t1 = CommonMethods::GetTempFileName(), t2 = CommonMethods::GetTempFileName();
    EXPECT_NE(t1, t2);
    for (const QString &t : {t1, t2}) {
        QFileInfo fi(t);
        EXPECT_TRUE(fi.exists());
        EXPECT_EQ(fi.size(), 0);
        EXPECT_EQ(fi.absolutePath() + "/", CommonMethods::GetTempPath());
        // Masks out the listed group and other bits; an empty result means that none of them is
        // set.
        EXPECT_EQ(fi.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                  QFile::Permissions());
        QFile::remove(t);
    }

    EXPECT_GT(CommonMethods::GetTotalPhysMemory(), 0);
    const qint64 used = CommonMethods::GetProgramUsedMemory();
    EXPECT_GT(used, 0);
    EXPECT_LT(used, CommonMethods::GetTotalPhysMemory());
    EXPECT_FALSE(CommonMethods::GetDownloadsPath().isEmpty());
}

TEST(CommonMethodsProcess, WaitPumpsEvents) {
    bool ran = false;
    // A zero timer fires only when events are processed, so a wait that merely slept would leave
    // ran false.
    QTimer::singleShot(0, [&ran] { ran = true; });
    QElapsedTimer t;
    t.start();
    CommonMethods::wait(40);
    EXPECT_GE(t.elapsed(), 40);
    EXPECT_TRUE(ran);
}

// Answers the folder picker and records what it was asked.
class FolderAnswerer : public Platform::IDialogHandler {
public:
    Platform::FolderRequest asked;
    // An empty value stands for a cancelled dialog.
    std::optional<QString> answer;
    Platform::MsgResult Message(const Platform::MessageRequest &) override {
        return Platform::MsgResult::Ok;
    }
    std::optional<QString> Input(const Platform::InputRequest &) override { return {}; }
    QStringList OpenFiles(const Platform::FileRequest &) override { return {}; }
    std::optional<QString> SaveFile(const Platform::FileRequest &) override { return {}; }
    std::optional<QString> SelectFolder(const Platform::FolderRequest &r) override {
        asked = r;
        return answer;
    }
};

TEST(CommonMethodsControls, SelectDirectory) {
    FolderAnswerer answerer;
    // The handler is a local object, so the old one must be put back before the test returns, or
    // the global would point at a dead object.
    Platform::IDialogHandler *old = Platform::Dialogs::SetHandler(&answerer);
    // dir works both ways: it goes in as the starting folder and comes back as the chosen one. A
    // cancelled dialog leaves it unchanged, and an empty caption is replaced by a default.
    QString dir = "/start";
    answerer.answer = "/chosen";
    EXPECT_TRUE(CommonMethods::SelectDirectory("", dir));
    EXPECT_EQ(answerer.asked.caption, "Please specify a directory");
    EXPECT_EQ(answerer.asked.directory, "/start");
    EXPECT_EQ(dir, "/chosen");
    answerer.answer.reset();
    EXPECT_FALSE(CommonMethods::SelectDirectory("Каталог", dir));
    EXPECT_EQ(answerer.asked.caption, "Каталог");
    EXPECT_EQ(dir, "/chosen");
    Platform::Dialogs::SetHandler(old);
}

} // namespace
