/*
 * Builds the summary of one phone from its call detail rows and the directory of subscribers.
 * CalcSvodForPhone reads the subscriber and the limits, gives the limits to a calculator, walks
 * the rows in ProcessRows, asks the calculator for the employee's and the organisation's shares,
 * and then packs the sums. The calculator is either a built-in one that answers directly or one
 * asked through JSON requests whose answers are checked by ID and status. TSvodSums holds the
 * numbers in a dense form while they are being changed and in a packed form afterwards, and
 * IncPhoneSvod adds one finished summary to another. Thread-local pools of texts, limits and
 * operator keys are shared by the summaries that a thread makes one after another.
 */
#include "analysis/phonesvod.h"

#include "analysis/abcdefdecoder.h"
#include "analysis/calclimits/calclimitsprotocol.h"
#include "analysis/calclimits/tcalclimit.h"
#include "analysis/callinfo.h"
#include "analysis/simplejson.h"
#include "analysis/svodreestr.h"
#include "core/commonmethods.h"
#include "core/globals.h"
#include "core/iprogress.h"
#include "core/settings.h"
#include "core/txexception.h"
#include "platform/db/query.h"
#include "platform/rtl/outsidetext.h"
#include "storage/reestrphonetype.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>

#include <utility>

namespace Korimo::Classes::CalcPhoneSvod {

namespace P = Constants::CalcLimitsProtocol;
using Common::CommonMethods;
using Common::TSimpleJSON;
using Exceptions::TxException;
using Rtl::Currency;

namespace {

const QString IdMismatch = QStringLiteral("ID запрос не соответствует ID ответа");

// Pending window messages are processed at most this often while rows are read.
constexpr qint64 PumpIntervalMs = 20;

// The answer's ID and status checks of one exchange.
void CheckResponse(const TSimpleJSON &request, const TSimpleJSON &response, const QString &idGuid,
                   const QString &statusGuid) {
    // The ID is compared before the status is read, so a status that belongs to another request is
    // never reported as the outcome of this one.
    if (response.AsString(P::ID) != request.AsString(P::ID))
        throw TxException(IdMismatch, {idGuid});
    // The status text itself becomes the error message when it is not STATUS_OK.
    const QString status = response.AsString(P::RESPONSE_STATUS);
    if (status != P::STATUS_OK)
        throw TxException(status, {statusGuid});
}

// A fresh random GUID text (braces, upper case) for each request: a summary asks once per row
// and twice more per phone, and the system's generator would cost a system call each time.
QString CallRequestId() {
    // One generator per thread, seeded once from the system, so no lock is needed between threads.
    thread_local QRandomGenerator64 rng(QRandomGenerator::system()->generate64());
    quint64 hi = rng.generate();
    quint64 lo = rng.generate();
    // The four cleared bits are the first digit of the third group: low bits ABCD are printed as
    // 4BCD. In the line below, a leading F of the fourth group becomes B, because only its two low
    // bits are kept next to the variant bit.
    hi = (hi & ~quint64(0xF000)) | 0x4000;                    // version 4
    lo = (lo & ~(quint64(0xC) << 60)) | (quint64(0x8) << 60); // variant 1
    static const char digits[] = "0123456789ABCDEF";
    // 32 digits, 4 dashes and 2 braces make 38 characters. The string starts uninitialized, so the
    // steps below have to write every one of them.
    QString id(38, Qt::Uninitialized);
    QChar *out = id.data();
    int pos = 0;
    out[pos++] = QLatin1Char('{');
    // Writes the lowest nibbles of v, highest digit first. Bits above them are ignored, which is
    // why the callers only shift and never mask.
    auto put = [&](quint64 v, int nibbles) {
        for (int i = nibbles - 1; i >= 0; --i)
            out[pos++] = QLatin1Char(digits[(v >> (4 * i)) & 0xF]);
    };
    put(hi >> 32, 8);
    out[pos++] = QLatin1Char('-');
    put(hi >> 16, 4);
    out[pos++] = QLatin1Char('-');
    put(hi, 4);
    out[pos++] = QLatin1Char('-');
    put(lo >> 48, 4);
    out[pos++] = QLatin1Char('-');
    put(lo, 12);
    out[pos++] = QLatin1Char('}');
    return id;
}

void Exchange(CalcLimits::TCalcLimit &calc, const TSimpleJSON &request, TSimpleJSON &response) {
    calc.SendRequest(&request);
    calc.WaitResponse(response, 3000);
}

// The columns of the call table that a summary reads, by index.
struct TDetailColumns {
    // Indexes are looked up once per summary instead of by name for each row. PhoneNum may be
    // absent: the stream then counts as the rows of one phone, and no row ends the walk early.
    // Optional columns are tested with >= 0 before use.
    int PhoneNum, CallDateTime, AbonentPrep, Direction, ServicePrep, Service, local_MG_roum,
        Duration, Cost;
    // The zones reach no sum and no calculator: read when the stream has them.
    int ZonePC, ZoneVTK;

    explicit TDetailColumns(const TSvodRowSource &q)
        : PhoneNum(q.ColumnIndex(QStringLiteral("PhoneNum"), false)),
          CallDateTime(q.ColumnIndex(QStringLiteral("CallDateTime"), true)),
          AbonentPrep(q.ColumnIndex(QStringLiteral("AbonentPrep"), true)),
          Direction(q.ColumnIndex(QStringLiteral("Direction"), true)),
          ServicePrep(q.ColumnIndex(QStringLiteral("ServicePrep"), true)),
          Service(q.ColumnIndex(QStringLiteral("Service"), true)),
          local_MG_roum(q.ColumnIndex(QStringLiteral("local_MG_roum"), true)),
          Duration(q.ColumnIndex(QStringLiteral("Duration"), true)),
          Cost(q.ColumnIndex(QStringLiteral("Cost"), true)),
          ZonePC(q.ColumnIndex(QStringLiteral("ZonePC"), false)),
          ZoneVTK(q.ColumnIndex(QStringLiteral("ZoneVTK"), false)) {}
};

// Weekday (1 Monday .. 7 Sunday) and hour of a valid "yyyymmddhhnnss" text, as
// SQLDateTimeToDateTime gives them; false for any other text, which that routine handles.
bool FastWeekDayAndHour(const QString &text, int &weekDay, int &hour) {
    // On false neither output is written, so the caller must work out both values in another way.
    // As an example, "20240229153000" gives weekday 4 and hour 15.
    if (text.size() != 14)
        return false;
    int v[14];
    for (int i = 0; i < 14; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        v[i] = c - u'0';
    }
    const int year = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
    const int month = v[4] * 10 + v[5], day = v[6] * 10 + v[7];
    const int h = v[8] * 10 + v[9], minute = v[10] * 10 + v[11], second = v[12] * 10 + v[13];
    // Month and day are not tested here, since QDate::isValid does it below for every day that is
    // not already kept.
    if (year < 1 || h > 23 || minute > 59 || second > 59)
        return false;
    // Rows mostly repeat the day of the row before: its weekday is kept.
    thread_local int lastDate = -1, lastWeekDay = 0;
    // The eight digits as one number, such as 20240229. Different days give different numbers, and
    // none equals the starting value -1.
    const int date = (year * 100 + month) * 100 + day;
    if (date != lastDate) {
        // An invalid day returns before lastDate is set, so it can never be found as the kept day
        // by a later row.
        if (!QDate::isValid(year, month, day))
            return false;
        lastWeekDay = QDate(year, month, day).dayOfWeek();
        lastDate = date;
    }
    weekDay = lastWeekDay;
    hour = h;
    return true;
}

// At most this many texts are kept for sharing; then the pools start again.
constexpr qsizetype MaxPooledTexts = 4096;

// Identical texts share one copy, across the summaries of a build too: the lists hold one
// item per row.
class TTextPool {
public:
    // The returned reference is a slot of FRecent that a later text with the same slot number
    // overwrites, so a caller has to copy it before the next call.
    const QString &Get(const QString &text) { return Get(QStringView(text), &text); }
    // The pooled copy of a part of a text, made only for a text not met lately.
    const QString &Get(QStringView text, const QString *whole = nullptr) {
        // A text met lately is found in a small table by a cheap hash of its characters (a row
        // source gives a text it read before as the same string, so mostly by their place).
        size_t h = size_t(text.size());
        // The length starts the hash and every character changes it. The modulo by 64 below keeps
        // only six bits, so the shift by 29 mixes higher bits into them.
        for (const QChar c : text)
            h = (h ^ c.unicode()) * 0x100000001b3u;
        // An unfilled slot is null and has size 0, the same as an empty text. The isNull test
        // keeps such a slot from answering for one.
        QString &recent = FRecent[(h ^ (h >> 29)) % FRecent.size()];
        if (recent.size() == text.size() && !recent.isNull() &&
            (recent.constData() == text.data() || QStringView(recent) == text))
            return recent;
        // Clearing the set does not harm texts already handed out: QString shares its characters
        // by reference count, so the summaries and FRecent keep theirs.
        if (FTexts.size() >= MaxPooledTexts)
            FTexts.clear();
        // Inserting a text that the set already holds answers the element that is there, and this
        // makes equal texts end up with the same characters.
        recent = *FTexts.insert(whole ? *whole : text.toString());
        return recent;
    }

private:
    QSet<QString> FTexts;
    // Copies of pooled texts (sharing their characters) by the hash of their characters.
    std::array<QString, 64> FRecent;
};

// The OperAndReg text of an operator and region, one copy for every summary.
const QString &OperAndRegText(const QString &oper, const QString &region) {
    // The reference returned points into this table and is good only until the next insertion or
    // clearing, so callers copy the text at once.
    thread_local QHash<QPair<QString, QString>, QString> texts;
    const auto key = qMakePair(oper, region);
    const auto it = texts.constFind(key);
    if (it != texts.constEnd())
        return *it;
    if (texts.size() >= MaxPooledTexts)
        texts.clear();
    return *texts.insert(key, CommonMethods::PrepareOperAndRegToHtml(oper, region));
}

// The OperAndReg item of an operator and region: its text is built once per pair, and the
// item found for it in the list of the summary being filled is kept (items are only appended,
// so the first match stays the first). One table serves the summaries of a thread one after
// another: each summary has its own number from Start, and an entry noted under another number
// is stale, so a phone of few calls costs no table of its own.
class TOperKeys {
public:
    // Numbers start at 1, while a new entry carries 0, so an entry not yet used is stale for every
    // summary. The table is emptied only here, between summaries. FRecent needs no emptying, as
    // its entries carry their own text and summary number.
    quint64 Start() {
        if (FEntries.size() >= MaxPooledTexts)
            FEntries.clear();
        return ++FSummary;
    }
    // Answers the index in list of the pair's item. The summary number must be the one Start gave
    // for this very list, because a kept index means nothing in another list.
    template <class TList, class TItem>
    int IndexOfOrAdd(quint64 summary, TList &list, const QString &oper, const QString &region,
                     const TItem &fresh) {
        // The decoder hands out the texts of a range it answered before as the same strings:
        // a pair met lately is found by the place of its characters, without a hash, and so is
        // its text for a summary that has not met it yet.
        TRecent &r = FRecent[(quintptr(oper.constData()) ^ (quintptr(region.constData()) >> 3)) /
                             sizeof(QChar) % FRecent.size()];
        // Equal places mean equal texts because the slot holds its own references: the characters
        // cannot be freed and reused for another text meanwhile. The lengths are compared too,
        // since one place may serve texts of different lengths. The null test stops an unfilled
        // slot from matching two null texts.
        if (r.Oper.constData() == oper.constData() && r.Oper.size() == oper.size() &&
            r.Region.constData() == region.constData() && r.Region.size() == region.size() &&
            !r.Text.isNull()) {
            // The text is still right for a new summary but the index is not: it is looked up
            // again in the new list and then kept under the new number.
            if (r.Summary != summary) {
                r.Index = list.IndexOfOrAdd(r.Text, fresh);
                r.Summary = summary;
            }
            return r.Index;
        }
        // Creates the entry when the pair is new. The reference stays good to the end, as nothing
        // below inserts into FEntries.
        TEntry &e = FEntries[qMakePair(oper, region)];
        if (e.Text.isNull())
            e.Text = OperAndRegText(oper, region);
        if (e.Summary != summary) {
            e.Index = list.IndexOfOrAdd(e.Text, fresh);
            e.Summary = summary;
        }
        // Takes over the slot from whatever pair held it. The pair that loses it is still found
        // through FEntries.
        r = {oper, region, e.Text, summary, e.Index};
        return e.Index;
    }

private:
    struct TEntry {
        QString Text;
        quint64 Summary = 0;
        int Index = -1;
    };
    // A pair met lately, its text and its item in the summary of that number (the copies of
    // the pair's texts keep their characters where they are).
    struct TRecent {
        QString Oper, Region, Text;
        quint64 Summary = 0;
        int Index = -1;
    };
    QHash<QPair<QString, QString>, TEntry> FEntries;
    std::array<TRecent, 64> FRecent;
    quint64 FSummary = 0;
};

} // namespace

TSvodSettings TSvodSettings::Current() {
    return FromSettings(Common::TSettings::Current());
}

TSvodSettings TSvodSettings::FromSettings(const Common::TSettings &settings) {
    TSvodSettings s;
    s.IgnoreEmptyAbonentAndNullCost = settings.IgnoreEmptyAbonentAndNullCost;
    return s;
}

// The name must not be empty, because the constructor of TPhoneSvod refuses an empty identifier.
QString EmptySvodId() {
    return QStringLiteral("Empty ID");
}

bool TQuerySvodRows::Eof() const {
    return FQuery.Eof();
}

void TQuerySvodRows::Next() {
    FQuery.Next();
}

// A required column goes through FieldByName, an optional one through FieldIndex, whose negative
// answer the walk takes as "no such column".
int TQuerySvodRows::ColumnIndex(const QString &Name, bool Required) const {
    return Required ? FQuery.FieldByName(Name).Index() : FQuery.FieldIndex(Name);
}

QString TQuerySvodRows::Text(int Column) const {
    return FQuery.ValueAt(Column).toString();
}

qint64 TQuerySvodRows::Integer(int Column) const {
    return FQuery.Fields(Column).AsInt64();
}

Currency TQuerySvodRows::Money(int Column) const {
    return FQuery.Fields(Column).AsCurrency();
}

// Row numbers are asked only of a client-side cursor; for any other the answer is -1.
int TQuerySvodRows::RowNo() const {
    return FQuery.CursorLocation() == Platform::TCursorLocation::clUseClient ? FQuery.RecNo() : -1;
}

// ProcessRows takes a negative count as unknown and then shows a busy bar instead of a share of
// the work.
int TQuerySvodRows::RowCount() const {
    return FQuery.RecordCount();
}

// Equal limits give the same shared object, so the many summaries of a build hold a pointer each
// instead of a full copy. The object must not be changed in place, since other summaries may be
// reading it.
QSharedDataPointer<TPhoneSvod::TSharedLimits> TPhoneSvod::SharedLimits(const TLimits &limits) {
    // The limits met last on this thread: a directory has few different ones.
    thread_local std::array<QSharedDataPointer<TSharedLimits>, 16> recent;
    // The sixteen slots are replaced in turn, 15 being followed by 0. Limits pushed out live on as
    // long as some summary refers to them.
    thread_local size_t next = 0;
    for (const auto &shared : recent)
        if (shared && shared.constData()->Limits == limits)
            return shared;
    QSharedDataPointer<TSharedLimits> shared(new TSharedLimits);
    shared->Limits = limits;
    recent[next] = shared;
    next = (next + 1) % recent.size();
    return shared;
}

namespace {

// A packed value takes 1, 2, 3 or 8 bytes: the two bits of its width code.
constexpr quint64 LowBits = 0x5555555555555555u;

// Values are judged as signed numbers: -1 and 127 take code 0, 128 takes code 1, and 8388608
// already takes code 3, because there is no width between 3 and 8 bytes. A quint64 sum with its
// top bit set counts as negative here but still comes back unchanged.
int CodeOf(quint64 raw) {
    const qint64 v = qint64(raw);
    if (v >= -0x80 && v < 0x80)
        return 0;
    if (v >= -0x8000 && v < 0x8000)
        return 1;
    if (v >= -0x800000 && v < 0x800000)
        return 2;
    return 3;
}

// Codes 0, 1 and 2 stand for 1, 2 and 3 bytes, and code 3 for 8.
int WidthOf(int code) {
    return code == 3 ? 8 : code + 1;
}

// The value of width bytes at p, sign-extended.
quint64 ReadPacked(const unsigned char *p, int width) {
    quint64 raw = 0;
    std::memcpy(&raw, p, size_t(width)); // little-endian: the low bytes
    if (width == 8)
        return raw;
    // Shifting left puts the sign bit of the short value on top, and the signed shift back fills
    // the upper bytes with it. For width 1 the shift is 56, and the byte FF becomes -1 instead of
    // 255.
    const int shift = 64 - 8 * width;
    return quint64(qint64(raw << shift) >> shift);
}

} // namespace

// Has a meaning for the packed form only. Unpack clears the place bits and leaves just DenseBit,
// which is masked out here, so the count is then 0.
int TSvodSums::KeptCount() const {
    return std::popcount(FUsed[0]) + std::popcount(FUsed[1] & ~DenseBit);
}

// Reads one place in either form. The packed block starts with 8-byte words of two-bit width
// codes, 32 codes a word, followed by the bytes of the non-zero values in the order of their
// places. A place without its bit in FUsed was zero when packed.
quint64 TSvodSums::Raw(int index) const {
    quint64 raw = 0;
    if (Dense()) {
        std::memcpy(&raw, FBlock + sizeof raw * size_t(index), sizeof raw);
        return raw;
    }
    const int word = index >> 6;
    const quint64 bit = quint64(1) << (index & 63);
    if (!(FUsed[word] & bit))
        return 0;
    // The value's number among those kept, and the bytes of the values before it: one byte
    // each, and one, two or seven more by the two bits of their codes.
    const int number = word == 0 ? std::popcount(FUsed[0] & (bit - 1))
                                 : std::popcount(FUsed[0]) + std::popcount(FUsed[1] & (bit - 1));
    // Rounded up to whole words: 40 kept values need 2 words, so their data starts at byte 16.
    const int words = (KeptCount() + 31) / 32;
    // Starts with one byte for each earlier value; the loop adds what the wider ones take beyond
    // that.
    int offset = number;
    int left = number;
    for (int w = 0; left > 0; ++w) {
        quint64 codes;
        std::memcpy(&codes, FBlock + sizeof codes * size_t(w), sizeof codes);
        // The mask is built only for fewer than 32 codes, because for 32 the shift would be by 64
        // bits, which C++ leaves undefined.
        const int take = std::min(left, 32);
        if (take < 32)
            codes &= (quint64(1) << (2 * take)) - 1;
        // Splits the codes into their low and high bits so that a whole word is summed without a
        // loop over values. Code 1 adds 1, code 2 adds 2, and code 3 adds 1 + 2 + 4 = 7. With
        // codes 1 and 3 before the wanted value, the offset is 2 + 2 + 2 + 4 = 10, which is 2 + 8
        // bytes.
        const quint64 low = codes & LowBits, high = (codes >> 1) & LowBits;
        offset += std::popcount(low) + 2 * std::popcount(high) + 4 * std::popcount(low & high);
        left -= take;
    }
    // The code word of the wanted value itself, read again because the loop above may have ended
    // in an earlier word and masks its copy.
    quint64 codes;
    std::memcpy(&codes, FBlock + sizeof codes * size_t(number / 32), sizeof codes);
    const int code = int((codes >> (2 * (number % 32))) & 3);
    return ReadPacked(FBlock + sizeof codes * size_t(words) + offset, WidthOf(code));
}

// Calls f(place, raw) for each non-zero value in ascending order of places, in both forms. Pack
// relies on this order being the same on every pass, and Raw on the packed bytes following it.
template <class F> void TSvodSums::ForEachKept(F f) const {
    if (Dense()) {
        for (int i = 0; i < Size; ++i) {
            quint64 raw;
            std::memcpy(&raw, FBlock + sizeof raw * size_t(i), sizeof raw);
            if (raw)
                f(i, raw);
        }
        return;
    }
    // The packed values follow the codes, one after another in the order of their places.
    const int words = (KeptCount() + 31) / 32;
    const unsigned char *data = FBlock + sizeof(quint64) * size_t(words);
    int number = 0;
    for (int word = 0; word < 2; ++word) {
        // DenseBit shares the second word with the place bits and must not be taken for a place.
        quint64 bits = FUsed[word] & (word == 1 ? ~DenseBit : ~quint64(0));
        while (bits) {
            const int bit = std::countr_zero(bits);
            // Clears the lowest set bit, the one just taken, so the loop runs once per kept value
            // and not once per place.
            bits &= bits - 1;
            quint64 codes;
            std::memcpy(&codes, FBlock + sizeof codes * size_t(number / 32), sizeof codes);
            const int width = WidthOf(int((codes >> (2 * (number % 32))) & 3));
            f(word * 64 + bit, ReadPacked(data, width));
            data += width;
            ++number;
        }
    }
}

// Turns the dense form into the packed one; a block already packed is left alone. The first pass
// finds the used places and the size, the second writes. The values 5, 300 and -70000 take 1, 2
// and 3 bytes and one code word, 14 bytes in all.
void TSvodSums::Pack() {
    if (!Dense())
        return;
    quint64 used[2] = {0, 0};
    int count = 0;
    size_t bytes = 0;
    ForEachKept([&](int i, quint64 raw) {
        used[i >> 6] |= quint64(1) << (i & 63);
        bytes += size_t(WidthOf(CodeOf(raw)));
        ++count;
    });
    const size_t words = size_t(count + 31) / 32;
    const size_t size = sizeof(quint64) * words + bytes;
    // The block is zeroed because the codes are OR-ed into their words below. With no value other
    // than zero there is no block at all, and Raw answers from the empty place bits without
    // touching it.
    unsigned char *block = size > 0 ? new unsigned char[size]() : nullptr;
    unsigned char *p = block + sizeof(quint64) * words;
    int number = 0;
    ForEachKept([&](int, quint64 raw) {
        const int code = CodeOf(raw);
        quint64 codes;
        std::memcpy(&codes, block + sizeof codes * size_t(number / 32), sizeof codes);
        codes |= quint64(code) << (2 * (number % 32));
        std::memcpy(block + sizeof codes * size_t(number / 32), &codes, sizeof codes);
        std::memcpy(p, &raw, size_t(WidthOf(code))); // little-endian: the low bytes
        p += WidthOf(code);
        ++number;
    });
    // The old block and the old bits go only now: both passes above read them, and Dense() depends
    // on DenseBit. Storing the new bits without DenseBit is what marks the block as packed.
    delete[] FBlock;
    FBlock = block;
    FUsed[0] = used[0];
    FUsed[1] = used[1];
}

namespace {

// The places of TSvodSums that hold money.
constexpr std::array<bool, SvodSum::SlotCount> MoneyPlaces = [] {
    std::array<bool, SvodSum::SlotCount> money{};
// Marks a sum as money by its declared type, so a sum added to the macro list is sorted in without
// a change here. Add needs this to choose between Currency addition and plain integer addition.
#define TARVEXA_PHONESVOD_MONEY(type, name) money[SvodSum::name] = std::is_same_v<type, Currency>;
    TARVEXA_PHONESVOD_SUMS(TARVEXA_PHONESVOD_MONEY)
#undef TARVEXA_PHONESVOD_MONEY
    for (int i = SvodSum::WeekDayCosts; i < SvodSum::SlotCount; ++i)
        money[size_t(i)] = true;
    return money;
}();

} // namespace

// This side must be dense, because Ref gives a place to write to and a packed value has no room to
// grow. The other side may be in either form and is not changed. The result stays dense.
void TSvodSums::Add(const TSvodSums &other) {
    if (!Dense())
        Unpack();
    other.ForEachKept([this](int index, quint64 raw) {
        // The first of the weekday cost places is not carried over: the walk files costs under
        // weekdays 1 to 7, so 0 belongs to no day.
        if (index == SvodSum::WeekDayCosts)
            return;
        if (MoneyPlaces[size_t(index)])
            Ref<Currency>(index) += Currency::FromRaw(qint64(raw));
        else
            Ref<quint64>(index) += raw;
    });
}

// The new block is zeroed, so places that were not kept read as 0. The old block is released after
// the copy, since ForEachKept reads it until then.
void TSvodSums::Unpack() {
    auto *dense = new unsigned char[sizeof(quint64) * Size]();
    ForEachKept([dense](int i, quint64 raw) {
        std::memcpy(dense + sizeof raw * size_t(i), &raw, sizeof raw);
    });
    delete[] FBlock;
    FBlock = dense;
    FUsed[0] = 0;
    FUsed[1] = DenseBit;
}

// A new summary starts with the shared default limits, which cost it no copy of its own. An empty
// identifier is refused with an exception.
TPhoneSvod::TPhoneSvod(const QString &SvodID) : FLimits(SharedLimits(TLimits())) {
    if (SvodID.isEmpty())
        throw TxException(QStringLiteral("Попытка создать свод с пустым идентификатором"),
                          {QStringLiteral("{6F3A471B-C599-40C6-ACA9-4B171429C699}")});
    FSvodID = SvodID;
}

TPhoneSvod::~TPhoneSvod() = default;

// Defined where TCalcLimit is a complete type, as deleting the calculator held by the unique_ptr
// requires.
TPhoneSvod::TRare::TRare() = default;
TPhoneSvod::TRare::~TRare() = default;

// Setting null on a summary that has no rare part does nothing, so none is made just to hold a
// null pointer.
void TPhoneSvod::SetCalcLimit(std::unique_ptr<CalcLimits::TCalcLimit> calc) {
    if (calc || FRare) {
        Rare().CalcLimit = std::move(calc);
        TrimRare();
    }
}

void TPhoneSvod::GetSotrudInfoFromReestr(Platform::TADOQuery &ADOReestr) {
    ReadSotrudInfo(ADOReestr, nullptr);
}

// Fills the subscriber's data and the limits, from the given Reestr when there is one, otherwise
// from the query, which Locate moves to the row found. The phone number must be set before, as the
// key comes from it.
void TPhoneSvod::ReadSotrudInfo(Platform::TADOQuery &ADOReestr, const TSvodReestr *Reestr) {
    // QString::right answers the whole text for a negative count, so the count is held at 0 or
    // above.
    const QString key = PhoneNum.right(qMax(0, Korimo::CompareDigits));
    TLimits limits = std::as_const(*this).Limits();
    const int row = Reestr ? Reestr->Find(key) : -1;
    if (!(Reestr ? row >= 0 : ADOReestr.Locate(QStringLiteral("PhoneNum10"), key))) {
        // A number outside the directory gets type "A" with all four "organisation pays" flags
        // off. The other limits and the name, department and similar fields keep the values they
        // had.
        InReestr = false;
        limits.limit_type = QStringLiteral("A");
        limits.limit_type_descript = TLimits::GetDescriptLimitType(limits.limit_type);
        limits.call_to_sotrud_pay_org = false;
        limits.call_to_partner_pay_org = false;
        limits.abon_plata_pay_org = false;
        limits.other_plata_pay_org = false;
        SetLimits(limits);
        return;
    }
    InReestr = true;
    // One reader for both sources: the column number serves the Reestr, the field name serves the
    // query on its located row.
    auto text = [&](TSvodReestr::TText column, const char *name) {
        return Reestr ? Reestr->Text(row, column)
                      : ADOReestr.FieldByName(QString::fromLatin1(name)).AsString();
    };
    SetPhoneAliasFromAnySprav(text(TSvodReestr::Alias, "Alias"));
    SetSotrudName(PhoneAliasFromAnySprav());
    SetDepartment(text(TSvodReestr::Department, "Department"));
    SetPosit(text(TSvodReestr::Posit, "Posit"));
    SetEmail(text(TSvodReestr::EMail, "EMail"));
    SetTabelNum(text(TSvodReestr::TabelNum, "TabelNum"));
    SetSvodComment(text(TSvodReestr::SvodComment, "SvodComment"));
    SetComments(text(TSvodReestr::Comments, "Comments"));
    if (Reestr)
        limits = Reestr->Limits(row);
    else
        limits.SetByDataBase(ADOReestr);
    SetLimits(limits);
}

void TPhoneSvod::CalcSvodForPhone(const QString &PhoneNum, const QStringList &ServTypes,
                                  Platform::TADOQuery &ADOReestr, Platform::TADOQuery &ADODetail,
                                  Currency NDS_FACTOR, int LastDigits, bool UseTotalPlataFromDetail,
                                  const TSvodSettings &Settings) {
    // Only adapts the query to the row interface; the walk moves the caller's query forward.
    TQuerySvodRows rows(ADODetail);
    CalcSvodForPhone(PhoneNum, ServTypes, ADOReestr, rows, NDS_FACTOR, LastDigits,
                     UseTotalPlataFromDetail, Settings);
}

void TPhoneSvod::CalcSvodForPhone(const QString &PhoneNum, const QStringList &ServTypes,
                                  Platform::TADOQuery &ADOReestr, TSvodRowSource &ADODetail,
                                  Currency NDS_FACTOR, int LastDigits, bool UseTotalPlataFromDetail,
                                  const TSvodSettings &Settings, const TSvodRowAids &Aids) {
    Q_UNUSED(LastDigits) // the directory lookups compare by CompareDigits, which callers pass
    try {
        // Kept in the object because CalcLimit_GetResult passes it to the calculator after the
        // rows.
        FUseTotalPlataFromDetail = UseTotalPlataFromDetail;
        this->PhoneNum = PhoneNum;
        // The steps depend on each other: the directory gives the limit type, the type chooses the
        // calculator, and the calculator needs its limits before the first row and can give a
        // result only after the last one.
        ReadSotrudInfo(ADOReestr, Aids.Reestr);
        auto calc = TLimits::CreateClassCalcLimit(std::as_const(*this).Limits().limit_type);
        Rare().CalcLimit = std::move(calc);
        CalcLimit_SetLimits();
        ProcessRows(ServTypes, ADOReestr, ADODetail, NDS_FACTOR, Settings, Aids);

        // The call requires both totals but they are not kept. The total stored below comes from
        // the summary's own sums, calls plus the two kinds of charges; total_plata, nds_plata and
        // calls_plata are not part of it.
        Currency totalCalculated, totalFromDetail;
        CalcLimit_GetResult(na_sotrudnika_with_abon_and_other_Ref(),
                            na_organizaciyu_with_abon_and_other_Ref(), totalCalculated,
                            totalFromDetail);
        TotalMoneyCalculated_with_abon_and_other_Ref() =
            TotalMoney_only_calls() + abon_plata() + other_plata();
        // Packed only after the last sum has been written; until here the sums are changed in
        // place.
        FSums.Pack();
        // Made again when asked (CalcLimit): a build of many phones keeps none per phone.
        FRare->CalcLimit.reset();
        TrimRare();
        // Set last, so a summary that failed on the way does not count as calculated, and
        // CalcLimit makes no new calculator for it.
        FCalculated = true;
    } catch (const std::exception &e) {
        // Adds the phone number to the message and passes the original exception on as the cause.
        throw TxException::CreateFmt(QStringLiteral("Ошибка при расчете лимита для номера %s "),
                                     {Rtl::OutsideText(PhoneNum)},
                                     {QStringLiteral("{BA385ED3-B506-4778-B0D4-5871D662DE87}")},
                                     &e);
    }
}

// Reads the rows of one phone from the current position of the source and stops on the first row
// of another phone without passing it. The next summary can go on from there, provided that the
// rows of a phone stand together.
void TPhoneSvod::ProcessRows(const QStringList &ServTypes, Platform::TADOQuery &ADOReestr,
                             TSvodRowSource &ADODetail, Currency NDS_FACTOR,
                             const TSvodSettings &Settings, const TSvodRowAids &Aids) {
    using AbcDefDecoder::TAbcDefDecoder;
    // Without rows the columns are not looked up at all, so an empty source needs none of them.
    if (ADODetail.Eof())
        return;
    const TDetailColumns col(ADODetail);

    TCallInfo call;
    QString month; // the first six characters of call.CallDateTime
    thread_local TTextPool pool;
    thread_local TOperKeys operKeys;
    const quint64 operSummary = operKeys.Start();
    QString alias;
    Currency payWorker, payEmployer;
    QString payReason;
    QElapsedTimer ownPump;
    // A timer passed in by the caller keeps running over many summaries. With its own timer, each
    // summary would process window messages on its first row, however few rows it has.
    QElapsedTimer &pumpTimer = Aids.Pump ? *Aids.Pump : ownPump;
    int rowNo = 0;

    for (; !ADODetail.Eof(); ADODetail.Next()) {
        // The IsText test comes first, and the case-blind comparison runs only when it fails. The
        // row that ends the loop is not counted and stays current.
        if (col.PhoneNum >= 0 && !ADODetail.IsText(col.PhoneNum, PhoneNum) &&
            ADODetail.Text(col.PhoneNum).compare(PhoneNum, Qt::CaseInsensitive) != 0)
            break;
        ++rowNo;
        // A timer not yet started is invalid, so the first row is always reported.
        if (!pumpTimer.isValid() || pumpTimer.elapsed() >= PumpIntervalMs) {
            pumpTimer.start();
            if (Aids.Progress) {
                if (ADODetail.RowCount() >= 0)
                    Aids.Progress->Progress2(ADODetail.RowNo(), ADODetail.RowCount());
                else
                    Aids.Progress->Progress2(rowNo, 0); // row count unknown: busy bar
            } else {
                QCoreApplication::processEvents();
            }
        }

        // For "20240315101500" the call carries "20240315" as its date and the month is "202403".
        // The full text is kept for the weekday and hour; the day is a view into it and must not
        // outlive it.
        const QString fullDateTime = ADODetail.Text(col.CallDateTime);
        // Rows in date order mostly repeat the day of the row before: its text is kept.
        const QStringView day = QStringView(fullDateTime).left(8).trimmed();
        // The first row always enters, so month is set even when that row has no date.
        if (rowNo == 1 || day.isEmpty() || day != call.CallDateTime) {
            // Shared with the other summaries: DateBegin, DateEnd and Monthes keep these texts.
            call.CallDateTime = pool.Get(day);
            month = pool.Get(QStringView(call.CallDateTime).left(6));
        }
        if (!call.CallDateTime.isEmpty()) {
            // Dates written as yyyymmdd sort as text in date order. The period is taken before the
            // service filter, so rows that are filtered out later widen it too.
            if (DateBegin.isEmpty() || DateBegin.Text() > call.CallDateTime)
                DateBegin = call.CallDateTime;
            if (DateEnd.isEmpty() || DateEnd.Text() < call.CallDateTime)
                DateEnd = call.CallDateTime;
        }

        call.AbonentPrep = ADODetail.Text(col.AbonentPrep);
        // The letter found here sorts the counterpart: S for a worker, P for a partner, K for a
        // known number. With any other letter all three flags below stay false and the row counts
        // as personal.
        call.phone_type = Aids.Reestr ? Aids.Reestr->TypeOf(call.AbonentPrep)
                                      : Common::ReestrPhoneType(ADOReestr, call.AbonentPrep, alias);
        call.Direction = ADODetail.Text(col.Direction);
        call.ServicePrep = ADODetail.Text(col.ServicePrep);
        call.Service = pool.Get(ADODetail.Text(col.Service));
        if (col.ZonePC >= 0)
            call.ZonePC = ADODetail.Text(col.ZonePC);
        if (col.ZoneVTK >= 0)
            call.ZoneVTK = ADODetail.Text(col.ZoneVTK);
        call.local_MG_roum = ADODetail.Text(col.local_MG_roum);
        // The calculators and the billed minutes take 32 bits; the sums the stored value.
        const qint64 storedDuration = ADODetail.Integer(col.Duration);
        call.Duration = TCallInfo::DurationOf(storedDuration);
        Currency cost = ADODetail.Money(col.Cost);

        call.Abonent_IsWorker = call.phone_type == QLatin1Char('S');
        call.Abonent_IsPartner = !call.Abonent_IsWorker && call.phone_type == QLatin1Char('P');
        call.Abonent_IsKnown = !call.Abonent_IsWorker && !call.Abonent_IsPartner &&
                               call.phone_type == QLatin1Char('K');

        // The correction changes the cost in place and has to come before the factor. From here on
        // the calculator, the lists and the sums all use the same multiplied cost.
        CommonMethods::CorrectBalanceByConstant(cost);
        cost = cost * NDS_FACTOR;
        call.Cost = cost;

        // Every row reaches the calculator, before the service filter and the row tests.
        CalcLimit_ProcessCall(call, payWorker, payEmployer, payReason);

        const QString &servicePrep = call.ServicePrep;
        // Charges pass the service filter whatever it names; usage rows must have their service in
        // ServTypes, compared without regard to case. An empty filter lets everything through.
        const bool isPlata = CommonMethods::IsItPlata(servicePrep);
        if (!ServTypes.isEmpty() && !isPlata &&
            !ServTypes.contains(call.Service, Qt::CaseInsensitive))
            continue;

        // A charge is listed under its code in ServicePrep, a usage row under the name of its
        // service.
        Services.Add(isPlata ? servicePrep : call.Service, Types::TDoubleClass{cost});

        // The decoder's answer depends on the number, category and cost only: one question
        // serves both uses of a usage row.
        AbcDefDecoder::TOperatorRegionIcon oper;
        if (!isPlata) {
            oper = TAbcDefDecoder::GetOperator(call.AbonentPrep, servicePrep, cost);
            Types::TNameCountCostClass fresh;
            fresh.icon = oper.icon;
            const int i =
                operKeys.IndexOfOrAdd(operSummary, OperAndReg, oper.OperName, oper.Region, fresh);
            // Count and cost are added to the item in place, while fresh only carries the icon for
            // a pair that is new to the list.
            Types::TNameCountCostClass &item = OperAndReg.Objects(i);
            item.count += 1;
            IncCurrency(item.cost, cost);
        }

        {
            // The month is entered for each row that gets here, so one whose only row is
            // TOTAL_PLATA is listed without that row raising its count or cost. Rows without a
            // date go under an empty month.
            const int i = Monthes.IndexOfOrAdd(month);
            if (!isPlata || servicePrep == QLatin1String("ABON_PLATA") ||
                servicePrep == QLatin1String("OTHER_PLATA")) {
                Types::TNameCountCostClass &item = Monthes.Objects(i);
                item.count += 1;
                IncCurrency(item.cost, cost);
            }
        }

        // Charges. The old code "PLATA" is a subscription fee.
        if (servicePrep == QLatin1String("PLATA") || servicePrep == QLatin1String("ABON_PLATA")) {
            IncCurrency(abon_plata_Ref(), cost);
            continue;
        }
        if (servicePrep == QLatin1String("OTHER_PLATA")) {
            IncCurrency(other_plata_Ref(), cost);
            continue;
        }
        if (servicePrep == QLatin1String("TOTAL_PLATA")) {
            IncCurrency(total_plata_Ref(), cost);
            continue;
        }
        if (servicePrep == QLatin1String("NDS_PLATA")) {
            IncCurrency(nds_plata_Ref(), cost);
            continue;
        }
        if (servicePrep == QLatin1String("CALLS_PLATA")) {
            IncCurrency(calls_plata_Ref(), cost);
            continue;
        }

        // By now the row has been counted in Services, OperAndReg and Monthes and has reached the
        // calculator, so this setting only keeps it out of the sums below.
        if (Settings.IgnoreEmptyAbonentAndNullCost && call.AbonentPrep.isEmpty() &&
            cost == Currency())
            continue;

        const bool isCall = servicePrep == QLatin1String("CALL");
        const bool isSms = servicePrep == QLatin1String("SMS");
        const bool isInternet = servicePrep == QLatin1String("INTERNET");
        const bool inp = call.Direction == QLatin1String("I");
        const bool out = call.Direction == QLatin1String("O");
        const QString &zone = call.local_MG_roum;
        // The full stored value and not the 32-bit one of the call, because for internet rows it
        // holds bytes.
        const quint64 duration = quint64(storedDuration);

        // IsItCall decides what belongs to the overall calls count and money, while isCall is the
        // narrower test for the code CALL that guards the sums of seconds further down.
        if (CommonMethods::IsItCall(servicePrep)) {
            TotalCallsCount_Ref() += 1;
            IncCurrency(TotalMoney_only_calls_Ref(), cost);
            int weekDay = 0, hour = 0;
            // Dates in any other form take the slower general conversion, which gives the weekday
            // and hour in the same numbering.
            if (!FastWeekDayAndHour(fullDateTime, weekDay, hour)) {
                const Rtl::TDateTime dt = CommonMethods::SQLDateTimeToDateTime(fullDateTime);
                weekDay = Rtl::DayOfTheWeek(dt);
                int minute = 0, second = 0, msec = 0;
                Rtl::DecodeTime(dt, hour, minute, second, msec);
            }
            IncCurrency(WeekDays_Cost()[weekDay], cost);
            IncCurrency(Hours_Cost()[hour], cost);
            // The money of each row goes to exactly one sum of the weekday pair and one of the
            // hour pair, so either pair adds up to the money of all calls.
            IncCurrency(CommonMethods::IsWorkWeekDay(weekDay) ? WeekDays_Work_Ref()
                                                              : WeekDays_Rest_Ref(),
                        cost);
            IncCurrency(CommonMethods::IsWorkWeekHour(weekDay, hour) ? Hours_Work_Ref()
                                                                     : Hours_Rest_Ref(),
                        cost);
            if (servicePrep == QLatin1String("OTHER"))
                IncCurrency(UnknownService_Money_Ref(), cost);
            if (inp)
                InpCallsCount_Ref() += 1;
            if (out)
                OutCallsCount_Ref() += 1;
        }

        // Any cost other than zero makes the call a paid one here, a negative one included. The
        // short numbers below ask for a cost above zero instead.
        if (inp && isCall) {
            Total_Inp_Sec_Ref() += duration;
            Total_Inp_Sec_Count_Ref() += 1;
            if (cost != Currency())
                Total_Inp_Sec_Count_Payed_Ref() += 1;
            IncCurrency(Total_Inp_Sec_Money_Ref(), cost);
        }
        if (out && isCall) {
            Total_Out_Sec_Ref() += duration;
            Total_Out_Sec_Count_Ref() += 1;
            if (cost != Currency())
                Total_Out_Sec_Count_Payed_Ref() += 1;
            IncCurrency(Total_Out_Sec_Money_Ref(), cost);
            // Both kinds of billed time are rounded call by call and then added; rounding the
            // finished total would give a different figure.
            Total_Out_Sec_RoundBySecAfter60_Ref() +=
                quint64(qint64(CommonMethods::CalcRound_After60(call.Duration)));
            Total_Out_Sec_RoundByMinutes_Ref() +=
                quint64(qint64(CommonMethods::CalcRound_Minutes(call.Duration)));
        }

        // Only a charge with a code not handled above gets here, and the decoder has not been
        // asked about it yet. Usage rows already have their answer.
        if (isPlata)
            oper = TAbcDefDecoder::GetOperator(call.AbonentPrep, servicePrep, cost);
        if (oper.IsServiceOrShort) {
            ShortNumbers_Count_Ref() += 1;
            if (cost > Currency()) {
                ShortNumbers_Count_Payed_Ref() += 1;
                IncCurrency(ShortNumbers_Cost_Ref(), cost);
            }
            // Every row of a short or service number is listed with its cost, free ones included,
            // whereas the paid count and money above take only costs above zero.
            ShortNumbers.Add(pool.Get(call.AbonentPrep), Types::TDoubleClass{cost});
        }

        if (isCall && zone == QLatin1String("LOCAL")) {
            if (inp) {
                Local_Inp_Sec_Ref() += duration;
                IncCurrency(Local_Inp_Money_Ref(), cost);
            }
            if (out) {
                Local_Out_Sec_Ref() += duration;
                IncCurrency(Local_Out_Money_Ref(), cost);
            }
        }
        if (isSms) {
            if (inp) {
                SMS_Inp_Count_Ref() += 1;
                IncCurrency(SMS_Inp_Money_Ref(), cost);
            }
            if (out) {
                SMS_Out_Count_Ref() += 1;
                IncCurrency(SMS_Out_Money_Ref(), cost);
            }
        }
        if (isInternet) {
            if (inp) {
                Internet_Inp_Bytes_Ref() += duration;
                IncCurrency(Internet_Inp_Money_Ref(), cost);
            }
            if (out) {
                Internet_Out_Bytes_Ref() += duration;
                IncCurrency(Internet_Out_Money_Ref(), cost);
            }
        }
        // Direction is not asked: all calls of this zone go into the same two sums.
        if (isCall && zone == QLatin1String("MG")) {
            MG_Out_Sec_Ref() += duration;
            IncCurrency(MG_Out_Money_Ref(), cost);
        }
        // Roaming rows are added here on top of the sums above, so a roaming internet row is also
        // part of the Internet sums. The sums by zone and by service therefore overlap and must
        // not be added together. Rouming_Total_Money takes each roaming row, whatever its service
        // or direction.
        if (zone == QLatin1String("ROUM")) {
            if (isCall) {
                if (inp) {
                    Rouming_Inp_Sec_Ref() += duration;
                    IncCurrency(Rouming_Inp_Sec_Money_Ref(), cost);
                }
                if (out) {
                    Rouming_Out_Sec_Ref() += duration;
                    IncCurrency(Rouming_Out_Sec_Money_Ref(), cost);
                }
            } else if (isInternet) {
                Rouming_Bytes_Ref() += duration;
                IncCurrency(Rouming_Bytes_Money_Ref(), cost);
            } else if (isSms) {
                if (inp) {
                    Rouming_Inp_SMS_Count_Ref() += duration;
                    IncCurrency(Rouming_Inp_SMS_Money_Ref(), cost);
                }
                if (out) {
                    Rouming_Out_SMS_Count_Ref() += duration;
                    IncCurrency(Rouming_Out_SMS_Money_Ref(), cost);
                }
            } else {
                if (inp)
                    IncCurrency(Rouming_Inp_UnknownService_Money_Ref(), cost);
                if (out)
                    IncCurrency(Rouming_Out_UnknownService_Money_Ref(), cost);
            }
            IncCurrency(Rouming_Total_Money_Ref(), cost);
        }

        // Adds a row to the five sums of one kind of counterpart. Seconds grow for calls only,
        // since the duration of an internet row is bytes; money grows for every service. The total
        // also takes rows without a known direction.
        auto counterpart = [&](quint64 &inpSec, Currency &inpMoney, quint64 &outSec,
                               Currency &outMoney, Currency &totalMoney) {
            if (inp) {
                if (isCall)
                    inpSec += duration;
                IncCurrency(inpMoney, cost);
            }
            if (out) {
                if (isCall)
                    outSec += duration;
                IncCurrency(outMoney, cost);
            }
            IncCurrency(totalMoney, cost);
        };
        // At most one of the three flags is set, so a row reaches one kind of counterpart or the
        // personal sums, never two.
        if (call.Abonent_IsWorker)
            counterpart(Sotrud_Inp_Sec_Ref(), Sotrud_Inp_Money_Ref(), Sotrud_Out_Sec_Ref(),
                        Sotrud_Out_Money_Ref(), Sotrud_Total_Money_Ref());
        if (call.Abonent_IsPartner)
            counterpart(Partner_Inp_Sec_Ref(), Partner_Inp_Money_Ref(), Partner_Out_Sec_Ref(),
                        Partner_Out_Money_Ref(), Partner_Total_Money_Ref());
        if (call.Abonent_IsKnown)
            counterpart(Known_Inp_Sec_Ref(), Known_Inp_Money_Ref(), Known_Out_Sec_Ref(),
                        Known_Out_Money_Ref(), Known_Total_Money_Ref());
        // Personal rows are not split by direction. Internet money is left out here, though the
        // row has already been counted in the Internet sums.
        if (!call.Abonent_IsWorker && !call.Abonent_IsPartner && !call.Abonent_IsKnown) {
            if (isCall)
                Personal_Total_Sec_Ref() += duration;
            if (!isInternet)
                IncCurrency(Personal_Total_Money_Ref(), cost);
        }
    }
    // A build keeps every phone's summary: no room is left over in its lists.
    Services.Squeeze();
    OperAndReg.Squeeze();
    ShortNumbers.Squeeze();
    Monthes.Squeeze();
}

// After a calculation the calculator is gone and a new one of the same type is made on the first
// request. The new one has been given neither limits nor calls, so CalcLimit_SetLimits has to come
// before any calls are put to it. Null is answered when the summary was not calculated and no
// calculator was set.
CalcLimits::TCalcLimit *TPhoneSvod::CalcLimit() const {
    if ((!FRare || !FRare->CalcLimit) && FCalculated) {
        auto calc = TLimits::CreateClassCalcLimit(Limits().limit_type);
        Rare().CalcLimit = std::move(calc);
    }
    return FRare ? FRare->CalcLimit.get() : nullptr;
}

void TPhoneSvod::RequireCalcLimit() const {
    // The check also makes the calculator when it can, which is why the methods below may use
    // FRare->CalcLimit directly afterwards.
    if (!CalcLimit())
        throw TxException(QStringLiteral("Калькулятор лимитов не создан: свод \"") + FSvodID +
                              QStringLiteral("\" не рассчитан"),
                          {QStringLiteral("{22BAF554-CA90-48F3-B5D0-591DC7BCE25A}")});
}

void TPhoneSvod::CalcLimit_SetLimits() {
    try {
        RequireCalcLimit();
        const TLimits &l = std::as_const(*this).Limits();
        // The built-in calculators take the limits without the maps.
        if (CalcLimit()->SetLimits(l))
            return;
        // The type decides which values are sent but is not sent itself: the calculator was
        // created for that type and has to know what to expect.
        const QString &t = l.limit_type;
        TSimpleJSON request;
        // Type N sends only the two flags for charges, F sends no flags, and the other types send
        // all four.
        auto flags = [&](bool withSotrudAndPartner) {
            request.AddBool(P::abon_plata_pay_org, l.abon_plata_pay_org);
            request.AddBool(P::other_plata_pay_org, l.other_plata_pay_org);
            if (withSotrudAndPartner) {
                request.AddBool(P::call_to_sotrud_pay_org, l.call_to_sotrud_pay_org);
                request.AddBool(P::call_to_partner_pay_org, l.call_to_partner_pay_org);
            }
        };
        if (t == QLatin1String("A")) {
            flags(true);
        } else if (t == QLatin1String("N")) {
            flags(false);
        } else if (t == QLatin1String("F")) {
            request.AddInt(P::limit, l.limit_money_Full);
        } else if (t == QLatin1String("T")) {
            flags(true);
            request.AddInt(P::limit, l.limit_money_Total);
        } else if (t == QLatin1String("M")) {
            flags(true);
            request.AddInt(P::limit_Local, l.limit_money_Local);
            request.AddInt(P::limit_MG, l.limit_money_MG);
            request.AddInt(P::limit_rouming, l.limit_money_rouming);
            request.AddInt(P::limit_SMS, l.limit_money_SMS);
            request.AddInt(P::limit_Internet, l.limit_money_Internet);
        } else if (t == QLatin1String("V")) {
            // Volumes go under the same names as the money limits of type M, so only the type of
            // the calculator tells which of the two a number is.
            flags(true);
            request.AddInt(P::limit_Local, l.limit_volume_Local);
            request.AddInt(P::limit_MG, l.limit_volume_MG);
            request.AddInt(P::limit_rouming, l.limit_volume_rouming);
            request.AddInt(P::limit_SMS, l.limit_volume_SMS);
            request.AddInt(P::limit_Internet, l.limit_volume_Internet);
        } else {
            // Thrown before anything is sent; the handler below wraps it like any other failure of
            // this step.
            throw TxException::CreateFmt(
                QStringLiteral("Не удалось распознать лимит типа \"%s\""), {Rtl::OutsideText(t)},
                {QStringLiteral("{F0D97D72-EC80-42D6-85D8-CA2238ED0590}")});
        }
        request.AddString(P::ID, CallRequestId());
        request.AddString(P::NAME, P::CMD_SetLimits);
        TSimpleJSON response;
        // FRare exists here, because RequireCalcLimit above has made sure of a calculator.
        Exchange(*FRare->CalcLimit, request, response);
        CheckResponse(request, response, QStringLiteral("{E1E952F7-2060-42AC-9A4A-870F35605232}"),
                      QStringLiteral("{7C8265E4-6C29-4D04-AD9D-071B7F63B080}"));
    } catch (const std::exception &e) {
        // Names the failed step and keeps the original exception as the cause. CalcSvodForPhone
        // then adds the phone number around it.
        throw TxException(QStringLiteral("Ошибка при установке лимита"),
                          {QStringLiteral("{174485E3-5BD4-4492-93CC-543F71CC4B89}")}, &e);
    }
}

// Asks the calculator who pays for one row. Calls go to it one at a time in the order of the rows,
// and the limits must have been set first.
void TPhoneSvod::CalcLimit_ProcessCall(const TCallInfo &CallInfo, Currency &PayWorker,
                                       Currency &PayEmployer, QString &PayReason) {
    RequireCalcLimit();
    // The built-in calculators answer the same question without the maps.
    if (FRare->CalcLimit->ProcessCall(CallInfo, PayReason, PayWorker, PayEmployer))
        return;
    // Reused from call to call: a summary asks once per row.
    thread_local TSimpleJSON request;
    thread_local TSimpleJSON response;
    CallInfo.ToJSON(request);
    request.AddString(P::ID, CallRequestId());
    request.AddString(P::NAME, P::CMD_ProcessCall);
    Exchange(*FRare->CalcLimit, request, response);
    // The shares are read only after the ID and status have been checked, so an answer to another
    // request cannot be booked to this row.
    CheckResponse(request, response, QStringLiteral("{C35D383A-13C2-433D-8DB0-E596C8D105F2}"),
                  QStringLiteral("{9FFF86AD-632A-41E6-B2FF-C2460567067F}"));
    PayWorker = response.AsCurrency(P::PayWorker);
    PayEmployer = response.AsCurrency(P::PayEmployer);
    PayReason = response.AsString(P::PayReason);
}

// Takes the result over all calls given to the current calculator. CalcSvodForPhone must ask
// before it releases the calculator, since one made later has seen none of those calls.
void TPhoneSvod::CalcLimit_GetResult(Currency &PayWorker, Currency &PayEmployer,
                                     Currency &TotalCalculated, Currency &TotalFromDetail) {
    RequireCalcLimit();
    if (CalcLimit()->GetResult(FUseTotalPlataFromDetail, PayWorker, PayEmployer, TotalCalculated,
                              TotalFromDetail))
        return;
    TSimpleJSON request;
    request.AddBool(P::UseTotalPlataFromDetail, FUseTotalPlataFromDetail);
    request.AddString(P::ID, CallRequestId());
    request.AddString(P::NAME, P::CMD_GetResult);
    TSimpleJSON response;
    Exchange(*FRare->CalcLimit, request, response);
    CheckResponse(request, response, QStringLiteral("{A2A2D227-DBEA-430B-A0F2-044C96651418}"),
                  QStringLiteral("{1B0DFAAF-802D-4535-9107-2645D46669C6}"));
    PayWorker = response.AsCurrency(P::PayWorker);
    PayEmployer = response.AsCurrency(P::PayEmployer);
    TotalCalculated = response.AsCurrency(P::TotalCalculated);
    TotalFromDetail = response.AsCurrency(P::TotalFromDetail);
}

// Adds another summary to this one, for totals over several phones. The sums, OperAndReg and
// Monthes are merged; services, short numbers and the period are left as they are. The sums of
// this summary are unpacked by it, those of the other are only read.
void TPhoneSvod::IncPhoneSvod(const TPhoneSvod &PhoneSvod) {
    // Every sum, the money by weekday and by hour with them.
    FSums.Add(PhoneSvod.FSums);

    // Items merged by text; the months keep no icon.
    const auto merge =
        []<bool InlineOne>(TSvodList<Types::TNameCountCostClass, InlineOne> &into,
                           const TSvodList<Types::TNameCountCostClass, InlineOne> &from,
                           bool icon) {
            for (int i = 0; i < from.Count(); ++i) {
                const Types::TNameCountCostClass &other = from.Objects(i);
                // Finds the item with the same text or adds one, so a text present in both
                // summaries ends up as a single item with the counts and costs added.
                Types::TNameCountCostClass &item = into.Objects(into.IndexOfOrAddFrom(from, i));
                item.count += other.count;
                item.cost += other.cost;
                // The icon comes from the summary merged last.
                if (icon)
                    item.icon = other.icon;
            }
        };
    merge(OperAndReg, PhoneSvod.OperAndReg, true);
    merge(Monthes, PhoneSvod.Monthes, false);
}

} // namespace Korimo::Classes::CalcPhoneSvod
