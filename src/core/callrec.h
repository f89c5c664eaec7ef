#pragma once

#include "platform/rtl/currency.h"

#include <QString>
#include <QtGlobal>

namespace Korimo::Types {

// One call or charge as a reader delivers it. A reader reuses one object and clears it
// before each record; the receiver copies what it keeps.
class TCallRec {
public:
    // The same fields, as the script plug-in reader passes a record across the script boundary.
    struct TPluginCallRec {
        QString PhoneNum;
        QString CallDateTime;
        QString Abonent;
        QString AbonentPrep;
        quint32 Duration = 0;
        QString Direction;
        QString CallType;
        QString Service;
        QString ServicePrep;
        QString SubService;
        QString ZonePC;
        QString ZoneVTK;
        QString local_MG_roum;
        Rtl::Currency Cost;
    };

    QString PhoneNum;
    QString CallDateTime;
    QString Abonent;
    QString AbonentPrep;
    quint32 Duration = 0;
    QString Direction;
    QString CallType;
    QString Service;
    QString ServicePrep;
    QString SubService;
    QString ZonePC;
    QString ZoneVTK;
    QString local_MG_roum;
    Rtl::Currency Cost;

    void Clear();

    TPluginCallRec ToPluginCallRec() const;
    void AssignPluginCallRec(const TPluginCallRec &rec);
};

// The script-side declaration of the record, registered under the type name "TCallRec".
extern const QString TCallRecScriptDeclaration;

} // namespace Korimo::Types
