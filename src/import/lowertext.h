#pragma once

#include <QString>

namespace Korimo::Loaders {

// QString::toLower, without its general tables for ASCII and the basic Cyrillic letters
// (U+0400..U+045F); a text holding any other letter goes to QString::toLower whole. A text
// without capitals is shared, not copied.
QString LowerText(const QString &Text);

} // namespace Korimo::Loaders
