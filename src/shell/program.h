#pragma once

#include <QString>

#include <memory>

namespace Korimo::DataModules::DatBaseConnections {
class TfrmDM;
}

namespace Korimo::Forms::Main {
class TfrmMain;
}

namespace Korimo::Program {

// The executable runs the installer when its file name, lower-cased, contains "txsetup".
bool IsInstallerExecutable(const QString &exeFileName);

// Start-up of every run: Qt's Russian translations, the palette, the program's icon.
void PrepareDesktop();

// The installer window, shown modally.
void RunInstallerWindow();

// A normal run up to the message loop: the data module, then the main window, shown. The
// destructor frees them in reverse order, as the end of the message loop does.
class TProgram {
public:
    // workDir: the working folder to use instead of the one the command line gave.
    explicit TProgram(const QString &workDir = QString());
    ~TProgram();
    TProgram(const TProgram &) = delete;
    TProgram &operator=(const TProgram &) = delete;

    Forms::Main::TfrmMain *Main() const { return FMain.get(); }
    DataModules::DatBaseConnections::TfrmDM *DM() const { return FDM.get(); }

private:
    std::unique_ptr<DataModules::DatBaseConnections::TfrmDM> FDM;
    std::unique_ptr<Forms::Main::TfrmMain> FMain;
};

// The program block: the installer or the normal run, then the message loop; the exit code.
int Run();

} // namespace Korimo::Program
