#include "shell/program.h"

#include "core/globals.h"
#include "forms/desktoplook.h"
#include "forms/editbox.h"
#include "forms/progress.h"
#include "platform/dialogs/dialogs.h"
#include "platform/widgetdialogs/widgetdialogs.h"
#include "shell/install.h"
#include "shell/mainform.h"
#include "shell/resourceicons.h"
#include "shell/scriptforms.h"
#include "storage/datbaseconnections.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace Korimo::Program {

using DataModules::DatBaseConnections::TfrmDM;
using Forms::Main::TfrmMain;

bool IsInstallerExecutable(const QString &exeFileName) {
    return QFileInfo(exeFileName).fileName().toLower().contains(QLatin1String("txsetup"));
}

void PrepareDesktop() {
    // Qt's own dialogs and buttons speak Russian, disabled text stays readable, and every
    // window carries the program's icon.
    Forms::DesktopLook::Apply();
    QApplication::setWindowIcon(Forms::ResourceIcon(QStringLiteral("Program_ico")));
}

void RunInstallerWindow() {
    // The only window of the run; closing it ends the program.
    Forms::Install::TfrmInstall window;
    window.exec();
}

TProgram::TProgram(const QString &workDir) {
    if (!workDir.isEmpty()) {
        QString dir = QDir(workDir).absolutePath();
        if (!dir.endsWith(QLatin1Char('/')))
            dir += QLatin1Char('/');
        Korimo::WorkDir = dir;
    }
    PrepareDesktop();
    // Open and save dialogs start in the working folder until a folder was used.
    Platform::WidgetDialogs::SetWorkFolder(Korimo::WorkDir);
    // Text questions of the dialog service use the program's own input box, and headless
    // work shows its progress in the progress window.
    Forms::Editors::EditBox::TfrmEditBox::RegisterAsInputDialog();
    Forms::Progress::TProgressForm::RegisterAsProgressFactory();
    Forms::ScriptForms::InstallScriptForms();
    FDM = std::make_unique<TfrmDM>();
    DataModules::DatBaseConnections::frmDM = FDM.get();
    FMain = std::make_unique<TfrmMain>();
    FMain->show();
}

TProgram::~TProgram() {
    FMain.reset();
    FDM.reset();
}

int Run() {
    // The dialog service shows Qt's windows.
    Platform::WidgetDialogs::Install();
    PrepareDesktop();
    if (IsInstallerExecutable(QCoreApplication::applicationFilePath())) {
        RunInstallerWindow();
        return 0;
    }
    TProgram program;
    // A start timed from outside ends as soon as the main window is shown.
    if (qEnvironmentVariableIsSet("TARVEXA_QUIT_WHEN_SHOWN"))
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return QApplication::exec();
}

} // namespace Korimo::Program
