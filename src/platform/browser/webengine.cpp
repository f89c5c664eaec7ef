/*
 * Finds the engine module on disk, loads it once and keeps the address of its factory function for
 * the rest of the run. Load() walks the candidate files, sets up the environment before the
 * library is opened and resolves the factory; CreateWebView() then returns what was stored, so it
 * gives null until a Load() has succeeded. A failure is not remembered, and the next Load()
 * searches again.
 */
#include "platform/browser/webengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QtGlobal>

#include <unistd.h>

namespace Platform::WebEngine {

namespace {

QStringList &CandidatesOverride() {
    static QStringList files;
    return files;
}

TCreateWebView &Loaded() {
    static TCreateWebView create = nullptr;
    return create;
}

// As root: the sandbox is turned off before the engine reads the environment.
void PrepareSandbox() {
    if (!NeedsNoSandbox(::geteuid() == 0, qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"),
                        qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")))
        return;
    // Has to happen before module.load(). Once set, the variable also makes NeedsNoSandbox()
    // return false, so a repeated Load() does not log the message again.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qInfo("%s", qUtf8Printable(QStringLiteral("Программа работает от имени root: встроенный "
                                              "браузер запускается без песочницы.")));
}

} // namespace

QString ModuleFileName() {
    return QStringLiteral("libtarvexa_webengine.so");
}

QStringList ModuleCandidates() {
    const QString exeDir = QCoreApplication::applicationDirPath();
    QStringList files{QDir(exeDir).filePath(ModuleFileName()),
                      QDir::cleanPath(exeDir + QStringLiteral("/../") +
                                      QStringLiteral(TARVEXA_WEBENGINE_INSTALL_DIR) +
                                      QLatin1Char('/') + ModuleFileName())};
    // Tests and benches of the build run from other folders of it.
    const QString buildRoot = QDir::cleanPath(QStringLiteral(TARVEXA_BUILD_ROOT));
    // The added slash keeps a sibling folder out: with the root "/a/build", "/a/build/tests"
    // matches and "/a/build2" does not.
    if (QDir::cleanPath(exeDir).startsWith(buildRoot + QLatin1Char('/')))
        files << QDir(QStringLiteral(TARVEXA_WEBENGINE_BUILD_DIR)).filePath(ModuleFileName());
    files.removeDuplicates();
    return files;
}

// Flags are compared as whole words split at blanks, so "--no-sandbox" counts but a longer flag
// that merely contains it does not.
bool NeedsNoSandbox(bool Root, bool DisableSandboxSet, const QByteArray &ChromiumFlags) {
    if (!Root || DisableSandboxSet)
        return false;
    for (const QByteArray &flag : ChromiumFlags.split(' '))
        if (flag == "--no-sandbox")
            return false;
    return true;
}

// Missing files are skipped, but the first one that exists decides: if it fails to load or lacks
// the factory, later candidates are not tried. Error is written only on failure.
bool Load(QString *Error) {
    if (Loaded())
        return true;
    const QStringList files =
        CandidatesOverride().isEmpty() ? ModuleCandidates() : CandidatesOverride();
    QString reason;
    for (const QString &file : files) {
        if (!QFileInfo(file).isFile())
            continue;
        PrepareSandbox();
        QLibrary module(file);
        // The module stays loaded for the rest of the run.
        if (!module.load()) {
            reason = QStringLiteral("модуль %1 не загружен: %2").arg(file, module.errorString());
            break;
        }
        auto create = reinterpret_cast<TCreateWebView>(module.resolve(kCreateWebViewSymbol));
        if (!create) {
            reason = QStringLiteral("в модуле %1 нет процедуры %2")
                         .arg(file, QString::fromLatin1(kCreateWebViewSymbol));
            module.unload();
            break;
        }
        Loaded() = create;
        return true;
    }
    // Still empty only when no candidate was an existing file, so the message lists every place
    // searched.
    if (reason.isEmpty())
        reason =
            QStringLiteral("не найден файл модуля %1 (искали: %2)")
                .arg(ModuleFileName(), QDir::toNativeSeparators(files.join(QStringLiteral(", "))));
    if (Error)
        *Error = reason;
    return false;
}

TCreateWebView CreateWebView() {
    return Loaded();
}

// Forgets the stored factory so that the next Load() searches again; an empty list brings back
// ModuleCandidates(). A module already loaded is not unloaded.
void SetModuleCandidates(const QStringList &Files) {
    CandidatesOverride() = Files;
    Loaded() = nullptr;
}

} // namespace Platform::WebEngine
