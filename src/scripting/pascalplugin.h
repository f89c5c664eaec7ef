#pragma once

#include "import/customloader.h"

#include <QString>

#include <memory>

namespace Platform::Pascal {
class Engine;
}

namespace Korimo::Loaders::Universal::PascalPlugin {

// A reader written by the user as a script: for every detail file it asks for a plug-in
// (".txlp"), compiles it and runs it; the script reads the detail file itself and delivers
// its records through LoadCallBack. The script is the user's own program: it may read and
// write files, but it has no routine that starts a command or opens a connection. After the
// stop button the script sees Processing False and ends by itself (with its own message, if
// it shows one); records it hands over after the stop are not delivered. One that goes on is
// ended by the host StopBoundMs later, even in a loop that calls nothing of the host (the
// engine polls the processing flag and pumps the window's events meanwhile); the script's
// finally blocks run and the records delivered before the stop stay.
class TLoader : public TCustomLoader {
public:
    static constexpr const char *PluginDialogCaption = "Выбор плагина";
    static constexpr const char *PluginDialogFilter = "*.txlp|*.txlp|*.*|*.*";
    // How long a script may run on after the processing flag turned False (time in the
    // script's own message boxes not counted).
    static constexpr int StopBoundMs = 500;

    TLoader();
    ~TLoader() override;

    void LoadDetail(const QString &FileName) override;

    // The detail file of the current run, empty until the first run.
    const QString &DetailFileName() const { return FDetailFileName; }
    Platform::Pascal::Engine &Script() { return *FPSScript; }

    // "," replaced by ".", then read with the process-wide number format; Default when the
    // text is no number.
    static double StrToFloatDef(const QString &S, double Default);

private:
    // Asks for the plug-in file; empty when cancelled.
    QString ChoosePluginFile();
    // Reads (a byte-order mark selects the encoding, else Windows-1251) and compiles the file.
    bool CompilePluginFile(const QString &PluginFile);
    void ShowCompilerMessages();
    void PSScriptCompile();
    void PSScriptCompImport();
    void PSScriptExecImport();
    void PSScriptExecute();
    // The processing flag is down: the user stopped the load.
    bool FlagDown() const;
    // The engine's stop check: the flag has been down longer than the bound.
    bool Stopped();

    std::unique_ptr<Platform::Pascal::Engine> FPSScript;
    QString FDetailFileName;
    // When the flag was first seen down in this run (monotonic ms), -1 while it is up.
    qint64 FStopSince = -1;
};

} // namespace Korimo::Loaders::Universal::PascalPlugin
