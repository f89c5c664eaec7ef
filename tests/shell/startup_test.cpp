/*
 * Starts the whole program in temporary folders and checks what lands on the screen, in the
 * registry database and in the settings file. Creating a TProgram runs only the first stage;
 * WaitSecondStage then turns the event loop until the second has finished or an error box is
 * logged. ScriptedDialogs is made before the program so that it catches those boxes. Tests of what
 * is written at exit keep the program in a block and read the files after it. Around these stand
 * smaller tests of the registry upgrade, delayed calls, installer names and page addresses.
 */
#include "testkit/browser_kit.h"

#include "analysis/abcdefdecoder.h"
#include "core/commonmethods.h"
#include "core/globals.h"
#include "core/txexception.h"
#include "forms/desktoplook.h"
#include "forms/setup.h"
#include "platform/browser/webengine.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/dialogs/dialogs.h"
#include "platform/ini/memini.h"
#include "platform/os/programregistry.h"
#include "platform/os/shellopen.h"
#include "platform/widgetdialogs/widgetdialogs.h"
#include "shell/delayedstart.h"
#include "shell/helpwindows.h"
#include "shell/innerbrowser.h"
#include "shell/loaddetails.h"
#include "shell/mainform.h"
#include "shell/mditabset.h"
#include "shell/program.h"
#include "shell/windowtable.h"
#include "storage/datbaseconnections.h"
#include "storage/reestrupgrade.h"
#include "storage/storagevalues.h"
#include "storage/tbase.h"
#include "testkit/backends.h"
#include "testkit/children.h"
#include "testkit/dialoganswerer.h"
#include "testkit/queryrows.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using Korimo::Forms::Main::TfrmMain;
using Korimo::Program::TProgram;
using TestKit::Child;

namespace {

// The title while no detail is open; with one open its name follows after " - ".
const QString kStartupCaption =
    QStringLiteral("Tarvexa разговоров сотовых операторов 18.05 [07.09.2018]");

// A child window that may refuse to close.
class TRefusingForm : public QWidget {
public:
    // Starts out refusing. A test has to clear it before the main window can close.
    bool Refuse = true;

protected:
    // An ignored close event makes close() return false and leaves the window in place, which is
    // how a child vetoes the closing of the whole program.
    void closeEvent(QCloseEvent *event) override {
        if (Refuse)
            event->ignore();
        else
            event->accept();
    }
};

// A start in a working folder of its own, with the per-user values in a folder of their own.
class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FWork.isValid());
        ASSERT_TRUE(FConfig.isValid());
        // setPath works for the whole process and only on QSettings objects made after it, so it
        // must come before the program is created. It keeps the real values of the user who runs
        // the tests out of reach.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FConfig.path());
        // A start overwrites this global with the test's temporary folder, so the old value is
        // kept here and put back in TearDown.
        FSavedWorkDir = Korimo::WorkDir;
    }
    void TearDown() override { Korimo::WorkDir = FSavedWorkDir; }

    QString Work(const QString &name = QString()) const {
        return QDir(FWork.path()).filePath(name);
    }
    QString Reestr() const { return Work(QStringLiteral("Base/reestr.sqlite")); }
    // The settings file is named after the running executable, here the test program, so its name
    // is worked out and not written down. completeBaseName drops only the last suffix: "a.b.exe"
    // gives "a.b.ini".
    static QString IniName() {
        return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
               QStringLiteral(".ini");
    }

    // Runs the second stage: true when it finished, false when it stopped with an error box.
    static bool WaitSecondStage(TProgram &p, TestKit::ScriptedDialogs &dialogs) {
        (void)QTest::qWaitFor(
            [&] { return p.Main()->SecondStageDone() || !dialogs.Log().isEmpty(); }, 10000);
        // The wait ends on the finished stage, on a logged box or after ten seconds, and the flag
        // read here tells success from the other two. A timeout therefore also returns false, with
        // an empty log. A box logged before the call ends the wait at once.
        return p.Main()->SecondStageDone();
    }

    // Runs one statement on a database file.
    static void Exec(const QString &file, const QString &sql, bool create = false) {
        // A short-lived connection of the test's own, closed before the return so that the file is
        // free when the program opens it. Without create the file is expected to exist.
        Platform::TADOConnection c(QStringLiteral("startup_test_exec"));
        c.SetDatabaseFile(file, create);
        c.ExecuteScript(sql);
        c.Close();
    }
    // Each row comes back as one string with bars between the values and an SQL null written as
    // NULL; the expected lists in the tests are built on that form.
    static QStringList Rows(const QString &file, const QString &sql) {
        Platform::TADOConnection c(QStringLiteral("startup_test_rows"));
        c.SetDatabaseFile(file);
        const QStringList rows = TestKit::QueryRows(c, sql);
        c.Close();
        return rows;
    }

    QTemporaryDir FWork;
    QTemporaryDir FConfig;
    QString FSavedWorkDir;
};

// A registry of the old layout: the three directories of their own and no reestr_Phones.
QString LegacyReestrScript(bool withKnown) {
    // The rows are picked for the upgrade test. Two employees have one number in two spellings,
    // 250.4 and 100.5 need rounding, and Петров has most fields null to show that nulls are
    // carried over. The table of known phones, with its short number 0900, is optional: the
    // upgrade expects it, and leaving it out makes the upgrade fail.
    QString sql = QStringLiteral(
        "create table reestr_DetInfo (DetName text(150) primary key, PeriodBegin text(8), "
        "PeriodEnd text(8), PhonesCount integer, CallsCount integer, Comments text(255));"
        "create table reestr_Variables (var_name text(50) primary key, var_value text(255));"
        "insert into reestr_DetInfo (DetName) values ('Март');"
        "create table reestr_Sotrud (PhoneNum text(50) not null primary key, Alias text(150), "
        "Department text(100), Position text(100), TabelNum integer, limit_type text(1), "
        "limit_cache_total float, limit_cache_local float, limit_cache_MG float, "
        "limit_cache_rouming float, limit_cache_GPRS float, limit_cache_SMS float, "
        "limit_volume_local integer, limit_volume_MG integer, limit_volume_rouming integer, "
        "limit_volume_GPRS integer, limit_volome_SMS integer, call_to_sotrud_pay text(1), "
        "call_to_partner_pay text(1), Comments text(255));"
        "insert into reestr_Sotrud values ('8 (916) 123-45-67', 'Иванов', 'Продажи', 'Менеджер', "
        "123, 'A', 1500.0, 500.0, 300.0, 2000.0, 250.4, 100.5, 60, 30, 10, 1024, 50, '1', '0', "
        "'первый');"
        "insert into reestr_Sotrud (PhoneNum, Alias) values ('+7 916 123-45-67', 'Двойник');"
        "insert into reestr_Sotrud (PhoneNum, Alias, Department) values ('9031112233', 'Петров', "
        "'Склад');"
        "create table reestr_Partners (PhoneNum text(50) not null primary key, Alias text(150), "
        "Comments text(255));"
        "insert into reestr_Partners values ('(495) 111-22-33', 'Поставщик', 'партнер');");
    if (withKnown)
        sql += QStringLiteral(
            "create table reestr_Known (PhoneNum text(50) not null primary key, Alias text(150), "
            "Comments text(255));"
            "insert into reestr_Known values ('0900', 'Справочная', NULL);");
    return sql;
}

} // namespace

TEST_F(Startup, FirstStartCreatesTheBaseAndWritesTheSettingsAtExit) {
    TestKit::ScriptedDialogs dialogs;
    {
        // The program lives in a block so that its end is part of the test: the settings file and
        // the reset globals are checked after the brace.
        TProgram p(FWork.path());
        TfrmMain *main = p.Main();
        EXPECT_TRUE(QFileInfo(Work(QStringLiteral("Base"))).isDir());
        EXPECT_TRUE(QFileInfo::exists(Reestr()));
        EXPECT_TRUE(QFileInfo::exists(Work(QStringLiteral("Base/Пробная детализация.sqlite"))));
        EXPECT_EQ(main->windowTitle(), kStartupCaption);
        EXPECT_EQ(main->BaseCaption(), kStartupCaption);
        EXPECT_EQ(Platform::Dialogs::ApplicationTitle(), kStartupCaption);
        // No display name for the desktop to append to each title: the name shows once.
        EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        // The callback is already set after the first stage, and calling it adds the detail's name
        // to the window title.
        ASSERT_TRUE(Korimo::Forms::LoadDetails::LoadDetailsHost().SetDetailsCaption);
        Korimo::Forms::LoadDetails::LoadDetailsHost().SetDetailsCaption(QStringLiteral("Март"));
        EXPECT_EQ(main->windowTitle(), kStartupCaption + QStringLiteral(" - Март"));
        main->setWindowTitle(kStartupCaption);
        EXPECT_TRUE(main->isVisible());
        EXPECT_TRUE(main->isMaximized());
        // File names are appended to this folder directly, so it has to be absolute and end in a
        // slash.
        EXPECT_EQ(Korimo::WorkDir, QDir(FWork.path()).absolutePath() + QStringLiteral("/"));
        // Read from the per-user store, which SetUp moved to a temporary folder.
        EXPECT_EQ(Platform::TProgramRegistry::ReadString(QStringLiteral("ProgramPath")),
                  QCoreApplication::applicationFilePath());
        // The second stage waits for the event loop.
        EXPECT_EQ(Korimo::Forms::Setup::frmSetup, nullptr);
        // Timed saving begins only with the end of the second stage. A start that fails on the way
        // leaves the timer off.
        EXPECT_FALSE(main->SaveIniTimer()->isActive());

        ASSERT_TRUE(WaitSecondStage(p, dialogs)) << dialogs.MessageTexts().join("\n").toStdString();
        ASSERT_NE(Korimo::Forms::Setup::frmSetup, nullptr);
        EXPECT_TRUE(main->SaveIniTimer()->isActive());
        EXPECT_EQ(main->SaveIniTimer()->interval(), 10000);
        // The panel goes away once the registry is connected; after a failed connection it stays.
        EXPECT_FALSE(main->TestConnectionPanel()->isVisible());
        EXPECT_TRUE(p.DM()->ADOConnectionReestr->Connected());
        EXPECT_EQ(p.DM()->ADOConnectionReestr->DatabaseFile(), Reestr());
        EXPECT_EQ(main->Base()->CurrentBaseDir(), Work(QStringLiteral("Base/")));
        // "OpenMainWindowAfterStart" is on by default: the load window is open, once.
        QWidget *load = main->LoadDetailsForm();
        ASSERT_NE(load, nullptr);
        EXPECT_TRUE(load->isVisible());
        EXPECT_EQ(main->MdiArea()->activeSubWindow()->widget(), load);
        // A second call must come back to the same window and not add another one to the area.
        main->ShowLoadDetails();
        EXPECT_EQ(main->LoadDetailsForm(), load);
        EXPECT_EQ(main->MdiArea()->subWindowList().size(), 1);
        // The sample detail is in the catalogue.
        EXPECT_EQ(Rows(Reestr(), QStringLiteral("select DetName from reestr_DetInfo")),
                  QStringList{QStringLiteral("Пробная детализация")});
        // Nothing is on disk yet: the settings stay in memory until the timer first fires, ten
        // seconds after it was started, or until the program ends.
        EXPECT_FALSE(QFileInfo::exists(Work(IniName())));
    }
    // The program's end clears its globals. Several programs are started in one process here, and
    // the next would otherwise find pointers to objects that are gone.
    EXPECT_EQ(Korimo::IniFile, nullptr);
    EXPECT_EQ(Korimo::Forms::Main::frmMain, nullptr);
    EXPECT_EQ(Korimo::Forms::Setup::frmSetup, nullptr);
    EXPECT_EQ(Korimo::DataModules::DatBaseConnections::frmDM, nullptr);
    Platform::TMemIniFile ini(Work(IniName()));
    EXPECT_TRUE(QFileInfo::exists(Work(IniName())));
    // The default -1 tells a missing key from a stored 0.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Main Form"), QStringLiteral("Maximized"), -1), 1);
    EXPECT_TRUE(dialogs.Log().isEmpty()) << dialogs.MessageTexts().join("\n").toStdString();
}

TEST_F(Startup, SecondStartReusesTheBaseAndTheWindowPlace) {
    TestKit::ScriptedDialogs dialogs;
    {
        // The first start makes the base and the settings file. Its block ends before these are
        // changed by hand, because the exit writes the settings and would undo an earlier change.
        TProgram p(FWork.path());
        ASSERT_TRUE(WaitSecondStage(p, dialogs));
    }
    // What the user did in between must survive the next start.
    Exec(Reestr(), QStringLiteral("insert into reestr_Variables values ('marker', '1');"
                                  "delete from reestr_DetInfo;"));
    // With the sample file gone and the catalogue empty, a start that took this base for a new one
    // would bring both back.
    QFile::remove(Work(QStringLiteral("Base/Пробная детализация.sqlite")));
    {
        Platform::TMemIniFile ini(Work(IniName()));
        // The first start left Maximized at 1. With 0 the window opens at the stored size, 700 by
        // 500.
        ini.WriteInteger(QStringLiteral("Main Form"), QStringLiteral("Maximized"), 0);
        ini.WriteInteger(QStringLiteral("Main Form"), QStringLiteral("Left"), 40);
        ini.WriteInteger(QStringLiteral("Main Form"), QStringLiteral("Top"), 30);
        ini.WriteInteger(QStringLiteral("Main Form"), QStringLiteral("Width"), 700);
        ini.WriteInteger(QStringLiteral("Main Form"), QStringLiteral("Height"), 500);
        // Names are trimmed, so this one becomes "2. Такси" in the menu. The next, made of blanks
        // only, counts as no name and gives the numbered default text.
        ini.WriteString(QStringLiteral("Custom Phones Sparav"), QStringLiteral("Name_2"),
                        QStringLiteral("  Такси "));
        ini.WriteString(QStringLiteral("Custom Phones Sparav"), QStringLiteral("Name_3"),
                        QStringLiteral("   "));
        // Switched off, so LoadDetailsForm stays null even after the second stage of the next
        // start.
        ini.WriteBool(QStringLiteral("Setup"), QStringLiteral("OpenMainWindowAfterStart"), false);
        // Only "MSSQL" exactly selects server mode.
        ini.WriteString(QStringLiteral("Base"), QStringLiteral("Type"), QStringLiteral("mssql"));
        // The values written above are in memory until UpdateFile puts them on disk, and the
        // program reads the file.
        ASSERT_TRUE(ini.UpdateFile());
    }
    {
        TProgram p(FWork.path());
        TfrmMain *main = p.Main();
        EXPECT_FALSE(main->isMaximized());
        EXPECT_EQ(main->size(), QSize(700, 500));
        EXPECT_EQ(main->CustomSpravAction(2)->text(), QStringLiteral("2. Такси"));
        EXPECT_EQ(main->CustomSpravAction(3)->text(), QStringLiteral("3. Доп. справочник 3"));
        EXPECT_EQ(main->CustomSpravAction(7)->text(), QStringLiteral("7. Доп. справочник 7"));
        ASSERT_TRUE(WaitSecondStage(p, dialogs));
        EXPECT_EQ(main->LoadDetailsForm(), nullptr);
        EXPECT_EQ(main->Base()->CurrentBaseDir(), Work(QStringLiteral("Base/")));
        EXPECT_EQ(p.DM()->ADOConnectionReestr->DatabaseFile(), Reestr());
        // A size other than the stored one: the width of 640 read at the end shows that the
        // current size was saved and not the 700 from the file.
        main->resize(640, 480);
    }
    EXPECT_EQ(Rows(Reestr(), QStringLiteral("select var_value from reestr_Variables where "
                                            "var_name = 'marker'")),
              QStringList{QStringLiteral("1")});
    EXPECT_TRUE(Rows(Reestr(), QStringLiteral("select * from reestr_DetInfo")).isEmpty());
    // The sample is written only beside a new registry.
    EXPECT_FALSE(QFileInfo::exists(Work(QStringLiteral("Base/Пробная детализация.sqlite"))));
    Platform::TMemIniFile ini(Work(IniName()));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Main Form"), QStringLiteral("Maximized"), -1), 0);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Main Form"), QStringLiteral("Width"), -1), 640);
    // The trimmed name is also what goes back to the file.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Custom Phones Sparav"), QStringLiteral("Name_2"), {}),
              QStringLiteral("Такси"));
    EXPECT_TRUE(dialogs.Log().isEmpty()) << dialogs.MessageTexts().join("\n").toStdString();
}

TEST_F(Startup, SettingsAreFlushedByTheTimer) {
    TestKit::ScriptedDialogs dialogs;
    TProgram p(FWork.path());
    ASSERT_TRUE(WaitSecondStage(p, dialogs));
    Korimo::IniFile->WriteString(QStringLiteral("Test"), QStringLiteral("Key"),
                                 QStringLiteral("Значение"));
    // start(20) replaces the interval of ten seconds by 20 ms. The program is still alive when the
    // file is looked for, so it is the timer and not the exit that wrote it.
    p.Main()->SaveIniTimer()->start(20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(Work(IniName())); }, 5000));
    // A second object reads the file itself and not the values the program holds in memory.
    Platform::TMemIniFile ini(Work(IniName()));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Test"), QStringLiteral("Key"), {}),
              QStringLiteral("Значение"));
}

// The three old directories end up in one table, told apart by phone_type: S for reestr_Sotrud, P
// for reestr_Partners, K for reestr_Known. The key PhoneNum10 is the number reduced to its digits
// without the leading 8 or +7, so "8 (916) 123-45-67" gives 9161234567, while PhoneNum keeps the
// old spelling. Money limits become whole numbers: 250.4 turns into 250 and 100.5 into 101.
// Columns without an old counterpart, such as limit_money_Full, are null.
TEST_F(Startup, LegacyRegistryIsUpgradedWithoutLosingRows) {
    ASSERT_TRUE(QDir().mkpath(Work(QStringLiteral("Base"))));
    // The registry must be in place before the start, which would otherwise create a new one in
    // the current layout.
    Exec(Reestr(), LegacyReestrScript(true), true);
    TestKit::ScriptedDialogs dialogs;
    // Taken before the program is made; the inserts of the upgrade must set the registry's change
    // time to this moment or later.
    const QDateTime before = QDateTime::currentDateTime();
    {
        TProgram p(FWork.path());
        ASSERT_TRUE(WaitSecondStage(p, dialogs)) << dialogs.MessageTexts().join("\n").toStdString();
        // The copy inserted rows through the registry connection.
        EXPECT_GE(TfrmMain::LastReestrBaseChanged(), before);
    }
    Platform::TADOConnection c(QStringLiteral("startup_test_tables"));
    c.SetDatabaseFile(Reestr());
    QStringList tables = c.TableNames();
    c.Close();
    // Sorted so that the comparison does not depend on the order in which the connection lists the
    // tables.
    tables.sort();
    // The old directories are gone after the copy. reestr_Phones and reestr_CustomReports take
    // their place, and the catalogue and the variables stay.
    EXPECT_EQ(tables, (QStringList{"reestr_CustomReports", "reestr_DetInfo", "reestr_Phones",
                                   "reestr_Variables"}));
    // Both spellings of the first number give one key: the first row stays.
    EXPECT_EQ(
        Rows(Reestr(),
             QStringLiteral(
                 "select PhoneNum10, PhoneNum, phone_type, Alias, Department, Posit, TabelNum, "
                 "limit_type, limit_money_Full, limit_money_Total, limit_money_Local, "
                 "limit_money_MG, limit_money_rouming, limit_money_Internet, limit_money_SMS, "
                 "limit_volume_local, limit_volume_MG, limit_volume_rouming, "
                 "limit_volume_Internet, limit_volume_SMS, call_to_sotrud_pay_org, "
                 "call_to_partner_pay_org, abon_plata_pay_org, Comments, SvodComment "
                 "from reestr_Phones order by phone_type, PhoneNum10")),
        (QStringList{
            "0900|0900|K|Справочная|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|"
            "NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
            "4951112233|(495) 111-22-33|P|Поставщик|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|"
            "NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|партнер|NULL",
            "9031112233|9031112233|S|Петров|Склад|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|"
            "NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
            "9161234567|8 (916) 123-45-67|S|Иванов|Продажи|Менеджер|123|A|NULL|1500|500|300|2000|"
            "250|101|60|30|10|1024|50|1|0|NULL|первый|NULL"}));
    EXPECT_TRUE(dialogs.Log().isEmpty()) << dialogs.MessageTexts().join("\n").toStdString();
}

// Here the upgrade is called directly, without a program. The registry already has reestr_Phones
// and none of the old directories; it lacks only a column and the reports table.
TEST_F(Startup, OlderDirectoryGetsItsCommentColumnAndTheReportsTable) {
    ASSERT_TRUE(QDir().mkpath(Work(QStringLiteral("Base"))));
    Exec(Reestr(),
         QStringLiteral("create table reestr_Variables (var_name text(50) primary key, "
                        "var_value text(255));"
                        "create table reestr_Phones (PhoneNum10 text(10) primary key, "
                        "PhoneNum text(50), phone_type text(1) not null, Alias text(150));"
                        "insert into reestr_Phones values ('9160000001', '9160000001', 'S', "
                        "'Сидоров');"),
         true);
    Platform::TADOConnection c(QStringLiteral("startup_test_upgrade"));
    c.SetDatabaseFile(Reestr());
    Korimo::Storage::TReestrUpgrade::Upgrade(c);
    QList<QString> names;
    for (const auto &col : c.ColumnInfo(QStringLiteral("reestr_Phones")))
        names << col.Name;
    EXPECT_TRUE(names.contains(QStringLiteral("SvodComment")));
    EXPECT_TRUE(c.TableNames().contains(QStringLiteral("reestr_CustomReports")));
    // A second run changes nothing.
    Korimo::Storage::TReestrUpgrade::Upgrade(c);
    c.Close();
    // The row that was there keeps its values and gets a null in the added column.
    EXPECT_EQ(Rows(Reestr(), QStringLiteral("select PhoneNum10, Alias, SvodComment from "
                                            "reestr_Phones")),
              QStringList{QStringLiteral("9160000001|Сидоров|NULL")});
}

TEST_F(Startup, FailedUpgradeIsRolledBackAndEndsTheSecondStage) {
    ASSERT_TRUE(QDir().mkpath(Work(QStringLiteral("Base"))));
    // Without reestr_Known the upgrade fails, while the other old tables are filled and could be
    // lost on the way.
    Exec(Reestr(), LegacyReestrScript(false), true);
    TestKit::ScriptedDialogs dialogs;
    {
        TProgram p(FWork.path());
        EXPECT_FALSE(WaitSecondStage(p, dialogs));
        // A single box carries everything: the general heading, the step that failed, its GUID,
        // the closing sentence and the name of the missing table.
        ASSERT_EQ(dialogs.Log().size(), 1);
        const auto &box = dialogs.Log().at(0);
        EXPECT_EQ(box.icon, Platform::MsgIcon::Error);
        EXPECT_TRUE(box.text.contains(QStringLiteral("Неожиданная ошибка!")));
        EXPECT_TRUE(box.text.contains(
            QStringLiteral("При приобразовании базы данных произошла ошибка:\r\n\r\n")));
        EXPECT_TRUE(box.text.contains(QStringLiteral("{853CE832-2F37-42CE-94FA-E4BDACA7F2B6}")));
        EXPECT_TRUE(box.text.contains(QStringLiteral(
            " Дальнейшая работа программы невозможна! Обратитесь к разработчикам!")));
        EXPECT_TRUE(box.text.contains(QStringLiteral("reestr_Known")));
        // The second stage ends at the error: no load window and no timed saving, but the main
        // window stays on the screen.
        EXPECT_EQ(p.Main()->LoadDetailsForm(), nullptr);
        EXPECT_FALSE(p.Main()->SaveIniTimer()->isActive());
        EXPECT_TRUE(p.Main()->isVisible());
    }
    Platform::TADOConnection c(QStringLiteral("startup_test_rollback"));
    c.SetDatabaseFile(Reestr());
    QStringList tables = c.TableNames();
    c.Close();
    tables.sort();
    // All or nothing: neither reestr_Phones nor reestr_CustomReports is left behind, and the three
    // employees, the double one included, are still in their old table.
    EXPECT_EQ(tables, (QStringList{"reestr_DetInfo", "reestr_Partners", "reestr_Sotrud",
                                   "reestr_Variables"}));
    EXPECT_EQ(Rows(Reestr(), QStringLiteral("select count(*) from reestr_Sotrud")),
              QStringList{QStringLiteral("3")});
    // The settings file is written at exit all the same.
    EXPECT_TRUE(QFileInfo::exists(Work(IniName())));
}

TEST_F(Startup, UnreadableRegistryShowsTheErrorAndKeepsThePanel) {
    ASSERT_TRUE(QDir().mkpath(Work(QStringLiteral("Base"))));
    {
        QFile f(Reestr());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file exists, so it is taken for a registry, but it lacks the header of an SQLite
        // database and cannot be read as one.
        f.write(QByteArray(4096, 'x'));
    }
    TestKit::ScriptedDialogs dialogs;
    TProgram p(FWork.path());
    EXPECT_FALSE(WaitSecondStage(p, dialogs));
    ASSERT_EQ(dialogs.Log().size(), 1);
    EXPECT_TRUE(dialogs.Log().at(0).text.contains(QStringLiteral("Неожиданная ошибка!")));
    EXPECT_TRUE(p.Main()->TestConnectionPanel()->isVisible());
    EXPECT_EQ(p.Main()->LoadDetailsForm(), nullptr);
    EXPECT_FALSE(p.Main()->SaveIniTimer()->isActive());
    // The settings dialog exists: it was created before the connection.
    EXPECT_NE(Korimo::Forms::Setup::frmSetup, nullptr);
}

TEST_F(Startup, ChildThatRefusesKeepsTheProgramRunning) {
    TestKit::ScriptedDialogs dialogs;
    TProgram p(FWork.path());
    ASSERT_TRUE(WaitSecondStage(p, dialogs));
    TfrmMain *main = p.Main();
    // The raw pointer is used only while the window refuses to close and so still exists. The
    // QPointers to the children turn null when a window is deleted, which is what the checks look
    // at.
    auto *refusing = new TRefusingForm;
    refusing->setWindowTitle(QStringLiteral("Загрузка"));
    QPointer<QWidget> other = new QWidget;
    other->setWindowTitle(QStringLiteral("Справочник"));
    main->AddMdiChild(refusing, TfrmMain::tiLoadDetails)->show();
    main->AddMdiChild(other, TfrmMain::tiKnown)->show();
    QPointer<QWidget> guard = refusing;
    // The load window opened by itself at the end of the start.
    ASSERT_NE(main->LoadDetailsForm(), nullptr);
    QPointer<QWidget> load = main->LoadDetailsForm();
    // The load window, the refusing child and the other one.
    EXPECT_EQ(main->MDITabSet()->TabCount(), 3);

    // Nothing closes while one child refuses.
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible());
    // Gives closings that were only queued a chance to happen before the windows are counted.
    QCoreApplication::processEvents();
    EXPECT_TRUE(guard && other && load);
    EXPECT_EQ(main->MdiArea()->subWindowList().size(), 3);

    // "Закрыть все" closes every child that agrees.
    main->CloseAllWindows();
    (void)QTest::qWaitFor([&] { return other.isNull() && load.isNull(); }, 2000);
    EXPECT_TRUE(other.isNull());
    EXPECT_TRUE(load.isNull());
    EXPECT_EQ(main->LoadDetailsForm(), nullptr);
    EXPECT_TRUE(guard);
    // Only the refusing window is left. Unlike closing the main window, this command does not give
    // up because one child says no.
    EXPECT_EQ(main->MDITabSet()->TabCount(), 1);

    // Once this child agrees, the main window can close, and the child and its tab go with it.
    refusing->Refuse = false;
    EXPECT_TRUE(main->close());
    (void)QTest::qWaitFor([&] { return guard.isNull(); }, 2000);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(main->MDITabSet()->TabCount(), 0);
}

TEST_F(Startup, TabsFollowTheChildWindows) {
    TestKit::ScriptedDialogs dialogs;
    TProgram p(FWork.path());
    TfrmMain *main = p.Main();
    ASSERT_TRUE(WaitSecondStage(p, dialogs));
    // The load window that the start opened would count as a tab, so it is closed and waited for
    // before the counting begins.
    main->CloseAllWindows();
    (void)QTest::qWaitFor([&] { return main->MdiArea()->subWindowList().isEmpty(); }, 2000);
    auto *form = new QWidget;
    form->setWindowTitle(QStringLiteral("Телефоны партнеров"));
    // A QPointer, because the frame is deleted during the test and the check is that it has gone.
    QPointer<QMdiSubWindow> sub = main->AddMdiChild(form, TfrmMain::tiPartners);
    sub->show();
    Korimo::Forms::Main::TMDITabSet *tabs = main->MDITabSet();
    ASSERT_EQ(tabs->TabCount(), 1);
    EXPECT_EQ(tabs->TabBar()->tabText(0), QStringLiteral("Телефоны партнеров"));
    EXPECT_FALSE(tabs->TabBar()->tabIcon(0).isNull());
    EXPECT_EQ(tabs->ListButton()->toolTip(), QStringLiteral("Список открытых окон"));
    EXPECT_EQ(tabs->NextButton()->toolTip(), QStringLiteral("Следующее окно"));
    EXPECT_EQ(tabs->PrevButton()->toolTip(), QStringLiteral("Предыдущее окно"));
    // The tab has to follow a title that changes after the window was added.
    form->setWindowTitle(QStringLiteral("Партнеры"));
    EXPECT_EQ(tabs->TabBar()->tabText(0), QStringLiteral("Партнеры"));
    // Closing the tab closes its window.
    emit tabs->TabBar()->tabCloseRequested(0);
    (void)QTest::qWaitFor([&] { return sub.isNull(); }, 2000);
    EXPECT_TRUE(sub.isNull());
    EXPECT_EQ(tabs->TabCount(), 0);

    // A form that closes itself takes its frame and tab along.
    auto *self = new QWidget;
    self->setWindowTitle(QStringLiteral("Известные телефоны"));
    QPointer<QMdiSubWindow> selfSub = main->AddMdiChild(self, TfrmMain::tiKnown);
    selfSub->show();
    EXPECT_EQ(tabs->TabCount(), 1);
    self->close();
    (void)QTest::qWaitFor([&] { return selfSub.isNull(); }, 2000);
    EXPECT_TRUE(selfSub.isNull());
    EXPECT_EQ(tabs->TabCount(), 0);

    // However a window goes (freed at once as a rebuilt report frees its old window, or freed
    // later), its tab goes with it and no other tab is lost.
    const struct {
        const char *name;
        std::function<void(QMdiSubWindow *, QWidget *)> end;
    } ends[] = {
        {"frame deleted", [](QMdiSubWindow *frame, QWidget *) { delete frame; }},
        {"form deleted", [](QMdiSubWindow *, QWidget *form) { delete form; }},
        {"frame deleted later", [](QMdiSubWindow *frame, QWidget *) { frame->deleteLater(); }},
        {"hidden, then deleted",
         [](QMdiSubWindow *frame, QWidget *) {
             frame->hide();
             delete frame;
         }},
    };
    // This window holds tab 0 throughout the loop. Removing the wrong tab would leave the count
    // right but the caption and window of tab 0 wrong, so both are checked in each round.
    auto *stays = new QWidget;
    stays->setWindowTitle(QStringLiteral("Остается"));
    main->AddMdiChild(stays, TfrmMain::tiKnown)->show();
    for (const auto &end : ends) {
        // Puts the way of closing into the message of a failed check, since all four rounds share
        // the lines below.
        SCOPED_TRACE(end.name);
        auto *goes = new QWidget;
        goes->setWindowTitle(QStringLiteral("Сводный отчет"));
        QPointer<QMdiSubWindow> frame = main->AddMdiChild(goes, TfrmMain::tiPartners);
        frame->show();
        // Two tabs must be there first, or a count of one after the deletion would prove nothing.
        ASSERT_EQ(tabs->TabCount(), 2);
        end.end(frame, goes);
        (void)QTest::qWaitFor([&] { return frame.isNull(); }, 2000);
        ASSERT_TRUE(frame.isNull());
        ASSERT_EQ(tabs->TabCount(), 1);
        EXPECT_EQ(tabs->TabBar()->tabText(0), QStringLiteral("Остается"));
        EXPECT_EQ(tabs->TabWindow(0)->widget(), stays);
    }
}

// The match looks for "txsetup" in the file name alone, in any letter case and with other text
// around it. A folder of that name does not count, and neither does "tx_setup" with its
// underscore.
TEST(ProgramBlock, InstallerIsChosenByTheExecutableName) {
    const struct {
        const char *name;
        bool installer;
    } cases[] = {
        {"/opt/tarvexa/txsetup", true},      {"/opt/tarvexa/TxSetup.exe", true},
        {"/opt/tarvexa/my_TXSETUP_2", true}, {"/opt/tarvexa/tarvexa", false},
        {"/opt/txsetup/tarvexa", false},     {"/opt/tarvexa/tx_setup", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Korimo::Program::IsInstallerExecutable(QString::fromUtf8(c.name)), c.installer)
            << c.name;
}

TEST(DelayedStartTimer, ZeroRaisesAndTheMethodRunsOnce) {
    using Korimo::Classes::Common::DelayedStart;
    try {
        // A delay of 0 is refused by an exception from the call itself. ADD_FAILURE reports the
        // case in which the call returns normally.
        DelayedStart::Execute(0, nullptr, [] {});
        ADD_FAILURE() << "no exception for 0 ms";
    } catch (const Korimo::Classes::Exceptions::TxException &e) {
        EXPECT_EQ(e.GUIDs(), QStringList{QStringLiteral("{471A0082-5928-40A1-8E25-BC14DC4AA346}")});
        EXPECT_TRUE(e.Message().contains(
            QStringLiteral("Нельзя задавать задержку меньше или равную 0 ms")));
    }
    int calls = 0;
    DelayedStart::Execute(1, nullptr, [&] { ++calls; });
    // The method waits for the event loop even with a delay of 1 ms, so right after the call the
    // count is still 0. The 50 ms that follow leave room for many ticks, and a count of exactly
    // one shows that the timer does not repeat.
    EXPECT_EQ(calls, 0);
    QTest::qWait(50);
    EXPECT_EQ(calls, 1);

    // A receiver that went before the tick is not called.
    int late = 0;
    // The receiver bounds the life of the delayed call: deleting it before the 5 ms are over
    // cancels the call.
    auto *receiver = new QObject;
    DelayedStart::Execute(5, receiver, [&] { ++late; });
    delete receiver;
    QTest::qWait(50);
    EXPECT_EQ(late, 0);
}

TEST(MainWindowAddresses, LookupAndHelpPages) {
    const QUrl lookup = TfrmMain::AbcdefLookupUrl(QStringLiteral("+7 916&x=1#a"));
    // A bare plus sign would be read as a space by form decoding, an ampersand would start a new
    // parameter and a # would start the fragment. They are escaped, so the value decodes to
    // exactly the text passed in.
    EXPECT_EQ(lookup.query(QUrl::FullyEncoded), QStringLiteral("txc=%2B7%20916%26x%3D1%23a"));
    EXPECT_TRUE(lookup.fragment().isEmpty());
    EXPECT_EQ(QUrlQuery(lookup).queryItemValue(QStringLiteral("txc"), QUrl::FullyDecoded),
              QStringLiteral("+7 916&x=1#a"));

    Korimo::Classes::Common::TSettings settings;
    // Apply makes this object the current one, which HelpUrl reads. The later change of
    // ClientNumber shows up without a second Apply.
    settings.Apply();
    // The number is padded to four digits with the sign in front, so -1 gives -0001 and 139 gives
    // 0139. The version from the window title follows, with underscores.
    EXPECT_EQ(TfrmMain::HelpUrl().query(), QStringLiteral("-0001_18_05"));
    settings.ClientNumber = 139;
    EXPECT_EQ(TfrmMain::HelpUrl().query(), QStringLiteral("0139_18_05"));
}

TEST_F(Startup, NumberLookupCommandFollowsTheMailingAndOpensOneLookupWindow) {
    BrowserKit::PrepareWebEngine();
    // Serves the lookup page locally and records the requests, so the test needs no public site.
    BrowserKit::TPageServer server;
    TestKit::ScriptedDialogs dialogs;
    TProgram p(FWork.path());
    ASSERT_TRUE(WaitSecondStage(p, dialogs));
    QMenu *run = nullptr;
    for (QAction *m : p.Main()->menuBar()->actions())
        if (m->text() == QStringLiteral("Выполнить"))
            run = m->menu();
    ASSERT_NE(run, nullptr);
    const QList<QAction *> items = run->actions();
    // The command is found by its place, directly after the mailing of details, so the order in
    // the menu is checked along with the caption.
    const qsizetype mail =
        items.indexOf(p.Main()->WindowAction(Korimo::Forms::Main::MailDetailsWindowId()));
    ASSERT_GE(mail, 0);
    ASSERT_LT(mail + 1, items.size());
    QAction *lookup = items.at(mail + 1);
    EXPECT_EQ(lookup->text(), QStringLiteral("Информация по номеру телефона"));
    ASSERT_NE(Korimo::IniFile, nullptr);
    // Set after the start but before the command is used; the address of the page is taken from
    // the settings when the lookup opens.
    Korimo::IniFile->WriteString(QStringLiteral("Setup"), QStringLiteral("AbcdefLookupPage"),
                                 server.Url(QStringLiteral("/lookup/")));
    QList<QUrl> opened;
    // Catches addresses handed to the system's browser. The list must stay empty, as the page
    // belongs in the program's own window. The handler is shared by the process, so the previous
    // one is put back after the lookups.
    const auto previous = Platform::TShellOpen::SetHandler([&](const QUrl &u) {
        opened << u;
        return true;
    });
    lookup->trigger();
    using Korimo::Forms::InnerBrowser::frmInnerBrowser;
    const QPointer<Korimo::Forms::InnerBrowser::TfrmInnerBrowser> first = frmInnerBrowser;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parentWidget(), p.Main());
    EXPECT_TRUE(first->isWindow());
    EXPECT_EQ(first->windowTitle(),
              QStringLiteral("Определение оператора и региона по номеру телефона"));
    // The address bar shows the number under q, while the request that reaches the server carries
    // it under txc. Opened from the menu there is no number, and both are empty.
    EXPECT_EQ(Child<QLineEdit>(first, "edAddress")->text(),
              server.Url(QStringLiteral("/lookup/?q=")));
    // The wait is long because the web engine has to be loaded and started for its first page.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return server.Requests.contains(QStringLiteral("/lookup/?txc=")); }, 30000));

    // The call-detail window's lookup of a number reuses the open window.
    p.Main()->OpenAbcdefBrowser(QStringLiteral("9161234567"));
    EXPECT_EQ(frmInnerBrowser.data(), first.data());
    EXPECT_EQ(Child<QLineEdit>(first, "edAddress")->text(),
              server.Url(QStringLiteral("/lookup/?q=9161234567")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return server.Requests.contains(QStringLiteral("/lookup/?txc=9161234567")); },
        30000));
    Platform::TShellOpen::SetHandler(previous);
    EXPECT_TRUE(opened.isEmpty());

    // Closed, it is forgotten; the next lookup makes a new one.
    first->close();
    // The window is deleted some time after close() returns, so the test waits until its own
    // pointer and the global one are both null.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !first && !frmInnerBrowser; }, 10000));
    p.Main()->OpenAbcdefBrowser(QString());
    EXPECT_TRUE(frmInnerBrowser);
}

// Whether this process has mapped a library whose file name holds part.
static bool MapsLibrary(const char *part) {
    // Lists the files mapped into this process on Linux. Where it cannot be opened the answer is
    // false.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(part);
}

TEST_F(Startup, StartLoadsNoWebEngineAndALookupWithoutItsModuleSaysWhyAndOpensNoWindow) {
    const char *engineLibraries[] = {"libQt6WebEngineCore", "libQt6Quick", "libQt6Qml"};
    // Another test in the same process may already have loaded the engine, which would then be
    // blamed on this start. Only libraries absent beforehand are checked after it.
    QList<const char *> notYetLoaded;
    for (const char *lib : engineLibraries)
        if (!MapsLibrary(lib))
            notYetLoaded << lib;
    TestKit::ScriptedDialogs dialogs;
    TProgram p(FWork.path());
    ASSERT_TRUE(WaitSecondStage(p, dialogs));
    for (const char *lib : notYetLoaded)
        EXPECT_FALSE(MapsLibrary(lib)) << lib << " loaded by the start";

    QTemporaryDir dir;
    // The right file name in an empty folder, so the module cannot be found there.
    const QString missing = dir.filePath(Platform::WebEngine::ModuleFileName());
    Platform::WebEngine::SetModuleCandidates({missing});
    p.Main()->OpenAbcdefBrowser(QStringLiteral("9161234567"));
    // Put back before the checks, because an ASSERT below may leave the test early and the setting
    // would then stay for the tests after it.
    Platform::WebEngine::SetModuleCandidates({});
    EXPECT_FALSE(Korimo::Forms::InnerBrowser::frmInnerBrowser);
    ASSERT_EQ(dialogs.Log().size(), 1);
    const auto &box = dialogs.Log().at(0);
    EXPECT_EQ(box.icon, Platform::MsgIcon::Error);
    EXPECT_EQ(box.caption, QStringLiteral("Информация по номеру телефона"));
    // The message has to name the path that was tried, so that the user can see which file is
    // missing.
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Не удалось загрузить встроенный браузер")) &&
                box.text.contains(missing))
        << box.text.toStdString();
}

TEST_F(Startup, ClosingTheMainWindowEndsTheMessageLoop) {
    TestKit::ScriptedDialogs dialogs;
    TProgram p(FWork.path());
    ASSERT_TRUE(WaitSecondStage(p, dialogs));
    // A window of its own (a report outside the frame) does not keep the program alive.
    QWidget outside;
    // While this window is visible the main one is not the last to close, so Qt's own quit on the
    // last closed window does not come. The main window has to end the loop itself.
    outside.show();
    bool timedOut = false;
    // Fires once exec is running. A close before exec would find no loop to end.
    QTimer::singleShot(0, p.Main(), [&] { p.Main()->close(); });
    // Ends the loop after five seconds if closing the main window does not, so that a failure is
    // reported and the test run does not hang.
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    safety.start(5000);
    QApplication::exec();
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(p.Main()->isVisible());
}

TEST_F(Startup, FailedCreationStepIsShownAndEndsTheCreation) {
    // The per-user store cannot be written: a path below a plain file.
    const QString blocker = Work(QStringLiteral("not-a-folder"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Replaces the path from SetUp. No folder can be made below a plain file, so writing the
    // per-user values fails during the creation.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       blocker + QStringLiteral("/config"));
    TestKit::ScriptedDialogs dialogs;
    TProgram p(FWork.path());
    // The box comes while TProgram is being constructed; no waiting is needed before looking at
    // the log.
    ASSERT_EQ(dialogs.Log().size(), 1);
    const QString text = dialogs.Log().at(0).text;
    EXPECT_TRUE(text.contains(QStringLiteral("{7BAA13EC-D447-4A5B-ADBC-703642F06C47}")));
    EXPECT_TRUE(text.contains(QStringLiteral("0RTY476WE ")));
    // The window is shown; the steps after the failed one did not run.
    EXPECT_TRUE(p.Main()->isVisible());
    // The registry is created before the failing step and the decoder is started after it.
    // Together the two checks show where the creation stopped.
    EXPECT_TRUE(QFileInfo::exists(Reestr()));
    EXPECT_EQ(Korimo::Classes::AbcDefDecoder::TAbcDefDecoder::RunDecoder(), nullptr);
    // Long enough for a second stage to show itself if it had been scheduled all the same.
    QTest::qWait(300);
    EXPECT_FALSE(p.Main()->SecondStageDone());
    EXPECT_EQ(Korimo::Forms::Setup::frmSetup, nullptr);
    EXPECT_EQ(dialogs.Log().size(), 1);
}

TEST_F(Startup, WindowsSideBySideOrOneAboveTheOther) {
    TestKit::ScriptedDialogs dialogs;
    TProgram p(FWork.path());
    TfrmMain *main = p.Main();
    // The second stage is not waited for, so the load window is not open yet and the two windows
    // below are the only ones to be tiled.
    main->resize(1000, 700);
    QList<QMdiSubWindow *> subs;
    for (int i = 0; i < 2; ++i) {
        subs << main->AddMdiChild(new QWidget, -1);
        subs.last()->show();
    }
    const QRect area = main->MdiArea()->viewport()->rect();
    // The first window gets half the width rounded down and the second the rest: at a width of
    // 1001 they span 0 to 499 and 500 to 1000. right() of a QRect is the last pixel inside it,
    // hence the minus one.
    main->TileWindows(true);
    EXPECT_EQ(subs[0]->geometry(), QRect(0, 0, area.width() / 2, area.height()));
    EXPECT_EQ(subs[1]->geometry().left(), area.width() / 2);
    EXPECT_EQ(subs[1]->geometry().right(), area.width() - 1);
    // false puts them one above the other, with the height split in the same way.
    main->TileWindows(false);
    EXPECT_EQ(subs[0]->geometry(), QRect(0, 0, area.width(), area.height() / 2));
    EXPECT_EQ(subs[1]->geometry().top(), area.height() / 2);
    EXPECT_EQ(subs[1]->geometry().bottom(), area.height() - 1);
}

namespace {

// A window that keeps the context it was made with.
class TContextForm : public QWidget {
public:
    Korimo::Forms::TWindowContext Context;
};

} // namespace

TEST_F(Startup, WindowKindsOfTheTableBecomeCommandsThatGetTheRunsContext) {
    TestKit::ScriptedDialogs dialogs;
    int made = 0;
    Korimo::Forms::TWindowKind kind;
    kind.Id = QStringLiteral("test.sprav");
    kind.MenuPlace = Korimo::Forms::TMenuPlace::Sprav;
    kind.MenuCaption = QStringLiteral("Тестовый справочник");
    kind.TabImage = TfrmMain::tiKnown;
    // Several windows of this kind may be open at once. Its command has no check mark and WindowOf
    // returns null for it, in contrast to the load window further down.
    kind.Single = false;
    // Holds a reference to the local made, so the kind must be unregistered before this test
    // returns.
    kind.Factory = [&made](const Korimo::Forms::TWindowContext &c, QWidget *) -> QWidget * {
        ++made;
        auto *form = new TContextForm;
        form->Context = c;
        return form;
    };
    // Registered before the program is made, as the start turns the kinds in the table into menu
    // commands.
    ASSERT_TRUE(Korimo::Forms::TWindowTable::Register(kind));
    {
        Platform::TMemIniFile ini(Work(IniName()));
        ini.WriteInteger(QStringLiteral("Setup"), QStringLiteral("ClientNumber"), 139);
        ASSERT_TRUE(ini.UpdateFile());
    }
    {
        TProgram p(FWork.path());
        TfrmMain *main = p.Main();
        ASSERT_TRUE(WaitSecondStage(p, dialogs)) << dialogs.MessageTexts().join("\n").toStdString();
        QAction *action = main->WindowAction(kind.Id);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), kind.MenuCaption);
        EXPECT_FALSE(action->isCheckable());
        QMenu *sprav = nullptr;
        for (QAction *m : main->menuBar()->actions())
            if (m->text() == QStringLiteral("Справочники"))
                sprav = m->menu();
        ASSERT_NE(sprav, nullptr);
        EXPECT_TRUE(sprav->actions().contains(action));
        EXPECT_TRUE(sprav->menuAction()->isVisible());

        // Many windows of the kind, each an MDI child with the run's context.
        const qsizetype before = main->MdiArea()->subWindowList().size();
        action->trigger();
        action->trigger();
        EXPECT_EQ(made, 2);
        EXPECT_EQ(main->MdiArea()->subWindowList().size(), before + 2);
        EXPECT_EQ(main->WindowOf(kind.Id), nullptr);
        // The window from the second trigger is the active one. TContextForm has no Q_OBJECT
        // macro, so dynamic_cast is used in place of qobject_cast.
        auto *form = dynamic_cast<TContextForm *>(main->MdiArea()->activeSubWindow()->widget());
        ASSERT_NE(form, nullptr);
        // Compared by address: the window must get the very objects of this run and not copies of
        // them.
        EXPECT_EQ(form->Context.Base, main->Base());
        EXPECT_EQ(form->Context.DM, p.DM());
        EXPECT_EQ(form->Context.Settings, main->Settings());
        EXPECT_NE(form->Context.Settings, nullptr);
        EXPECT_EQ(form->Context.IniFile, Korimo::IniFile);
        EXPECT_NE(form->Context.IniFile, nullptr);
        EXPECT_NE(form->Context.Decoder, nullptr);
        // The client number is read at start-up.
        EXPECT_EQ(form->Context.Settings->ClientNumber, 139);
        EXPECT_EQ(Korimo::Classes::Common::TSettings::Current().ClientNumber, 139);

        // The load window's command comes from the table too and shows that it is open.
        QAction *load = main->WindowAction(TfrmMain::LoadDetailsWindowId());
        ASSERT_NE(load, nullptr);
        EXPECT_TRUE(load->isCheckable());
        EXPECT_TRUE(load->isChecked());
        EXPECT_EQ(load->toolTip(), QStringLiteral("Загрузить/выбрать детализацию"));
        // Deleted directly and not closed, so the command has to notice the destruction of the
        // window to clear its check mark.
        delete main->LoadDetailsForm();
        EXPECT_FALSE(load->isChecked());
    }
    // The table outlives the program, and a kind left in it would add its command to the starts of
    // later tests.
    Korimo::Forms::TWindowTable::Unregister(kind.Id);
}

TEST_F(Startup, ServerModeConnectsUpgradesAndKeepsThePasswordOutOfTheFile) {
    TestKit::TTestDatabase db(TestKit::TBackend::PostgreSQL);
    // A database that is not available here means a skip; one that is available but fails is an
    // error.
    if (!db.SkipReason().isEmpty())
        GTEST_SKIP() << db.SkipReason().toStdString();
    ASSERT_FALSE(db.Failed()) << db.Error().toStdString();
    // A registry of an older layout: the start-up adds what it lacks.
    Korimo::Storage::TReestrUpgrade::CheckAndCreateServer(db.ConnectionString());
    {
        // Takes away one table and one column of the current layout; the start has to bring both
        // back.
        Platform::TADOConnection c(QStringLiteral("startup_server_prepare"));
        db.Connect(c);
        c.Execute(QStringLiteral("drop table reestr_CustomReports"));
        c.Execute(QStringLiteral("alter table reestr_Phones drop column SvodComment"));
        c.Close();
    }
    {
        Platform::TMemIniFile ini(Work(IniName()));
        // This value selects server mode as such. The driver follows from the connection string,
        // which names PostgreSQL here.
        ini.WriteString(QStringLiteral("Base"), QStringLiteral("Type"), QStringLiteral("MSSQL"));
        ini.WriteString(QStringLiteral("Base"), QStringLiteral("MSSQL_ConnectionString"),
                        db.ConnectionString());
        ASSERT_TRUE(ini.UpdateFile());
    }
    TestKit::ScriptedDialogs dialogs;
    {
        TProgram p(FWork.path());
        ASSERT_TRUE(WaitSecondStage(p, dialogs)) << dialogs.MessageTexts().join("\n").toStdString();
        EXPECT_TRUE(p.Main()->Base()->CurrentBaseDir().isEmpty());
        EXPECT_EQ(p.DM()->ADOConnectionReestr->Driver(), Platform::TDbDriver::PostgreSQL);
        EXPECT_TRUE(p.DM()->ADOConnectionReestr->Connected());
        // No base folder of local mode: the documents lie under the working folder.
        EXPECT_EQ(p.Main()->Base()->PhoneDocumentsDir(),
                  Korimo::WorkDir + QStringLiteral("Documents/Phones/"));
        // PostgreSQL folds unquoted names to lower case, so table and column names are compared
        // without regard to case.
        QStringList tables;
        for (const QString &t : p.DM()->ADOConnectionReestr->TableNames())
            tables << t.toLower();
        EXPECT_TRUE(tables.contains(QStringLiteral("reestr_customreports")));
        bool comment = false;
        for (const auto &col :
             p.DM()->ADOConnectionReestr->ColumnInfo(QStringLiteral("reestr_Phones")))
            comment =
                comment || col.Name.compare(QLatin1String("SvodComment"), Qt::CaseInsensitive) == 0;
        EXPECT_TRUE(comment);
        // Saved by the dialog, the settings keep the connection string without its password.
        Korimo::Forms::Setup::frmSetup->SaveSettings();
    }
    Platform::TMemIniFile ini(Work(IniName()));
    QString password;
    // The second argument receives the password cut from the string. It must not be empty:
    // contains() is true for an empty string, and the check below would then fail for the wrong
    // reason.
    Platform::ConnectionStringWithoutPassword(db.ConnectionString(), &password);
    ASSERT_FALSE(password.isEmpty());
    EXPECT_FALSE(
        ini.ReadString(QStringLiteral("Base"), QStringLiteral("MSSQL_ConnectionString"), QString())
            .contains(password));
    EXPECT_FALSE(ini.ReadString(QStringLiteral("Base"), QStringLiteral("MSSQL_Password"), QString())
                     .isEmpty());
    EXPECT_TRUE(dialogs.Log().isEmpty()) << dialogs.MessageTexts().join("\n").toStdString();
}

// The start reads as a Russian desktop program: Qt's own dialogs and buttons speak Russian,
// every window carries the program's icon and each command with an image shows it, and
// disabled text stays readable on the textured background of the load window.
TEST_F(Startup, StartSpeaksRussianShowsIconsAndKeepsDisabledTextReadable) {
    TestKit::ScriptedDialogs dialogs;
    TProgram p(FWork.path());
    ASSERT_TRUE(WaitSecondStage(p, dialogs));
    TfrmMain *main = p.Main();

    // The box is never shown; its buttons get their texts when they are made, from the translation
    // in force after the start. The & that marks the shortcut letter is removed before comparing.
    QMessageBox box(QMessageBox::Question, QString(), QString(),
                    QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Нет"));
    QFileDialog files(main, QString(), Work());
    // Qt's own dialog is built from widgets whose labels can be read; a native one would offer
    // none to inspect.
    files.setOption(QFileDialog::DontUseNativeDialog);
    QStringList labels;
    for (const QLabel *label : files.findChildren<QLabel *>())
        labels << label->text();
    // These are Qt's untranslated texts, which appear when no Russian translation is loaded for
    // its dialogs.
    for (const QString &english : {QStringLiteral("Look in:"), QStringLiteral("File name:")})
        EXPECT_FALSE(labels.contains(english)) << labels.join(QLatin1Char('|')).toStdString();

    // Icons: the program's, and the commands' and tabs' the issue names.
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_FALSE(main->windowIcon().isNull());
    for (const QString &id :
         {Korimo::Forms::Main::MailDetailsWindowId(), TfrmMain::LoadDetailsWindowId()}) {
        SCOPED_TRACE(id.toStdString());
        ASSERT_NE(main->WindowAction(id), nullptr);
        EXPECT_FALSE(main->WindowAction(id)->icon().isNull());
    }
    auto *load =
        qobject_cast<Korimo::Forms::LoadDetails::TfrmLoadDetails *>(main->LoadDetailsForm());
    ASSERT_NE(load, nullptr);
    EXPECT_FALSE(Child<QPushButton>(load, "bnChooseAndLoad")->icon().isNull());
    auto *detail = new QWidget;
    detail->setWindowTitle(QStringLiteral("Детализация звонков"));
    main->AddMdiChild(detail, TfrmMain::tiPhoneDetail)->show();
    // The tab of a window just added is the last one.
    const int tab = main->MDITabSet()->TabCount() - 1;
    EXPECT_FALSE(main->MDITabSet()->TabBar()->tabIcon(tab).isNull());

    // Every tone of the texture under a disabled label leaves the label readable.
    const QImage texture =
        Korimo::Classes::Common::CommonMethods::GetBmpFromResource(QStringLiteral("main_texture"))
            .toImage();
    ASSERT_FALSE(texture.isNull());
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        const QColor disabled = load->palette().color(QPalette::Disabled, role);
        // 21 is the contrast of black on white, the highest ratio there is, so it serves as the
        // starting value for the minimum. After the loops worst belongs to the pixel on which the
        // text is hardest to read.
        double worst = 21;
        for (int y = 0; y < texture.height(); ++y)
            for (int x = 0; x < texture.width(); ++x)
                worst = std::min(worst, Korimo::Forms::DesktopLook::Contrast(
                                            disabled, texture.pixelColor(x, y)));
        EXPECT_GE(worst, 3.0) << int(role);
        // The same limit holds on the plain window colour, for places the texture does not cover.
        EXPECT_GE(Korimo::Forms::DesktopLook::Contrast(
                      disabled, load->palette().color(QPalette::Disabled, QPalette::Window)),
                  3.0);
        // Still told apart from enabled text.
        EXPECT_NE(disabled, load->palette().color(QPalette::Active, role));
    }

    // The open dialogs start in the working folder.
    EXPECT_EQ(Platform::WidgetDialogs::StartFolder(Platform::FileRequest()), Korimo::WorkDir);
}

TEST_F(Startup, LoadWindowFitsAMaximisedMainWindowOnSmallScreens) {
    TestKit::ScriptedDialogs dialogs;
    TProgram p(FWork.path());
    ASSERT_TRUE(WaitSecondStage(p, dialogs)) << dialogs.MessageTexts().join("\n").toStdString();
    TfrmMain *main = p.Main();
    QWidget *load = main->LoadDetailsForm();
    ASSERT_NE(load, nullptr);
    // The report button is the control that has to stay reachable on a small screen; it is found
    // by its caption.
    QPushButton *build = nullptr;
    for (QPushButton *b : load->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Формировать сводный отчет"))
            build = b;
    ASSERT_NE(build, nullptr);
    // The start leaves the window maximised, and in that state a size set by hand would not hold,
    // so it goes back to normal before the loop.
    main->showNormal();
    // The main window maximised on a 768-pixel screen, under its title bar.
    for (const QSize screen : {QSize(1366, 768), QSize(1024, 768)}) {
        SCOPED_TRACE(screen.width());
        // 30 pixels are set aside for the title bar, which leaves 738 of the 768.
        main->setGeometry(0, 0, screen.width(), screen.height() - 30);
        // The parent is the window's frame in the MDI area; maximising it gives the form all the
        // room there is.
        load->parentWidget()->showMaximized();
        QCoreApplication::processEvents();
        const QSize area = main->MdiArea()->viewport()->size();
        // The layout cannot shrink below its minimum, so a larger one would push part of the form
        // out of sight.
        EXPECT_LE(load->minimumSizeHint().height(), area.height());
        EXPECT_LE(load->minimumSizeHint().width(), area.width());
        // The button's place is translated to the coordinates of the main window, since lying
        // inside its own parent does not mean that it can be seen.
        const QRect button(build->mapTo(main, QPoint(0, 0)), build->size());
        EXPECT_TRUE(main->rect().contains(button))
            << button.y() + button.height() << " below " << main->height();
    }
}
