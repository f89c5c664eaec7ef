#pragma once

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringView>

#include <vector>

namespace Platform {
class TADOQuery;
}

namespace Korimo::Classes::Common {

// The directory type of a number: ADOReestr is an open client-cursor query over
// reestr_Phones (PhoneNum10, Alias, phone_type at least) that the caller keeps open. The key is
// the last CompareDigits characters of the number's last 10; the first row whose PhoneNum10
// equals it exactly becomes the current row, Alias gets its alias and the result is the first
// character of its phone_type. "-" and an empty alias when there is none (or no type).
QChar ReestrPhoneType(Platform::TADOQuery &ADOReestr, const QString &PhoneNum, QString &Alias);

// The types ReestrPhoneType gives, read from the whole query once: for a build that asks
// for every row's number. The query's current row is left where it was.
class TReestrPhoneTypes {
public:
    explicit TReestrPhoneTypes(Platform::TADOQuery &ADOReestr);
    QChar TypeOf(const QString &PhoneNum) const;
    // The record number (RecNo) of the first row whose PhoneNum10 equals Key exactly, as
    // Locate finds it; 0 when none.
    int FirstRecNo(const QString &Key) const;

private:
    // The first row of each PhoneNum10: its key, type and record number.
    struct TFirst {
        QString Key;
        QChar Type;
        int RecNo = 0;
    };
    // The rows by the hash of their key, open addressing over a power of two of slots at most
    // half used: a number the registry does not hold (most of a bill's counterparts) costs a
    // probe of the slots and no copy of its text.
    struct TSlot {
        quint32 Hash = 0; // the high half of the key's hash
        int Entry = -1;
    };
    const TFirst *Find(QStringView Key) const;
    std::vector<TFirst> FEntries;
    std::vector<TSlot> FSlots;
};

} // namespace Korimo::Classes::Common
