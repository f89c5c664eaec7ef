/*
 * Works out the web addresses on each call and caches nothing, so a value changed in the ini
 * object counts from the next call; both update URLs build on UpdateServer, while the home page
 * and contact address take no setting.
 */
#include "shell/webaddresses.h"

#include "core/txexception.h"
#include "platform/ini/memini.h"

namespace Korimo::Forms {

namespace {

const QString kSetup = QStringLiteral("Setup");

// A null ini, a missing key and a value of blanks only all end in def.
QString Read(const Platform::TMemIniFile *ini, const QString &key, const QString &def) {
    const QString v = ini ? ini->ReadString(kSetup, key, def).trimmed() : def;
    return v.isEmpty() ? def : v;
}

} // namespace

QString TWebAddresses::UpdateServer(const Platform::TMemIniFile *ini) {
    QString s =
        Read(ini, QStringLiteral("UpdateServer"), QStringLiteral("https://www.korimo.example"));
    // The callers append paths that start with a slash, so every trailing one goes: a setting
    // ending in "//" loses both.
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

QString TWebAddresses::VersionFileUrl(const Platform::TMemIniFile *ini) {
    return UpdateServer(ini) + QStringLiteral("/updates/Tarvexa.txt");
}

QString TWebAddresses::DownloadPageUrl(const Platform::TMemIniFile *ini) {
    return UpdateServer(ini) + QStringLiteral("/tx/new.shtml");
}

QString TWebAddresses::LookupPage(const Platform::TMemIniFile *ini) {
    return Read(ini, QStringLiteral("AbcdefLookupPage"),
                QStringLiteral("https://www.korimo.example/tarvexa/abcdef/"));
}

QString TWebAddresses::HomePage() {
    return QStringLiteral("https://www.korimo.example/tarvexa/");
}

QString TWebAddresses::ContactAddress() {
    return Classes::Exceptions::TxException::ErrorReportAddress();
}

} // namespace Korimo::Forms
