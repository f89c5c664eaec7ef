/*
 * Computes a detail's phone and call counts and its period, and keeps them in the registry's
 * catalogue. The figures come either from SQL in Read or from rows fed one by one to the counter;
 * both end in FromAggregates, and the counter imitates SQLite's text ordering so that the two
 * agree. A mark in the detail file's user_version tells that its catalogue row is still owed:
 * MarkDue sets it, Write clears it once the row is stored outside a transaction, and Repair uses
 * it to decide on a recount.
 */
#include "storage/detailcatalogue.h"

#include "core/txexception.h"
#include "platform/db/connection.h"
#include "platform/db/dialect.h"
#include "platform/db/query.h"
#include "platform/db/sqlitefunctions.h"
#include "platform/rtl/exception.h"

#include <QFileInfo>

#include <cstring>

namespace Korimo::Storage {

using Classes::Exceptions::TxException;

namespace {

// The value of the detail file's user_version while its catalogue row is due.
constexpr int CatalogueDue = 1;

// Only the first row is read. No row gives a null string, which toInt turns into 0, so callers
// need no separate test.
QString Scalar(Platform::TADOConnection *c, const QString &sql, const QVariantList &values = {},
               int field = 0) {
    Platform::TADOQuery q(c);
    q.SetSQL(sql);
    for (const QVariant &v : values)
        q.AddParameter(v);
    q.Open();
    return q.Eof() ? QString() : q.Fields(field).AsString();
}

bool IsSqlite(Platform::TADOConnection *c) {
    return c && c->Driver() == Platform::TDbDriver::SQLite;
}

} // namespace

// From is placed in the statements as SQL text, so it may be a table name or a bracketed select
// that joins several details with union.
TDetailStatistics TDetailCatalogue::Read(Platform::TADOConnection *Detail, const QString &From) {
    TDetailStatistics s;
    const QString phonesSql =
        QStringLiteral("select count(*) from (select distinct PhoneNum from %1) t").arg(From);
    try {
        s.PhonesCount = Scalar(Detail, phonesSql).toInt();
    } catch (const std::exception &e) {
        // Only a union can fail because the chosen details have different columns; an error from a
        // single table is passed on unchanged.
        if (!phonesSql.contains(QStringLiteral("union"), Qt::CaseInsensitive))
            throw;
        throw TxException(
            QStringLiteral("Возможно, были выбраны детализации с разным форматом, поэтому их "
                           "объединение невозможно. Формат детализаций изменился 4 февраля 2009 "
                           "года. Полный текст ошибки:\r\n") +
                Rtl::ExceptionMessage(e),
            {QStringLiteral("{78099D4F-6254-4389-A3D4-69C9DBD9D045}")}, e);
    }
    // In a like pattern "_" stands for any one character, so a service named just "plata" still
    // counts as a call. IsLikePlata keeps the same rule.
    s.CallsCount =
        Scalar(Detail,
               QStringLiteral("select count(*) from %1 where not ServicePrep like '%_plata'")
                   .arg(From))
            .toInt();
    if (s.PhonesCount == 0)
        return s;
    QString minCall, maxCall, minDay, maxDay;
    {
        Platform::TADOQuery q(Detail);
        q.SetSQL(QStringLiteral("select min(CallDateTime), max(CallDateTime) from %1 where "
                                "CallDateTime<>''")
                     .arg(From));
        q.Open();
        if (!q.Eof()) {
            minCall = q.Fields(0).AsString();
            maxCall = q.Fields(1).AsString();
        }
    }
    {
        Platform::TADOQuery q(Detail);
        // The days get a query of their own because they are ordered differently: in SQLite a
        // function result loses the column's collation and is compared bytewise. The counter
        // follows this with CompareBinary for days and folded keys for whole calls.
        const QString day = Platform::TSqlDialect::Left(
            Detail->Driver(), QStringLiteral("CallDateTime"), QStringLiteral("8"));
        q.SetSQL(QStringLiteral("select min(%1), max(%1) from %2 where CallDateTime<>''")
                     .arg(day, From));
        q.Open();
        if (!q.Eof()) {
            minDay = q.Fields(0).AsString();
            maxDay = q.Fields(1).AsString();
        }
    }
    return FromAggregates(s.PhonesCount, s.CallsCount, minCall, maxCall, minDay, maxDay);
}

TDetailStatistics TDetailCatalogue::FromAggregates(int PhonesCount, int CallsCount,
                                                   const QString &MinCall, const QString &MaxCall,
                                                   const QString &MinDay, const QString &MaxDay) {
    TDetailStatistics s;
    s.PhonesCount = PhonesCount;
    s.CallsCount = CallsCount;
    // Without phones only the two counts are filled and the dates stay empty.
    if (s.PhonesCount == 0)
        return s;
    s.FirstCall = MinCall.trimmed();
    s.LastCall = MaxCall.trimmed();
    // If either bound is missing both are replaced, so that the period is never half real. It then
    // runs from 20000101 to 21000101, while FirstDay and LastDay keep the values passed in.
    if (s.FirstCall.isEmpty() || s.LastCall.isEmpty()) {
        s.FirstCall = QStringLiteral("20000101010101");
        s.LastCall = QStringLiteral("21000101010101");
    }
    // The first eight characters are the date part: "20090204123000" gives "20090204".
    s.PeriodBegin = s.FirstCall.left(8);
    s.PeriodEnd = s.LastCall.left(8);
    s.FirstDay = MinDay;
    s.LastDay = MaxDay;
    return s;
}

namespace {

bool IsAsciiText(const QString &s) {
    for (const QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// ASCII without capital letters: the text is its own folded key.
bool IsFoldedAscii(const QString &s) {
    const char16_t *p = reinterpret_cast<const char16_t *>(s.constData());
    qsizetype n = s.size();
    // Four units at a time: none at 0x80 or above, none in 'A'..'Z'.
    constexpr quint64 lanes = 0x0001000100010001ull;
    for (; n >= 4; p += 4, n -= 4) {
        quint64 w;
        // Copied with memcpy because the text need not be aligned for an eight-byte read.
        memcpy(&w, p, 8);
        if (w & (lanes * 0xFF80))
            return false;
        // Each lane below 0x80: adding 0x80 - 'A' sets its bit 7 from 'A' on, adding
        // 0x80 - 'Z' - 1 from past 'Z' on.
        const quint64 fromA = w + lanes * (0x80 - 'A');
        const quint64 pastZ = w + lanes * (0x80 - 'Z' - 1);
        // For 'G' (0x47) the sums are 0x86 and 0x6C, so only the first has bit 7 and the lane
        // counts as a capital; 'a' (0x61) gives 0xA0 and 0x86 and passes. The test above must come
        // first: with lanes below 0x80 no sum exceeds 0xBE, so nothing carries into the next lane.
        if (fromA & ~pastZ & (lanes * 0x80))
            return false;
    }
    // Handles the units left over from the groups of four; a text of 14 units has two.
    for (; n > 0; ++p, --n)
        if (*p >= 0x80 || (*p >= 'A' && *p <= 'Z'))
            return false;
    return true;
}

// The text as the table gives it back: a lone surrogate is stored as U+FFFD.
QString AsStored(const QString &s) {
    QString out = s;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s.at(i);
        // A proper pair is stepped over whole, so only surrogates without a partner reach the
        // replacement.
        if (c.isHighSurrogate() && i + 1 < n && s.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

// The detail's case-insensitive collation (see platform/db/sqlitefunctions) orders stored
// texts by their keys: the texts with their case folded.
QString FoldedKey(const QString &stored, bool ascii) {
    if (!ascii)
        return stored.toCaseFolded();
    // A text without capitals is returned as it is, sharing its data instead of being copied.
    for (const QChar c : stored)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            return stored.toLower();
    return stored;
}

// The order of stored against the text whose FoldedKey is key; folded: the key of stored when
// it is not ASCII (ASCII letters are folded here).
int CompareWithKey(const QString &stored, bool ascii, const QString &folded, const QString &key) {
    if (!ascii)
        return folded.compare(key, Qt::CaseSensitive);
    const qsizetype n = qMin(stored.size(), key.size());
    const char16_t *a = reinterpret_cast<const char16_t *>(stored.utf16());
    const char16_t *b = reinterpret_cast<const char16_t *>(key.utf16());
    for (qsizetype i = 0; i < n; ++i) {
        // Folds while comparing, so an ASCII text needs no folded copy unless it becomes a new
        // first or last call.
        int ca = a[i];
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (ca != b[i])
            return ca - int(b[i]);
    }
    return int(stored.size() - key.size());
}

// The order of the UTF-16 code units, as QStringView::compare gives it (its sign); equal
// runs are passed four units at a time.
int CompareUnits(QStringView a, QStringView b) {
    const qsizetype n = qMin(a.size(), b.size());
    const char16_t *p = a.utf16();
    const char16_t *q = b.utf16();
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        quint64 x, y;
        memcpy(&x, p + i, 8);
        memcpy(&y, q + i, 8);
        // An unequal group only ends the fast loop. The loop below finds the differing unit,
        // because comparing the two words as numbers would depend on the byte order.
        if (x != y)
            break;
    }
    for (; i < n; ++i)
        if (p[i] != q[i])
            return p[i] < q[i] ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Bytewise order of the UTF-8 texts, that is the order of their code points.
int CompareBinary(QStringView a, QStringView b) {
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t ca = a.at(i).unicode(), cb = b.at(i).unicode();
        if (ca == cb)
            continue;
        // Surrogates stand for code points above every other unit.
        if (ca >= 0xD800 && cb >= 0xD800) {
            // Moves U+E000 to U+FFFF down to 0xD800 to 0xF7FF and the surrogates up to 0xF800 to
            // 0xFFFF. U+FF5E becomes 0xF75E and the lead unit 0xD83D becomes 0xF83D, so the
            // character beyond U+FFFF sorts last, as its UTF-8 bytes do.
            ca = char16_t(ca >= 0xE000 ? ca - 0x800 : ca + 0x2000);
            cb = char16_t(cb >= 0xE000 ? cb - 0x800 : cb + 0x2000);
        }
        return ca < cb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// substr(text, 1, count): the first code points.
QStringView FirstCodePoints(const QString &s, int count) {
    qsizetype i = 0;
    // A surrogate pair is one character but two units, so eight characters with one pair among
    // them take nine units.
    for (int k = 0; k < count && i < s.size(); ++k)
        i +=
            (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) ? 2 : 1;
    return QStringView(s).left(i);
}

// ServicePrep like '%_plata': at least one character, then "plata" in any case.
bool IsLikePlata(const QString &servicePrep) {
    if (IsAsciiText(servicePrep)) {
        static const char tail[] = "plata";
        const qsizetype n = servicePrep.size();
        // Five letters plus the one character that "_" demands: "x_PLATA" matches, "plata" does
        // not.
        if (n < 6)
            return false;
        for (int i = 0; i < 5; ++i) {
            int c = servicePrep.at(n - 5 + i).unicode();
            if (c >= 'A' && c <= 'Z')
                c += 'a' - 'A';
            if (c != tail[i])
                return false;
        }
        return true;
    }
    // Text outside ASCII goes to the database layer's own matcher, in the form the table would
    // return it.
    return Platform::LikeNoCase(QStringLiteral("%_plata"), AsStored(servicePrep), QChar());
}

bool IsDigits(const QString &s) {
    for (const QChar c : s)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

} // namespace

void TDetailStatisticsCounter::Clear() {
    *this = TDetailStatisticsCounter();
}

void TDetailStatisticsCounter::Add(const QString &CallDateTime, const QString &ServicePrep) {
    ++FRows;
    // Same buffer and same size mean same text, which spares comparing the characters when rows
    // share one string.
    const bool sameService = ServicePrep.isSharedWith(FLastServicePrep) &&
                             ServicePrep.constData() == FLastServicePrep.constData() &&
                             ServicePrep.size() == FLastServicePrep.size();
    // The verdict on a service is kept from row to row and renewed only when the text changes. The
    // first row has no earlier verdict to reuse.
    if (FRows == 1 || (!sameService && ServicePrep != FLastServicePrep)) {
        FLastServicePrep = ServicePrep;
        FLastServiceIsPlata = IsLikePlata(ServicePrep);
    }
    if (!FLastServiceIsPlata)
        ++FCalls;
    // A row without a date still counts as a call but does not touch the period, like the
    // CallDateTime<>'' filter in Read.
    if (CallDateTime.isEmpty())
        return;
    // The quick path below needs existing bounds and a text that is its own key; all others go
    // through AddDate.
    if (!FDated || !IsFoldedAscii(CallDateTime)) {
        AddDate(CallDateTime);
        return;
    }
    // Its own folded key, and ordered bytewise: plain comparisons of the code units.
    const QStringView when(CallDateTime);
    const QStringView day = when.left(8);
    // The first bound is never above the last, so a text below the first cannot also exceed the
    // last and one branch is enough. Equal texts change nothing, so the earliest spelling met is
    // kept.
    if (CompareUnits(when, FFirstCallKey) < 0)
        FFirstCall = FFirstCallKey = CallDateTime;
    else if (CompareUnits(when, FLastCallKey) > 0)
        FLastCall = FLastCallKey = CallDateTime;
    if (CompareUnits(day, FFirstDay) < 0)
        FFirstDay = day.toString();
    else if (CompareUnits(day, FLastDay) > 0)
        FLastDay = day.toString();
}

// Takes the first dated row and the texts that are not plain lower-case ASCII. It sets or widens
// the same bounds as Add, with the text converted to its stored form and compared by folded key.
Q_NEVER_INLINE void TDetailStatisticsCounter::AddDate(const QString &CallDateTime) {
    if (!FDated && IsFoldedAscii(CallDateTime)) {
        FDated = true;
        // The text is its own key here, so all four strings can share one buffer.
        FFirstCall = FLastCall = FFirstCallKey = FLastCallKey = CallDateTime;
        FFirstDay = FLastDay = QStringView(CallDateTime).left(8).toString();
        return;
    }
    const bool ascii = IsAsciiText(CallDateTime);
    const QString asStored = ascii ? QString() : AsStored(CallDateTime);
    const QString &when = ascii ? CallDateTime : asStored;
    const QStringView day = ascii ? QStringView(when).left(8) : FirstCodePoints(when, 8);
    // The first and last call are kept with their folded keys: a text is folded once.
    const QString folded = ascii ? QString() : FoldedKey(when, false);
    if (!FDated) {
        FDated = true;
        FFirstCall = FLastCall = when;
        FFirstCallKey = FLastCallKey = ascii ? FoldedKey(when, true) : folded;
        FFirstDay = FLastDay = day.toString();
        return;
    }
    // The key serves only for comparing; the bound reported later is the text in its original
    // case.
    if (CompareWithKey(when, ascii, folded, FFirstCallKey) < 0) {
        FFirstCall = when;
        FFirstCallKey = ascii ? FoldedKey(when, true) : folded;
    } else if (CompareWithKey(when, ascii, folded, FLastCallKey) > 0) {
        FLastCall = when;
        FLastCallKey = ascii ? FoldedKey(when, true) : folded;
    }
    if (CompareBinary(day, FFirstDay) < 0)
        FFirstDay = day.toString();
    else if (CompareBinary(day, FLastDay) > 0)
        FLastDay = day.toString();
}

// Digits have no case and no surrogates, so such a number is its own key and needs no conversion;
// "Ab1" becomes "ab1".
QString TDetailStatisticsCounter::PhoneKey(const QString &StoredPhoneNum) {
    return IsDigits(StoredPhoneNum) ? StoredPhoneNum : AsStored(StoredPhoneNum).toCaseFolded();
}

// The counter does not count phones; the caller supplies their number, and 0 leaves the dates
// empty even if dated rows were added.
TDetailStatistics TDetailStatisticsCounter::Result(int PhonesCount) const {
    return TDetailCatalogue::FromAggregates(PhonesCount, int(FCalls), FFirstCall, FLastCall,
                                            FFirstDay, FLastDay);
}

void TDetailCatalogue::Write(Platform::TADOConnection *Reestr, Platform::TADOConnection *Detail,
                             const QString &DetName, const TDetailStatistics &Stat) {
    // The row is looked up by name first to choose between update and insert, so a repeated write
    // replaces the figures and adds no second row.
    const int rows =
        Scalar(Reestr, QStringLiteral("select count(*) from reestr_DetInfo where DetName=?"),
               {DetName})
            .toInt();
    if (rows > 0)
        Reestr->Execute(
            QStringLiteral("update reestr_DetInfo SET PeriodBegin=?, PeriodEnd=?, "
                           "PhonesCount=?, CallsCount=? where DetName=?"),
            {Stat.PeriodBegin, Stat.PeriodEnd, Stat.PhonesCount, Stat.CallsCount, DetName});
    else
        Reestr->Execute(
            QStringLiteral("insert into reestr_DetInfo (DetName, PeriodBegin, "
                           "PeriodEnd, PhonesCount, CallsCount) VALUES (?, ?, ?, ?, ?)"),
            {DetName, Stat.PeriodBegin, Stat.PeriodEnd, Stat.PhonesCount, Stat.CallsCount});
    // Cleared only once the row is in: a registry still inside a transaction keeps the mark.
    if (Detail && !Reestr->InTransaction())
        ClearDue(Detail);
}

void TDetailCatalogue::MarkDue(Platform::TADOConnection *Detail) {
    if (IsSqlite(Detail))
        Detail->Execute(QStringLiteral("pragma main.user_version = %1").arg(CatalogueDue));
}

bool TDetailCatalogue::IsDue(Platform::TADOConnection *Detail) {
    return IsSqlite(Detail) &&
           Scalar(Detail, QStringLiteral("pragma main.user_version")).toInt() == CatalogueDue;
}

void TDetailCatalogue::ClearDue(Platform::TADOConnection *Detail) {
    // The mark is read first, so a file that carries no mark is not written to.
    if (IsDue(Detail))
        Detail->Execute(QStringLiteral("pragma main.user_version = 0"));
}

// Returns true when the detail was recounted. It returns false when there is no file or no Detail
// table, when nothing is owed, and when anything throws.
bool TDetailCatalogue::Repair(Platform::TADOConnection *Reestr, const QString &FileName,
                              const QString &DetName) {
    if (!QFileInfo(FileName).isFile())
        return false;
    try {
        Platform::TADOConnection c(QStringLiteral("tx_catalogue_repair"));
        c.SetDatabaseFile(FileName);
        bool detail = false;
        for (const QString &t : c.TableNames())
            detail = detail || t.compare(QLatin1String("Detail"), Qt::CaseInsensitive) == 0;
        if (!detail) {
            c.Close();
            return false;
        }
        // A marked file is recounted even if it is already listed, as its row may be out of date.
        // Without the mark only an unlisted detail that holds rows is taken up.
        if (!IsDue(&c)) {
            const bool listed =
                Scalar(Reestr,
                       QStringLiteral("select count(*) from reestr_DetInfo where DetName=?"),
                       {DetName})
                    .toInt() > 0;
            if (listed ||
                Scalar(&c, QStringLiteral("select count(*) from (select NN from Detail limit 1) t"))
                        .toInt() == 0) {
                c.Close();
                return false;
            }
        }
        const TDetailStatistics s = Read(&c, QStringLiteral("Detail"));
        // A detail without phones gets no catalogue row, but its mark is cleared so that it is not
        // recounted each time.
        if (s.PhonesCount != 0)
            Write(Reestr, &c, DetName, s);
        else
            ClearDue(&c);
        c.Close();
        return true;
    } catch (const std::exception &) {
        // A failure before the row is stored leaves the mark in place, so a later call can try
        // again.
        return false;
    }
}

} // namespace Korimo::Storage
