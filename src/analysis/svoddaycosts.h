#pragma once

// The cost of every day of the chosen details, for the summary's chart by days.

#include "platform/rtl/currency.h"

#include <QList>
#include <QString>

namespace Platform {
class TADOConnection;
}
namespace Korimo::Classes {
class TBase;
}

namespace Korimo::Classes::CalcPhoneSvod {

struct TSvodDayCost {
    QString CallDate; // "yyyymmdd", empty for undated rows
    Rtl::Currency Cost;
};

// The sum of the stored cost per first eight characters of CallDateTime over every phone of
// the FROM expression of Base (no VAT, no correction), in the period of the summary build
// (both dates set) or over all rows; the groups in the order the database gives them.
QList<TSvodDayCost> SvodCostsByDays(Platform::TADOConnection *Detail, const TBase &Base,
                                    const QString &DateBegin, const QString &DateEnd);

} // namespace Korimo::Classes::CalcPhoneSvod
