/*
 * Finds which directory a phone number belongs to, as the first character of phone_type, or '-'
 * when there is none. ReestrPhoneType searches the open query on each call and moves its cursor,
 * while TReestrPhoneTypes reads the query once into a hash table and answers from memory. Later
 * changes to the query are therefore not seen by an existing table.
 */
#include "storage/reestrphonetype.h"

#include "core/globals.h"
#include "platform/db/query.h"

namespace Korimo::Classes::Common {

QChar ReestrPhoneType(Platform::TADOQuery &ADOReestr, const QString &PhoneNum, QString &Alias) {
    Alias.clear();
    // With CompareDigits 7, "81234567890" is cut to "1234567890" and then to "4567890". A negative
    // setting counts as 0, since right() would return the whole text for it.
    const QString key = PhoneNum.right(10).right(qMax(0, Korimo::CompareDigits));
    if (!ADOReestr.Locate(QStringLiteral("PhoneNum10"), key))
        return QLatin1Char('-');
    Alias = ADOReestr.FieldByName(QStringLiteral("Alias")).AsString();
    const QString type = ADOReestr.FieldByName(QStringLiteral("phone_type")).AsString();
    return type.isEmpty() ? QLatin1Char('-') : type.at(0);
}

namespace {

// The part of a key's hash a slot keeps: the bits above those that choose the slot.
quint32 Tag(size_t hash) {
    return quint32(quint64(hash) >> 32);
}

} // namespace

TReestrPhoneTypes::TReestrPhoneTypes(Platform::TADOQuery &ADOReestr) {
    const int keyCol = ADOReestr.FieldByName(QStringLiteral("PhoneNum10")).Index();
    const int typeCol = ADOReestr.FieldByName(QStringLiteral("phone_type")).Index();
    const bool eof = ADOReestr.Eof();
    const bool bof = ADOReestr.Bof();
    const int recNo = ADOReestr.RecNo();
    // The size stays a power of two so that a mask can replace the modulo: 20 records need at
    // least 40 slots and get 64.
    size_t room = 16;
    while (room < 2 * size_t(qMax(0, ADOReestr.RecordCount())))
        room *= 2;
    FSlots.assign(room, TSlot());
    for (ADOReestr.First(); !ADOReestr.Eof(); ADOReestr.Next()) {
        const QVariant key = ADOReestr.ValueAt(keyCol);
        if (key.isNull())
            continue;
        // At least half the slots stay free, which is what ends every probe loop. With 16 slots
        // the ninth key doubles them to 32, and all entries are placed anew because the mask has
        // changed.
        if (2 * (FEntries.size() + 1) > FSlots.size()) {
            FSlots.assign(2 * FSlots.size(), TSlot());
            for (size_t e = 0; e < FEntries.size(); ++e) {
                const size_t hash = qHash(QStringView(FEntries[e].Key));
                size_t k = hash & (FSlots.size() - 1);
                while (FSlots[k].Entry >= 0)
                    k = (k + 1) & (FSlots.size() - 1);
                FSlots[k] = {Tag(hash), int(e)};
            }
        }
        const size_t mask = FSlots.size() - 1;
        const QString text = key.toString();
        const size_t hash = qHash(QStringView(text));
        size_t k = hash & mask;
        while (FSlots[k].Entry >= 0 &&
               !(FSlots[k].Hash == Tag(hash) && FEntries[size_t(FSlots[k].Entry)].Key == text))
            k = (k + 1) & mask;
        // The first row of a key wins, as its type and record number are kept.
        if (FSlots[k].Entry >= 0)
            continue; // a later row of the key
        const QString type = ADOReestr.Fields(typeCol).AsString();
        FSlots[k] = {Tag(hash), int(FEntries.size())};
        FEntries.push_back(
            {text, type.isEmpty() ? QLatin1Char('-') : type.at(0), ADOReestr.RecNo()});
    }
    // Puts the cursor back where the caller had it; if it was at the end, the loop has already
    // left it there.
    if (!eof && recNo > 0) {
        if (bof && recNo == 1)
            ADOReestr.First();
        else
            ADOReestr.SetRecNo(recNo);
    }
}

const TReestrPhoneTypes::TFirst *TReestrPhoneTypes::Find(QStringView Key) const {
    const size_t hash = qHash(Key);
    const size_t mask = FSlots.size() - 1;
    for (size_t k = hash & mask; FSlots[k].Entry >= 0; k = (k + 1) & mask)
        if (FSlots[k].Hash == Tag(hash) && FEntries[size_t(FSlots[k].Entry)].Key == Key)
            return &FEntries[size_t(FSlots[k].Entry)];
    return nullptr;
}

QChar TReestrPhoneTypes::TypeOf(const QString &PhoneNum) const {
    const int digits = qMax(0, Korimo::CompareDigits);
    const TFirst *e = Find(QStringView(PhoneNum).right(10).right(digits));
    return e ? e->Type : QLatin1Char('-');
}

// Key is used as given, without the shortening TypeOf does; 0 means no row, as record numbers
// start at 1.
int TReestrPhoneTypes::FirstRecNo(const QString &Key) const {
    const TFirst *e = Find(Key);
    return e ? e->RecNo : 0;
}

} // namespace Korimo::Classes::Common
