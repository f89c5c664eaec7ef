/*
 * Hosts a user's script as a loader of detail files. The constructor prepares one script engine
 * that serves every file: classes are declared, their routines bound, then the functions and the
 * TCallRec type added. For each file LoadDetail asks for a script, compiles it, refreshes the
 * run-time objects and executes it; the script's records come back through LoadCallBack, which
 * turns them into TCallRec and passes them on. The processing flag and FStopSince tie the parts
 * together: once the flag is down no record is delivered, and Stopped tells the engine when the
 * time left to the script has run out.
 */
#include "scripting/pascalplugin.h"

#include "core/commonmethods.h"
#include "platform/codepage/codepage.h"
#include "platform/dialogs/dialogs.h"
#include "platform/pascal/engine.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"
#include "scripting/scriptbinding.h"
#include "scripting/upsi_application.h"
#include "scripting/upsi_db.h"
#include "scripting/upsi_forms.h"
#include "scripting/upsi_tregexp.h"

#include <QFile>
#include <QFileInfo>

#include <chrono>

namespace Korimo::Loaders::Universal::PascalPlugin {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Types::TCallRec;
using namespace Platform::Pascal;
namespace Plugins = Korimo::Classes::Plugins;

namespace {

// A steady clock, so a change of the system time cannot shorten or stretch the stop bound; only
// differences between two readings mean anything.
qint64 MonotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The overload is chosen by the type of the target field, so a field of a new type in
// TARVEXA_CALLREC_FIELDS needs a matching overload here, above PluginCallRec.
void FromScript(QString &to, const Value &v) {
    to = v.toString();
}
void FromScript(quint32 &to, const Value &v) {
    to = quint32(v.toInt());
}
void FromScript(Rtl::Currency &to, const Value &v) {
    to = v.toCurr();
}

// The script's record in the layout of the plug-in record.
TCallRec::TPluginCallRec PluginCallRec(const Value &rec) {
    // Fields are matched by position and not by name: i advances with the macro's list, so the
    // first listed field takes fieldAt(0), the second fieldAt(1) and so on. The script's record
    // declaration has to keep the same order.
    TCallRec::TPluginCallRec r;
    int i = 0;
#define TARVEXA_FROM_SCRIPT(type, name, script) FromScript(r.name, rec.fieldAt(i++));
    TARVEXA_CALLREC_FIELDS(TARVEXA_FROM_SCRIPT)
#undef TARVEXA_FROM_SCRIPT
    return r;
}

} // namespace

TLoader::TLoader() : FPSScript(std::make_unique<Engine>()) {
    SetLoaderInfo(QStringLiteral("Загрузка с помощью плагина"), QStringLiteral("11.07.2014"),
                  QString(), QStringLiteral("*.txt"), QStringLiteral("*.txt|*.txt|*.*|*.*"));
    // The order matters: the run-time import looks up classes that the compile-time import
    // declared, and PSScriptCompile names TApplication, which is declared there too.
    PSScriptCompImport();
    PSScriptExecImport();
    PSScriptCompile();
    Engine &e = *FPSScript;
    // The plug-in is the user's own program: it reads and writes files as the user may.
    e.setFileReading(true);
    e.setFileWriting(true);
    // Capturing this is sound because the engine is a member and is destroyed with the loader.
    e.setStopCheck([this] { return Stopped(); });
    e.setEventPump(&Plugins::PumpScriptEvents);
}

// Defined here and not in the header, where Engine is only forward declared and unique_ptr could
// not delete it.
TLoader::~TLoader() = default;

// A loader that was given no flag counts as running, never as stopped.
bool TLoader::FlagDown() const {
    return FProcessing && !*FProcessing;
}

// Called repeatedly by the engine. The first call that finds the flag down only notes the time;
// later calls compare with it. With a bound of 500 and a first sighting at 1000, a call at 1499
// answers false and one at 1500 true. A flag that is up again clears the note, so the next stop
// gets the full bound.
bool TLoader::Stopped() {
    if (!FlagDown()) {
        FStopSince = -1;
        return false;
    }
    const qint64 now = MonotonicMs();
    if (FStopSince < 0)
        FStopSince = now;
    return now - FStopSince >= StopBoundMs;
}

double TLoader::StrToFloatDef(const QString &S, double Default) {
    QString s = S;
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    double value = 0;
    return Rtl::TryStrToFloat(s, value) ? value : Default;
}

// The standard imports: the engine's own base classes, string list, streams and COM stubs are
// always there; the forms and graphics, data sets, the application object and the regular
// expression are added here.
void TLoader::PSScriptCompImport() {
    Engine &e = *FPSScript;
    Plugins::uPSI_Application::SIRegister_TApplication(e);
    Plugins::uPSI_Forms::SIRegister_Forms(e);
    Plugins::uPSI_DB::SIRegister_DB(e);
    Plugins::uPSI_TRegExp::SIRegister_TRegExp(e);
}

void TLoader::PSScriptExecImport() {
    Engine &e = *FPSScript;
    Plugins::uPSI_Application::RIRegister_TApplication(e);
    Plugins::uPSI_Forms::RIRegister_Forms(e);
    Plugins::uPSI_DB::RIRegister_DB(e);
    Plugins::uPSI_TRegExp::RIRegister_TRegExp(e);
}

void TLoader::PSScriptCompile() {
    Engine &e = *FPSScript;
    // Only the name and type are known to the compiler here; the object itself is put in by
    // PSScriptExecute before each run.
    e.registerVariable(QStringLiteral("Application"), QStringLiteral("TApplication"));
    Plugins::RegisterInputQueries(e, nullptr);
    e.registerFunction(QStringLiteral("procedure ShowMessage(const Msg: string);"),
                       [this](CallArgs &a) {
                           // The time the box stood open is added to FStopSince. If the stop was
                           // seen at 1000 and a box is open from 1200 to 4200, FStopSince becomes
                           // 4000, so still only 200 ms count as used.
                           const qint64 shown = MonotonicMs();
                           Platform::Dialogs::ShowMessage(BoxText(a.str(0)));
                           // The user reading the script's box after a stop is no run-on.
                           if (FStopSince >= 0)
                               FStopSince += MonotonicMs() - shown;
                           return Value();
                       });
    e.registerFunction(
        QStringLiteral("function RightStr(const AText: String; const ACount: Integer): String;"),
        [](CallArgs &a) {
            // A count of zero or less gives an empty text; passed on to Qt, a negative one would
            // give the whole string. The upper cap keeps the cast to int from overflowing.
            const qint64 n = a.integer(1);
            return Value::Str(n <= 0 ? QString()
                                     : a.str(0).right(int(std::min<qint64>(n, 1 << 30))));
        });
    e.registerFunction(
        QStringLiteral("function LeftStr(const AText: String; const ACount: Integer): String;"),
        [](CallArgs &a) {
            const qint64 n = a.integer(1);
            return Value::Str(n <= 0 ? QString()
                                     : a.str(0).left(int(std::min<qint64>(n, 1 << 30))));
        });
    e.registerFunction(QStringLiteral("procedure CommonMethods.wait (msec: cardinal);"),
                       [](CallArgs &a) {
                           // The stop may have come during the wait, so it is polled at once and
                           // not left to a later statement of the script.
                           CommonMethods::wait(unsigned(a.integer(0)));
                           a.engine().pollStop();
                           return Value();
                       });
    // Format: the engine's own, "function Format(const Format: string; const Args: array of
    // const): string;", with the process-wide number format.
    e.registerFunction(
        QStringLiteral(
            "function StrToFloatDef(const S: string; const Default: Extended): Extended;"),
        [](CallArgs &a) { return Value::Float(StrToFloatDef(a.str(0), a.real(1))); });
    // The flag is read anew at each call, so a script looping on Processing notices the stop.
    e.registerFunction(QStringLiteral("function Processing: boolean;"),
                       [this](CallArgs &) { return Value::Bool(*GetProcessing()); });
    e.registerFunction(QStringLiteral("function DetailFileName: string;"),
                       [this](CallArgs &) { return Value::Str(FDetailFileName); });
    e.registerType(QStringLiteral("TCallRec"), Korimo::Types::TCallRecScriptDeclaration);
    e.registerFunction(
        QStringLiteral("procedure LoadCallBack (const CallRec: TCallRec; LoadPercent: integer)"),
        [this](CallArgs &a) {
            // After the stop nothing more is delivered; the script is expected to end.
            if (!FlagDown()) {
                TCallRec rec;
                // Cleared first, so that whatever the plug-in record does not carry has a defined
                // value.
                rec.Clear();
                rec.AssignPluginCallRec(PluginCallRec(a[0]));
                LoadCallBack(&rec, int(a.integer(1)));
            }
            // Polled even when the record was dropped, so a script that goes on delivering after
            // the stop can be ended here.
            a.engine().pollStop();
            return Value();
        });
    // Looked up after registerType above, as the type does not exist earlier. The pointer is kept
    // by the function below and used at each call to build an empty record.
    const Type *callRec = e.findType(QStringLiteral("TCallRec"));
    e.registerFunction(QStringLiteral("procedure EmptyCallRec(var CallRec: TCallRec);"),
                       [callRec](CallArgs &a) {
                           a[0] = callRec->defaultValue();
                           return Value();
                       });
}

void TLoader::PSScriptExecute() {
    // The windows' side may have installed its forms after this reader was made.
    Plugins::uPSI_Forms::RIRegister_Forms(*FPSScript);
    // Needs the TApplication class declared, else ApplicationObject throws. It runs after the
    // compile and before execute, so the script finds the variable filled.
    FPSScript->setVariable(QStringLiteral("Application"),
                           Plugins::uPSI_Application::ApplicationObject(*FPSScript));
}

QString TLoader::ChoosePluginFile() {
    return Platform::Dialogs::OpenFile(QString::fromUtf8(PluginDialogCaption),
                                       QString::fromUtf8(PluginDialogFilter));
}

// False means that the script has compile errors, which ShowCompilerMessages then lists; a file
// that cannot be read raises an exception instead.
bool TLoader::CompilePluginFile(const QString &PluginFile) {
    QFile f(PluginFile);
    if (!f.open(QIODevice::ReadOnly))
        throw Rtl::Exception(
            QStringLiteral("Cannot open file \"%1\". %2").arg(PluginFile, f.errorString()));
    // Include files come from the plug-in's own folder only.
    FPSScript->setScriptFile(PluginFile);
    return FPSScript->compile(Platform::CodePage::DecodeText(f.readAll()));
}

void TLoader::ShowCompilerMessages() {
    QStringList texts;
    for (const Message &m : FPSScript->messages())
        texts.append(m.toString());
    Platform::Dialogs::ShowMessage(BoxText(texts.join(QStringLiteral("\r\n"))));
}

void TLoader::LoadDetail(const QString &FileName) {
    // After a stop the remaining files of the run are not asked for.
    if (FlagDown())
        return;
    // Forgets a stop time left by an earlier run; with an old one still set, a stop early in this
    // run could end the script without its bound.
    FStopSince = -1;
    const QString pluginFile = ChoosePluginFile();
    if (pluginFile.isEmpty())
        return;
    // Set only once a script was chosen, so a cancelled choice leaves the name of the previous
    // run.
    FDetailFileName = FileName;
    if (!CompilePluginFile(pluginFile)) {
        ShowCompilerMessages();
        return;
    }
    PSScriptExecute();
    if (FPSScript->execute())
        return;
    const RuntimeError &err = FPSScript->runtimeError();
    // A script ended by the stop is no error to report, so it ends without a box.
    if (err.stopped)
        return;
    QString text = BoxText(err.message);
    if (err.line > 0)
        text += QStringLiteral(" at %1:%2").arg(err.line).arg(err.column);
    Platform::Dialogs::ShowMessage(text);
}

} // namespace Korimo::Loaders::Universal::PascalPlugin
