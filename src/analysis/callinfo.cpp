/*
 * Holds the handling of one call's data: resetting it, narrowing its stored duration and writing
 * it out as the map form of a call request. The calculators can also read the same object
 * directly, without the map.
 */
#include "analysis/callinfo.h"

#include "analysis/simplejson.h"

#include <algorithm>
#include <limits>

namespace Korimo::Classes::CalcPhoneSvod {

// Clamps before narrowing, since a bare cast would wrap: 3000000000 becomes 2147483647 here
// instead of a negative number.
int TCallInfo::DurationOf(qint64 Stored) {
    return int(std::clamp<qint64>(Stored, std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

// ZonePC and ZoneVTK keep their values, as ToJSON does not send them.
void TCallInfo::Clear() {
    CallDateTime.clear();
    AbonentPrep.clear();
    Direction.clear();
    Service.clear();
    ServicePrep.clear();
    local_MG_roum.clear();
    phone_type = QLatin1Char(' ');
    Duration = 0;
    Cost = Rtl::Currency();
    Abonent_IsWorker = false;
    Abonent_IsPartner = false;
    Abonent_IsKnown = false;
}

void TCallInfo::ToJSON(Common::TSimpleJSON &map) const {
    map.Clear();
    map.AddString(QStringLiteral("CallDate"), CallDateTime);
    map.AddString(QStringLiteral("AbonentPrep"), AbonentPrep);
    // A QChar has to become a one-character string; the cleared state is sent as a single space,
    // not as empty text.
    map.AddString(QStringLiteral("phone_type"), QString(phone_type));
    map.AddString(QStringLiteral("Direction"), Direction);
    map.AddString(QStringLiteral("Service"), Service);
    map.AddString(QStringLiteral("ServicePrep"), ServicePrep);
    map.AddString(QStringLiteral("local_MG_roum"), local_MG_roum);
    map.AddInt(QStringLiteral("Duration"), Duration);
    map.AddCurrency(QStringLiteral("Cost"), Cost);
    map.AddBool(QStringLiteral("Abonent_IsWorker"), Abonent_IsWorker);
    map.AddBool(QStringLiteral("Abonent_IsPartner"), Abonent_IsPartner);
    map.AddBool(QStringLiteral("Abonent_IsKnown"), Abonent_IsKnown);
}

} // namespace Korimo::Classes::CalcPhoneSvod
