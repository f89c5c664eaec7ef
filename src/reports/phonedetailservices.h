#pragma once

// What the call-detail window is given besides its context: the progress of its builds and
// exports, and the shell's phone card and number lookup.

#include "core/iprogress.h"

#include <QString>

#include <functional>
#include <memory>

namespace Korimo::Forms::PhoneDetail {

// The main window's phone card and number lookup; nothing without a main window.
void MainWindowSotrudPhones(const QString &PhoneNum);
void MainWindowAbcdefBrowser(const QString &PhoneNum);

struct TPhoneDetailServices {
    // Makes the progress of a build or an export; empty: the progress window over the pages.
    std::function<std::unique_ptr<Classes::Common::IProgress>(
        const Classes::Common::TProgressStart &)>
        Progress;
    std::function<void(const QString &PhoneNum)> ShowSotrudPhones = &MainWindowSotrudPhones;
    std::function<void(const QString &PhoneNum)> OpenAbcdefBrowser = &MainWindowAbcdefBrowser;
};

} // namespace Korimo::Forms::PhoneDetail
