/*
 * Holds the program's version and its date as two constants and joins them into the text that the
 * error box shows in its header.
 */
#include "core/version.h"

namespace Korimo {

namespace {
const QString VersionText = QStringLiteral("18.05");
const QString VersionDate = QStringLiteral("07.09.2018");
} // namespace

QString Version::GetVersion() {
    return VersionText;
}

QString Version::GetVersionDate() {
    return VersionDate;
}

QString Version::GetFullVersion() {
    return QStringLiteral(" v.") + VersionText + QStringLiteral(" [") + VersionDate +
           QStringLiteral("]");
}

} // namespace Korimo
