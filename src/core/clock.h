#pragma once

#include <QDate>

namespace Korimo::Core {

// The local date of today, or the date a test has set.
QDate Today();

// Makes Today() answer date; a null date gives the real date again.
void SetTodayForTests(const QDate &date);

} // namespace Korimo::Core
