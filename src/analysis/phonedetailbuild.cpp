/*
 * Walks an open cursor of phone detail records once and turns it into a compact row list, tables
 * of sums by key and overall totals. Free functions make the SQL conditions and number keys, and
 * TDirectoryLookup answers which letter and alias a number has. Run keeps texts by number and rows
 * as references into shared lists, while accumulators gather the sums that FlushGroups merges,
 * sorts and hands to TPhoneDetailGroups. Row puts a full row together again on request, so Run has
 * to come before the row readers and SetAbonentDirectory.
 */
#include "analysis/phonedetailbuild.h"

#include "analysis/callinfo.h"
#include "analysis/phonesvod.h"
#include "analysis/svodbuild.h"
#include "core/commonmethods.h"
#include "core/globals.h"
#include "core/iprogress.h"
#include "core/settings.h"
#include "core/txexception.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/forwardcursor.h"
#include "platform/db/query.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"
#include "storage/tbase.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QElapsedTimer>

#include <algorithm>
#include <optional>

namespace Korimo::Classes::PhoneDetail {

using Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using Rtl::Currency;

// RoundMinutes shrinks to one flag here: After60 sets it, and every other mode ends up in
// CalcRound_Minutes when Run or Row rounds a call.
TPhoneDetailOptions TPhoneDetailOptions::FromSettings(const Common::TSettings &Settings) {
    TPhoneDetailOptions o;
    o.ShowInDetailPlates = Settings.ShowInDetailPlates;
    o.IgnoreEmptyAbonentAndNullCost = Settings.IgnoreEmptyAbonentAndNullCost;
    o.RoundAfter60 = Settings.RoundMinutes == Common::TRoundMinutes::After60;
    o.ClientNumber = Settings.ClientNumber;
    o.CompareDigits = Settings.CompareDigits;
    return o;
}

TPhoneDetailOptions TPhoneDetailOptions::Current() {
    TPhoneDetailOptions o = FromSettings(Common::TSettings::Current());
    // The global digit count replaces the one FromSettings copied from the settings, so the two
    // sources may differ and the global wins.
    o.CompareDigits = Korimo::CompareDigits;
    return o;
}

// Appends one value per placeholder in list order, so the caller must bind Values in the order it
// grew. An empty list adds no value and gives "1=1", which can still be joined with "and". Two
// numbers give " (PhoneNum in (?, ?)) ".
QString PhoneDetailPhoneCondition(const QStringList &PhoneNums, QVariantList &Values) {
    if (PhoneNums.isEmpty())
        return QStringLiteral("1=1");
    for (const QString &p : PhoneNums)
        Values << p;
    if (PhoneNums.size() == 1)
        return QStringLiteral(" (PhoneNum=?) ");
    QStringList marks;
    for (qsizetype i = 0; i < PhoneNums.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral(" (PhoneNum in (%1)) ").arg(marks.join(QStringLiteral(", ")));
}

QString PhoneDetailWhere(const QStringList &PhoneNums, const QString &DateBegin,
                         const QString &DateEnd, QVariantList &Values) {
    // Done in a statement of its own because both conditions append to Values. Inside one
    // expression the order of the two calls would not be fixed, and the values could land on the
    // wrong placeholders.
    const QString phones = PhoneDetailPhoneCondition(PhoneNums, Values);
    return phones + QStringLiteral(" and ") +
           CalcPhoneSvod::SvodPeriodCondition(DateBegin, DateEnd, Values);
}

QString PhoneDetailSql(const TBase &Base, const QString &Where, Platform::TDbDriver Driver) {
    // Date texts are digits: sorted bytewise, without the column's own collation.
    const QString binary = Driver == Platform::TDbDriver::SQLite ? QStringLiteral(" collate binary")
                                                                 : QStringLiteral(" collate \"C\"");
    // The columns the build and the drill-down filters read, no more: the sort carries each
    // row's values along.
    return QStringLiteral("select PhoneNum, CallDateTime, AbonentPrep, Duration, Direction, "
                          "Service, ServicePrep, ZonePC, ZoneVTK, local_MG_roum, Cost from %1 "
                          "where %2 order by CallDateTime%3, NN")
        .arg(Base.OneOrManyDetailTablesForSelect(), Where, binary);
}

// With the Where text and bound values of PhoneDetailSql this counts the rows of that select.
// Records that Run drops by its own filter or options are still in the count.
QString PhoneDetailCountSql(const TBase &Base, const QString &Where) {
    return QStringLiteral("select count(*) from %1 where %2")
        .arg(Base.OneOrManyDetailTablesForSelect(), Where);
}

QString PhoneCompareKey(const QString &Number, int CompareDigits) {
    // QString::right returns the whole text for a negative count, so qMax makes a negative setting
    // give an empty key instead. With 7 digits "0001234567" becomes "1234567"; a shorter number
    // stays whole.
    return Number.right(qMax(0, CompareDigits));
}

// Packs a text of 1 to 17 digits into one integer so that Run can look it up without hashing a
// string. 0 means "no key" for an empty, longer or non-digit text, and no real key is 0 because
// the length sits in the top bits. "7" gives (1 << 57) | 7 and "007" gives (3 << 57) | 7, so they
// stay different.
quint64 PhoneNumberKey(QStringView Number) {
    const qsizetype n = Number.size();
    if (n == 0 || n > 17)
        return 0;
    quint64 v = 0;
    for (const QChar c : Number) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9')
            return 0;
        v = v * 10 + quint64(u - u'0');
    }
    // 17 digits stay below 2^57; the count above them keeps leading zeros apart.
    return (quint64(n) << 57) | v;
}

// ---- Directory --------------------------------------------------------------------------

TDirectoryLookup::TDirectoryLookup(Platform::TADOQuery &ADOReestr, int CompareDigits)
    : FCompareDigits(CompareDigits) {
    // The column positions are found once, before the loop, so that the rows are read by index and
    // not by name.
    const int keyCol = ADOReestr.FieldByName(QStringLiteral("PhoneNum10")).Index();
    const int typeCol = ADOReestr.FieldByName(QStringLiteral("phone_type")).Index();
    const int aliasCol = ADOReestr.FieldByName(QStringLiteral("Alias")).Index();
    FRows.reserve(ADOReestr.RecordCount());
    for (ADOReestr.First(); !ADOReestr.Eof(); ADOReestr.Next()) {
        const QVariant key = ADOReestr.ValueAt(keyCol);
        if (key.isNull())
            continue;
        const QString text = key.toString();
        // The first row of a number wins and later duplicates are passed over, so the row order of
        // the query decides which letter and alias a shared number gets.
        if (FRows.contains(text))
            continue;
        const QString type = ADOReestr.Fields(typeCol).AsString();
        // Just the first character of the type is kept. An empty type gets '-', the same letter
        // that Lookup gives for a number it does not find.
        FRows.insert(text, {type.isEmpty() ? QLatin1Char('-') : type.at(0),
                            ADOReestr.Fields(aliasCol).AsString()});
    }
}

QChar TDirectoryLookup::Lookup(const QString &Number, QString &Alias) const {
    // The number is cut to its last ten characters and then to FCompareDigits, so a setting above
    // 10 acts as 10. With 7, "80001234567" goes through "0001234567" to "1234567". The result must
    // equal a stored key exactly, since the constructor keeps the keys as the query returns them.
    const auto it = FRows.constFind(Number.right(10).right(qMax(0, FCompareDigits)));
    if (it == FRows.constEnd()) {
        // Callers pass the same string again for the next number, so a miss has to clear the alias
        // or the one found before would stick.
        Alias.clear();
        return QLatin1Char('-');
    }
    Alias = it->Alias;
    return it->Letter;
}

// ---- Group tables -----------------------------------------------------------------------

namespace {
// Writes rows into an empty sorted table as name=value lines.
void WriteGroupTable(const TGroupRows &Rows, Types::TStrKeyArray &Table);
} // namespace

TPhoneDetailGroups::TPhoneDetailGroups() {
    Recreate();
}

TPhoneDetailGroups::~TPhoneDetailGroups() = default;

// Puts new row tables in place of the old ones instead of emptying them, so whoever shares an old
// table keeps its rows. The weekdays and hours are seeded so that they appear, unused and in
// order, even when no record falls on them.
void TPhoneDetailGroups::Recreate() {
    for (size_t k = 0; k < FRows.size(); ++k) {
        FRows[k] = std::make_shared<TGroupRows>();
        FTables[k].reset();
    }
    auto seed = [](TGroupRows &rows, const QString &key) {
        rows.emplace_back();
        rows.back().Key = key;
    };
    for (int d = 1; d <= 7; ++d)
        seed(*FRows[gkWeekDays], QString::number(d));
    for (int h = 0; h < 24; ++h) {
        // Two digits with a leading zero, as the hour stands in a date text: 7 becomes "07", which
        // is what Run cuts from positions 8 and 9.
        const QString key = QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
        seed(*FRows[gkHours], key);
        seed(*FRows[gkHoursWorkDays], key);
    }
}

// A linear search that ignores case, with the lengths compared first to pass over most keys
// cheaply. The pointer leads into the row table itself, so it must not be used after Recreate or
// SetRows has replaced that table.
const TGroupRow *TPhoneDetailGroups::Find(TGroupKind Kind, const QString &Key) const {
    for (const TGroupRow &r : Rows(Kind))
        if (r.Key.size() == Key.size() && r.Key.compare(Key, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

void TPhoneDetailGroups::SetRows(TGroupKind Kind, TGroupRows Rows) {
    FRows[size_t(Kind)] = std::make_shared<TGroupRows>(std::move(Rows));
    // The text table was made from the old rows; dropping it makes the next Table call write it
    // again from the new ones.
    FTables[size_t(Kind)].reset();
}

// Drops the text table before giving out the rows. The caller should finish its changes before
// Table is called again, because a table built in between would not show what is changed later
// through the same reference.
TGroupRows &TPhoneDetailGroups::ChangeRows(TGroupKind Kind) {
    FTables[size_t(Kind)].reset();
    return *FRows[size_t(Kind)];
}

// The text form is written on the first request and kept until the rows are replaced or opened for
// change. A kind that nobody asks for therefore costs no formatting.
const Types::TStrKeyArray &TPhoneDetailGroups::Table(TGroupKind Kind) const {
    std::unique_ptr<Types::TStrKeyArray> &t = FTables[size_t(Kind)];
    if (!t) {
        t = std::make_unique<Types::TStrKeyArray>(true);
        WriteGroupTable(Rows(Kind), *t);
    }
    return *t;
}

Types::TStrKeyArray &TPhoneDetailGroups::Table(TGroupKind Kind) {
    // Edits made through this reference stay in the text table. They do not reach the rows and are
    // lost when the table is next dropped.
    return const_cast<Types::TStrKeyArray &>(std::as_const(*this).Table(Kind));
}

// The sums of one key while the walk runs; written into the group table at its end.
struct TPhoneDetailBuild::TGroupAcc {
    QString Key;
    qint64 Calls[2] = {0, 0}; // [0] incoming, [1] outgoing
    qint64 Seconds[2] = {0, 0};
    qint64 Bytes[2] = {0, 0};
    qint64 Sms[2] = {0, 0};
    qint64 Round = 0;
    Currency Cost[2];
    quint32 Alias = 0;
    quint32 Icon = 0;
    char Letter = '-';
    bool HasIcon = false;
    qint64 Touched = 0; // the record that set the texts last

    // Joins two accumulators whose keys differ just in case. The sums add up; the texts come from
    // whichever side was touched by the later record.
    void Add(const TGroupAcc &o) {
        for (int d = 0; d < 2; ++d) {
            Calls[d] += o.Calls[d];
            Seconds[d] += o.Seconds[d];
            Bytes[d] += o.Bytes[d];
            Sms[d] += o.Sms[d];
            Cost[d] += o.Cost[d];
        }
        Round += o.Round;
        // With Touched 5 here and 9 in the other, the other's alias and letter win. A seeded key
        // without records has 0 and never overrides. The icon moves over only if the other side
        // has one, so an icon already known is not lost.
        if (o.Touched > Touched) {
            Alias = o.Alias;
            Letter = o.Letter;
            if (o.HasIcon) {
                Icon = o.Icon;
                HasIcon = true;
            }
            Touched = o.Touched;
        }
    }
};

class TPhoneDetailBuild::TGroupAccs {
public:
    // Tries the item of the previous call first, since records in a row often share a key, and
    // then the hash. A new key may move the whole vector, so a returned reference holds only until
    // the next new key is added.
    TGroupAcc &At(const QString &Key) {
        if (!FItems.empty() && FItems[FLast].Key == Key)
            return FItems[FLast];
        const auto it = FIndex.constFind(Key);
        if (it != FIndex.constEnd()) {
            FLast = *it;
            return FItems[FLast];
        }
        FItems.push_back({});
        FItems.back().Key = Key;
        FLast = FItems.size() - 1;
        FIndex.insert(Key, FLast);
        return FItems.back();
    }
    // By a number that stands for the key within this table (a text number, an hour, a
    // weekday): no text is hashed.
    TGroupAcc &At(quint32 Id, const QString &Key) {
        // The index grows to the largest number asked for, so the numbers should be dense, as text
        // numbers are. After its first use a number alone selects the item and Key is not looked
        // at, so one number must always come with the same key within a table.
        if (Id >= FById.size())
            FById.resize(size_t(Id) + 1, -1);
        qint32 &i = FById[Id];
        if (i < 0) {
            const TGroupAcc &a = At(Key);
            // A position is kept instead of a pointer, because FItems may move when it grows.
            i = qint32(&a - FItems.data());
        }
        return FItems[size_t(i)];
    }
    std::vector<TGroupAcc> &Items() { return FItems; }

private:
    std::vector<qint32> FById; // the item of each number, -1 for none yet
    QHash<QString, size_t> FIndex;
    std::vector<TGroupAcc> FItems;
    size_t FLast = 0;
};

namespace {

// Built once, on first use, and tied to a fixed locale, so the order of the groups does not change
// with the user's regional settings.
const QCollator &KeyCollator() {
    // The order of the sorted group tables (core/strkeyarray.cpp).
    static const QCollator collator = [] {
        QCollator c{QLocale(QLocale::English, QLocale::UnitedStates)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

// Red goes into the lowest byte and blue into the third: red 255, green 128, blue 0 gives 255 +
// 128 * 256 = 33023.
int ColorToInt(const QColor &c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// The match is exact, including case. Plata is not among the results: Run sets that kind itself
// when the category test says so.
TRecordKind KindOf(const QString &ServicePrep) {
    if (ServicePrep == QLatin1String("CALL"))
        return TRecordKind::Call;
    if (ServicePrep == QLatin1String("SMS"))
        return TRecordKind::Sms;
    if (ServicePrep == QLatin1String("INTERNET"))
        return TRecordKind::Internet;
    if (ServicePrep == QLatin1String("OTHER"))
        return TRecordKind::Other;
    return TRecordKind::Unknown;
}

// The text columns of the detail, by name.
struct TColumns {
    int CallDateTime, Direction, PhoneNum, AbonentPrep, Service, ServicePrep, local_MG_roum, ZonePC,
        ZoneVTK, Duration, Cost;
    explicit TColumns(const Platform::TForwardCursor &c) {
        // A column that is absent raises here, before the first record is read, so the walk can
        // use the positions without checking them.
        auto need = [&](const char *name) {
            const int i = c.ColumnIndex(QLatin1String(name));
            if (i < 0)
                Platform::RaiseDbError(
                    QStringLiteral("Field '%1' not found").arg(QLatin1String(name)));
            return i;
        };
        CallDateTime = need("CallDateTime");
        Direction = need("Direction");
        PhoneNum = need("PhoneNum");
        AbonentPrep = need("AbonentPrep");
        Service = need("Service");
        ServicePrep = need("ServicePrep");
        local_MG_roum = need("local_MG_roum");
        ZonePC = need("ZonePC");
        ZoneVTK = need("ZoneVTK");
        Duration = need("Duration");
        Cost = need("Cost");
    }
};

// A 14-character date text of the same day as a valid one whose time of day is valid.
bool SameDayValidTime(const QString &Text, const QString &ValidText) {
    // The lengths come first because the fixed positions below rely on 14 characters. False does
    // not mean the text is wrong; it sends the caller to the full conversion, which decides.
    if (Text.size() != 14 || ValidText.size() != 14 ||
        QStringView(Text).left(8) != QStringView(ValidText).left(8))
        return false;
    int v[3];
    for (int k = 0; k < 3; ++k) {
        // For k = 0, 1, 2 this reads positions 8-9, 10-11 and 12-13: the hour, the minute and the
        // second.
        const QChar a = Text[8 + 2 * k], b = Text[9 + 2 * k];
        if (a.unicode() < '0' || a.unicode() > '9' || b.unicode() < '0' || b.unicode() > '9')
            return false;
        v[k] = (a.unicode() - '0') * 10 + (b.unicode() - '0');
    }
    return v[0] < 24 && v[1] < 60 && v[2] < 60;
}

// A money value in the general number format with "." (as FloatToStr of its double writes it):
// the four decimals without trailing zeros. Beyond 15 digits the double's text is kept.
QString MoneyText(Currency c, const Rtl::TFormatSettings &Invariant) {
    // Raw holds the amount in ten-thousandths, so the text is made with integers alone. Raw
    // 1234500 gives 123 and a remainder of 4500, which is cut to 45 with 2 digits left: "123.45".
    const qint64 raw = c.Raw();
    if (raw <= -1000000000000000LL || raw >= 1000000000000000LL)
        return Rtl::FloatToStr(c.ToDouble(), Invariant);
    if (raw == 0)
        return QStringLiteral("0");
    const quint64 a = quint64(raw < 0 ? -raw : raw);
    QString s = QString::number(a / quint64(Currency::Scale));
    // The sign is written separately because the whole part may be 0: raw -5000 has to give
    // "-0.5", and a plain 0 carries no sign.
    if (raw < 0)
        s.prepend(QLatin1Char('-'));
    quint64 frac = a % quint64(Currency::Scale);
    if (frac != 0) {
        int digits = 4;
        while (frac % 10 == 0) {
            frac /= 10;
            --digits;
        }
        s += QLatin1Char('.');
        const QString f = QString::number(frac);
        // Puts back the zeros that stand before the first decimal digit. Raw 10500 leaves 500,
        // which is cut to 5 with 2 digits, so one zero is added: "1.05".
        s += QString(digits - int(f.size()), QLatin1Char('0'));
        s += f;
    }
    return s;
}

// A text read again and again (the same service, zone, phone): its number is kept.
struct TLastText {
    QString Text;
    quint32 Id = 0;
    // Tells "nothing read yet" from an empty text that was read.
    bool Valid = false;
};

} // namespace

TPhoneDetailBuild::TPhoneDetailBuild(const TPhoneDetailOptions &Options) : FOptions(Options) {
    // Number 0 is the empty text, so a reference of 0 shows as nothing; TextId relies on this and
    // returns 0 without a lookup.
    FTexts.push_back(QString());
    FTextIds.insert(QString(), 0);
}

TPhoneDetailBuild::~TPhoneDetailBuild() = default;

// Gives the number of a text and adds the text when it is new. Numbers count up from 1 in order of
// first use and keep their meaning, because Run clears the rows and references but not the texts.
quint32 TPhoneDetailBuild::TextId(const QString &Text) {
    if (Text.isEmpty())
        return 0;
    const auto it = FTextIds.constFind(Text);
    if (it != FTextIds.constEnd())
        return *it;
    const quint32 id = quint32(FTexts.size());
    FTexts.push_back(Text);
    FTextIds.insert(Text, id);
    return id;
}

QString TPhoneDetailBuild::SpravName(char Letter) {
    return CommonMethods::PhoneSpravName(QString(QLatin1Char(Letter)));
}

QColor TPhoneDetailBuild::SpravColor(char Letter) {
    return CommonMethods::PhoneSpravColor(QString(QLatin1Char(Letter)));
}

// Rebuilds everything from one pass over Input.Detail. The two checks come before the clearing, so
// a call that fails them leaves the earlier result as it was. Errors during the walk are wrapped
// in a TxException that carries the first one.
void TPhoneDetailBuild::Run(const TInput &Input) {
    if (!Input.Detail || !Input.Reestr)
        throw TxException(QStringLiteral("Детализация не открыта"),
                          {QStringLiteral("{6F0C1B0E-4D0B-4C57-9D53-7F2E3A61B0A1}")});
    // Input.Svod is used without further checks inside the loop and after it when OnePhone is set.
    if (Input.OnePhone && !Input.Svod)
        throw TxException(QStringLiteral("Нет свода телефона для распределения затрат"),
                          {QStringLiteral("{0E5B9C2D-8A7C-4E61-B3F4-2C9D6A1E7B35}")});
    FRows.clear();
    FWideDates.clear();
    FWideDurations.clear();
    FPhoneRefs.clear();
    FAbonRefs.clear();
    FAnswerRefs.clear();
    FZoneRefs.clear();
    FShares.clear();
    FTotals = {};
    FGroups.Recreate();
    FAccs.clear();
    for (int k = 0; k < gkCount; ++k)
        FAccs.push_back(std::make_unique<TGroupAccs>());
    FOnePhone = Input.OnePhone;
    FRecordsRead = 0;
    // Keys of the seeded tables come first, in their order.
    for (int d = 1; d <= 7; ++d)
        FAccs[gkWeekDays]->At(quint32(d), QString::number(d));
    for (int h = 0; h < 24; ++h) {
        const QString key = QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
        // The hour itself is the number of its key, and the walk uses the same number for valid
        // hours, so records land on these seeded items.
        FAccs[gkHours]->At(quint32(h), key);
        FAccs[gkHoursWorkDays]->At(quint32(h), key);
    }

    try {
        Platform::TForwardCursor &cur = *Input.Detail;
        const TColumns col(cur);
        const TDirectoryLookup directory(*Input.Reestr, FOptions.CompareDigits);
        // RecordCount serves for reserving and for the progress display; the loop itself ends at
        // Eof or on Stop, so an inexact count does no harm to the rows.
        if (Input.RecordCount > 0)
            FRows.reserve(size_t(Input.RecordCount));
        if (Input.OnePhone) {
            // The limits must be set before the first CalcLimit_ProcessCall of the walk.
            Input.Svod->CalcLimit_SetLimits();
            FShares.reserve(size_t(qMax(0, Input.RecordCount)));
        }

        // The operator lookup of a counterpart as the lists keep it (text numbers); it depends
        // only on whether the record is internet and whether it costs anything.
        struct TOperAnswer {
            bool Valid = false;
            bool IsServiceOrShort = false;
            quint32 Operator = 0, Region = 0, Icon = 0, OperAndReg = 0;
            quint32 Ref = 0; // into FAnswerRefs
        };
        // Counterparts seen: their directory letter, alias and texts.
        struct TAbonInfo {
            char Letter;
            quint32 Abonent;
            quint32 Alias;
            QString CompareKey;
            quint32 CompareKeyId;
            quint32 Ref; // into FAbonRefs
            std::array<TOperAnswer, 4> Answers;
        };
        // By the number key of a counterpart of digits, else by its text: the place in
        // abonents (small entries, so that the lookup of a record stays in the cache).
        std::vector<TAbonInfo> abonents;
        QHash<quint64, quint32> abonentsByNumber;
        QHash<QString, quint32> abonentsByText;
        // Operator and region answers as the grids show them.
        QHash<QString, quint32> operIds, regionIds;
        QHash<QString, QString> operHtml, regionHtml;
        // The operator-and-region key and the icon's text number of an answer.
        QHash<QPair<quint32, quint32>, QPair<QString, quint32>> operAndReg;
        QHash<QString, quint32> iconIds;
        QString lastPhone;
        quint32 lastPhoneId = 0, lastOwnAlias = 0;
        // Own phones seen: their place in FPhoneRefs.
        QHash<QString, quint32> phones;
        quint32 lastPhoneRef = 0;
        // Zone and service texts seen together: their place in FZoneRefs.
        using TZoneKey = QPair<quint64, QPair<quint64, quint32>>;
        QHash<TZoneKey, quint32> zones;
        // By own phone: the zone entry of its last record, -1 for none.
        std::vector<qint64> lastZonesOfPhone;
        bool lastPhoneValid = false;
        TLastText lastService, lastZonePC, lastZoneVTK, lastServiceShown;
        // Compares with the text of the record before and goes to the hash just on a change. Each
        // column has its own TLastText, since sharing one would make alternating values miss every
        // time.
        auto idOf = [this](TLastText &last, const QString &text) {
            if (!last.Valid || last.Text != text) {
                last.Text = text;
                last.Id = TextId(text);
                last.Valid = true;
            }
            return last.Id;
        };
        // The day of the calls before: its weekday and the test of its date.
        QString lastDay;
        int lastWeekDay = 0;
        QString lastWeekDayKey, lastHour;
        quint32 lastDayId = 0, lastHourId = 0;
        const QString summKey = QStringLiteral("summ");
        QString lastDateText;

        const QString dirO = QStringLiteral("O"), dirI = QStringLiteral("I");
        // What a category code is, by its text.
        struct TPrep {
            TRecordKind Kind;
            bool IsPlata;
            bool IsCall;
        };
        QHash<QString, TPrep> preps;
        CalcPhoneSvod::TCallInfo ci;
        QString alias, reason;
        // Makes the entry of a counterpart seen for the first time and adds its record to
        // FAbonRefs, which the finished rows refer to. Lookup fills the shared alias string, so
        // its text number is taken before the next lookup can overwrite it.
        auto abonInfo = [&](const QString &abon) {
            const QChar letter = directory.Lookup(abon, alias);
            const QString compareKey = PhoneCompareKey(abon, FOptions.CompareDigits);
            const char l = char(letter.toLatin1());
            const quint32 abonId = TextId(abon), aliasId = TextId(alias);
            // toLatin1 gives 0 for a character outside Latin-1; such a letter is stored as '-'.
            // The walk makes the same replacement when it reads the entry.
            FAbonRefs.push_back({abonId, aliasId, l ? l : '-'});
            return TAbonInfo{
                l, abonId, aliasId, compareKey, TextId(compareKey), quint32(FAbonRefs.size() - 1),
                {}};
        };
        const auto newAbon = [&](const QString &abon) {
            abonents.push_back(abonInfo(abon));
            // A position is returned, not a pointer, because the vector may move as more
            // counterparts come.
            return quint32(abonents.size() - 1);
        };
        Currency sumWorker, sumEmployer;
        const int count = Input.RecordCount;
        int recNo = 0;
        qint64 touch = 0;
        QElapsedTimer progressClock;
        progressClock.start();

        // Stop is looked at before each record. A stopped walk still goes on to FlushGroups and
        // the limit results below, so the sums cover the records handled so far.
        while (!cur.Eof() && !(Input.Stop && *Input.Stop)) {
            ++recNo;
            ++FRecordsRead;
            // A filtered record counts in recNo and FRecordsRead but goes no further: it reaches
            // neither the limit calculation nor the sums. Every early continue in this loop has to
            // move the cursor first, or the loop would stay on the same record.
            if (Input.Filter && !Input.Filter(cur)) {
                cur.Next();
                continue;
            }
            ci.Clear();
            const QString dateText = cur.Text(col.CallDateTime);
            // A date of the day validated before needs only its time checked.
            if (recNo == 1 || !SameDayValidTime(dateText, lastDateText)) {
                (void)CommonMethods::SQLDateTimeToDateTime(dateText); // raises on a bad text
                lastDateText = dateText;
            }
            ci.CallDateTime = dateText;
            const QString rawDir = cur.Text(col.Direction);
            // Any direction other than exactly "O" counts as incoming, an empty one included.
            const bool out = rawDir.size() == 1 && rawDir.at(0) == QLatin1Char('O');
            const QString &dir = out ? dirO : dirI;
            ci.Direction = dir;
            const QString phone = cur.Text(col.PhoneNum);
            const QString abon = cur.Text(col.AbonentPrep);
            ci.AbonentPrep = abon;

            // Valid for this record: nothing is added to the tables before the next one.
            TAbonInfo *ab;
            if (const quint64 numberKey = PhoneNumberKey(abon)) {
                auto it = abonentsByNumber.constFind(numberKey);
                if (it == abonentsByNumber.constEnd())
                    it = abonentsByNumber.insert(numberKey, newAbon(abon));
                ab = &abonents[*it];
            } else {
                auto it = abonentsByText.constFind(abon);
                if (it == abonentsByText.constEnd())
                    it = abonentsByText.insert(abon, newAbon(abon));
                ab = &abonents[*it];
            }
            const char letter = ab->Letter ? ab->Letter : '-';
            ci.phone_type = QLatin1Char(letter);
            ci.Abonent_IsWorker = letter == 'S';
            ci.Abonent_IsPartner = !ci.Abonent_IsWorker && letter == 'P';
            ci.Abonent_IsKnown = !ci.Abonent_IsWorker && !ci.Abonent_IsPartner && letter == 'K';

            ci.Service = cur.Text(col.Service);
            ci.ServicePrep = cur.Text(col.ServicePrep);
            ci.local_MG_roum = cur.Text(col.local_MG_roum);
            ci.ZonePC = cur.Text(col.ZonePC);
            ci.ZoneVTK = cur.Text(col.ZoneVTK);
            // The calculators and the billed minutes take 32 bits; the list and the sums the
            // stored value.
            const qint64 duration = cur.Int64(col.Duration);
            ci.Duration = CalcPhoneSvod::TCallInfo::DurationOf(duration);
            // Called before the options drop records further down, so the callback also sees
            // records that do not get into the list. It receives the stored duration, not the
            // 32-bit one.
            if (Input.OnRecord)
                Input.OnRecord({dateText, letter, Text(ab->Alias), abon, ci.Service, ci.ServicePrep,
                                out ? 'O' : 'I', duration});
            Currency cost = cur.Money(col.Cost);
            // The correction comes before the factor, so the factor applies to the corrected
            // amount. The result is the cost used from here on: by the limits, the zero-cost test,
            // the row and the sums.
            CommonMethods::CorrectBalanceByConstant(cost);
            cost = cost * Input.NdsFactor;
            ci.Cost = cost;

            Currency payWorker, payEmployer;
            if (Input.OnePhone) {
                reason.clear();
                // Runs also for records that the options hide below, because they use up limits
                // too. The running sums include them: after a row with a sum of 10, a hidden
                // record of 5 and a row of 2, the second row shows 17.
                Input.Svod->CalcLimit_ProcessCall(ci, payWorker, payEmployer, reason);
                sumWorker += payWorker;
                sumEmployer += payEmployer;
            }

            // Every record near both ends, in between at most every 50 ms.
            if (Input.Progress &&
                (recNo < 1000 || count - recNo < 1000 ||
                 (count > 1000 && recNo % 100 == 0 && progressClock.hasExpired(50)))) {
                // In the middle of a long walk the clock is read just at every hundredth record.
                // When RecordCount is 0, count - recNo is negative, so each record that gets this
                // far reports its progress.
                progressClock.start();
                // Turns "20240315101530" into "15.03.2024"; a text too short to hold a date gives
                // an empty message.
                const QString msg = dateText.size() >= 8 ? dateText.mid(6, 2) + QLatin1Char('.') +
                                                               dateText.mid(4, 2) +
                                                               QLatin1Char('.') + dateText.left(4)
                                                         : QString();
                Input.Progress->Progress(recNo, count, msg);
            }

            // The category tests depend on the text alone, so their answers are worked out once
            // for each different code.
            auto pr = preps.constFind(ci.ServicePrep);
            if (pr == preps.constEnd())
                pr = preps.insert(ci.ServicePrep,
                                  {KindOf(ci.ServicePrep), CommonMethods::IsItPlata(ci.ServicePrep),
                                   CommonMethods::IsItCall(ci.ServicePrep)});
            const bool isPlata = pr->IsPlata;
            // Hidden records leave here, after the limits and OnRecord have seen them but before
            // the list, the groups and the totals. The cost compared is the one after correction
            // and factor.
            if ((FOptions.IgnoreEmptyAbonentAndNullCost && abon.isEmpty() && cost == Currency()) ||
                (isPlata && !FOptions.ShowInDetailPlates)) {
                cur.Next();
                continue;
            }

            TDetailRow row;
            bool ok = false;
            row.DateTime = dateText.isEmpty() ? 0 : dateText.toLongLong(&ok);
            row.Direction = out ? 'O' : 'I';
            row.IsPlata = isPlata;
            // A plata record is shown under its own kind whatever its code says; pr->Kind keeps
            // the kind by code and still chooses the operator answer below.
            row.Kind = isPlata ? TRecordKind::Plata : pr->Kind;
            row.Letter = letter;
            row.Abonent = ab->Abonent;
            row.AbonAlias = ab->Alias;
            if (!lastPhoneValid || phone != lastPhone) {
                auto ph = phones.constFind(phone);
                if (ph == phones.constEnd()) {
                    QString own;
                    const QChar t = directory.Lookup(phone, own);
                    // One entry for each different own phone. The alias is kept for directory
                    // letter 'S' or when ClientNumber is 175; otherwise number 0 leaves it empty.
                    FPhoneRefs.push_back(
                        {TextId(phone), (t == QLatin1Char('S') || FOptions.ClientNumber == 175)
                                            ? TextId(own)
                                            : 0});
                    ph = phones.insert(phone, quint32(FPhoneRefs.size() - 1));
                }
                lastPhone = phone;
                lastPhoneRef = *ph;
                lastPhoneId = FPhoneRefs[*ph].PhoneNum;
                lastOwnAlias = FPhoneRefs[*ph].OwnAlias;
                lastPhoneValid = true;
            }
            row.PhoneNum = lastPhoneId;
            row.OwnAlias = lastOwnAlias;
            row.ZonePC = idOf(lastZonePC, ci.ZonePC);
            row.ZoneVTK = idOf(lastZoneVTK, ci.ZoneVTK);
            // Plata rows show a readable name made from the code and the service, other rows the
            // service as read. Two separate caches keep one sort of row from pushing out the text
            // of the other.
            row.Service =
                isPlata
                    ? idOf(lastServiceShown,
                           CommonMethods::ServicePrepToHumanServiceName(ci.ServicePrep, ci.Service))
                    : idOf(lastService, ci.Service);
            row.Duration = duration;
            // Only outgoing calls get rounded seconds, and from the 32-bit duration. Row repeats
            // this rule because the stored row has no place for the result, so both must be
            // changed together.
            if (row.Kind == TRecordKind::Call && out)
                row.RoundSeconds = FOptions.RoundAfter60
                                       ? CommonMethods::CalcRound_After60(ci.Duration)
                                       : CommonMethods::CalcRound_Minutes(ci.Duration);
            row.Cost = cost;

            // Slot 0 is a free record that is not internet, 1 a paid one, 2 free internet and 3
            // paid internet. GetOperator therefore runs at most four times for a counterpart, and
            // the first record of a slot answers for the later ones.
            TOperAnswer &op = ab->Answers[size_t((pr->Kind == TRecordKind::Internet ? 2 : 0) +
                                                 (cost != Currency() ? 1 : 0))];
            if (!op.Valid) {
                const AbcDefDecoder::TOperatorRegionIcon answer =
                    AbcDefDecoder::TAbcDefDecoder::GetOperator(abon, ci.ServicePrep, cost);
                auto oh = operHtml.find(answer.OperName);
                if (oh == operHtml.end())
                    oh = operHtml.insert(answer.OperName,
                                         CommonMethods::PrepareOperatorToHtml(answer.OperName));
                auto rh = regionHtml.find(answer.Region);
                if (rh == regionHtml.end())
                    rh = regionHtml.insert(answer.Region,
                                           CommonMethods::PrepareRegionToHtml(answer.Region));
                auto oi = operIds.find(*oh);
                if (oi == operIds.end())
                    oi = operIds.insert(*oh, TextId(*oh));
                auto ri = regionIds.find(*rh);
                if (ri == regionIds.end())
                    ri = regionIds.insert(*rh, TextId(*rh));
                auto ii = iconIds.find(answer.icon);
                if (ii == iconIds.end())
                    ii = iconIds.insert(answer.icon, TextId(answer.icon));
                auto oar = operAndReg.find({*oi, *ri});
                // The joint text is made once for each pair of operator and region numbers; it
                // becomes the key of the gkOperAndReg group.
                if (oar == operAndReg.end()) {
                    const QString key =
                        CommonMethods::PrepareOperAndRegToHtml(answer.OperName, answer.Region);
                    oar = operAndReg.insert({*oi, *ri}, {key, TextId(key)});
                }
                op.Operator = *oi;
                op.Region = *ri;
                op.Icon = *ii;
                op.OperAndReg = oar->second;
                op.IsServiceOrShort = answer.IsServiceOrShort;
                op.Ref = quint32(FAnswerRefs.size());
                // The answer also points to its counterpart, so a stored row needs a single number
                // to reach region, operator, icon, abonent, alias and letter.
                FAnswerRefs.push_back({op.Region, op.Operator, op.Icon, ab->Ref});
                op.Valid = true;
            }
            row.Operator = op.Operator;
            row.Region = op.Region;
            row.Icon = op.Icon;
            // The kind takes the low seven bits and the plata flag the top one; Row takes them
            // apart with 0x7F and 0x80, so kind values must stay below 128.
            const quint8 kind = quint8(quint8(row.Kind) | (row.IsPlata ? 0x80 : 0));
            if (lastPhoneRef >= lastZonesOfPhone.size())
                lastZonesOfPhone.resize(size_t(lastPhoneRef) + 1, -1);
            qint64 &lastZonesRef = lastZonesOfPhone[lastPhoneRef];
            const TZoneRef *last = lastZonesRef < 0 ? nullptr : &FZoneRefs[size_t(lastZonesRef)];
            // The entry compared belongs to the same own phone, so the phone itself need not be
            // tested. Records of one phone often repeat these values, and then no hash is needed.
            if (!last || last->ZonePC != row.ZonePC || last->ZoneVTK != row.ZoneVTK ||
                last->Service != row.Service || last->Direction != row.Direction ||
                last->Kind != kind) {
                // The fields sit in separate bits, so different combinations cannot give the same
                // key. Direction 'O' is 79, which makes the last part 79 * 256 plus the kind byte.
                const TZoneKey key{(quint64(row.ZonePC) << 32) | row.ZoneVTK,
                                   {(quint64(row.Service) << 32) | lastPhoneRef,
                                    (quint32(quint8(row.Direction)) << 8) | kind}};
                auto z = zones.constFind(key);
                if (z == zones.constEnd()) {
                    FZoneRefs.push_back(
                        {row.ZonePC, row.ZoneVTK, row.Service, lastPhoneRef, row.Direction, kind});
                    z = zones.insert(key, quint32(FZoneRefs.size() - 1));
                }
                lastZonesRef = *z;
            }
            TStoredRow stored;
            // A date that does not fit 32 bits leaves a marker in the row and its real value in
            // FWideDates. The row number is FRows.size() taken before the push, which keeps that
            // list in the ascending order WideValue searches by.
            stored.Date = PackDate(row.DateTime);
            if (stored.Date == WideDate)
                FWideDates.emplace_back(quint32(FRows.size()), row.DateTime);
            stored.Cost = row.Cost;
            stored.Answer = op.Ref;
            stored.Zones = quint32(lastZonesRef);
            // The marker value itself is outside the allowed range, so a real duration that equals
            // it goes to the side list and cannot be mistaken.
            if (row.Duration >= 0 && row.Duration < WideDuration) {
                stored.Duration = quint32(row.Duration);
            } else {
                stored.Duration = WideDuration;
                FWideDurations.emplace_back(quint32(FRows.size()), row.Duration);
            }
            FRows.push_back(stored);
            // Added together with the row, so FShares and FRows match by index when OnePhone is
            // set.
            if (Input.OnePhone)
                FShares.push_back({payWorker, payEmployer, sumWorker, sumEmployer, TextId(reason)});

            const int d = out ? 1 : 0;
            // Counts from 1, so that a Touched of 0 can mean a key without records.
            ++touch;
            auto add = [&](TGroupKind kind, quint32 id, const QString &key, bool withIcon) {
                TGroupAcc &a = FAccs[kind]->At(id, key);
                a.Alias = row.AbonAlias;
                a.Letter = letter;
                a.Touched = touch;
                if (withIcon) {
                    a.Icon = row.Icon;
                    a.HasIcon = true;
                }
                // Counts records of every kind, not just voice calls; the switch then puts the
                // duration into seconds or bytes, or counts a message.
                ++a.Calls[d];
                switch (row.Kind) {
                case TRecordKind::Call:
                    a.Seconds[d] += row.Duration;
                    a.Round += row.RoundSeconds;
                    break;
                case TRecordKind::Internet:
                    a.Bytes[d] += row.Duration;
                    break;
                case TRecordKind::Sms:
                    ++a.Sms[d];
                    break;
                default:
                    break;
                }
                a.Cost[d] += cost;
            };
            // The detailed groups take records that count as calls and are not plata, and only in
            // the main build. The "summ" line below takes every listed record, so its totals can
            // be larger than the sums of a group.
            if (Input.MainBuild && !isPlata && pr->IsCall) {
                // Grouped by the cut key, so numbers with the same last digits form one line that
                // shows the alias and letter of the latest record. The short numbers next are
                // grouped by the whole number.
                add(gkAbon, ab->CompareKeyId, ab->CompareKey, false);
                if (op.IsServiceOrShort)
                    add(gkShortNumbers, ab->Abonent, abon, true);
                add(gkOperator, row.Operator, Text(row.Operator), true);
                add(gkRegion, row.Region, Text(row.Region), false);
                add(gkOperAndReg, op.OperAndReg, Text(op.OperAndReg), true);
                add(gkZonePC, row.ZonePC, ci.ZonePC, false);
                add(gkZoneVTK, row.ZoneVTK, ci.ZoneVTK, false);
                add(gkService, row.Service, ci.Service, false);
                // Records of one day often follow each other, so the weekday is worked out again
                // only when the first eight characters change. A weekday of 0 marks that no day
                // has been handled yet.
                if (lastWeekDay == 0 || QStringView(dateText).left(8) != lastDay) {
                    lastDay = dateText.left(8);
                    // The conversion gets a full 14-character text; the time added to the day,
                    // 01:01:01, has no effect on the weekday.
                    const Rtl::TDateTime dt =
                        CommonMethods::SQLDateTimeToDateTime(lastDay + QStringLiteral("010101"));
                    lastWeekDay = Rtl::DayOfTheWeek(dt);
                    lastWeekDayKey = QString::number(lastWeekDay);
                    lastDayId = TextId(lastDay);
                }
                add(gkDays, lastDayId, lastDay, false);
                add(gkWeekDays, quint32(lastWeekDay), lastWeekDayKey, false);
                if (lastHour.isNull() || QStringView(dateText).mid(8, 2) != lastHour) {
                    lastHour = dateText.mid(8, 2);
                    // The seeded hours by their number; any other text by its own.
                    auto digit = [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; };
                    const bool digits = lastHour.size() == 2 && digit(lastHour[0]) &&
                                        digit(lastHour[1]) && lastHour.toInt() < 24;
                    // "09" gives 9, the number of its seeded item. Other texts are moved up by
                    // 1000, so a text numbered 12 gets 1012 and cannot meet the hours 0 to 23.
                    lastHourId = digits ? quint32(lastHour.toInt()) : 1000 + TextId(lastHour);
                }
                const QString &hour = lastHour;
                const quint32 hourId = lastHourId;
                add(gkHours, hourId, hour, false);
                // Work days are weekdays 1 to 5 by the calendar alone; holidays are not
                // considered.
                if (lastWeekDay >= 1 && lastWeekDay <= 5)
                    add(gkHoursWorkDays, hourId, hour, false);
            }
            add(gkSumm, 0, summKey, false);
            cur.Next();
        }
        // The walk's caches go before the tables are made.
        abonentsByNumber = {};
        abonentsByText = {};
        abonents = {};
        preps = {};
        FlushGroups(Input.MainBuild);

        if (Input.OnePhone) {
            Currency totalCalc, totalFromDetail;
            // Asked for after the last record has gone through CalcLimit_ProcessCall, since the
            // result covers the whole walk.
            Input.Svod->CalcLimit_GetResult(FTotals.PayWorker, FTotals.PayEmployer, totalCalc,
                                            totalFromDetail);
            if (Input.Svod->UseTotalPlataFromDetail() && totalFromDetail != Currency())
                FTotals.OperatorSumNote = Rtl::Fmt(
                    QStringLiteral(
                        "При распределенеии затрат используется сумма от оператора (%.*f)"),
                    Korimo::RoundCost, totalFromDetail);
        }
    } catch (const std::exception &e) {
        // The rows so far stay; the groups hold what was added before the error.
        throw TxException(QStringLiteral("Ошибка при формировании детализации"),
                          {QStringLiteral("{9D3E2B7A-51C4-4F0E-8B6D-2A7C1E9F4D60}")}, &e);
    }
}

// Seconds from 1970-01-01 00:00:00 counted with months of 31 days, plus one.
quint32 TPhoneDetailBuild::PackDate(qint64 DateTime) {
    // 0 is kept for "no date"; that is why the packed value has one added, or the first second of
    // 1970 would look like an empty date.
    if (DateTime == 0)
        return 0;
    if (DateTime < 0)
        return WideDate;
    qint64 v = DateTime;
    // Each step cuts two digits from the right and shortens v for the next one, so the order of
    // these declarations matters.
    const qint64 s = v % 100, n = (v /= 100) % 100, h = (v /= 100) % 100, d = (v /= 100) % 100,
                 m = (v /= 100) % 100, y = v / 100;
    // The last second of 2102 packs to 4274726400, which still fits 32 bits; one more year of 372
    // days would reach 4306867200 and overflow. The day is not checked against the month, as
    // 31-day months bring any day up to 31 back unchanged.
    if (s > 59 || n > 59 || h > 23 || d < 1 || d > 31 || m < 1 || m > 12 || y < 1970 || y > 2102)
        return WideDate;
    // 1970-02-03 04:05:06 gives 1 month and 1 * 31 + 2 = 33 days, then (33 * 24 + 4) * 60 + 5 =
    // 47765 minutes and 47765 * 60 + 6 + 1 = 2865907.
    quint64 p = quint64(y - 1970) * 12 + quint64(m - 1);
    p = p * 31 + quint64(d - 1);
    p = (p * 24 + quint64(h)) * 60 + quint64(n);
    p = p * 60 + quint64(s) + 1;
    return quint32(p);
}

qint64 TPhoneDetailBuild::UnpackDate(quint32 Packed) {
    if (Packed == 0)
        return 0;
    // Undoes PackDate in reverse order: 2865907 less one leaves 6 seconds, 5 minutes, 4 hours, day
    // 3, month 2 and year 1970, joined again as 19700203040506. The marker for wide dates must be
    // caught before the call, as RowDateTime does.
    quint64 p = Packed - 1;
    const quint64 s = p % 60, n = (p /= 60) % 60, h = (p /= 60) % 24, d = (p /= 24) % 31 + 1,
                  m = (p /= 31) % 12 + 1, y = p / 12 + 1970;
    return qint64(((((y * 100 + m) * 100 + d) * 100 + h) * 100 + n) * 100 + s);
}

namespace {

// The value kept for row Index in a list of (row, value) in ascending row order; 0 for none.
qint64 WideValue(const std::vector<std::pair<quint32, qint64>> &List, int Index) {
    const auto it = std::lower_bound(List.begin(), List.end(), quint32(Index),
                                     [](const auto &e, quint32 i) { return e.first < i; });
    // The search stops at the first row not below Index, which may be a later one, so the row
    // number is compared before its value is used.
    return it != List.end() && it->first == quint32(Index) ? it->second : 0;
}

} // namespace

qint64 TPhoneDetailBuild::RowDateTime(int Index) const {
    const quint32 packed = FRows[size_t(Index)].Date;
    if (packed != WideDate)
        return UnpackDate(packed);
    return WideValue(FWideDates, Index);
}

qint64 TPhoneDetailBuild::RowDuration(int Index) const {
    const quint32 kept = FRows[size_t(Index)].Duration;
    return kept != WideDuration ? qint64(kept) : WideValue(FWideDurations, Index);
}

// Follows the references of a stored row: the answer leads to the counterpart, the zone entry to
// the own phone. The result is a copy, so it shows the directory data of the moment it is made.
// Index must be within the list; it is not checked.
TDetailRow TPhoneDetailBuild::Row(int Index) const {
    const TStoredRow &s = FRows[size_t(Index)];
    TDetailRow r;
    r.DateTime = RowDateTime(Index);
    const TAnswerRef &answer = FAnswerRefs[s.Answer];
    r.Region = answer.Region;
    r.Operator = answer.Operator;
    r.Icon = answer.Icon;
    const TAbonRef &abon = FAbonRefs[answer.Abon];
    r.Abonent = abon.Abonent;
    r.AbonAlias = abon.Alias;
    r.Letter = abon.Letter;
    const TZoneRef &zones = FZoneRefs[s.Zones];
    const TPhoneRef &phone = FPhoneRefs[zones.Phone];
    r.PhoneNum = phone.PhoneNum;
    r.OwnAlias = phone.OwnAlias;
    r.ZonePC = zones.ZonePC;
    r.ZoneVTK = zones.ZoneVTK;
    r.Service = zones.Service;
    r.Duration = RowDuration(Index);
    r.Cost = s.Cost;
    r.Direction = zones.Direction;
    r.IsPlata = (zones.Kind & 0x80) != 0;
    r.Kind = TRecordKind(zones.Kind & 0x7F);
    // The same rule and the same cut to 32 bits as in Run, so the rounded seconds of a row agree
    // with those added to the groups.
    if (r.Kind == TRecordKind::Call && r.Direction == 'O') {
        const int billed = CalcPhoneSvod::TCallInfo::DurationOf(r.Duration);
        r.RoundSeconds = FOptions.RoundAfter60 ? CommonMethods::CalcRound_After60(billed)
                                               : CommonMethods::CalcRound_Minutes(billed);
    }
    return r;
}

// Changes the letter and alias of a number after the build, without another walk. PhoneNum10 must
// have the form PhoneNumTo10 returns. The result counts list rows of matching counterparts, even
// where the new values equal the old ones.
int TPhoneDetailBuild::SetAbonentDirectory(const QString &PhoneNum10, char Letter,
                                           const QString &Alias) {
    const quint32 alias = TextId(Alias);
    // The counterparts of the number; every row of one of them changes.
    std::vector<bool> matches(FAbonRefs.size(), false);
    bool any = false;
    for (size_t i = 0; i < FAbonRefs.size(); ++i) {
        // Several spellings can lead to the same ten digits, so the loop goes on after the first
        // match.
        if (CommonMethods::PhoneNumTo10(FTexts[FAbonRefs[i].Abonent]) != PhoneNum10)
            continue;
        matches[i] = true;
        any = true;
        FAbonRefs[i].Letter = Letter;
        FAbonRefs[i].Alias = alias;
    }
    int changed = 0;
    if (any)
        for (const TStoredRow &r : FRows)
            changed += matches[FAnswerRefs[r.Answer].Abon] ? 1 : 0;
    // The counterparts' rows of the by-counterpart table, which grids read.
    std::vector<size_t> rows;
    const TGroupRows &abon = FGroups.Rows(gkAbon);
    // Unused rows carry no directory data and are left out. The positions are gathered through the
    // read-only view first, because ChangeRows drops the text table and should run only when there
    // is something to change.
    for (size_t i = 0; i < abon.size(); ++i)
        if (abon[i].Used && CommonMethods::PhoneNumTo10(abon[i].Key) == PhoneNum10)
            rows.push_back(i);
    if (!rows.empty()) {
        TGroupRows &change = FGroups.ChangeRows(gkAbon);
        for (const size_t i : rows) {
            change[i].Letter = Letter;
            change[i].Alias = Alias;
        }
    }
    return changed;
}

// Turns the accumulators into sorted group rows and fills the counts of FTotals from the "summ"
// line. It uses up FAccs, so it can run once for each walk.
void TPhoneDetailBuild::FlushGroups(bool MainBuild) {
    for (int k = 0; k < gkCount; ++k) {
        // Without the main build the other groups received no records and stay as Recreate left
        // them.
        if (!MainBuild && k != gkSumm)
            continue;
        std::vector<TGroupAcc> &items = FAccs[size_t(k)]->Items();
        // Keys equal without regard to case are one group, under the first spelling.
        std::vector<TGroupAcc> merged;
        merged.reserve(items.size());
        QHash<QString, size_t> folded;
        for (TGroupAcc &a : items) {
            // The folded text is made before the item moves into merged, since its key goes along
            // with it.
            const QString f = a.Key.toCaseFolded();
            const auto it = folded.constFind(f);
            if (it == folded.constEnd()) {
                folded.insert(f, merged.size());
                merged.push_back(std::move(a));
            } else {
                merged[*it].Add(a);
            }
        }
        // The accumulators of this kind are freed before the next tables are built, which keeps
        // the peak of memory down.
        FAccs[size_t(k)].reset();
        folded = {};
        // In the order of the sorted name=value tables (core/strkeyarray.cpp).
        std::vector<std::pair<QCollatorSortKey, size_t>> order;
        order.reserve(merged.size());
        // The sort keys are made once for each item; collating the texts anew in every comparison
        // would cost far more on large tables.
        for (size_t i = 0; i < merged.size(); ++i)
            order.emplace_back(KeyCollator().sortKey(merged[i].Key), i);
        std::stable_sort(order.begin(), order.end(), [&](const auto &a, const auto &b) {
            const int c = a.first.compare(b.first);
            if (c != 0)
                return c < 0;
            // Decides between keys the collator holds equal though their texts differ. If this
            // finds no difference either, the stable sort keeps the order in which the keys first
            // came.
            return merged[a.second].Key.compare(merged[b.second].Key, Qt::CaseInsensitive) < 0;
        });
        TGroupRows rows;
        rows.reserve(order.size());
        for (const auto &entry : order) {
            TGroupAcc &a = merged[entry.second];
            TGroupRow r;
            // The key can be moved out only now: the comparison above reads it from merged until
            // the sort is done.
            r.Key = std::move(a.Key);
            for (int d = 0; d < 2; ++d) {
                r.Calls[d] = a.Calls[d];
                r.Seconds[d] = a.Seconds[d];
                r.Bytes[d] = a.Bytes[d];
                r.Sms[d] = a.Sms[d];
                r.Cost[d] = a.Cost[d];
            }
            r.Round = a.Round;
            r.Used = a.Touched != 0;
            if (r.Used) {
                r.Alias = Text(a.Alias);
                r.Letter = a.Letter;
                if (a.HasIcon) {
                    r.Icon = Text(a.Icon);
                    r.HasIcon = true;
                }
            }
            // When no record was listed, this line is unused and the totals keep the empty state
            // that Run gave them.
            if (k == gkSumm && r.Used) {
                FTotals.CountIn = r.Calls[0];
                FTotals.CountOut = r.Calls[1];
                FTotals.Seconds = r.SecondsT();
                FTotals.InternetBytes = r.BytesT();
                FTotals.RoundSeconds = r.Round;
                FTotals.Cost = r.CostT();
            }
            rows.push_back(std::move(r));
        }
        FGroups.SetRows(TGroupKind(k), std::move(rows));
    }
    FAccs.clear();
}

namespace {

void WriteGroupTable(const TGroupRows &Rows, Types::TStrKeyArray &Table) {
    // The value names by direction (incoming, outgoing).
    static const QString names[2][5] = {
        {QStringLiteral("CallsCount_I"), QStringLiteral("CallSeconds_I"),
         QStringLiteral("InternetBytes_I"), QStringLiteral("SmsCount_I"), QStringLiteral("Cost_I")},
        {QStringLiteral("CallsCount_O"), QStringLiteral("CallSeconds_O"),
         QStringLiteral("InternetBytes_O"), QStringLiteral("SmsCount_O"),
         QStringLiteral("Cost_O")}};
    static const Rtl::TFormatSettings invariant = Rtl::TFormatSettings::Invariant();
    // The name and colour are looked up once for each letter within a table, as many rows share
    // the same few letters.
    std::array<QString, 256> typeOf, colorOf;
    std::array<bool, 256> letterKnown{};
    for (const TGroupRow &a : Rows) {
        // The key is added even for an unused row, so seeded hours and weekdays show up with an
        // empty list of values.
        Types::TNameValueList &v = Table.Add(a.Key);
        if (!a.Used)
            continue; // a seeded key without calls
        // A char may be signed; without the cast a letter above 127 could become a negative index.
        const unsigned char letter = static_cast<unsigned char>(a.Letter);
        if (!letterKnown[letter]) {
            typeOf[letter] = TPhoneDetailBuild::SpravName(a.Letter);
            colorOf[letter] = QString::number(ColorToInt(TPhoneDetailBuild::SpravColor(a.Letter)));
            letterKnown[letter] = true;
        }
        v.Append(QStringLiteral("AbonAlias"), a.Alias);
        v.Append(QStringLiteral("AbonType"), typeOf[letter]);
        v.Append(QStringLiteral("AbonColor"), colorOf[letter]);
        if (a.HasIcon)
            v.Append(QStringLiteral("Icon"), a.Icon);
        // Zero counts are left out, so an absent name means 0 to a reader. Money is written even
        // when it is zero, as "0".
        auto put = [&](const QString &name, qint64 n) {
            if (n != 0)
                v.Append(name, QString::number(n));
        };
        auto money = [&](const QString &name, Currency c) {
            v.Append(name, MoneyText(c, invariant));
        };
        for (int d = 0; d < 2; ++d) {
            put(names[d][0], a.Calls[d]);
            put(names[d][1], a.Seconds[d]);
            put(names[d][2], a.Bytes[d]);
            put(names[d][3], a.Sms[d]);
            money(names[d][4], a.Cost[d]);
        }
        put(QStringLiteral("CallsCount_T"), a.CallsT());
        put(QStringLiteral("CallSeconds_T"), a.SecondsT());
        put(QStringLiteral("CallSeconds_Round"), a.Round);
        put(QStringLiteral("InternetBytes_T"), a.BytesT());
        put(QStringLiteral("SmsCount_T"), a.SmsT());
        money(QStringLiteral("Cost_T"), a.CostT());
    }
}

} // namespace

} // namespace Korimo::Classes::PhoneDetail
