#pragma once

#include <QString>

namespace Korimo::Classes::Common {

// Developer-only behaviour, switched on by the marker file "debug.flg" in the working folder.
class CommonDebug {
public:
    // The folder CanDebug() looks in (the working folder; empty: none).
    static void SetWorkFolder(const QString &folder);
    static QString WorkFolder();
    static bool CanDebug();
    static bool CanDebug(const QString &folder);
    // Equal without regard to case (Unicode case folding).
    static bool IsEq(const QString &str1, const QString &str2);
    // Does nothing: a place to stop in a debugger.
    static void noop();
    static void Init();
};

} // namespace Korimo::Classes::Common
