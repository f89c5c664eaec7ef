/*
 * Passes valid addresses to an installed handler, or to QDesktopServices when none is set.
 */
#include "platform/os/shellopen.h"

#include <QDesktopServices>

namespace Platform {

namespace {

TShellOpen::THandler &Handler() {
    static TShellOpen::THandler handler;
    return handler;
}

} // namespace

bool TShellOpen::Open(const QUrl &url) {
    if (!url.isValid())
        return false;
    if (Handler())
        return Handler()(url);
    return QDesktopServices::openUrl(url);
}

TShellOpen::THandler TShellOpen::SetHandler(THandler handler) {
    // Moved out first, so the caller gets the old handler back and can restore it.
    THandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

} // namespace Platform
