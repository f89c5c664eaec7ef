#pragma once

#include "import/charscan.h"
#include "platform/rtl/currency.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <cstring>
#include <utility>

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
quint32 WholeSeconds(QStringView Text, const QString &Guid);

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
    void Clear() { FCount = FNext = 0; }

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
    // The text of bytes not kept, kept in place of the oldest.
    const QString &Add(QByteArrayView utf8, quint32 &id);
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

// The values made for the last few keys (ids a text cache gave, or tuples of them), found
// again by key; a value is made only for a key not among them.
template <typename Key, typename Value, int Slots = 4> class TKept {
public:
    template <typename Make> const Value &Get(const Key &key, Make &&make) {
        for (TSlot &s : FSlots)
            if (s.Valid && s.Id == key)
                return s.Made;
        return Add(key, make);
    }

private:
    // Out of line: the callers' routines keep only the search.
    template <typename Make> Q_NEVER_INLINE const Value &Add(const Key &key, Make &make) {
        TSlot &s = FSlots[FNext];
        FNext = (FNext + 1) % Slots;
        s.Made = make();
        s.Id = key;
        s.Valid = true;
        return s.Made;
    }
    struct TSlot {
        Key Id{};
        bool Valid = false;
        Value Made{};
    };
    TSlot FSlots[Slots];
    int FNext = 0;
};

// The zone texts of the last few (zone, zone 2, service) texts, found again by the ids their
// text cache gave them.
class TKeptZones {
public:
    template <typename Make>
    const QString &Zone(quint32 ZonePC, quint32 ZoneVTK, quint32 Service, Make &&MakeZone) {
        return FKept.Get({ZonePC, ZoneVTK, Service}, std::forward<Make>(MakeZone));
    }

private:
    TKept<std::array<quint32, 3>, QString> FKept;
};

// QString::fromUtf8 of ASCII bytes, written into the string's own buffer when it is not shared.
void AssignAscii(QString &out, QByteArrayView ascii);

// Whether every byte is below 0x80, eight at a time.
inline bool IsAscii(QByteArrayView v) {
    const char *p = v.data();
    qsizetype n = v.size();
    for (; n >= 8; p += 8, n -= 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        if (w & 0x8080808080808080ull)
            return false;
    }
    for (; n > 0; ++p, --n)
        if (uchar(*p) >= 0x80)
            return false;
    return true;
}

// CodePage::DecodeAnsi of the bytes, written into the string's own buffer when it is not
// shared, so that a string read into again and again keeps its room.
void AssignAnsi(QString &out, QByteArrayView bytes);

} // namespace Korimo::Loaders::PlainFields

namespace Korimo::Loaders::PlainFields {

// One to nine ASCII digits and nothing else: the count they write (what WholeSeconds gives for
// them); false for any other text.
using ::Korimo::Loaders::SmallCount;

} // namespace Korimo::Loaders::PlainFields
