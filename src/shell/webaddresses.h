#pragma once

// The maker's web addresses the help windows use. The update server and the lookup page are
// settings ([Setup] "UpdateServer", "AbcdefLookupPage") whose defaults are ours.

#include <QString>

namespace Platform {
class TMemIniFile;
}

namespace Korimo::Forms {

class TWebAddresses {
public:
    TWebAddresses() = delete;

    // The update server without a trailing "/" (ini null: the default).
    static QString UpdateServer(const Platform::TMemIniFile *ini);
    // The version file and the download page on the update server.
    static QString VersionFileUrl(const Platform::TMemIniFile *ini);
    static QString DownloadPageUrl(const Platform::TMemIniFile *ini);
    // The number lookup page (its query "txc=" and the number are added by the main window).
    static QString LookupPage(const Platform::TMemIniFile *ini);
    // The home page and the contact address of the about box.
    static QString HomePage();
    static QString ContactAddress();
};

} // namespace Korimo::Forms
