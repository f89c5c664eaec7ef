#pragma once

#include "analysis/limits.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <array>
#include <exception>
#include <map>
#include <memory>
#include <vector>

namespace Platform {
class TADOConnection;
class TADOQuery;
} // namespace Platform

namespace Korimo::Classes::CalcPhoneSvod {

// The registry of a build over many phones, read once into a compact table: the first row of
// each compared key (PhoneNum10) with its directory type, the texts a summary and the report
// read of it and its limits, so that a phone or a counterpart costs one look-up in memory.
// Reading a value behaves as reading it from the row through a query would: an absent column
// or a value that is no number raises when that value is asked for, not before.
class TSvodReestr {
public:
    // The text columns of a row.
    enum TText {
        Alias,
        Department,
        Posit,
        EMail,
        TabelNum,
        SvodComment,
        Comments,
        PhoneNum,
        TextCount
    };

    // ADOReestr as OpenSvodReestr opens it, left open by the caller on its current row;
    // raises when it cannot be read so (no PhoneNum10 or phone_type).
    explicit TSvodReestr(Platform::TADOQuery &ADOReestr);
    // Reads reestr_Phones on the connection through a forward cursor, the key being the last
    // LastDigits characters of PhoneNum10, as OpenSvodReestr keys it; null when it cannot be
    // read so (no phone_type), and the build is then left to the query.
    static std::unique_ptr<TSvodReestr> Read(Platform::TADOConnection *Connection, int LastDigits);

    ~TSvodReestr();
    TSvodReestr(const TSvodReestr &) = delete;
    TSvodReestr &operator=(const TSvodReestr &) = delete;

    int Count() const { return int(FTypes.size()); }
    // The first row whose key equals Key exactly; -1 when none.
    int Find(QStringView Key) const;
    // The directory type of a number as ReestrPhoneType gives it ("-" when none).
    QChar TypeOf(const QString &PhoneNum) const;
    // A text column of a row; an absent column raises as FieldByName does.
    QString Text(int Row, TText Column) const;
    // The row's limits as TLimits::SetByDataBase reads them (raising what that raises).
    const TLimits &Limits(int Row) const;

private:
    TSvodReestr() = default;
    template <class TRows> void ReadRows(TRows &Rows);
    void AddSlot(size_t Hash, int Entry);

    struct TSlot {
        quint32 Hash = 0; // the high half of the key's hash
        int Entry = -1;
    };
    // The key of entry e, at the start of its bytes.
    QString KeyOf(size_t Entry) const;
    // Entry e's bytes start at FStarts[e] in FBytes: its key, then its TextCount texts, each
    // as a length code (LEB128 of the length times four plus the form) and its bytes: Latin-1
    // one byte a unit, UTF-8 for other valid texts, else UTF-16 units; or a text met before
    // as the distance back to its copy (see svodreestr.cpp).
    std::vector<unsigned char> FBytes;
    std::vector<quint32> FStarts;
    std::vector<char16_t> FTypes;
    // An absent text column has no place.
    std::array<bool, TextCount> FHasText{};
    // The distinct limits and each entry's; an entry whose limits failed to read has
    // NoLimits and its error in FLimitErrors.
    static constexpr quint32 NoLimits = ~quint32(0);
    std::vector<TLimits> FLimitSets;
    std::vector<quint32> FLimitOf;
    std::map<int, std::exception_ptr> FLimitErrors;
    std::vector<TSlot> FSlots;
};

} // namespace Korimo::Classes::CalcPhoneSvod
