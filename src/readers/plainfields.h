#pragma once

#include "platform/rtl/currency.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace Korimo::Loaders::PlainFields {

// Whole digits (up to twelve) with up to four decimals after "," or ".", in ASCII: the money
// CommonMethods::MyStrToCurr reads from the same text, exactly. False for any other text,
// which the caller hands to that routine.
bool Money(QByteArrayView text, Rtl::Currency &value);

// The strings of the few texts a bill repeats (zones, services), kept by their UTF-8 bytes so
// that a text met again costs a comparison instead of a conversion and an allocation.
class TTextCache {
public:
    // QString::fromUtf8 of the bytes (the null string for a null view). Id names the text while it
    // stays kept: equal ids are equal texts (never 0).
    const QString &Text(QByteArrayView utf8, quint32 &id);
    // A text made elsewhere, under an id no other text has had.
    static quint32 FreshId();

private:
    struct TSlot {
        QByteArray Bytes;
        QString Text;
        quint32 Id = 0;
        bool Null = false; // the null view gives the null string
    };
    static constexpr int Slots = 8;
    TSlot FSlots[Slots];
    int FNext = 0;
};

// QString::fromUtf8 of ASCII bytes, written into the string's own buffer when it is not shared.
void AssignAscii(QString &out, QByteArrayView ascii);

// Whether every byte is below 0x80.
inline bool IsAscii(QByteArrayView v) {
    for (char c : v)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

} // namespace Korimo::Loaders::PlainFields
