// The administrator's commands of the main window: the raw export runs modally, every console
// command opens a window of its own that saves its settings before the settings file is written.

#include "platform/ini/memini.h"
#include "shell/mainform.h"
#include "shell/program.h"
#include "shell/rawexport.h"
#include "shell/sqltool.h"
#include "shell/windowtable.h"
#include "testkit/dialoganswerer.h"
#include "testkit/formanswerer.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Korimo::Forms::TMenuPlace;
using Korimo::Forms::TWindowKind;
using Korimo::Forms::TWindowShow;
using Korimo::Forms::TWindowTable;
using Korimo::Forms::Main::TfrmMain;

TEST(AdminWindows, TheAdministratorMenuHoldsTheExportAndTheConsole) {
    QTemporaryDir work;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, work.filePath("config"));
    TestKit::ScriptedDialogs dialogs;
    dialogs.SetDefaultMessageAnswer(Platform::MsgResult::Ok);
    QString settingsFile;
    {
        Korimo::Program::TProgram p(work.path());
        TfrmMain *main = p.Main();
        settingsFile = TfrmMain::SettingsFileName();
        // Hidden until the detail statistics find the setting on.
        EXPECT_FALSE(main->AdminMenu()->menuAction()->isVisible());
        QStringList captions;
        for (QAction *a : main->AdminMenu()->actions())
            captions << a->text();
        EXPECT_EQ(captions,
                  QStringList({"Выгрузить базу в текстовый файл", "SQL администрирование базы"}));

        bool ranModal = false;
        {
            TestKit::FormAnswerer forms;
            forms.On<QDialog>([&](QDialog &d) {
                ranModal =
                    qobject_cast<Korimo::Forms::RawExport::TfrmExportDetailToTextFile *>(&d) &&
                    d.parentWidget() == main;
                return 0;
            });
            EXPECT_EQ(main->ShowWindow("ExportDetailToTextFile"), nullptr);
        }
        EXPECT_TRUE(ranModal);

        QPointer<QWidget> first = main->ShowWindow("SQLTool");
        QPointer<QWidget> second = main->ShowWindow("SQLTool");
        ASSERT_TRUE(first && second);
        EXPECT_NE(first, second);
        EXPECT_TRUE(first->isWindow());
        EXPECT_TRUE(first->isVisible());
        EXPECT_EQ(first->windowTitle(), "SQL Tool: Администрирование базы данных");
        // Not a child of the MDI area (the second start-up stage may have opened the load
        // window there meanwhile).
        EXPECT_EQ(first->parentWidget(), main);
        EXPECT_EQ(second->parentWidget(), main);
        first->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(first.isNull());
        EXPECT_FALSE(second.isNull());
    }
    Platform::TMemIniFile ini(settingsFile);
    EXPECT_EQ(ini.ReadInteger("SQLTool", "AutoSizeColumns", -1), 0);
    EXPECT_TRUE(ini.ValueExists("SQLTool", "SQLHeight"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + "/.config"));
}
