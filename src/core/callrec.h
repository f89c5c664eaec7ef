#pragma once

#include "platform/rtl/currency.h"

#include <QString>
#include <QtGlobal>

// The fields of a call record, in the record's order: X(C++ type, name, script type). The
// record, its script-side copy, their copying, clearing and the script declaration are all
// generated from this one list.
#define TARVEXA_CALLREC_FIELDS(X)                                                                  \
    X(QString, PhoneNum, "string")                                                                 \
    X(QString, CallDateTime, "string")                                                             \
    X(QString, Abonent, "string")                                                                  \
    X(QString, AbonentPrep, "string")                                                              \
    X(quint32, Duration, "cardinal")                                                               \
    X(QString, Direction, "string")                                                                \
    X(QString, CallType, "string")                                                                 \
    X(QString, Service, "string")                                                                  \
    X(QString, ServicePrep, "string")                                                              \
    X(QString, SubService, "string")                                                               \
    X(QString, ZonePC, "string")                                                                   \
    X(QString, ZoneVTK, "string")                                                                  \
    X(QString, local_MG_roum, "string")                                                            \
    X(Rtl::Currency, Cost, "currency")

namespace Korimo::Types {

// One call or charge as a reader delivers it. A reader reuses one object and clears it
// before each record; the receiver copies what it keeps.
class TCallRec {
public:
#define TARVEXA_CALLREC_MEMBER(type, name, script) type name{};
    // The same fields, as the script plug-in reader passes a record across the script boundary.
    struct TPluginCallRec {
        TARVEXA_CALLREC_FIELDS(TARVEXA_CALLREC_MEMBER)
    };

    TARVEXA_CALLREC_FIELDS(TARVEXA_CALLREC_MEMBER)
#undef TARVEXA_CALLREC_MEMBER

    void Clear();

    TPluginCallRec ToPluginCallRec() const;
    void AssignPluginCallRec(const TPluginCallRec &rec);
};

// The script-side declaration of the record, registered under the type name "TCallRec".
extern const QString TCallRecScriptDeclaration;

} // namespace Korimo::Types
