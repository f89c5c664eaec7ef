#include "core/callrec.h"

namespace Korimo::Types {

const QString TCallRecScriptDeclaration = QStringLiteral(
    "  record     PhoneNum: string;     CallDateTime: string;     Abonent: string;     "
    "AbonentPrep: string;     Duration: cardinal;     Direction: string;     CallType: string;"
    "     Service: string;     ServicePrep: string;     SubService: string;     ZonePC: string;"
    "     ZoneVTK: string;     local_MG_roum: string;     Cost: currency;   end; ");

void TCallRec::Clear() {
    PhoneNum.clear();
    CallDateTime.clear();
    Abonent.clear();
    AbonentPrep.clear();
    Duration = 0;
    Direction.clear();
    CallType.clear();
    Service.clear();
    ServicePrep.clear();
    SubService.clear();
    ZonePC.clear();
    ZoneVTK.clear();
    local_MG_roum.clear();
    Cost = Rtl::Currency();
}

TCallRec::TPluginCallRec TCallRec::ToPluginCallRec() const {
    return {PhoneNum, CallDateTime, Abonent,    AbonentPrep, Duration, Direction,     CallType,
            Service,  ServicePrep,  SubService, ZonePC,      ZoneVTK,  local_MG_roum, Cost};
}

void TCallRec::AssignPluginCallRec(const TPluginCallRec &rec) {
    PhoneNum = rec.PhoneNum;
    CallDateTime = rec.CallDateTime;
    Abonent = rec.Abonent;
    AbonentPrep = rec.AbonentPrep;
    Duration = rec.Duration;
    Direction = rec.Direction;
    CallType = rec.CallType;
    Service = rec.Service;
    ServicePrep = rec.ServicePrep;
    SubService = rec.SubService;
    ZonePC = rec.ZonePC;
    ZoneVTK = rec.ZoneVTK;
    local_MG_roum = rec.local_MG_roum;
    Cost = rec.Cost;
}

} // namespace Korimo::Types
