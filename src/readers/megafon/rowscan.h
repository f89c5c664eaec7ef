#pragma once

#include <QString>
#include <QStringView>

#include <initializer_list>

// Row scans of the regional Megafon readers. Their call-row expressions are literals and
// ".*?" groups: searching each literal at its earliest place after the one before finds the
// expression's own match, since every later part only needs its text somewhere further on.
namespace Korimo::Loaders::Megafon::RowScan {

// The groups of one row as start and length in the line searched.
struct TGroups {
    static constexpr int Most = 12;
    qsizetype At[Most] = {};
    qsizetype Len[Most] = {};

    void Set(int group, qsizetype at, qsizetype len) {
        At[group - 1] = at;
        Len[group - 1] = len;
    }
    // Group 1 .. Most of the line searched.
    QString Get(QStringView line, int group) const {
        return line.mid(At[group - 1], Len[group - 1]).toString();
    }
    // The same without a copy.
    QStringView View(QStringView line, int group) const {
        return line.mid(At[group - 1], Len[group - 1]);
    }
};

inline bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// n digits at i.
inline bool Digits(QStringView t, qsizetype i, qsizetype n) {
    if (i < 0 || i + n > t.size())
        return false;
    for (qsizetype k = i; k < i + n; ++k)
        if (!IsDigit(t[k]))
            return false;
    return true;
}
// "dd<sep>dd<sep>dd" at i.
bool ThreePairs(QStringView t, qsizetype i, QChar sep);
// "dd.dd.dddd dd:dd:dd" at i.
bool LongDateTime(QStringView t, qsizetype i);

// Groups first .. first + delimiters - 1: each from `from` to the earliest place of its
// delimiter, the next one beginning after that delimiter. `from` gets the place after the
// last delimiter. False when a delimiter is missing.
bool UpToEach(QStringView t, qsizetype &from, std::initializer_list<QStringView> delimiters,
              TGroups &g, int first);
// count times ".*?<open>(.*?)<close>": groups first .. first + count - 1.
bool OpenClose(QStringView t, qsizetype &from, QStringView open, QStringView close, int count,
               TGroups &g, int first);

// Every "&nbsp;" in any letter case replaced by `by`.
QString ReplaceNbsp(const QString &s, const QString &by);

// dd.mm.yyyy hh:nn:ss (19 characters only) as yyyymmddhhnnss; other lengths, and a result
// that is no 64-bit integer, raise "%s неверная дата и время" from the site guid names.
QString ParseCallDateTimeLong(const QString &Text, const char *lengthGuid, const char *numberGuid);
// The same written into Out, in the room it holds (Types::SetText).
void ParseCallDateTimeLong(QStringView Text, QString &Out, const char *lengthGuid,
                           const char *numberGuid);

// "%s - неправильное значение \"Продолжительность звонка\"" naming Text.
[[noreturn]] void RaiseDuration(const QString &Text, const char *guid);
// Value as a Duration; outside 0 .. 4294967295 the duration error naming Text.
quint32 DurationInRange(qint64 Value, const QString &Text, const char *guid);

} // namespace Korimo::Loaders::Megafon::RowScan
