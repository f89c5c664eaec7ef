/*
 * Each body here is the record's field list expanded with another macro, so a field added to that
 * list is declared to scripts, cleared and copied both ways with no edit here.
 */
#include "core/callrec.h"

namespace Korimo::Types {

// Built during static initialisation, so static initialisers of other files must not rely on it.
// The first field adds "PhoneNum: string;" after five blanks.
const QString TCallRecScriptDeclaration = [] {
    QString text = QStringLiteral("  record");
#define TARVEXA_CALLREC_DECLARE(type, name, script)                                                \
    text += QStringLiteral("     " #name ": " script ";");
    TARVEXA_CALLREC_FIELDS(TARVEXA_CALLREC_DECLARE)
#undef TARVEXA_CALLREC_DECLARE
    return text + QStringLiteral("   end; ");
}();

// Every text becomes a null string, giving up its hold on the buffer it had.
void TCallRec::Clear() {
#define TARVEXA_CALLREC_CLEAR(type, name, script) name = type();
    TARVEXA_CALLREC_FIELDS(TARVEXA_CALLREC_CLEAR)
#undef TARVEXA_CALLREC_CLEAR
}

TCallRec::TPluginCallRec TCallRec::ToPluginCallRec() const {
    TPluginCallRec rec;
#define TARVEXA_CALLREC_COPY(type, name, script) rec.name = name;
    TARVEXA_CALLREC_FIELDS(TARVEXA_CALLREC_COPY)
#undef TARVEXA_CALLREC_COPY
    return rec;
}

void TCallRec::AssignPluginCallRec(const TPluginCallRec &rec) {
#define TARVEXA_CALLREC_ASSIGN(type, name, script) name = rec.name;
    TARVEXA_CALLREC_FIELDS(TARVEXA_CALLREC_ASSIGN)
#undef TARVEXA_CALLREC_ASSIGN
}

} // namespace Korimo::Types
