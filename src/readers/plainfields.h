#pragma once

#include "platform/rtl/currency.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace Korimo::Loaders::PlainFields {

// Whole digits (up to twelve) with up to four decimals after "," or ".", in ASCII: the money
// CommonMethods::MyStrToCurr reads from the same text, exactly. False for any other text,
// which the caller hands to that routine.
bool Money(QByteArrayView text, Rtl::Currency &value);
bool Money(QStringView text, Rtl::Currency &value);

// CommonMethods::MyStrToCurr of the text, read in place when it is plain money.
Rtl::Currency Cost(QStringView text);

// Where a layout holds the pieces of a call time in a text of its length.
struct TCallTimeLayout {
    qsizetype Length;
    qsizetype Year, Month, Day, Hour, Minute, Second; // Second below 0: none, "00"
    QString Message;                                  // one %s: the text
};

// The call time yyyymmddhhnnss of the pieces at the layout's places. A text of another length
// raises TxException (the message with the text cut) from LengthGuid, pieces that are no
// 64-bit integer together from IntegerGuid.
QString CallTimeAt(QStringView Text, const TCallTimeLayout &Layout, const QString &LengthGuid,
                   const QString &IntegerGuid);

// A whole count of seconds; no integer raises the conversion error, a count beyond the
// unsigned 32 bits TxException "%s - неправильное значение "Продолжительность звонка"" (the
// text cut) from Guid.
quint32 WholeSeconds(const QString &Text, const QString &Guid);

// What a reader derives from the few texts that calls mostly repeat (services): the last Size
// values, each found again by the caller's test.
template <typename T, int Size = 8> class TMemo {
public:
    // The first kept value IsIt accepts, else MakeIt's value kept in place of the oldest.
    template <typename Same, typename Make> const T &Get(Same &&IsIt, Make &&MakeIt) {
        for (int k = 0; k < FCount; ++k)
            if (IsIt(FValues[k]))
                return FValues[k];
        const int slot = FCount < Size ? FCount++ : FNext++ % Size;
        FValues[slot] = MakeIt();
        return FValues[slot];
    }

private:
    T FValues[Size];
    int FCount = 0;
    int FNext = 0;
};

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

// The same text as value, assigned only when it is not already it.
inline void Share(QString &field, const QString &value) {
    if (!field.isSharedWith(value) || field.constData() != value.constData() ||
        field.size() != value.size())
        field = value;
}

// The zone texts of the last few (zone, zone 2, service) texts, found again by the ids their
// text cache gave them.
class TKeptZones {
public:
    template <typename Make>
    const QString &Zone(quint32 ZonePC, quint32 ZoneVTK, quint32 Service, Make &&MakeZone) {
        for (TSlot &s : FSlots)
            if (s.Valid && s.ZonePC == ZonePC && s.ZoneVTK == ZoneVTK && s.Service == Service)
                return s.Zone;
        TSlot &s = FSlots[FNext];
        FNext = (FNext + 1) % Slots;
        s.Zone = MakeZone();
        s.ZonePC = ZonePC;
        s.ZoneVTK = ZoneVTK;
        s.Service = Service;
        s.Valid = true;
        return s.Zone;
    }

private:
    struct TSlot {
        quint32 ZonePC = 0, ZoneVTK = 0, Service = 0;
        bool Valid = false;
        QString Zone;
    };
    static constexpr int Slots = 4;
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
