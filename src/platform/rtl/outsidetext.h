#pragma once

#include <QString>
#include <QStringView>

namespace Rtl {

// Characters of a text from outside (a file's field, a name) that a message shows.
constexpr qsizetype OutsideTextLimit = 300;

// The text as a box or label shows it: a longer text keeps its first characters and ends in
// "…", so that a message stays short whatever a file holds.
QString OutsideText(QStringView text, qsizetype limit = OutsideTextLimit);

} // namespace Rtl
