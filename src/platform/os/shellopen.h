#pragma once

#include <QUrl>

#include <functional>

namespace Platform {

// The shell's "open": a page or file in the desktop's default application. Tests install a
// handler that records the address instead.
class TShellOpen {
public:
    TShellOpen() = delete;

    using THandler = std::function<bool(const QUrl &)>;
    // True when the address was handed on.
    static bool Open(const QUrl &url);
    // Installs a handler (empty: the desktop again); returns the one it replaces.
    static THandler SetHandler(THandler handler);
};

} // namespace Platform
