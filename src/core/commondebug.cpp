/*
 * Holds the working folder and a small debug state in function-local statics, and looks for the
 * marker file on disk at each query, so adding or removing that file takes effect without a
 * restart.
 */
#include "core/commondebug.h"

#include <QDir>
#include <QFileInfo>

namespace Korimo::Classes::Common {

namespace {

// Created on first use, so it exists even when another static initialiser asks first.
QString &Folder() {
    static QString folder;
    return folder;
}

struct TDebugState {
    bool Flag = false;
    int Counter1 = 0;
    int Counter2 = 0;
};

TDebugState &State() {
    static TDebugState state;
    return state;
}

// The comma expression exists to run Init during static initialisation.
const bool Initialised = (CommonDebug::Init(), true);

} // namespace

void CommonDebug::SetWorkFolder(const QString &folder) {
    Folder() = folder;
}

QString CommonDebug::WorkFolder() {
    return Folder();
}

bool CommonDebug::CanDebug() {
    return CanDebug(Folder());
}

bool CommonDebug::CanDebug(const QString &folder) {
    // An empty path would make QDir look in the current directory.
    if (folder.isEmpty())
        return false;
    return QFileInfo(QDir(folder).filePath(QStringLiteral("debug.flg"))).isFile();
}

bool CommonDebug::IsEq(const QString &str1, const QString &str2) {
    return str1.compare(str2, Qt::CaseInsensitive) == 0;
}

void CommonDebug::noop() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

void CommonDebug::Init() {
    State() = TDebugState{true, 0, 0};
    Q_UNUSED(Initialised);
}

} // namespace Korimo::Classes::Common
