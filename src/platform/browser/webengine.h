#pragma once

// The web engine module: found beside the executable (or in the installed library folder),
// loaded once, when the first web view is wanted, so that a run which opens none loads no web
// engine library.

#include "platform/browser/webview.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Platform::WebEngine {

// The module's file name.
QString ModuleFileName();
// Where the module is looked for, in order: beside the executable, the installed library
// folder, and for an executable inside the build folder the build's module.
QStringList ModuleCandidates();

// Whether the engine must be started without its sandbox: as root it refuses to start with
// one. Not when the environment already turns it off (QTWEBENGINE_DISABLE_SANDBOX set, or
// --no-sandbox among QTWEBENGINE_CHROMIUM_FLAGS).
bool NeedsNoSandbox(bool Root, bool DisableSandboxSet, const QByteArray &ChromiumFlags);

// Loads the module (once; later calls answer at once). As root the engine is set to run
// without its sandbox first, saying so in the log. False, with the reason in Error, when the
// module cannot be loaded.
bool Load(QString *Error = nullptr);
// The module's routine making a view; null until Load succeeded.
TCreateWebView CreateWebView();

// Tests: the files tried in place of ModuleCandidates() (empty: those again). Forgets the
// loaded module, so that the next Load looks again.
void SetModuleCandidates(const QStringList &Files);

} // namespace Platform::WebEngine
