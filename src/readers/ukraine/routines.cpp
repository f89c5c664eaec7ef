/*
 * Turns the text fields of Ukrainian operators' bills into call times, durations, byte volumes,
 * costs, service kinds and directions, and cuts bill lines into fields by scanning characters.
 * Where a usual form exists, a quick reading is tried first and other text falls through to a
 * general conversion, which decides between a value and an error. Errors built here carry a GUID
 * naming the place, often passed in by the caller. The line matchers hand back views into the
 * caller's line, so that line must outlive them. Traffic volumes share the unsigned 32-bit
 * duration with seconds, hence the range checks.
 */
#include "readers/ukraine/routines.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/charscan.h"
#include "import/separators.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "readers/plainfields.h"

#include <QDate>

#include <algorithm>
#include <charconv>

#include <cmath>
#include <limits>

namespace Korimo::Loaders::Ukraine::Routines {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;

namespace {

// A double holds 4294967295 exactly, so comparing a computed byte count with this limit loses
// nothing to rounding.
constexpr double MaxDuration = double(std::numeric_limits<quint32>::max());

// The first digit at or after i; -1 when none.
qsizetype FirstDigit(QStringView t, qsizetype i) {
    for (; i < t.size(); ++i)
        if (IsAsciiDigit(t[i]))
            return i;
    return -1;
}

// Reads two characters without a bounds check; the caller must have tested the length first.
bool DigitPair(QStringView t, qsizetype i) {
    return IsAsciiDigit(t[i]) && IsAsciiDigit(t[i + 1]);
}

// "\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d" at i.
bool CallDateTimeAt(QStringView t, qsizetype i) {
    // The bounds are tested first, so a caller may pass a negative start, such as q - 19 for a ";"
    // near the line's beginning. Just the shape is checked: "99.99.0000 99:99:99" passes as well.
    return i >= 0 && i + 19 <= t.size() && DigitPair(t, i) && t[i + 2] == QLatin1Char('.') &&
           DigitPair(t, i + 3) && t[i + 5] == QLatin1Char('.') && DigitPair(t, i + 6) &&
           DigitPair(t, i + 8) && t[i + 10] == QLatin1Char(' ') && DigitPair(t, i + 11) &&
           t[i + 13] == QLatin1Char(':') && DigitPair(t, i + 14) && t[i + 16] == QLatin1Char(':') &&
           DigitPair(t, i + 17);
}

// The texts between successive ";" from `from` on: Groups[first..] get them; false when fewer
// ";" follow than groups are asked. ClosedAtEnd: the text is read as if a ";" followed it.
template <std::size_t N>
bool FieldsUpToSemicolons(QStringView t, qsizetype from, std::array<QStringView, N> &Groups,
                          std::size_t first, bool ClosedAtEnd = false) {
    // On failure the groups already found stay overwritten, so the caller must not use Groups
    // after false.
    for (std::size_t g = first; g < N; ++g) {
        qsizetype end = FindChar(t, u';', from);
        // With ClosedAtEnd, "a;b" fills two groups, "a" and "b". A third fails, because closing
        // the last field moves from one past the end of the text. A text ending in ";" still
        // yields one empty field, as from then equals the size.
        if (end < 0 && ClosedAtEnd && from <= t.size())
            end = t.size();
        if (end < 0)
            return false;
        Groups[g] = t.sliced(from, end - from);
        from = end + 1;
    }
    return true;
}

// Decimal digits as a duration; a value beyond the unsigned 32 bits raises from the site Guid.
quint32 DigitsValue(QStringView digits, const QString &Text, const QString &Guid) {
    quint64 v = 0;
    for (const QChar c : digits) {
        // The limit is tested after each digit, so v stays at or below 42949672959 before the
        // throw and a digit run of any length cannot overflow 64 bits. No digits give 0.
        v = v * 10 + quint64(c.unicode() - '0');
        if (v > std::numeric_limits<quint32>::max())
            throw TxException::CreateFmt(
                QStringLiteral("%s - неправильное значение \"Продолжительность звонка\""),
                {Rtl::OutsideText(Text)}, {Guid});
    }
    return quint32(v);
}

// Changes the decimal separator in a copy, leaving the program's own settings alone. The users
// below keep the result in a static, so the other settings are those in force at the first use.
Rtl::TFormatSettings PointSettings() {
    Rtl::TFormatSettings fs = Rtl::FormatSettings();
    fs.DecimalSeparator = QLatin1Char('.');
    return fs;
}

} // namespace

void SetSeparators() {
    Korimo::Loaders::SetSeparators('-', '.', '.');
}

// ---- MTS corporate bills ------------------------------------------------------------------

bool LastAmount(QStringView Line, QStringView &Amount) {
    // A match starts at the first digit of a run that ends in "." and two digits; the next
    // search begins after it.
    bool found = false;
    // Each match overwrites Amount, which leaves the last one; without a match Amount keeps its
    // old value.
    const qsizetype n = Line.size();
    qsizetype i = 0;
    while (i < n) {
        if (!IsAsciiDigit(Line[i])) {
            ++i;
            continue;
        }
        const qsizetype end = DigitsEnd(Line, i);
        // Two digits after the point are taken and no more: "10.00 12.345" ends with "12.34", and
        // the search goes on at the "5".
        if (end + 2 < n && Line[end] == QLatin1Char('.') && IsAsciiDigit(Line[end + 1]) &&
            IsAsciiDigit(Line[end + 2])) {
            Amount = Line.sliced(i, end + 3 - i);
            found = true;
            i = end + 3;
        } else {
            // Resumes at the character that ended the run, so in "1.2.34" the run "1" is passed
            // over and "2.34" is still found.
            i = end;
        }
    }
    return found;
}

// A marker that is empty or absent leaves its side uncut. From "a:b,c" with ":" and "," comes "b";
// without the ":" cut it would be "a:b".
QString TextBetween(const QString &Text, const QString &After, const QString &Before) {
    QString result = Text;
    if (!After.isEmpty()) {
        const qsizetype at = result.indexOf(After);
        if (at >= 0)
            result.remove(0, at + After.size());
    }
    // Searched after the first cut, so a Before that stands ahead of After in the text does not
    // count.
    if (!Before.isEmpty()) {
        const qsizetype at = result.indexOf(Before);
        if (at >= 0)
            result.truncate(at);
    }
    return result;
}

// The result points into Item or, when the item holds a quote, into Holder. Holder must therefore
// live and stay unchanged for as long as the view is used.
QStringView CallItemView(QStringView Item, QString &Holder) {
    if (FindChar(Item, u'"') >= 0) {
        // Quotes go before the trimming, so blanks just inside them are trimmed too; quotes in the
        // middle of the item are dropped as well.
        Holder = CommonMethods::Trim(Item.toString().remove(QLatin1Char('"')));
        return Holder;
    }
    // Tabs and other control characters count as blanks here; an item of blanks alone gives an
    // empty view.
    qsizetype from = 0, to = Item.size();
    while (from < to && Item[from].unicode() <= ' ')
        ++from;
    while (to > from && Item[to - 1].unicode() <= ' ')
        --to;
    return Item.sliced(from, to - from);
}

QString CallItem(QStringView Item) {
    // The returned string is a copy, so it does not depend on this local once the function ends.
    QString holder;
    return CallItemView(Item, holder).toString();
}

namespace {

// The 14 characters of the call time from the characters of Text at the 0-based positions
// given, into result; whether they read as a 64-bit integer.
bool CutCallTime(const QChar *const (&from)[6], char16_t (&result)[14]) {
    // The first pointer must have four readable characters and the other five two each, which the
    // callers ensure by checking the lengths. The parts come in the order year, month, day, hour,
    // minute, second.
    char16_t *to = result;
    for (int k = 0; k < 4; ++k)
        *to++ = from[0][k].unicode();
    for (int part = 1; part < 6; ++part) {
        *to++ = from[part][0].unicode();
        *to++ = from[part][1].unicode();
    }
    bool digits = true;
    for (const char16_t c : result)
        digits = digits && unsigned(c - u'0') <= 9;
    qint64 value = 0;
    // Fourteen digits fit a signed 64-bit integer, so the conversion is tried just for other text.
    // Its value is dropped; success alone counts.
    return digits || Rtl::TryStrToInt64(QStringView(result, 14).toString(), value);
}

} // namespace

QString ParseCallDateTime(QStringView Date, QStringView Time, const TDateTimeSites &Sites) {
    QString result;
    ParseCallDateTime(Date, Time, Sites, result);
    return result;
}

void ParseCallDateTime(QStringView Date, QStringView Time, const TDateTimeSites &Sites,
                       QString &Out) {
    // Pieces of digits, the usual call time, taken at once.
    if (Date.size() == 10 && Time.size() == 8) {
        const char16_t *d = Date.utf16(), *t = Time.utf16();
        // "05.03.2010" with "14:07:09" gives "20100305140709". The separators are skipped without
        // being compared, so "05/03/2010" reads the same.
        const char16_t result[14] = {d[6], d[7], d[8], d[9], d[3], d[4], d[0],
                                     d[1], t[0], t[1], t[3], t[4], t[6], t[7]};
        unsigned above = 0;
        for (const char16_t c : result)
            above |= unsigned(c - u'0') > 9 ? 1u : 0u;
        if (above == 0) {
            Korimo::Types::SetText(Out, QStringView(result, 14));
            return;
        }
    }
    // The length checks also guard the fixed offsets used below. The date comes first, so when
    // both lengths are wrong the error names the date.
    if (Date.size() != 10)
        throw TxException::CreateFmt(QStringLiteral("\"%s\" неверная дата"),
                                     {Rtl::OutsideText(Date)}, {Sites.DateGuid});
    if (Time.size() != 8)
        throw TxException::CreateFmt(QStringLiteral("\"%s\" неверное время"),
                                     {Rtl::OutsideText(Time)}, {Sites.TimeGuid});
    const QChar *d = Date.data(), *t = Time.data();
    char16_t result[14];
    if (!CutCallTime({d + 6, d + 3, d, t, t + 3, t + 6}, result))
        throw TxException::CreateFmt(
            QStringLiteral("\"%s\" неверная дата и время"),
            {Rtl::OutsideText(Date.toString() + QLatin1Char(' ') + Time.toString())},
            {Sites.NumberGuid});
    // Out is written after the last check, so a failure leaves its earlier text in place.
    Korimo::Types::SetText(Out, QStringView(result, 14));
}

namespace {

// QChar::toLower, ASCII letters without the table.
char16_t Lower(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
    return c.toLower().unicode();
}

} // namespace

bool ContainsLower(QStringView Text, QStringView Needle) {
    // Just Text is lowered, so Needle must already be in small letters. An empty Needle is found
    // in any text, and a Text shorter than Needle gives false.
    const qsizetype n = Needle.size();
    for (qsizetype i = 0; i + n <= Text.size(); ++i) {
        qsizetype k = 0;
        while (k < n && Lower(Text[i + k]) == Needle[k].unicode())
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

// Uses the service text alone, so the result can be kept and reused for calls of the same service;
// MtsServicePrep adds what depends on the quantity.
TMtsService MtsService(const QString &Service) {
    TMtsService s;
    const QString lower = Service.toLower();
    s.Gprs = lower.contains(QLatin1String("gprs"));
    s.Servis = lower.contains(QStringLiteral("сервіс"));
    // Takes the text as written, not the lowered copy, because the direction test is
    // case-sensitive.
    s.Direction = MtsServiceToDirection(Service);
    return s;
}

const QString &MtsServicePrep(const TMtsService &Service, QStringView Quantity) {
    // The order of the tests decides mixed cases: GPRS wins over whatever the quantity says, and a
    // quantity such as "5 msg" makes an SMS even when the service holds "сервіс".
    if (Service.Gprs)
        return CC::SP_INTERNET;
    // A quantity of ASCII characters other than letters (a duration) holds neither word.
    bool letters = false;
    for (const QChar c : Quantity) {
        const char16_t u = c.unicode();
        // Setting bit 5 turns an ASCII capital into its small letter and nothing else into one.
        if (u >= 0x80 || unsigned((u | 0x20) - u'a') < 26) {
            letters = true;
            break;
        }
    }
    if (letters && ContainsLower(Quantity, u"msg"))
        return CC::SP_SMS;
    if (Service.Servis || (letters && ContainsLower(Quantity, u"ev")))
        return CC::SP_OTHER;
    return CC::SP_CALL;
}

QString MtsServiceToServicePrep(const QString &Service, const QString &Quantity) {
    return MtsServicePrep(MtsService(Service), Quantity);
}

QString MtsServiceToDirection(const QString &Service) {
    // Outgoing is the default, so an empty or unknown service counts as outgoing.
    return Service.contains(QStringLiteral("Вхідні")) ? CC::DIR_IN : CC::DIR_OUT;
}

quint32 MtsParseDuration(QStringView Text) {
    // The usual form is computed without exceptions or string copies. The characters between the
    // pairs are not compared.
    if (Text.size() == 8 && DigitPair(Text, 0) && DigitPair(Text, 3) && DigitPair(Text, 6)) {
        const auto pair = [&Text](qsizetype i) {
            return quint32(Text[i].unicode() - '0') * 10 + quint32(Text[i + 1].unicode() - '0');
        };
        // "01:02:03" gives 3600 + 120 + 3 = 3723. Minutes and seconds above 59 are simply added
        // up, and the largest result, for 99:99:99, is 362439.
        return pair(0) * 3600 + pair(3) * 60 + pair(6);
    }
    const QString text = Text.toString();
    // Conversion errors and the two raised here end in the same catch, so the caller sees one
    // TxException with one GUID and the cause inside it.
    try {
        const QString shape = QStringLiteral("\"%1\" - длительность должна иметь вид чч:мм:сс");
        if (text.size() != 8)
            throw Rtl::EConvertError(shape.arg(Rtl::OutsideText(text)));
        // The products are taken in 64 bits, so the sum keeps its sign for the test below.
        const qint64 seconds = qint64(Rtl::StrToInt(text.mid(0, 2))) * 3600 +
                               qint64(Rtl::StrToInt(text.mid(3, 2))) * 60 +
                               Rtl::StrToInt(text.mid(6, 2));
        // A piece may carry a sign: "-1:00:00" has eight characters and sums to -3600.
        if (seconds < 0)
            throw Rtl::EConvertError(shape.arg(Rtl::OutsideText(text)));
        return quint32(seconds);
    } catch (const std::exception &e) {
        throw TxException::CreateFmt(
            QStringLiteral("Неправильное значение длительности звонка: %s"),
            {Rtl::ExceptionMessage(e)}, {QStringLiteral("{1BD95300-4498-4CBE-8D2A-D32A95BC7EBA}")},
            &e);
    }
}

namespace {

// A volume of blanks, digits with at most one "." or "," and digits after it, blanks, one of
// the units "Gb", "Mb", "Kb" as written and blanks: the bytes the reading below gives, read at
// once; false for any other text and for a volume outside the unsigned 32 bits.
bool PlainVolume(QStringView t, quint32 &bytes) {
    const qsizetype n = t.size();
    qsizetype i = 0;
    const auto blanks = [&] {
        while (i < n && t[i] == u' ')
            ++i;
    };
    char number[40];
    int d = 0;
    // A run must add at least one digit and leave d below 32, which keeps number within its 40
    // characters. Longer numbers return false and go to UnitVolume.
    const auto digits = [&] {
        const int first = d;
        while (i < n && IsAsciiDigit(t[i]) && d < 32)
            number[d++] = char(t[i++].unicode());
        return d > first && d < 32;
    };
    blanks();
    if (!digits())
        return false;
    if (i < n && (t[i] == u'.' || t[i] == u',')) {
        // std::from_chars takes a point whatever the locale, so a comma is stored as a point. A
        // separator without digits after it, as in "1.Mb", is left to UnitVolume.
        number[d++] = '.';
        ++i;
        if (!digits())
            return false;
    }
    blanks();
    if (i + 2 > n || t[i + 1] != u'b')
        return false;
    double factor = 0;
    switch (t[i].unicode()) {
    case u'G':
        factor = 1024.0 * 1024.0 * 1024.0;
        break;
    case u'M':
        factor = 1024.0 * 1024.0;
        break;
    case u'K':
        factor = 1024.0;
        break;
    default:
        return false;
    }
    i += 2;
    blanks();
    double value = 0;
    const auto read = std::from_chars(number, number + d, value);
    // Text left after the unit, or a number not consumed to its end, makes the volume not plain.
    if (i != n || read.ec != std::errc() || read.ptr != number + d)
        return false;
    // Part of a byte is dropped: "1,5 Kb" gives 1536 and "0.3 Kb" gives 307 from 307.2.
    const double b = std::trunc(value * factor);
    // Too large a volume returns false instead of raising, so the error is built in one place.
    // "4Gb" is 4294967296, one above the limit, and UnitVolume raises for it.
    if (!(b >= 0 && b <= MaxDuration))
        return false;
    bytes = quint32(b);
    return true;
}

quint32 UnitVolume(const QString &Text) {
    struct TUnit {
        QStringView Name;
        double Factor;
    };
    // Longer names must come before those they contain: with "b" tried first, "10 Kb" would leave
    // "10 K" to be read as a number.
    static const TUnit units[] = {{u"Gb", 1024.0 * 1024.0 * 1024.0},
                                  {u"Mb", 1024.0 * 1024.0},
                                  {u"M", 1024.0 * 1024.0},
                                  {u"Kb", 1024.0},
                                  {u"b", 1.0}};
    const auto asciiLower = [](char16_t c) {
        return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    };
    // Bytewise lowering agrees with the library's case-insensitive removal for ASCII text, so any
    // other character sends the text down the slower branch.
    const auto ascii = [&Text] {
        for (const QChar c : Text)
            if (c.unicode() >= 0x80)
                return false;
        return true;
    }();
    for (const TUnit &u : units) {
        const QStringView name = u.Name;
        QString t;
        if (ascii) {
            // The same as below, without the library's searches: plain text is lowered bytewise.
            if (FindText(Text, name) < 0)
                continue;
            // Removing units can only shorten the text, so its own size is room enough; the
            // truncate after the loop sets the real length.
            t = QString(Text.size(), Qt::Uninitialized);
            QChar *to = t.data();
            const QChar *from = Text.constData();
            const qsizetype n = Text.size(), m = name.size();
            for (qsizetype i = 0; i < n;) {
                qsizetype k = 0;
                while (k < m && i + k < n &&
                       asciiLower(from[i + k].unicode()) == asciiLower(name[k].unicode()))
                    ++k;
                // Every occurrence of the unit is dropped, in either case, and commas become
                // points: "1,5M" leaves "1.5", which gives 1572864 bytes.
                if (k == m) {
                    i += m;
                    continue;
                }
                *to++ = from[i] == QLatin1Char(',') ? QLatin1Char('.') : from[i];
                ++i;
            }
            t.truncate(to - t.constData());
        } else {
            t = Text;
            t.replace(QLatin1Char(','), QLatin1Char('.'));
            if (!t.contains(name))
                continue;
            t.remove(name.toString(), Qt::CaseInsensitive);
        }
        static const Rtl::TFormatSettings point = PointSettings();
        const double bytes = std::trunc(Rtl::StrToFloat(t, point) * u.Factor);
        // Written as a negation so that a NaN, for which both comparisons are false, raises as
        // well.
        if (!(bytes >= 0 && bytes <= MaxDuration))
            throw TxException::CreateFmt(
                QStringLiteral("Объем трафика \"%s\" не умещается в поле длительности "
                               "(от 0 до 4294967295 байт)"),
                {Rtl::OutsideText(Text)},
                {QStringLiteral("{CDE54CA0-6201-400A-A114-DBB1A839DF4F}")});
        return quint32(bytes);
    }
    // Text without a known unit, a bare "15" or an empty field included, counts as 0 bytes and
    // raises nothing.
    return 0;
}

} // namespace

quint32 MtsParseTrafficVolume(QStringView Text) {
    quint32 plain = 0;
    // A false from PlainVolume does not mean a bad volume, just one needing the general reading,
    // which then settles on a value or an error.
    return PlainVolume(Text, plain) ? plain : UnitVolume(Text.toString());
}

// ---- Kievstar -----------------------------------------------------------------------------

bool MatchKievstarCsvLine(QStringView Line, std::array<QStringView, 11> &Groups) {
    // Group 1 is the first run of digits that a ";" closes: a run closed by anything else
    // matches nowhere, and a later run has no more ";" after it than the first.
    const qsizetype n = Line.size();
    for (qsizetype i = 0; i < n;) {
        if (!IsAsciiDigit(Line[i])) {
            ++i;
            continue;
        }
        const qsizetype end = DigitsEnd(Line, i);
        if (end < n && Line[end] == QLatin1Char(';')) {
            Groups[0] = Line.sliced(i, end - i);
            // Ten more fields must each be closed by a ";"; whatever follows the last of them is
            // ignored.
            return FieldsUpToSemicolons(Line, end + 1, Groups, 1);
        }
        i = end;
    }
    return false;
}

bool MatchKievstarTxtCall(QStringView Line, std::array<QStringView, 7> &Groups, bool ClosedAtEnd) {
    // The first date-time that a ";" closes; a later one has no more ";" after it (the closing
    // ";" itself leaves no six to follow).
    for (qsizetype q = FindChar(Line, u';'); q >= 0; q = FindChar(Line, u';', q + 1)) {
        // The start is negative for a ";" among the first 19 characters, which CallDateTimeAt
        // turns down.
        if (!CallDateTimeAt(Line, q - 19))
            continue;
        Groups[0] = Line.sliced(q - 19, 19);
        // Six fields follow the date-time. With ClosedAtEnd the sixth may run to the end of the
        // line instead of ending in ";".
        return FieldsUpToSemicolons(Line, q + 1, Groups, 1, ClosedAtEnd);
    }
    return false;
}

bool MatchKievstarTxtTotal(QStringView Line, QStringView &Amount) {
    static const QString subscriber = QStringLiteral("Всего по абоненту");
    static const QString cost = QStringLiteral("Стоимость:");
    const qsizetype a = FindText(Line, subscriber);
    if (a < 0)
        return false;
    // Searched from behind the first marker, so a cost label standing before the subscriber label
    // does not count.
    const qsizetype c = FindText(Line, cost, a + subscriber.size());
    if (c < 0)
        return false;
    // The first run of digits after the marker that "." and a digit follow.
    for (qsizetype i = FirstDigit(Line, c + cost.size()); i >= 0;) {
        const qsizetype end = DigitsEnd(Line, i);
        // Unlike LastAmount, this takes the first amount and all its decimals: after the label, "7
        // 12.345" skips the "7" and gives "12.345".
        if (end + 1 < Line.size() && Line[end] == QLatin1Char('.') && IsAsciiDigit(Line[end + 1])) {
            Amount = Line.sliced(i, DigitsEnd(Line, end + 1) - i);
            return true;
        }
        i = FirstDigit(Line, end);
    }
    return false;
}

namespace {

// Where Marker, whose "." stands for any character (a surrogate pair is one), first occurs
// in Line: the end of that occurrence, -1 when nowhere.
qsizetype MarkerEnd(QStringView Line, QStringView Marker) {
    const qsizetype n = Line.size();
    // Tries the whole marker at p: "a.c" at position 1 of "xabcd" ends at 4. A line that runs out
    // before the marker does is no match there.
    const auto endAt = [&](qsizetype p) {
        for (const QChar m : Marker) {
            if (p >= n)
                return qsizetype(-1);
            if (m == QLatin1Char('.'))
                p += Line[p].isHighSurrogate() && p + 1 < n && Line[p + 1].isLowSurrogate() ? 2 : 1;
            else if (Line[p++] != m)
                return qsizetype(-1);
        }
        return p;
    };
    // An empty marker matches at the start, so MatchDigitsAfter then takes the first digits of the
    // line.
    if (Marker.isEmpty())
        return 0;
    const bool anyFirst = Marker[0] == QLatin1Char('.');
    // A marker beginning with "." has no fixed first character to search for, so each position is
    // tried in turn.
    for (qsizetype p = anyFirst ? 0 : FindChar(Line, Marker[0].unicode()); p >= 0 && p < n;
         p = anyFirst ? p + 1 : FindChar(Line, Marker[0].unicode(), p + 1))
        if (const qsizetype end = endAt(p); end >= 0)
            return end;
    return -1;
}

} // namespace

bool MatchDigitsAfter(QStringView Line, QStringView Marker, QStringView &Digits) {
    const qsizetype end = MarkerEnd(Line, Marker);
    if (end < 0)
        return false;
    // The digits need not touch the marker. The first occurrence is enough, since a line without
    // digits after it has none after a later one either.
    const qsizetype i = FirstDigit(Line, end);
    if (i < 0)
        return false;
    Digits = Line.sliced(i, DigitsEnd(Line, i) - i);
    return true;
}

QString KievstarServiceToServicePrep(const QString &Service) {
    const QString s = Service.toLower();
    // GPRS is tested first, so a service naming both "gprs" and "sms" is internet; a service with
    // none of the words is a call.
    if (s.contains(QLatin1String("gprs")))
        return CC::SP_INTERNET;
    if (s.contains(QLatin1String("sms")) || s.contains(QLatin1String("mms")))
        return CC::SP_SMS;
    return CC::SP_CALL;
}

QString KievstarServiceToDirection(const QString &Service) {
    // Incoming is the default here, the reverse of MtsServiceToDirection.
    return Service.toLower().contains(QStringLiteral("исх")) ? CC::DIR_OUT : CC::DIR_IN;
}

TServiceKind KievstarServiceKind(const QString &Service) {
    return {KievstarServiceToServicePrep(Service), KievstarServiceToDirection(Service)};
}

Rtl::Currency KievstarParseCost(QStringView Text) {
    // Just an amount without its whole part, such as ".50", needs the zero put before it; other
    // text goes straight to the common reading.
    if (!Text.startsWith(QLatin1Char('.')))
        return PlainFields::Cost(Text);
    // "0" put before on the stack when the text is short.
    char16_t zeroed[32];
    Rtl::Currency value;
    // At most 31 characters and the added zero fill the 32 places exactly.
    if (Text.size() < 32) {
        zeroed[0] = u'0';
        std::copy(Text.utf16(), Text.utf16() + Text.size(), zeroed + 1);
        if (PlainFields::Money(QStringView(zeroed, Text.size() + 1), value))
            return value;
    }
    // Reached when the text is too long for the buffer or Money returns false; it gets the same
    // text with the zero in front.
    return CommonMethods::MyStrToFloat(QLatin1Char('0') + Text.toString());
}

quint32 WholeDuration(QStringView Text, const QString &Guid) {
    // Up to nine digits always fit.
    quint32 small = 0;
    if (PlainFields::SmallCount(Text, small))
        return small;
    // Read in 64 bits so that 4294967296 reaches the range test below and raises with the caller's
    // Guid, as a negative number does.
    const qint64 v = Rtl::StrToInt64(Text.toString());
    if (v < 0 || v > qint64(std::numeric_limits<quint32>::max()))
        throw TxException::CreateFmt(
            QStringLiteral("%s - неправильное значение \"Продолжительность звонка\""),
            {Rtl::OutsideText(Text)}, {Guid});
    return quint32(v);
}

QString ParseCallDateTime19(QStringView Text, const TDateTime19Sites &Sites) {
    QString result;
    ParseCallDateTime19(Text, Sites, result);
    return result;
}

void ParseCallDateTime19(QStringView Text, const TDateTime19Sites &Sites, QString &Out) {
    // The offsets below reach up to character 18, so the length must be exact. Both errors share
    // one message, and the GUID tells a wrong length from characters that form no number.
    if (Text.size() != 19)
        throw TxException::CreateFmt(Sites.Message, {Rtl::OutsideText(Text)}, {Sites.LengthGuid});
    const QChar *c = Text.data();
    char16_t result[14];
    // "05.03.2010 14:07:09" gives "20100305140709"; the characters between the parts are not
    // compared.
    if (!CutCallTime({c + 6, c + 3, c, c + 11, c + 14, c + 17}, result))
        throw TxException::CreateFmt(Sites.Message, {Rtl::OutsideText(Text)}, {Sites.NumberGuid});
    Korimo::Types::SetText(Out, QStringView(result, 14));
}

// ---- Life ---------------------------------------------------------------------------------

bool ContainsCallDateTime(QStringView Line) {
    // A date-time has its first ":" at 13.
    for (qsizetype c = Line.indexOf(QLatin1Char(':'), 13); c >= 0;
         c = Line.indexOf(QLatin1Char(':'), c + 1))
        if (CallDateTimeAt(Line, c - 13))
            return true;
    return false;
}

QString LifeServiceToServicePrep(const QString &Service) {
    const QString s = Service.toLower();
    // SMS is tested before GPRS, the reverse of the Kievstar order, so a service naming both is an
    // SMS here.
    if (s.contains(QLatin1String("sms")))
        return CC::SP_SMS;
    if (s.contains(QLatin1String("gprs")))
        return CC::SP_INTERNET;
    return CC::SP_CALL;
}

QString LifeServiceToDirection(const QString &Service) {
    // The blank belongs to the marker, and the case must match; a service without it counts as
    // incoming.
    return Service.contains(QStringLiteral(" вих")) ? CC::DIR_OUT : CC::DIR_IN;
}

// Four readings are tried in turn and the first that fits decides, giving seconds or, for a volume
// in "Кб", bytes. Text that fits none and does not begin with a digit gives 0.
quint32 LifeParseDuration(const QString &Text) {
    const QString rangeGuid = QStringLiteral("{9D34D550-0AA5-4D25-ABBA-6FC8CDB17184}");
    const QStringView t(Text);
    // 1. An integer.
    qint64 whole = 0;
    if (Rtl::TryStrToInt64(Text, whole)) {
        // A negative integer has to raise here: passed on, "-5" would reach the last reading, find
        // no leading digit and give 0.
        if (whole < 0 || whole > qint64(std::numeric_limits<quint32>::max()))
            throw TxException::CreateFmt(
                QStringLiteral("%s - неправильное значение \"Продолжительность звонка\""),
                {Rtl::OutsideText(Text)}, {rangeGuid});
        return quint32(whole);
    }
    // 2. "(\d+).*?:.*?(\d+)": the first run of digits, the first ":" after it and the first
    // run of digits after that; runs joined by ":" alone with a third run are h:mm:ss.
    const qsizetype a1 = FirstDigit(t, 0);
    if (a1 >= 0) {
        const qsizetype b1 = DigitsEnd(t, a1);
        const qsizetype colon = t.indexOf(QLatin1Char(':'), b1);
        const qsizetype a2 = colon >= 0 ? FirstDigit(t, colon + 1) : -1;
        if (a2 >= 0) {
            const qsizetype b2 = DigitsEnd(t, a2);
            const quint64 first = DigitsValue(t.sliced(a1, b1 - a1), Text, rangeGuid);
            const quint64 second = DigitsValue(t.sliced(a2, b2 - a2), Text, rangeGuid);
            // "5:30" gives 330. Both parts are 64-bit, so neither this product nor the one with
            // 3600 below can wrap before the range test.
            quint64 seconds = first * 60 + second;
            // Without a third run joined directly by ":" the two numbers stay minutes and seconds;
            // "1:02:03" meets the test and gives 3723.
            if (colon == b1 && a2 == colon + 1 && b2 + 1 < t.size() && t[b2] == QLatin1Char(':') &&
                IsAsciiDigit(t[b2 + 1])) {
                const qsizetype b3 = DigitsEnd(t, b2 + 1);
                seconds = first * 3600 + second * 60 +
                          DigitsValue(t.sliced(b2 + 1, b3 - b2 - 1), Text, rangeGuid);
            }
            if (seconds > std::numeric_limits<quint32>::max())
                throw TxException::CreateFmt(
                    QStringLiteral("%s - неправильное значение \"Продолжительность звонка\""),
                    {Rtl::OutsideText(Text)}, {rangeGuid});
            return quint32(seconds);
        }
    }
    // 3. "([\d|\.]+) Кб": the run of those characters just before the first " Кб" that has one.
    static const QString kb = QStringLiteral(" Кб");
    for (qsizetype k = t.indexOf(kb); k >= 0; k = t.indexOf(kb, k + 1)) {
        qsizetype from = k;
        while (from > 0 && (IsAsciiDigit(t[from - 1]) || t[from - 1] == QLatin1Char('|') ||
                            t[from - 1] == QLatin1Char('.')))
            --from;
        // A " Кб" with no number right before it is passed over in favour of the next one.
        if (from == k)
            continue;
        static const Rtl::TFormatSettings point = PointSettings();
        // Rounds to the nearest byte, where the MTS volumes are truncated: "2.7 Кб" is 2764.8 and
        // gives 2765.
        const double bytes =
            std::nearbyint(Rtl::StrToFloat(Text.mid(from, k - from), point) * 1024.0);
        if (!(bytes >= 0 && bytes <= MaxDuration))
            throw TxException::CreateFmt(
                QStringLiteral("%s - неправильное значение \"Продолжительность звонка\""),
                {Rtl::OutsideText(Text)}, {rangeGuid});
        return quint32(bytes);
    }
    // 4. The leading decimal digits.
    return DigitsValue(t.first(DigitsEnd(t, 0)), Text, rangeGuid);
}

// Date cells are written out here as "dd.MM.yyyy hh:mm:ss", the form ContainsCallDateTime looks
// for; other cells keep their own text.
QString LifeCellText(const Platform::TValueMatrix &Matrix, int Row, int Col) {
    const Platform::TExcelValue &v = Matrix.At(Row, Col);
    // Infinite and NaN numbers must not reach llround, and the limit on the size keeps the count
    // of seconds far inside 64 bits.
    if (v.Kind != Platform::TExcelValue::vtDateTime || !std::isfinite(v.Number) ||
        std::fabs(v.Number) > 2958465.0)
        return v.ToString();
    // Rounding to whole seconds comes before the split, so a fraction just short of midnight
    // carries into the next day. 1.25 is 108000 seconds, one day and 21600, giving "31.12.1899
    // 06:00:00".
    const qint64 total = qint64(std::llround(v.Number * 86400.0));
    qint64 days = total / 86400, rest = total % 86400;
    // The C++ remainder takes the sign of the dividend. For -0.25 the rest is -21600, which
    // becomes 64800 on the day before, 18:00:00 on 29.12.1899.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    if (days == 0)
        return v.ToString(); // a time of day alone
    return QDate(1899, 12, 30).addDays(days).toString(QStringLiteral("dd.MM.yyyy")) +
           QStringLiteral(" %1:%2:%3")
               .arg(rest / 3600, 2, 10, QLatin1Char('0'))
               .arg(rest / 60 % 60, 2, 10, QLatin1Char('0'))
               .arg(rest % 60, 2, 10, QLatin1Char('0'));
}

} // namespace Korimo::Loaders::Ukraine::Routines
