#pragma once

#include "platform/rtl/currency.h"

#include <QChar>
#include <QString>

namespace Korimo::Classes::Common {
class TSimpleJSON;
}

namespace Korimo::Classes::CalcPhoneSvod {

// One call as the limit calculators see it.
class TCallInfo {
public:
    QString CallDateTime;
    QString AbonentPrep;
    QChar phone_type = QLatin1Char(' ');
    QString Direction;
    QString Service;
    QString ServicePrep;
    QString ZonePC;
    QString ZoneVTK;
    QString local_MG_roum;
    int Duration = 0;
    Rtl::Currency Cost;
    bool Abonent_IsWorker = false;
    bool Abonent_IsPartner = false;
    bool Abonent_IsKnown = false;

    // Empties every field that ToJSON sends.
    void Clear();
    // A stored duration as Duration carries it: one outside its 32 bits counts as the nearest
    // value it can hold.
    static int DurationOf(qint64 Stored);
    // Clears the map and adds the twelve "ProcessCall" keys in protocol order.
    void ToJSON(Common::TSimpleJSON &map) const;
};

} // namespace Korimo::Classes::CalcPhoneSvod
