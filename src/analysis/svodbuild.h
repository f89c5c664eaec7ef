#pragma once

#include "analysis/phonesvod.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <map>
#include <memory>

namespace Platform {
class TADOConnection;
class TADOQuery;
} // namespace Platform

namespace Korimo::Classes {
class TBase;
}

namespace Korimo::Classes::CalcPhoneSvod {

class TPhoneSvodCollection;
class TSvodReestr;

// What one summary build reads.
struct TSvodBuildParams {
    // "yyyymmdd"; the period applies when both are set.
    QString DateBegin;
    QString DateEnd;
    // Service texts kept; empty keeps all.
    QStringList ServTypes;
    // 1.18 with VAT, 1 without.
    Rtl::Currency NDS_FACTOR = Rtl::Currency(1);
    bool UseTotalPlataFromDetail = false;
    TSvodSettings Settings = TSvodSettings::Current();
    // The progress whose second bar follows each phone's rows; none when null.
    Common::IProgress *Progress = nullptr;
    // The registry read before (TSvodReestr::Read); the build then does not read ADOReestr.
    const TSvodReestr *Reestr = nullptr;
};

// "(CallDateTime>=? and CallDateTime<?)" (a call at 00:00:00 of the first day counts) with
// the two bound values appended to Values when
// both dates are set, else "1=1".
QString SvodPeriodCondition(const QString &DateBegin, const QString &DateEnd, QVariantList &Values);

// Opens ADOReestr (client cursor, its connection set) over reestr_Phones with the first
// column PhoneNum10 holding the last LastDigits characters of each directory key.
void OpenSvodReestr(Platform::TADOQuery &ADOReestr, int LastDigits);

// Opens ADODetail (forward cursor, its connection set) over the FROM expression of Base:
// the rows of the period with the columns a summary reads, ordered by phone, then date
// text, then autonumber, so that each phone's rows follow one another in date order.
void OpenSvodDetail(Platform::TADOQuery &ADODetail, const TBase &Base, const QString &DateBegin,
                    const QString &DateEnd);

// The stored costs of the rows a stream has passed, summed per day (the first eight characters
// of CallDateTime); Usable is false when the stream lacks either column.
struct TSvodDaySums {
    std::map<QString, Rtl::Currency> Days;
    bool Usable = false;
};

// The same rows as OpenSvodDetail on DetailConnection through a forward cursor of the
// connection (on SQLite straight from the driver's handle). With DaySums, each row's stored
// cost is added to its day as the stream moves past it (the date and cost the build reads of
// a row are read once). The stream must be freed before the connection is closed or pointed
// elsewhere, and DaySums outlive it.
std::unique_ptr<TSvodRowSource> OpenSvodRows(Platform::TADOConnection *DetailConnection,
                                             const TBase &Base, const QString &DateBegin,
                                             const QString &DateEnd,
                                             TSvodDaySums *DaySums = nullptr);

// On SQLite OpenSvodRows sorts its stream with this many helper threads (one per spare core,
// a few at most) and with this page cache (KiB, as a negative cache_size): its sorter's runs
// are the larger of that and 250 pages. The thread count stays set on the connection.
int SortThreads();
inline constexpr int SortCacheKb = -1000;

// Builds one summary per phone of the open stream (OpenSvodRows or OpenSvodDetail), in the
// order of the stream, into Svods, and the total summary "TOTAL" last. The registry is
// Params.Reestr, else ADOReestr as OpenSvodReestr opens it. SvodIdOf names a
// phone's summary (default: the number, EmptySvodId() for an empty one). OnPhone is called
// after each phone's summary; it returns false to stop before the next phone. With Wanted,
// the rows of a phone whose summary ID it refuses are passed over. Each of AlsoPhones whose
// summary ID the stream did not give gets a summary without calls (directory data, limits)
// after the stream's phones, before the total.
void BuildPhoneSvods(TPhoneSvodCollection &Svods, Platform::TADOQuery &ADOReestr,
                     TSvodRowSource &ADODetail, const TSvodBuildParams &Params,
                     const std::function<QString(const QString &)> &SvodIdOf = {},
                     const std::function<bool(const TPhoneSvod &)> &OnPhone = {},
                     const std::function<bool(const QString &SvodID)> &Wanted = {},
                     const QStringList &AlsoPhones = {});

} // namespace Korimo::Classes::CalcPhoneSvod
