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
        saved = Korimo::IniFile;
        Korimo::IniFile = &ini;
    }
    void TearDown() override { Korimo::IniFile = saved; }
    Platform::TMemIniFile ini;
    Platform::TMemIniFile *saved = nullptr;
};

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

    CommonMethods::InitCommandLine({"/WorkDir=" + work.path(), "-Client=139"}, "/nonexistent");
    EXPECT_EQ(Korimo::WorkDir, work.path() + "/");
    EXPECT_EQ(CommonMethods::ParamList(), QStringList({"WorkDir=" + work.path(), "Client=139"}));
    EXPECT_EQ(CommonMethods::ParamValue("client"), "139");
    EXPECT_EQ(CommonMethods::ParamValue("absent"), "");

    CommonMethods::InitCommandLine(savedParams, QString());
    Korimo::WorkDir = savedDir;
}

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
    old.write("old contents that are longer than the resource itself, all of them");
    old.close();
    CommonMethods::SaveResourceToFile(out, "test_script_sql");
    QFile in(out);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), bytes);

    EXPECT_THROW(CommonMethods::ResourceToBytes("no_such_resource"), Rtl::EResNotFound);
    EXPECT_THROW(CommonMethods::ResourceToBytes("test_script_sql", "BITMAP"), Rtl::EResNotFound);
    EXPECT_THROW(CommonMethods::ResourceToBytes("../FILES/test_script_sql", "BITMAP"),
                 Rtl::EResNotFound);
    EXPECT_THROW(
        CommonMethods::SaveResourceToFile(dir.filePath("missing/dir/x.sql"), "test_script_sql"),
        Rtl::EFCreateError);
}

TEST(CommonMethodsResources, BitmapsAreCachedAndFailuresWrapped) {
    const QPixmap a = CommonMethods::GetBmpFromResource("test_icon");
    EXPECT_EQ(a.size(), QSize(3, 2));
    EXPECT_EQ(a.toImage().pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(CommonMethods::GetBmpFromResource("test_icon").cacheKey(), a.cacheKey());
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
    EXPECT_TRUE(CommonMethods::IsAccessBase());
    ini.WriteString("Base", "Type", "MSSQL");
    EXPECT_FALSE(CommonMethods::IsAccessBase());
    ini.WriteString("Base", "Type", "Local");
    EXPECT_TRUE(CommonMethods::IsAccessBase());
    Korimo::IniFile = nullptr;
    EXPECT_TRUE(CommonMethods::IsAccessBase());
}

TEST_F(WithSettings, WindowSavedOffScreenIsCentred) {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    ini.WriteInteger("Test Form", "Maximized", 0);
    ini.WriteInteger("Test Form", "Left", -2000);
    ini.WriteInteger("Test Form", "Top", 100);
    ini.WriteInteger("Test Form", "Width", 300);
    ini.WriteInteger("Test Form", "Height", 200);
    QWidget w;
    CommonMethods::LoadFormPosition(&w, "Test Form");
    EXPECT_EQ(w.size(), QSize(300, 200));
    EXPECT_EQ(w.pos(), QPoint((screen.width() - 300) / 2, (screen.height() - 200) / 2));
}

TEST_F(WithSettings, WindowPositionRoundTripAndLimits) {
    const QRect desk = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    QWidget w;
    w.move(40, 30);
    w.resize(320, 240);
    CommonMethods::SaveFormPosition(&w, "Form");
    EXPECT_EQ(ini.ReadInteger("Form", "Maximized", -1), 0);
    EXPECT_EQ(ini.ReadInteger("Form", "Left", -1), 40);
    EXPECT_EQ(ini.ReadInteger("Form", "Height", -1), 240);

    QWidget other;
    other.move(5, 5);
    other.resize(100, 100);
    CommonMethods::LoadFormPosition(&other, "Form");
    EXPECT_EQ(other.geometry().topLeft(), QPoint(40, 30));
    EXPECT_EQ(other.size(), QSize(320, 240));

    // Only the position.
    QWidget posOnly;
    posOnly.resize(111, 99);
    CommonMethods::LoadFormPosition(&posOnly, "Form", true);
    EXPECT_EQ(posOnly.pos(), QPoint(40, 30));
    EXPECT_EQ(posOnly.size(), QSize(111, 99));

    // Larger than the desktop: cut to it, kept where it overlaps.
    ini.WriteInteger("Big", "Left", 0);
    ini.WriteInteger("Big", "Top", 0);
    ini.WriteInteger("Big", "Width", desk.width() + 500);
    ini.WriteInteger("Big", "Height", desk.height() + 500);
    QWidget big;
    CommonMethods::LoadFormPosition(&big, "Big");
    EXPECT_EQ(big.size(), desk.size());
    EXPECT_EQ(big.pos(), QPoint(0, 0));

    // Maximised: only the flag is written, and reading it maximises.
    QWidget max;
    max.setWindowState(Qt::WindowMaximized);
    CommonMethods::SaveFormPosition(&max, "Max");
    EXPECT_EQ(ini.ReadSection("Max"), QStringList{"Maximized"});
    EXPECT_EQ(ini.ReadInteger("Max", "Maximized", 0), 1);
    QWidget restored;
    CommonMethods::LoadFormPosition(&restored, "Max");
    EXPECT_TRUE(restored.windowState() & Qt::WindowMaximized);
}

TEST_F(WithSettings, MdiChildIsNeitherMaximisedNorMoved) {
    ini.WriteInteger("Child", "Maximized", 1);
    ini.WriteInteger("Child", "Left", -2000);
    ini.WriteInteger("Child", "Top", 10);
    ini.WriteInteger("Child", "Width", 200);
    ini.WriteInteger("Child", "Height", 150);
    QMdiArea area;
    auto *content = new QWidget;
    QMdiSubWindow *sub = area.addSubWindow(content);
    CommonMethods::LoadFormPosition(content, "Child");
    EXPECT_FALSE(sub->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(sub->pos(), QPoint(-2000, 10));
    EXPECT_EQ(sub->size(), QSize(200, 150));
}

TEST_F(WithSettings, ColumnWidths) {
    QStandardItemModel model(2, 4);
    model.setItem(0, 1, new QStandardItem(QString(60, 'W')));
    model.setItem(0, 2, new QStandardItem("a"));
    QTableView view;
    view.setModel(&model);
    ini.WriteInteger("Grid", "Col0", 120);
    ini.WriteInteger("Grid", "Col2", 0);
    ini.WriteInteger("Grid", "Col3", -5);
    CommonMethods::LoadColWidth(&view, "Grid", 80);
    EXPECT_EQ(view.columnWidth(0), 120);
    EXPECT_GT(view.columnWidth(1), 200); // sized to its text
    EXPECT_EQ(view.columnWidth(2), 80);  // raised to the minimum
    EXPECT_EQ(view.columnWidth(3), 80);

    view.setColumnWidth(2, 45);
    view.setColumnHidden(3, true);
    ini.EraseSection("Grid");
    CommonMethods::SaveColWidth(&view, "Grid");
    EXPECT_EQ(ini.ReadSection("Grid"), QStringList({"Col0", "Col1", "Col2"}));
    EXPECT_EQ(ini.ReadInteger("Grid", "Col2", 0), 45);
}

TEST(CommonMethodsProcess, GuidsTempFilesMemory) {
    const QRegularExpression guid(
        "^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
    const QString g1 = CommonMethods::NewGuid(), g2 = CommonMethods::NewGuid();
    EXPECT_TRUE(guid.match(g1).hasMatch()) << g1.toStdString();
    EXPECT_NE(g1, g2);

    EXPECT_TRUE(CommonMethods::GetTempPath().endsWith('/'));
    const QString t1 = CommonMethods::GetTempFileName(), t2 = CommonMethods::GetTempFileName();
    EXPECT_NE(t1, t2);
    for (const QString &t : {t1, t2}) {
        QFileInfo fi(t);
        EXPECT_TRUE(fi.exists());
        EXPECT_EQ(fi.size(), 0);
        EXPECT_EQ(fi.absolutePath() + "/", CommonMethods::GetTempPath());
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
    QTimer::singleShot(0, [&ran] { ran = true; });
    QElapsedTimer t;
    t.start();
    CommonMethods::wait(40);
    EXPECT_GE(t.elapsed(), 40);
    EXPECT_TRUE(ran);
}

TEST(CommonMethodsControls, CaptionDelayedChangesOncePerInterval) {
    QLabel a, b;
    CommonMethods::SetCaptionDelayed(&a, "1", 100000);
    CommonMethods::SetCaptionDelayed(&a, "2", 100000);
    EXPECT_EQ(a.text(), "1");
    CommonMethods::SetCaptionDelayed(&b, "x", 100000); // first call for another label
    EXPECT_EQ(b.text(), "x");
    QThread::msleep(5);
    CommonMethods::SetCaptionDelayed(&a, "3", 1);
    EXPECT_EQ(a.text(), "3");
}

TEST(CommonMethodsControls, TagsAndChildren) {
    QWidget parent;
    auto *box = new QWidget(&parent);
    auto *nested = new QWidget(box);
    auto *plain = new QWidget(&parent);
    box->setProperty("Tag", 2);
    nested->setProperty("Tag", 1);
    plain->setProperty("Tag", 1);
    CommonMethods::SetEnabledByTagID(1, false, &parent);
    EXPECT_FALSE(nested->isEnabledTo(&parent));
    EXPECT_FALSE(plain->isEnabledTo(&parent));
    EXPECT_TRUE(box->isEnabledTo(&parent));
    CommonMethods::SetVisibleByTagID(2, false, &parent);
    EXPECT_TRUE(box->isHidden());
    EXPECT_FALSE(plain->isHidden());
    CommonMethods::SetEnabledToChild(&parent, true);
    EXPECT_TRUE(nested->isEnabledTo(&parent));
    EXPECT_TRUE(plain->isEnabled());
}

// Answers the folder picker and records what it was asked.
class FolderAnswerer : public Platform::IDialogHandler {
public:
    Platform::FolderRequest asked;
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
    Platform::IDialogHandler *old = Platform::Dialogs::SetHandler(&answerer);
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

TEST(CommonMethodsControls, RichTextAndMemoScrollBars) {
    QTextEdit re;
    re.setPlainText("Начало ");
    CommonMethods::AddRichText(&re, "Ошибка", Qt::red);
    EXPECT_EQ(re.toPlainText(), "Начало Ошибка");
    QTextCursor c(re.document());
    c.setPosition(re.toPlainText().size());
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(Qt::red));

    QPlainTextEdit memo;
    memo.resize(200, 100);
    memo.setPlainText("short");
    memo.textCursor().setPosition(2);
    CommonMethods::UpdateMemoScrollBars(&memo);
    EXPECT_EQ(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    memo.setPlainText(QString(300, 'W') + QString(50, '\n'));
    QTextCursor caret = memo.textCursor();
    caret.setPosition(5);
    memo.setTextCursor(caret);
    CommonMethods::UpdateMemoScrollBars(&memo);
    EXPECT_EQ(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo.textCursor().position(), 5);
}

} // namespace
