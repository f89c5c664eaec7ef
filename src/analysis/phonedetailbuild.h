#pragma once

// The call-detail build without widgets: the walk over the calls of one report that classifies
// every record against the directories, asks the limit calculator who pays (one phone), keeps
// one compact row per listed record, and adds the calls to the thirteen group tables.

#include "analysis/abcdefdecoder.h"
#include "core/strkeyarray.h"
#include "platform/rtl/currency.h"

#include <QChar>
#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Platform {
enum class TDbDriver;
class TADOConnection;
class TADOQuery;
class TForwardCursor;
} // namespace Platform

namespace Korimo::Classes {
class TBase;
}

namespace Korimo::Classes::Common {
class IProgress;
class TSettings;
} // namespace Korimo::Classes::Common

namespace Korimo::Classes::CalcPhoneSvod {
class TPhoneSvod;
}

namespace Korimo::Classes::PhoneDetail {

// The settings a build reads.
struct TPhoneDetailOptions {
    bool ShowInDetailPlates = false;
    bool IgnoreEmptyAbonentAndNullCost = false;
    bool RoundAfter60 = true; // else by whole minutes
    int ClientNumber = -1;
    int CompareDigits = 10;
    static TPhoneDetailOptions FromSettings(const Common::TSettings &Settings);
    // The run's settings and client number.
    static TPhoneDetailOptions Current();
};

// " (PhoneNum=?) " for one phone, " (PhoneNum in (?, ?)) " for several, "1=1" for none; the
// phones are appended to Values.
QString PhoneDetailPhoneCondition(const QStringList &PhoneNums, QVariantList &Values);
// The phone condition + " and " + the period condition of the summary build.
QString PhoneDetailWhere(const QStringList &PhoneNums, const QString &DateBegin,
                         const QString &DateEnd, QVariantList &Values);
// "select <the columns the build and its filters read> from <details> where <Where> order by
// CallDateTime, NN" (dates compared bytewise).
QString PhoneDetailSql(const TBase &Base, const QString &Where, Platform::TDbDriver Driver);
// "select count(*) from <details> where <Where>".
QString PhoneDetailCountSql(const TBase &Base, const QString &Where);

// The last CompareDigits characters of a number: the by-counterpart key.
QString PhoneCompareKey(const QString &Number, int CompareDigits);
// A key equal for equal texts and different for different ones, of a number of 1 to 17 ASCII
// digits (its value and its length); 0 for any other text.
quint64 PhoneNumberKey(QStringView Number);

// The directory rows of reestr_Phones by their key (the query's first column PhoneNum10 holds
// the last CompareDigits characters): the first row of a key counts.
class TDirectoryLookup {
public:
    explicit TDirectoryLookup(Platform::TADOQuery &ADOReestr, int CompareDigits);
    // The letter ("-" when the number is in no directory or its type is empty) and alias.
    QChar Lookup(const QString &Number, QString &Alias) const;

private:
    struct TEntry {
        QChar Letter;
        QString Alias;
    };
    QHash<QString, TEntry> FRows;
    int FCompareDigits;
};

// The group tables: thirteen tables of rows in ascending key order, under the value names of
// the call groups.
enum TGroupKind {
    gkAbon,
    gkShortNumbers,
    gkOperator,
    gkRegion,
    gkOperAndReg,
    gkZonePC,
    gkZoneVTK,
    gkService,
    gkDays,
    gkWeekDays,
    gkHours,
    gkHoursWorkDays,
    gkSumm,
    gkCount
};

// The sums of one key of a group table, by direction ([0] incoming, [1] outgoing).
struct TGroupRow {
    QString Key;
    qint64 Calls[2] = {0, 0};
    qint64 Seconds[2] = {0, 0};
    qint64 Bytes[2] = {0, 0};
    qint64 Sms[2] = {0, 0};
    qint64 Round = 0; // billed seconds of the outgoing calls
    Rtl::Currency Cost[2];
    // The counterpart as the last record of the key had it.
    QString Alias;
    QString Icon; // the operator icon's name, with HasIcon
    char Letter = '-';
    bool HasIcon = false;
    bool Used = false; // false for a seeded key without calls

    qint64 CallsT() const { return Calls[0] + Calls[1]; }
    qint64 SecondsT() const { return Seconds[0] + Seconds[1]; }
    qint64 BytesT() const { return Bytes[0] + Bytes[1]; }
    qint64 SmsT() const { return Sms[0] + Sms[1]; }
    Rtl::Currency CostT() const { return Cost[0] + Cost[1]; }
};
using TGroupRows = std::vector<TGroupRow>;

class TPhoneDetailGroups {
public:
    // CreateGroups: empty tables, weekdays "1".."7" and hours "00".."23" seeded.
    TPhoneDetailGroups();
    ~TPhoneDetailGroups();
    void Recreate();
    // The rows in key order. A reader that keeps the shared rows keeps them over a new build.
    const TGroupRows &Rows(TGroupKind Kind) const { return *FRows[size_t(Kind)]; }
    std::shared_ptr<const TGroupRows> SharedRows(TGroupKind Kind) const {
        return FRows[size_t(Kind)];
    }
    // The row of a key (without regard to case), null for none.
    const TGroupRow *Find(TGroupKind Kind, const QString &Key) const;
    // The table as name=value lines per key ("CallsCount_T", "Cost_O", "AbonAlias", ...), made
    // when first asked for.
    Types::TStrKeyArray &Table(TGroupKind Kind);
    const Types::TStrKeyArray &Table(TGroupKind Kind) const;

    // For the build: the rows of a finished table; the rows of a table to change in place.
    void SetRows(TGroupKind Kind, TGroupRows Rows);
    TGroupRows &ChangeRows(TGroupKind Kind);

private:
    std::array<std::shared_ptr<TGroupRows>, gkCount> FRows;
    mutable std::array<std::unique_ptr<Types::TStrKeyArray>, gkCount> FTables;
};

// The kind of a listed record.
enum class TRecordKind : quint8 { Call, Sms, Internet, Other, Plata, Unknown };

// One listed record; texts are numbers of the build's text list.
struct TDetailRow {
    qint64 DateTime = 0; // yyyymmddhhnnss; 0 without a date
    quint32 PhoneNum = 0;
    quint32 OwnAlias = 0;
    quint32 Abonent = 0;
    quint32 AbonAlias = 0;
    quint32 Region = 0;   // as the grids show it
    quint32 Operator = 0; // as the grids show it
    quint32 Icon = 0;
    quint32 ZonePC = 0;
    quint32 ZoneVTK = 0;
    quint32 Service = 0; // the charge's display name for a charge
    qint64 Duration = 0; // seconds, or bytes of an internet record
    qint64 RoundSeconds = 0;
    Rtl::Currency Cost;
    char Direction = 'I'; // 'I' or 'O'
    bool IsPlata = false;
    TRecordKind Kind = TRecordKind::Unknown;
    char Letter = '-'; // the counterpart's directory letter
};

// The employee's and the organisation's shares of a record of a one-phone build.
struct TDetailShares {
    Rtl::Currency PayWorker;
    Rtl::Currency PayEmployer;
    Rtl::Currency SumWorker;
    Rtl::Currency SumEmployer;
    quint32 Reason = 0;
};

// What the total row of the full list shows (texts are the ones of the cells).
struct TDetailTotals {
    qint64 CountOut = 0;
    qint64 CountIn = 0;
    qint64 Seconds = 0;
    qint64 InternetBytes = 0;
    qint64 RoundSeconds = 0;
    Rtl::Currency Cost;
    // One phone: the calculator's results.
    Rtl::Currency PayWorker;
    Rtl::Currency PayEmployer;
    // Set when the calculator split on the operator's total: the italic note of the reason column.
    QString OperatorSumNote;
};

// One record as the walk reads it, before it is listed or dropped.
struct TReadRecord {
    QString CallDateTime; // yyyymmddhhnnss or empty
    char Letter = '-';    // the counterpart's directory letter
    QString AbonAlias;
    QString AbonentPrep;
    QString Service;
    QString ServicePrep;
    char Direction = 'I'; // 'I' or 'O'
    qint64 Duration = 0;
};

class TPhoneDetailBuild {
public:
    explicit TPhoneDetailBuild(const TPhoneDetailOptions &Options = TPhoneDetailOptions::Current());
    ~TPhoneDetailBuild();
    TPhoneDetailBuild(const TPhoneDetailBuild &) = delete;
    TPhoneDetailBuild &operator=(const TPhoneDetailBuild &) = delete;

    // What one build reads. Svod is required for a one-phone build (its calculator splits
    // each record); it may be null otherwise.
    struct TInput {
        Platform::TADOQuery *Reestr = nullptr; // open over reestr_Phones, PhoneNum10 first
        Platform::TForwardCursor *Detail = nullptr;
        int RecordCount = 0;
        bool OnePhone = false;
        CalcPhoneSvod::TPhoneSvod *Svod = nullptr;
        Rtl::Currency NdsFactor = Rtl::Currency(1);
        // The main build fills the group tables; a build with a filter only "summ".
        bool MainBuild = true;
        std::function<bool(const Platform::TForwardCursor &)> Filter;
        Common::IProgress *Progress = nullptr;
        const bool *Stop = nullptr;
        // Told of every record the filter lets through, charges and unlisted ones included.
        std::function<void(const TReadRecord &)> OnRecord;
    };
    // The walk. Errors reach the caller; the rows listed so far stay.
    void Run(const TInput &Input);

    const TPhoneDetailOptions &Options() const { return FOptions; }
    int Count() const { return int(FRows.size()); }
    bool OnePhone() const { return FOnePhone; }
    // The listed record, made from its compact form.
    TDetailRow Row(int Index) const;
    // Single fields of a listed record, for grids that read one a cell.
    qint64 RowDateTime(int Index) const;
    char RowLetter(int Index) const {
        return FAbonRefs[FAnswerRefs[FRows[size_t(Index)].Answer].Abon].Letter;
    }
    quint32 RowIcon(int Index) const { return FAnswerRefs[FRows[size_t(Index)].Answer].Icon; }
    // Empty for a build of several phones.
    const TDetailShares &Shares(int Index) const { return FShares[size_t(Index)]; }
    const QString &Text(quint32 Id) const { return FTexts[Id]; }
    const TDetailTotals &Totals() const { return FTotals; }
    TPhoneDetailGroups &Groups() { return FGroups; }
    const TPhoneDetailGroups &Groups() const { return FGroups; }
    // The records read, listed or not.
    int RecordsRead() const { return FRecordsRead; }
    // A directory change of one number: every row whose counterpart's PhoneNumTo10 is
    // PhoneNum10 takes the letter ("-" for none) and the alias. Answers the rows changed.
    int SetAbonentDirectory(const QString &PhoneNum10, char Letter, const QString &Alias);

    // The directory name and colour of a letter.
    static QString SpravName(char Letter);
    static QColor SpravColor(char Letter);

    // The packed form of a yyyymmddhhnnss date of a stored row (0 for 0) and back; WideDate
    // for a date before 1970, after 2102 or with a field out of its range.
    static constexpr quint32 WideDate = 0xFFFFFFFFu;
    static quint32 PackDate(qint64 DateTime);
    static qint64 UnpackDate(quint32 Packed);

private:
    struct TGroupAcc;
    class TGroupAccs;
    quint32 TextId(const QString &Text);
    void FlushGroups(bool MainBuild);

    // A listed record as kept: its texts by the numbers of the build's counterpart answers (the
    // counterpart and the operator lookup) and of its own phone with the zone, service,
    // direction and kind; the billed seconds follow from the rest. The date is packed
    // (PackDate); one that does not pack is kept in FWideDates. A duration from 0 to
    // WideDuration - 1 is kept as it is, any other in FWideDurations.
    struct TStoredRow {
        Rtl::Currency Cost;
        quint32 Date = 0;
        quint32 Answer = 0;
        quint32 Zones = 0;
        quint32 Duration = 0;
    };
    static constexpr quint32 WideDuration = 0xFFFFFFFFu;
    qint64 RowDuration(int Index) const;
    static_assert(sizeof(TStoredRow) <= 24);
    struct TPhoneRef {
        quint32 PhoneNum, OwnAlias;
    };
    struct TAbonRef {
        quint32 Abonent, Alias;
        char Letter;
    };
    struct TAnswerRef {
        quint32 Region, Operator, Icon;
        quint32 Abon; // into FAbonRefs
    };
    struct TZoneRef {
        quint32 ZonePC, ZoneVTK, Service;
        quint32 Phone; // into FPhoneRefs
        char Direction;
        quint8 Kind; // TRecordKind, with IsPlata in bit 7
    };

    TPhoneDetailOptions FOptions;
    std::vector<TStoredRow> FRows;
    // The dates that do not pack, by row number in ascending order.
    std::vector<std::pair<quint32, qint64>> FWideDates;
    // The durations that are not kept in their rows, likewise.
    std::vector<std::pair<quint32, qint64>> FWideDurations;
    std::vector<TPhoneRef> FPhoneRefs;
    std::vector<TAbonRef> FAbonRefs;
    std::vector<TAnswerRef> FAnswerRefs;
    std::vector<TZoneRef> FZoneRefs;
    std::vector<TDetailShares> FShares;
    std::vector<QString> FTexts;
    QHash<QString, quint32> FTextIds;
    TDetailTotals FTotals;
    TPhoneDetailGroups FGroups;
    std::vector<std::unique_ptr<TGroupAccs>> FAccs;
    bool FOnePhone = false;
    int FRecordsRead = 0;
};

} // namespace Korimo::Classes::PhoneDetail
