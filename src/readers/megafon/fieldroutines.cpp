/*
 * Turns the cell texts of call-detail reports into the values of a call record: date-times as
 * fourteen digits, durations and volumes as 32-bit counts, and the category, zone and direction
 * codes. The overloads taking views settle the common shapes without building a string and hand
 * the rest to the QString routines, which decide odd input and raise the errors, so the two must
 * agree wherever both apply. The classifying routines lower their text through a small per-thread
 * cache and then look for words in a fixed order, where the first or the last hit decides. Values
 * that cannot be used raise a TxException quoting the text, with an identifier for the place that
 * raised it.
 */
#include "readers/megafon/fieldroutines.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/charscan.h"
#include "import/lowertext.h"
#include "import/simpleexpr.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace Korimo::Loaders::Megafon::FieldRoutines {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;

namespace {

const QString DateTimeMessage = QStringLiteral("%s неверная дата и время");
const QString DurationMessage =
    QStringLiteral("%s - неправильное значение \"Продолжительность звонка\"");

// Being noreturn lets the callers end in this call without a return statement after it.
[[noreturn]] void RaiseDateTime(const QString &Text, const char *guid) {
    throw TxException::CreateFmt(DateTimeMessage, {Rtl::OutsideText(Text)},
                                 {QString::fromLatin1(guid)});
}

[[noreturn]] void RaiseDuration(const QString &Text, const char *guid) {
    throw TxException::CreateFmt(DurationMessage, {Rtl::OutsideText(Text)},
                                 {QString::fromLatin1(guid)});
}

// The text that must be a 64-bit integer.
QString CheckedDateTime(const QString &Text, const QString &Digits, const char *guid) {
    // Up to 18 ASCII digits always make a 64-bit integer.
    bool digitsOnly = !Digits.isEmpty() && Digits.size() <= 18;
    for (qsizetype k = 0; digitsOnly && k < Digits.size(); ++k)
        digitsOnly = Digits[k] >= QLatin1Char('0') && Digits[k] <= QLatin1Char('9');
    if (digitsOnly)
        return Digits;
    // Only whether the text parses matters: the value is dropped and the characters themselves are
    // returned.
    qint64 value = 0;
    if (!Rtl::TryStrToInt64(Digits, value))
        RaiseDateTime(Text, guid);
    return Digits;
}

// The characters of t at the given 0-based positions, joined.
QString Pick(const QString &t, std::initializer_list<qsizetype> at) {
    // Every position must lie inside t, so callers check the length first. The buffer starts
    // uninitialized and the loop fills it completely, one character per position.
    QString out(qsizetype(at.size()), Qt::Uninitialized);
    QChar *d = out.data();
    for (const qsizetype i : at)
        *d++ = t[i];
    return out;
}

// "04.07.14 09:05:30" gives "20140704090530". The two leading zeros in the list only reserve room
// for the century, which is written over them. The separators are not looked at.
QString FromSeventeen(const QString &t) {
    QString out = Pick(t, {0, 0, 6, 7, 3, 4, 0, 1, 9, 10, 12, 13, 15, 16});
    out[0] = QLatin1Char('2');
    out[1] = QLatin1Char('0');
    return out;
}

// "04.07.2014 09:05:30" gives "20140704090530"; the year is taken whole from positions 6 to 9.
QString FromNineteen(const QString &t) {
    return Pick(t, {6, 7, 8, 9, 3, 4, 0, 1, 11, 12, 14, 15, 17, 18});
}

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A run of ASCII digits as a number; false when empty or not digits only.
bool Digits(QStringView s, qint64 &value) {
    // Nine digits at most keep the value, and its products with the factors used here, far inside
    // 64 bits. A longer run is refused even when it is all zeros.
    if (s.isEmpty() || s.size() > 9)
        return false;
    value = 0;
    for (const QChar c : s) {
        if (!IsDigit(c))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    return true;
}

// h:mm:ss or hh:mm:ss, minutes and seconds 0..59.
bool ClockOfThreeParts(const QString &t, quint32 &seconds) {
    const qsizetype first = t.indexOf(QLatin1Char(':'));
    // With the first colon at 1 or 2, the length test leaves room for exactly ":mm:ss" after the
    // hours, so the reads below stay inside the text. "1:02:03" has its colon at 1 and length 7,
    // and gives 3600 + 120 + 3 = 3723.
    if (first < 1 || first > 2 || t.size() != first + 6 || t[first + 3] != QLatin1Char(':'))
        return false;
    qint64 h = 0, m = 0, s = 0;
    if (!Digits(QStringView(t).first(first), h) || !Digits(QStringView(t).mid(first + 1, 2), m) ||
        !Digits(QStringView(t).mid(first + 4, 2), s) || m > 59 || s > 59)
        return false;
    seconds = quint32(h * 3600 + m * 60 + s);
    return true;
}

// The first "dd:dd" of the text, as minutes and seconds.
bool FirstMinutesSeconds(const QString &t, quint32 &seconds) {
    // The pair may stand anywhere in the text, and neither half is limited to 59: "75:30" gives 75
    // * 60 + 30 = 4530.
    for (qsizetype i = 0; i + 5 <= t.size(); ++i) {
        if (IsDigit(t[i]) && IsDigit(t[i + 1]) && t[i + 2] == QLatin1Char(':') &&
            IsDigit(t[i + 3]) && IsDigit(t[i + 4])) {
            const int m = (t[i].unicode() - '0') * 10 + (t[i + 1].unicode() - '0');
            const int s = (t[i + 3].unicode() - '0') * 10 + (t[i + 4].unicode() - '0');
            seconds = quint32(m * 60 + s);
            return true;
        }
    }
    return false;
}

// A time of day h[:m[:s]] with ":" whatever the separators: hours 0..23, minutes and
// seconds 0..59.
bool TimeOfDay(const QString &t, quint32 &seconds) {
    static const qint64 limits[3] = {23, 59, 59};
    static const qint64 factors[3] = {3600, 60, 1};
    qint64 total = 0;
    qsizetype from = 0;
    for (int part = 0;; ++part) {
        // A fourth part is refused. An empty part, as after a trailing colon, fails in Digits, so
        // "00:5:07" passes with 307 but "00:5:" does not.
        if (part == 3)
            return false;
        qsizetype end = t.indexOf(QLatin1Char(':'), from);
        if (end < 0)
            end = t.size();
        qint64 v = 0;
        if (!Digits(QStringView(t).mid(from, end - from), v) || v > limits[part])
            return false;
        total += v * factors[part];
        if (end == t.size())
            break;
        from = end + 1;
    }
    seconds = quint32(total);
    return true;
}

// Whether text holds word (the short texts of a row need no search tables).
bool Contains(const QString &text, const char16_t *word) {
    // The comparison is exact, so the text must be lowered already and the words given in lower
    // case.
    return std::u16string_view(reinterpret_cast<const char16_t *>(text.constData()),
                               size_t(text.size()))
               .find(word) != std::u16string_view::npos;
}

// The readers hand the same texts to several routines in a row: the last two texts are
// lowered once. Holding a text keeps its data from being reused for another one.
QString Lower(const QString &s) {
    // A hit is recognised by data address and length, not by comparing characters, so an equal
    // text stored elsewhere is simply lowered again. Two slots suffice for a routine that lowers a
    // number and a service by turns, and being per thread they need no lock.
    static thread_local QString texts[2], lowered[2];
    static thread_local int next = 0;
    for (int k = 0; k < 2; ++k)
        if (s.constData() == texts[k].constData() && s.size() == texts[k].size())
            return lowered[k];
    texts[next] = s;
    lowered[next] = Korimo::Loaders::LowerText(s);
    // The slot just filled is remembered before next moves on to the other one, which holds the
    // older text.
    const int k = next;
    next = 1 - next;
    return lowered[k];
}

// The part of the text before the first occurrence of word; empty when it does not occur.
QString Before(const QString &text, const QString &word) {
    const qsizetype at = text.indexOf(word);
    return at < 0 ? QString() : text.left(at);
}

// Text serves only the error message. The value arrives as 64 bits so that a product too large for
// the result is still seen here instead of wrapping.
quint32 InRange(qint64 value, const QString &Text, const char *guid) {
    if (value < 0 || value > qint64(std::numeric_limits<quint32>::max()))
        RaiseDuration(Text, guid);
    return quint32(value);
}

// The integer before word, which must parse, times factor.
quint32 IntegerBefore(const QString &text, const QString &word, qint64 factor) {
    // Text is expected in lower case, like word. The count is widened to 64 bits before the
    // multiplication, so a factor of 1024 cannot overflow it.
    const qint64 v = Rtl::StrToInt(Before(text, word));
    return InRange(v * factor, text, "{C2FF5818-8E3C-487B-AF8B-936F63A95830}");
}

// The same, 0 when it does not parse.
quint32 IntegerBeforeOrZero(const QString &text, const QString &word, qint64 factor) {
    int v = 0;
    // Only a count that does not parse becomes 0; one that parses but leaves the range after
    // scaling still raises.
    if (!Rtl::TryStrToInt(Before(text, word), v))
        return 0;
    return InRange(qint64(v) * factor, text, "{8B0C2935-DF28-4260-9176-475AC63A2E94}");
}

} // namespace

// The length alone chooses between the two-digit year (17 characters) and the four-digit year
// (19); any other length raises.
QString ParseCallDateTimeTwoYear(const QString &Text) {
    if (Text.size() == 17)
        return CheckedDateTime(Text, FromSeventeen(Text), "{ACA360A4-5FCF-40FE-91E8-7705B770324A}");
    if (Text.size() == 19)
        return CheckedDateTime(Text, FromNineteen(Text), "{C954146C-3A50-4C59-81FB-BFD9A2292F46}");
    RaiseDateTime(Text, "{715AD2EB-6863-412B-B7C7-41D02489F590}");
}

// These picks must match FromSeventeen and FromNineteen, or the quick path and the fallback would
// give different results for the same text.
void ParseCallDateTimeTwoYear(QStringView Text, QString &Out) {
    static const qsizetype seventeen[12] = {6, 7, 3, 4, 0, 1, 9, 10, 12, 13, 15, 16};
    static const qsizetype nineteen[14] = {6, 7, 8, 9, 3, 4, 0, 1, 11, 12, 14, 15, 17, 18};
    const bool shortYear = Text.size() == 17;
    if (shortYear || Text.size() == 19) {
        char16_t digits[14] = {u'2', u'0'};
        const qsizetype *picks = shortYear ? seventeen : nineteen;
        // For a two-digit year the "20" already in place is kept and the twelve picked digits
        // follow it; otherwise all fourteen places are overwritten.
        char16_t *to = shortYear ? digits + 2 : digits;
        bool plain = true;
        for (int k = 0; k < (shortYear ? 12 : 14); ++k) {
            const char16_t c = Text[picks[k]].unicode();
            plain = plain && c >= u'0' && c <= u'9';
            *to++ = c;
        }
        if (plain) {
            Korimo::Types::SetText(Out, QStringView(digits, 14));
            return;
        }
    }
    // Reached for another length or a picked character that is not a digit. The string routine
    // then accepts the text or raises, and Out is assigned only if it returns.
    Out = ParseCallDateTimeTwoYear(Text.toString());
}

void ParseCallDateTimeTwoYear(QStringView Date, QStringView Time, QString &Out) {
    char16_t joined[19];
    // A total of exactly 19 bounds both copies below to the buffer, however the characters are
    // split between date and time. Other lengths, the two-digit year among them, are joined as
    // strings.
    if (Date.size() + 1 + Time.size() != 19) {
        Out = ParseCallDateTimeTwoYear(Date.toString() + QLatin1Char(' ') + Time.toString());
        return;
    }
    std::copy(Date.utf16(), Date.utf16() + Date.size(), joined);
    joined[Date.size()] = u' ';
    std::copy(Time.utf16(), Time.utf16() + Time.size(), joined + Date.size() + 1);
    ParseCallDateTimeTwoYear(QStringView(joined, 19), Out);
}

// Takes the two-digit year only: a text of 19 characters raises here, although
// ParseCallDateTimeTwoYear would read it.
QString ParseCallDateTimeShort(const QString &Text) {
    if (Text.size() != 17)
        RaiseDateTime(Text, "{17A2E1FB-FB9C-4889-A6CA-7C8BBDB5B6A4}");
    return CheckedDateTime(Text, FromSeventeen(Text), "{60F8961C-E16A-4920-B292-572E61E83DF6}");
}

quint32 ParseDuration(const QString &Text) {
    if (Text == QLatin1String("&nbsp;"))
        return 0;
    QString t = CommonMethods::Trim(Text);
    quint32 seconds = 0;
    // The three-part clock must be tried first: the search for "dd:dd" would find "01:02" in
    // "01:02:03" and return 62 seconds instead of 3723.
    if (ClockOfThreeParts(t, seconds) || FirstMinutesSeconds(t, seconds))
        return seconds;
    // An hour written as 60 minutes would break the limit of 59 in TimeOfDay, so it is carried
    // over: "60:5" becomes "01:00:5", which is 3605 seconds.
    if (t.startsWith(QLatin1String("60")))
        t = QStringLiteral("01:00") + t.mid(2);
    // A single colon separates minutes from seconds, while TimeOfDay starts with hours. "5:07"
    // becomes "00:5:07" and gives 307.
    if (t.count(QLatin1Char(':')) == 1)
        t.prepend(QLatin1String("00:"));
    // The message quotes the text as it came in, not the rewritten t.
    if (!TimeOfDay(t, seconds))
        RaiseDuration(Text, "{37A7502C-390A-45A3-8ABF-AF7DB03B1C5A}");
    return seconds;
}

quint32 ParseDurationView(QStringView Text) {
    // "m:ss" goes through "00:m:ss", whose seconds must stay below 60; "mm:ss" is the first
    // minutes and seconds as they stand.
    const qsizetype n = Text.size();
    // The subtraction is unsigned, so a character below "0" wraps to a huge value and the one test
    // against 9 rejects both sides.
    const auto digit = [&Text](qsizetype i) { return unsigned(Text[i].unicode()) - u'0'; };
    if ((n == 4 || n == 5) && Text[n - 3] == QLatin1Char(':')) {
        bool plain = true;
        for (qsizetype i = 0; i < n; ++i)
            plain = plain && (i == n - 3 || digit(i) <= 9);
        const unsigned minutes = n == 4 ? digit(0) : digit(0) * 10 + digit(1);
        const unsigned seconds = digit(n - 2) * 10 + digit(n - 1);
        // "04:75" is answered here with 315, as FirstMinutesSeconds would. "4:75" goes on to
        // ParseDuration, where the limit of 59 seconds makes it raise.
        if (plain && (n == 5 || seconds <= 59))
            return quint32(minutes * 60 + seconds);
    }
    return ParseDuration(Text.toString());
}

QString ServiceToServicePrepA(const QString &Service) {
    const QString s = Lower(Service);
    // The message words come before "gprs", so a service naming both is a message. The blank in "
    // sm" demands that the letters begin a word inside the text.
    if (Contains(s, u"sms") || Contains(s, u" sm"))
        return CC::SP_SMS;
    if (Contains(s, u"mms"))
        return CC::SP_SMS;
    if (Contains(s, u"gprs"))
        return CC::SP_INTERNET;
    return CC::SP_CALL;
}

// Besides service names this knows unit words: "шт" makes a message and "килобайт" internet. As
// the tests run in order, a message word wins over any internet word.
QString ServiceToServicePrepB(const QString &Service) {
    const QString s = Lower(Service);
    if (Contains(s, u"sms") || Contains(s, u"шт"))
        return CC::SP_SMS;
    if (Contains(s, u"mms"))
        return CC::SP_SMS;
    if (Contains(s, u"gprs") || Contains(s, u"lte") || Contains(s, u"4g"))
        return CC::SP_INTERNET;
    if (Contains(s, u"интернет"))
        return CC::SP_INTERNET;
    if (Contains(s, u"килобайт"))
        return CC::SP_INTERNET;
    return CC::SP_CALL;
}

QString ServiceToServicePrepFederal(const QString &Number, const QString &Service) {
    const QString n = Lower(Number);
    const QString s = Lower(Service);
    QString result = CC::SP_CALL;
    if (Contains(s, u"sms"))
        result = CC::SP_SMS;
    else if (Contains(s, u"mms") || Contains(s, u"ммс"))
        result = CC::SP_SMS;
    else if (Contains(s, u"gprs") || Contains(s, u"интернет"))
        result = CC::SP_INTERNET;
    else if (Contains(s, u"передача данных"))
        result = CC::SP_INTERNET;
    // The number has the last word over the service: a "wap" number makes an "sms" service
    // internet. NumberServicePrep in the federal text reader repeats these number words, and the
    // letter filters there and in FederalNumberMayDecide rest on them, so a new word must be
    // carried to all of them.
    if (Contains(n, u"internet") || Contains(n, u"wap"))
        result = CC::SP_INTERNET;
    else if (Contains(n, u"mms"))
        result = CC::SP_SMS;
    return result;
}

// False proves that the number cannot change the service's category; true only means that the
// number has to be examined.
bool FederalNumberMayDecide(QStringView Number) {
    // "internet", "wap" and "mms"; U+0130 lowers to an "i" too.
    return HoldsAnyChar(Number, u"iIwWmM\u0130");
}

QString ServiceToZonePlain(const QString &Service) {
    const QString s = Lower(Service);
    // Long-distance and international words are tested first, so a service that also mentions
    // roaming is still ZONE_MG.
    if (Contains(s, u"междугор") || Contains(s, u"междунар"))
        return CC::ZONE_MG;
    if (Contains(s, u"роум"))
        return CC::ZONE_ROUM;
    return CC::ZONE_LOCAL;
}

QString ServiceToZoneRoaming(const QString &Service, const QString &Zone) {
    const QString zone = ServiceToZonePlain(Service);
    // Any zone text makes the call roaming, even where the service alone says ZONE_MG; the variant
    // with a flag differs in this.
    return Zone.isEmpty() ? zone : CC::ZONE_ROUM;
}

QString ServiceToZoneRoamingFlag(const QString &Service, bool Roaming) {
    const QString zone = ServiceToZonePlain(Service);
    // The flag only replaces a local zone. ZONE_MG stays as it is inside a roaming block.
    return Roaming && zone == CC::ZONE_LOCAL ? CC::ZONE_ROUM : zone;
}

namespace {

// Expects lowered text. The blank in "на " keeps longer words that begin with the same letters
// from counting, and whatever matches no prefix is incoming.
QString DirectionOfLowered(const QString &s) {
    if (s.startsWith(QStringLiteral("исход")) || s.startsWith(QStringLiteral("исх.")) ||
        s.startsWith(QStringLiteral("на ")))
        return CC::DIR_OUT;
    return CC::DIR_IN;
}

} // namespace

QString ServiceToDirectionPrefix(const QString &Service) {
    return DirectionOfLowered(Lower(Service));
}

QString ServiceToDirectionEntityPrefix(const QString &Service) {
    // The text is converted before the prefix test, so that an entity at its start does not hide
    // the word behind it.
    return DirectionOfLowered(CommonMethods::HtmlToStr(Lower(Service), false));
}

QString ServiceToDirectionAnywhere(const QString &Service) {
    // Finds the word at any place: "sms исходящее" is outgoing here but incoming by the prefix
    // rule.
    return Contains(Lower(Service), u"исход") ? CC::DIR_OUT : CC::DIR_IN;
}

quint32 ParseQuantityMinutes(const QString &Text) {
    const QString s = Lower(Text);
    // Pieces are tested before minutes and their count must parse; a text with neither unit gives
    // 0.
    if (Contains(s, u" шт"))
        return IntegerBefore(s, QStringLiteral(" шт"), 1);
    if (Contains(s, u" минут"))
        return ParseDuration(Before(s, QStringLiteral(" минут")));
    return 0;
}

quint32 ParseQuantityMixed(const QString &Text) {
    const QString s = Lower(Text);
    if (Contains(s, u" шт"))
        return IntegerBefore(s, QStringLiteral(" шт"), 1);
    quint32 result = 0;
    // These tests are not alternatives: a later unit overwrites an earlier one, even with the 0 of
    // a count that does not parse. Kilobytes thus win over minutes, and minutes over seconds.
    if (Contains(s, u" секунд"))
        result = IntegerBeforeOrZero(s, QStringLiteral(" секунд"), 1);
    if (Contains(s, u" минут"))
        result = ParseDuration(Before(s, QStringLiteral(" минут")));
    if (Contains(s, u" килобайт"))
        result = IntegerBeforeOrZero(s, QStringLiteral(" килобайт"), 1024);
    return result;
}

quint32 ParseQuantityKilobytes(const QString &Text) {
    const QString s = Lower(Text);
    if (Contains(s, u" шт"))
        return IntegerBefore(s, QStringLiteral(" шт"), 1);
    // Here the first unit found decides. Seconds that do not parse give 0, whereas pieces and
    // kilobytes must parse; "10 килобайт" gives 10 * 1024 = 10240.
    if (Contains(s, u" секунд"))
        return IntegerBeforeOrZero(s, QStringLiteral(" секунд"), 1);
    if (Contains(s, u"килоба"))
        return IntegerBefore(s, QStringLiteral(" килоба"), 1024);
    return 0;
}

TServiceCell ServiceCellA(QStringView Cell, bool TrimAfter) {
    TServiceCell c;
    c.Cell = Cell.toString();
    // Service must be set before the three fields below, which are all derived from it. As they
    // pass the same string, Lower does its work once for them.
    c.Service = HtmlText(c.Cell, TrimAfter);
    c.Direction = ServiceToDirectionPrefix(c.Service);
    c.ServicePrep = ServiceToServicePrepA(c.Service);
    c.Zone = ServiceToZonePlain(c.Service);
    return c;
}

// Without "&" there is no entity to decode, so the costlier conversion is skipped and at most the
// ends are trimmed.
QString HtmlText(const QString &Text, bool TrimAfter) {
    if (!Text.contains(QLatin1Char('&')))
        return TrimAfter ? CommonMethods::Trim(Text) : Text;
    return CommonMethods::HtmlToStr(Text, TrimAfter);
}

void SetHtmlText(QString &Field, QStringView Cell, bool TrimAfter) {
    // Follows the same rule as HtmlText, but a cell without "&" is written into the room Field
    // already has, with no string built in between.
    if (FindChar(Cell, u'&') >= 0)
        Field = HtmlText(Cell.toString(), TrimAfter);
    else
        Korimo::Types::SetText(Field, TrimAfter ? TrimView(Cell) : Cell);
}

quint32 IntegerDuration(const QString &Text) {
    // Negative numbers and those above 4294967295 raise in InRange.
    return InRange(Rtl::StrToInt64(Text), Text, "{5D4FBFF4-1EA9-4C5F-B971-01A8D7657084}");
}

quint32 IntegerDuration(QStringView Text) {
    quint32 v = 0;
    // v counts only when SmallCount accepts the text; everything else takes the string overload,
    // which parses in full or raises.
    return SmallCount(Text, v) ? v : IntegerDuration(Text.toString());
}

quint32 ScaledDuration(Rtl::Currency Amount, qint64 Factor, const QString &Text) {
    const Rtl::Currency product = Amount * Rtl::Currency::FromUnits(Factor);
    // The fraction is cut off, not rounded: 2.51 minutes times 60 is 150.6 and gives 150.
    return InRange(product.Trunc(), Text, "{7EC4F1C4-589D-4108-B426-A586CF0A49B0}");
}

quint32 ScaledDurationView(Rtl::Currency Amount, qint64 Factor, QStringView Text) {
    const qint64 units = (Amount * Rtl::Currency::FromUnits(Factor)).Trunc();
    if (units >= 0 && units <= qint64(std::numeric_limits<quint32>::max()))
        return quint32(units);
    // Reached only when the product is out of range. The same calculation is repeated so that
    // InRange raises with the text, which is turned into a string only now.
    return ScaledDuration(Amount, Factor, Text.toString());
}

} // namespace Korimo::Loaders::Megafon::FieldRoutines
