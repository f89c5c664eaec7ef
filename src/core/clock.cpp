#include "core/clock.h"

#include <atomic>

namespace Korimo::Core {

namespace {

// Julian day of the date set by a test; 0 while none is set.
std::atomic<qint64> TestDay{0};

} // namespace

QDate Today() {
    const qint64 day = TestDay.load();
    return day != 0 ? QDate::fromJulianDay(day) : QDate::currentDate();
}

void SetTodayForTests(const QDate &date) {
    TestDay.store(date.isValid() ? date.toJulianDay() : 0);
}

} // namespace Korimo::Core
