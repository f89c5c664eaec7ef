#pragma once

#include "platform/rtl/currency.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <cstring>
#include <type_traits>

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
    // Clear but for the texts Kept (pointers to members), which the caller sets again at once
    // (SetText): those keep the room they hold.
    template <auto... Kept> void ClearBut() {
#define TARVEXA_CALLREC_CLEAR_BUT(type, name, script)                                              \
    if constexpr (!(Same<&TCallRec::name, Kept>() || ...))                                         \
        name = type();
        TARVEXA_CALLREC_FIELDS(TARVEXA_CALLREC_CLEAR_BUT)
#undef TARVEXA_CALLREC_CLEAR_BUT
    }

    TPluginCallRec ToPluginCallRec() const;
    void AssignPluginCallRec(const TPluginCallRec &rec);

private:
    template <auto A, auto B> static constexpr bool Same() {
        if constexpr (std::is_same_v<decltype(A), decltype(B)>)
            return A == B;
        else
            return false;
    }
};

// Field = Text.toString(), written into the room Field holds when no copy shares it: a reader
// that fills its one record call after call then neither allocates nor frees the text.
inline void SetText(QString &Field, QStringView Text) {
    if (Text.isNull() || !Field.isDetached() || Field.capacity() < Text.size()) {
        Field = Text.toString();
        return;
    }
    if (Field.size() != Text.size())
        Field.resize(Text.size());
    if (!Text.isEmpty())
        std::memmove(Field.data(), Text.data(), size_t(Text.size()) * sizeof(QChar));
}
// Field = Text, but nothing is done when Field already is Text (the same characters in the
// same room, both null or neither).
inline void SetText(QString &Field, const QString &Text) {
    if (Field.constData() != Text.constData() || Field.size() != Text.size() ||
        Field.isNull() != Text.isNull())
        Field = Text;
}

// The script-side declaration of the record, registered under the type name "TCallRec".
extern const QString TCallRecScriptDeclaration;

} // namespace Korimo::Types
