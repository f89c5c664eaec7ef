#pragma once

#include "analysis/phonesvod.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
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

// The same rows as OpenSvodDetail on DetailConnection through a forward cursor of the
// connection (on SQLite straight from the driver's handle). The stream must be freed before
// the connection is closed or pointed elsewhere.
std::unique_ptr<TSvodRowSource> OpenSvodRows(Platform::TADOConnection *DetailConnection,
                                             const TBase &Base, const QString &DateBegin,
                                             const QString &DateEnd);

// Builds one summary per phone of the open stream (OpenSvodRows or OpenSvodDetail), in the
// order of the stream, into Svods, and the total summary "TOTAL" last. SvodIdOf names a
// phone's summary (default: the number, EmptySvodId() for an empty one). OnPhone is called
// after each phone's summary; it returns false to stop before the next phone.
void BuildPhoneSvods(TPhoneSvodCollection &Svods, Platform::TADOQuery &ADOReestr,
                     TSvodRowSource &ADODetail, const TSvodBuildParams &Params,
                     const std::function<QString(const QString &)> &SvodIdOf = {},
                     const std::function<bool(const TPhoneSvod &)> &OnPhone = {});

} // namespace Korimo::Classes::CalcPhoneSvod
