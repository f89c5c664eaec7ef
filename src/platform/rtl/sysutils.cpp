/*
 * Converts integers, floating point numbers, money and dates to and from text. The integer, float
 * and date parsers report failure through a bool and write their result only on success; the StrTo
 * functions turn failure into EConvertError and the Def forms into a default. Floating point and
 * money output starts as a Detail::FloatRec, which FormatFloat and FormatCurr fit into a pattern
 * section. A TDateTime counts days from BaseDate with the time as its fraction, and the decoding
 * functions read it through Split. Overloads without settings use FormatSettings() at the time of
 * the call.
 */
#include "platform/rtl/sysutils.h"

#include "platform/rtl/exception.h"
#include "platform/rtl/floattext.h"
#include "platform/rtl/outsidetext.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace Rtl {

namespace {

constexpr qint64 MsPerDay = 86400000;
// Day 0 of a TDateTime: 1 January 1900 is 2, and dates before day 0 are negative.
const QDate BaseDate(1899, 12, 30);

// ASCII only. QChar::isDigit also accepts other scripts' digits, which would break the subtraction
// of '0' and the casts to char below.
bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

[[noreturn]] void NotInteger(const QString &text) {
    throw EConvertError(QLatin1Char('\'') + OutsideText(text) +
                        QStringLiteral("' is not a valid integer value"));
}

[[noreturn]] void NotFloat(const QString &text) {
    throw EConvertError(QLatin1Char('\'') + OutsideText(text) +
                        QStringLiteral("' is not a valid floating point value"));
}

// Optional blanks before, sign, decimal or "$"/"0x" hexadecimal digits, nothing after.
bool ParseInt64(const QString &text, qint64 &value) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    // The sign comes before the hexadecimal prefix: -$FF is -255.
    bool neg = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        neg = text[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') &&
               (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Refuses empty text, and a sign or prefix with no digits after it.
    if (i >= n)
        return false;
    // The negative range reaches one further than the positive, so -9223372036854775808 is
    // accepted and the same digits without the minus are not. Hexadecimal is a magnitude too:
    // $FFFFFFFFFFFFFFFF is refused, not read as -1.
    const quint64 limit = neg ? quint64(1) << 63 : quint64(std::numeric_limits<qint64>::max());
    quint64 v = 0;
    for (; i < n; ++i) {
        // Only ASCII letters lower to hexadecimal digits.
        const char16_t u = text[i].unicode();
        const QChar ch(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
        int d = -1;
        if (IsDigit(ch))
            d = ch.unicode() - '0';
        else if (base == 16 && ch >= QLatin1Char('a') && ch <= QLatin1Char('f'))
            d = ch.unicode() - 'a' + 10;
        if (d < 0)
            return false;
        // Tests before multiplying, so v can't wrap. At 922337203685477580 with limit
        // 9223372036854775807, digit 7 gives (limit - 7) / 10 = 922337203685477580 and passes,
        // while digit 8 gives 922337203685477579 and fails.
        if (v > (limit - quint64(d)) / quint64(base))
            return false;
        v = v * quint64(base) + quint64(d);
    }
    // Negated as unsigned, since 2^63 has no positive qint64.
    value = neg ? qint64(quint64(0) - v) : qint64(v);
    return true;
}

// Validates a decimal number with the given separator and reads it in the C locale.
bool ParseFloat(const QString &text, QChar sep, double &value) {
    qsizetype i = 0, n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    while (n > i && text[n - 1] == QLatin1Char(' '))
        --n;
    // Collects the number in the form std::from_chars reads: a point as decimal separator, no
    // blanks and no leading plus, which from_chars doesn't accept.
    QByteArray c;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        if (text[i] == QLatin1Char('-'))
            c += '-';
        ++i;
    }
    // One digit on either side of the separator is enough: 5. and .5 pass, a lone separator
    // doesn't. A second separator ends the scan and then fails the test for leftover text.
    bool digits = false, point = false;
    for (; i < n; ++i) {
        if (IsDigit(text[i])) {
            digits = true;
            c += char(text[i].unicode());
        } else if (text[i] == sep && !point) {
            point = true;
            c += '.';
        } else {
            break;
        }
    }
    if (!digits)
        return false;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        c += 'e';
        ++i;
        if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
            c += char(text[i++].unicode());
        // An e must be followed by digits; 1e and 1e+ are refused, not read as 1.
        bool expDigits = false;
        for (; i < n && IsDigit(text[i]); ++i) {
            expDigits = true;
            c += char(text[i].unicode());
        }
        if (!expDigits)
            return false;
    }
    // Leftover characters make the text invalid, such as 1.5 when the separator is a comma.
    if (i != n)
        return false;
    double v = 0;
    const auto res = std::from_chars(c.constData(), c.constData() + c.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Underflow reads as 0; overflow is no number.
        if (c.contains('e') && c.mid(c.indexOf('e') + 1).startsWith('-'))
            v = 0;
        else
            return false;
    } else if (res.ec != std::errc() || res.ptr != c.constData() + c.size()) {
        return false;
    }
    value = v;
    return true;
}

} // namespace

// ---- integers

QString IntToStr(qint64 value) {
    return QString::number(value);
}

QString IntToHex(qint64 value, int digits) {
    // The unsigned cast shows negative values in 64-bit two's complement: -1 gives sixteen F even
    // with digits 8, as digits is only a minimum.
    QString s = QString::number(quint64(value), 16).toUpper();
    while (s.size() < digits)
        s.prepend(QLatin1Char('0'));
    return s;
}

bool TryStrToInt64(const QString &text, qint64 &value) {
    return ParseInt64(text, value);
}

bool TryStrToInt(const QString &text, int &value) {
    qint64 v = 0;
    // The int range is checked on the wide value, so $FFFFFFFF is 4294967295 and fails here.
    if (!ParseInt64(text, v) || v < std::numeric_limits<int>::min() ||
        v > std::numeric_limits<int>::max())
        return false;
    value = int(v);
    return true;
}

int StrToInt(const QString &text) {
    int v = 0;
    if (!TryStrToInt(text, v))
        NotInteger(text);
    return v;
}

qint64 StrToInt64(const QString &text) {
    qint64 v = 0;
    if (!ParseInt64(text, v))
        NotInteger(text);
    return v;
}

int StrToIntDef(const QString &text, int defaultValue) {
    int v = 0;
    return TryStrToInt(text, v) ? v : defaultValue;
}

qint64 StrToInt64Def(const QString &text, qint64 defaultValue) {
    qint64 v = 0;
    return ParseInt64(text, v) ? v : defaultValue;
}

// ---- floating point

QString FloatToStr(double value) {
    return FloatToStr(value, FormatSettings());
}

QString FloatToStr(double value, const TFormatSettings &settings) {
    // Fifteen digits hide the binary error: 0.1 arrives as 0.10000000000000001 in 17 digits and
    // rounds back to 0.1. The price is that the text may not read back as the same double.
    return Detail::GeneralText(Detail::FromDouble(value), 15, 0, settings.DecimalSeparator);
}

bool TryStrToFloat(const QString &text, double &value) {
    return ParseFloat(text, FormatSettings().DecimalSeparator, value);
}

bool TryStrToFloat(const QString &text, double &value, const TFormatSettings &settings) {
    return ParseFloat(text, settings.DecimalSeparator, value);
}

double StrToFloat(const QString &text) {
    return StrToFloat(text, FormatSettings());
}

double StrToFloat(const QString &text, const TFormatSettings &settings) {
    double v = 0;
    if (!ParseFloat(text, settings.DecimalSeparator, v))
        NotFloat(text);
    return v;
}

double StrToFloatDef(const QString &text, double defaultValue) {
    double v = 0;
    return TryStrToFloat(text, v) ? v : defaultValue;
}

namespace {

// Counts taken from one pattern section before output. For #,##0.0# they are IntPlaceholders 4,
// MinInt 1, DecPlaceholders 2 and MinDec 1, with Thousands set.
struct PatternInfo {
    int IntPlaceholders = 0;
    int MinInt = 0;
    int DecPlaceholders = 0;
    int MinDec = 0;
    bool Thousands = false;
    bool Scientific = false;
    bool SciPlus = false;
    int ExpDigits = 0;
};

// Splits a FormatFloat pattern into its ";" sections, quotes respected.
QStringList Sections(const QString &pattern) {
    // Quotes stay in the sections because Analyse and ApplySection interpret them again. The list
    // has at least one entry, even for an empty pattern, so sections[0] exists.
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

// Counts the placeholders that ApplySection's output loop will later meet, so quoting, point and
// exponent handling must change in both together.
PatternInfo Analyse(const QString &section) {
    PatternInfo p;
    QChar quote;
    bool afterPoint = false, inExp = false, seenZero = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (inExp) {
            if (c == QLatin1Char('0'))
                ++p.ExpDigits;
            else
                inExp = false;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                ++p.DecPlaceholders;
                // Places up to the last 0 are filled with zeros if need be: 0.#0 shows two
                // decimals.
                if (c == QLatin1Char('0'))
                    p.MinDec = p.DecPlaceholders;
            } else {
                ++p.IntPlaceholders;
                if (c == QLatin1Char('0'))
                    seenZero = true;
                // From the first 0 on, # counts as well, so #0# asks for at least two integer
                // digits.
                if (seenZero)
                    ++p.MinInt;
            }
        } else if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            if (!afterPoint)
                p.Thousands = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < section.size() &&
                   (section[i + 1] == QLatin1Char('+') || section[i + 1] == QLatin1Char('-')) &&
                   !p.Scientific) {
            // Only an E with a sign behind it starts an exponent; a bare E is literal text.
            p.Scientific = true;
            p.SciPlus = section[i + 1] == QLatin1Char('+');
            inExp = true;
            ++i;
        }
    }
    return p;
}

// Rounds the digits to the section, splits them into integer, fraction and exponent strings, and
// then walks the section, dropping those strings into its placeholders. r is a copy, and its sign
// isn't read: showMinus decides.
QString ApplySection(const QString &section, Detail::FloatRec r, bool showMinus,
                     const TFormatSettings &fs) {
    const PatternInfo p = Analyse(section);
    QString intDigits, fracDigits, expText;
    if (p.Scientific) {
        // For 1234.5 in 0.00E+00, intPh is 1 and three digits are kept, 123; the exponent is 4 - 1
        // = 3, so the text is 1.23E+03.
        const int intPh = std::max(p.IntPlaceholders, 1);
        Detail::RoundDigits(r, std::min(18, intPh + p.DecPlaceholders));
        const int exp = r.Digits.isEmpty() ? 0 : r.Exponent - intPh;
        for (int i = 0; i < intPh; ++i)
            intDigits += i < r.Digits.size() ? r.Digits[i] : QLatin1Char('0');
        fracDigits = r.Digits.mid(intPh);
        QString e = QString::number(exp < 0 ? -exp : exp);
        while (e.size() < p.ExpDigits)
            e.prepend(QLatin1Char('0'));
        expText =
            (exp < 0 ? QStringLiteral("-") : (p.SciPlus ? QStringLiteral("+") : QString())) + e;
        // Removes the extra zeros that a zero value gets from several integer placeholders: ##0E+0
        // starts with 000 and ends with 0.
        while (intDigits.size() > 1 && intDigits[0] == QLatin1Char('0') &&
               intDigits.size() > p.MinInt)
            intDigits.remove(0, 1);
    } else {
        // A positive exponent counts the integer digits, so this keeps them and the section's
        // decimals, 18 digits at most. A value that rounds to nothing comes back with exponent 0
        // and no digits.
        Detail::RoundDigits(r, std::min(18, r.Exponent + p.DecPlaceholders));
        // Below 1 this adds nothing: #.## gives .5 for 0.5, and 0.## gets its 0 from the MinInt
        // padding below.
        for (int i = 0; i < r.Exponent; ++i)
            intDigits += i < r.Digits.size() ? r.Digits[i] : QLatin1Char('0');
        // The exponent's zeros go first: 0.05 has digits 5 and exponent -1, giving 05.
        if (r.Exponent < 0)
            fracDigits = QString(-r.Exponent, QLatin1Char('0')) + r.Digits;
        else
            fracDigits = r.Digits.mid(r.Exponent);
    }
    fracDigits.truncate(p.DecPlaceholders);
    // Puts back the trailing zeros that Trim removed: 1.5 in 0.00 has fraction 5, then 50.
    while (fracDigits.size() < p.MinDec)
        fracDigits += QLatin1Char('0');
    while (intDigits.size() < p.MinInt)
        intDigits.prepend(QLatin1Char('0'));
    const bool zero = r.Digits.isEmpty();

    QString out;
    // Tested after rounding, so -0.001 in 0.00 prints without a minus.
    if (showMinus && !zero)
        out += QLatin1Char('-');
    QChar quote;
    bool afterPoint = false, inExp = false;
    int intSeen = 0, decSeen = 0;
    const qsizetype total = intDigits.size();
    // Lines the digits up from the right. 1234 in 0 has offset 3, so the first placeholder prints
    // all four; 12 in #,##0 has offset -2, so the first two placeholders print nothing.
    const int offset = int(total) - p.IntPlaceholders; // extra digits go to the first placeholder
    auto emitInt = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = std::max<qsizetype>(from, 0); k < to && k < total; ++k) {
            out += intDigits[k];
            // Grouping counts the digits still to come, not the placeholders, so 1234567 in #,##0
            // is split twice.
            const qsizetype left = total - k - 1;
            if (p.Thousands && !fs.ThousandSeparator.isNull() && left > 0 && left % 3 == 0)
                out += fs.ThousandSeparator;
        }
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (inExp) {
            if (c != QLatin1Char('0')) {
                inExp = false;
                out += c;
            }
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                if (decSeen < fracDigits.size())
                    out += fracDigits[decSeen];
                ++decSeen;
            } else {
                const qsizetype pos = intSeen + offset;
                if (intSeen == 0)
                    emitInt(0, pos + 1);
                else
                    emitInt(pos, pos + 1);
                ++intSeen;
            }
        } else if (c == QLatin1Char('.')) {
            // With no integer placeholder, the integer digits go before the point: 12.5 in .00
            // gives 12.50.
            if (!afterPoint && p.IntPlaceholders == 0)
                emitInt(0, total);
            afterPoint = true;
            // No separator without decimals: 3 in 0.## prints 3.
            if (!fracDigits.isEmpty())
                out += fs.DecimalSeparator;
        } else if (c == QLatin1Char(',')) {
            // thousands marker: no output of its own
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && p.Scientific &&
                   i + 1 < section.size() &&
                   (section[i + 1] == QLatin1Char('+') || section[i + 1] == QLatin1Char('-'))) {
            // Keeps the section's E or e; the zeros after it were counted by Analyse and are
            // skipped.
            out += c + expText;
            inExp = true;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QString FormatFloat(const QString &pattern, double value) {
    return FormatFloat(pattern, value, FormatSettings());
}

// Chooses the section: the third for zero, the second for negative numbers, otherwise the first.
// The choice looks at the value before rounding, so 0.001 in 0.00;;none uses the first section and
// prints 0.00. An empty second or third section counts as absent.
static QString FormatRec(const QString &pattern, const Detail::FloatRec &r,
                         const TFormatSettings &fs) {
    if (r.Special != Detail::FloatRec::Normal)
        return Detail::SpecialText(r);
    if (pattern.isEmpty())
        return Detail::GeneralText(r, 15, 0, fs.DecimalSeparator);
    const QStringList sections = Sections(pattern);
    Detail::FloatRec magnitude = r;
    magnitude.Negative = false;
    if (r.Digits.isEmpty() && sections.size() >= 3 && !sections[2].isEmpty())
        return ApplySection(sections[2], magnitude, false, fs);
    // The second section gets no automatic minus and must bring its own sign or brackets, as in
    // 0.00;(0.00).
    if (r.Negative && sections.size() >= 2 && !sections[1].isEmpty())
        return ApplySection(sections[1], magnitude, false, fs);
    return ApplySection(sections[0], magnitude, r.Negative, fs);
}

QString FormatFloat(const QString &pattern, double value, const TFormatSettings &settings) {
    return FormatRec(pattern, Detail::FromDouble(value), settings);
}

QString FormatCurr(const QString &pattern, Currency value) {
    return FormatRec(pattern, Detail::FromCurrency(value), FormatSettings());
}

// ---- money

QString CurrToStr(Currency value) {
    return CurrToStr(value, FormatSettings());
}

QString CurrToStr(Currency value, const TFormatSettings &settings) {
    // A qint64 has at most 19 digits, so nothing is rounded. The exponent stays within -3..15,
    // which keeps GeneralText out of scientific form: raw 1 prints 0.0001.
    return Detail::GeneralText(Detail::FromCurrency(value), 19, 0, settings.DecimalSeparator);
}

bool TryStrToCurr(const QString &text, Currency &value) {
    return Currency::TryParse(text, value, FormatSettings().DecimalSeparator);
}

bool TryStrToCurr(const QString &text, Currency &value, const TFormatSettings &settings) {
    return Currency::TryParse(text, value, settings.DecimalSeparator);
}

Currency StrToCurr(const QString &text) {
    return StrToCurr(text, FormatSettings());
}

Currency StrToCurr(const QString &text, const TFormatSettings &settings) {
    Currency v;
    if (!Currency::TryParse(text, v, settings.DecimalSeparator))
        NotFloat(text);
    return v;
}

Currency StrToCurrDef(const QString &text, Currency defaultValue) {
    Currency v;
    return TryStrToCurr(text, v) ? v : defaultValue;
}

// ---- dates

bool TryEncodeDate(int year, int month, int day, TDateTime &value) {
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    value = double(BaseDate.daysTo(QDate(year, month, day)));
    return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &value) {
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 ||
        msec > 999)
        return false;
    // The count is at most 86399999, which fits an int, and the result stays below 1: 18:00 gives
    // 64800000 / 86400000 = 0.75.
    value = double(((hour * 60 + min) * 60 + sec) * 1000 + msec) / double(MsPerDay);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime v = 0;
    if (!TryEncodeDate(year, month, day, v))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return v;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    TDateTime v = 0;
    if (!TryEncodeTime(hour, min, sec, msec, v))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return v;
}

namespace {

// Whole days and milliseconds of the day; negative values count their time from midnight too.
void Split(TDateTime value, qint64 &days, qint64 &ms) {
    // NaN, infinities and values far outside the calendar become day 0 at midnight, so the cast to
    // qint64 below is defined.
    if (!std::isfinite(value) || std::fabs(value) > 3e6)
        value = 0;
    // Truncates towards zero, so the fraction is a time after midnight on either side of day 0:
    // -1.25 is day -1, 29 December 1899, at 06:00.
    days = qint64(std::trunc(value));
    // Rounds to the nearest millisecond, because a fraction such as 1/3 is not exact and
    // truncating could lose one.
    ms = qint64(std::llround(std::fabs(value - double(days)) * double(MsPerDay)));
    if (ms >= MsPerDay) {
        ms -= MsPerDay;
        days += value < 0 ? -1 : 1;
    }
}

} // namespace

void DecodeDate(TDateTime value, int &year, int &month, int &day) {
    qint64 days = 0, ms = 0;
    Split(value, days, ms);
    BaseDate.addDays(days).getDate(&year, &month, &day);
}

void DecodeTime(TDateTime value, int &hour, int &min, int &sec, int &msec) {
    qint64 days = 0, ms = 0;
    Split(value, days, ms);
    hour = int(ms / 3600000);
    min = int(ms / 60000 % 60);
    sec = int(ms / 1000 % 60);
    msec = int(ms % 1000);
}

TDateTime QDateTimeToDateTime(const QDateTime &value) {
    const QDateTime local = value.toLocalTime();
    const double days = double(BaseDate.daysTo(local.date()));
    const double time = double(local.time().msecsSinceStartOfDay()) / double(MsPerDay);
    // Before day 0 the time is subtracted, the form Split undoes: 29 December 1899 at 06:00 is -1
    // - 0.25 = -1.25.
    return days < 0 ? days - time : days + time;
}

QDateTime DateTimeToQDateTime(TDateTime value) {
    qint64 days = 0, ms = 0;
    Split(value, days, ms);
    return QDateTime(BaseDate.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

TDateTime Now() {
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime Date() {
    return std::floor(Now());
}

int DayOfWeek(TDateTime value) {
    qint64 days = 0, ms = 0;
    Split(value, days, ms);
    // Qt numbers Monday 1 to Sunday 7; the remainder turns this into Sunday 1 to Saturday 7, as
    // Sunday gives 7 % 7 + 1 = 1.
    return BaseDate.addDays(days).dayOfWeek() % 7 + 1;
}

int DayOfTheWeek(TDateTime value) {
    qint64 days = 0, ms = 0;
    Split(value, days, ms);
    // Keeps Qt's numbering, Monday 1 to Sunday 7, unlike DayOfWeek.
    return BaseDate.addDays(days).dayOfWeek();
}

namespace {

QString Pad(int v, int width) {
    return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}

bool StartsWithCI(const QString &s, qsizetype i, const char *what) {
    const QLatin1String w(what);
    // Past the end, mid returns a shorter text that doesn't match, so callers need no bounds
    // check.
    return s.mid(i, w.size()).compare(w, Qt::CaseInsensitive) == 0;
}

// Appends value to out as the pattern directs. The specifiers c, ddddd, dddddd and t call this
// again with a pattern from the settings.
void AppendDateTime(QString &out, const QString &pattern, TDateTime value,
                    const TFormatSettings &fs, int depth) {
    // A settings pattern may itself contain c or t; the depth limit stops one that refers to
    // itself.
    if (depth > 2)
        return;
    int year, month, day, hour, min, sec, msec;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, min, sec, msec);
    const int dow = DayOfWeek(value) - 1; // 0 = Sunday
    // Looked up in the whole pattern first, because the marker may follow the hour that it
    // switches to the 12-hour clock.
    const bool ampm = pattern.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
                      pattern.contains(QLatin1String("a/p"), Qt::CaseInsensitive) ||
                      pattern.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
    bool lastWasHour = false;
    const qsizetype n = pattern.size();
    qsizetype i = 0;
    auto run = [&](QChar c) {
        qsizetype k = i;
        while (k < n && pattern[k].toLower() == c)
            ++k;
        return int(k - i);
    };
    while (i < n) {
        const QChar c = pattern[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype k = i + 1;
            // Copies up to the same quote character; a missing closing quote makes the rest
            // literal.
            while (k < n && pattern[k] != c)
                out += pattern[k++];
            i = k + 1;
            continue;
        }
        if (lc == QLatin1Char('a')) {
            const bool pm = hour >= 12;
            if (StartsWithCI(pattern, i, "am/pm")) {
                out += pm ? QStringLiteral("pm") : QStringLiteral("am");
                // The case of the marker's first letter decides the output: for upper case, the
                // two letters just added are replaced.
                if (pattern[i].isUpper())
                    out = out.left(out.size() - 2) +
                          (pm ? QStringLiteral("PM") : QStringLiteral("AM"));
                i += 5;
            } else if (StartsWithCI(pattern, i, "a/p")) {
                out += pattern[i].isUpper() ? (pm ? QLatin1Char('P') : QLatin1Char('A'))
                                            : (pm ? QLatin1Char('p') : QLatin1Char('a'));
                i += 3;
            } else if (StartsWithCI(pattern, i, "ampm")) {
                out += pm ? fs.TimePMString : fs.TimeAMString;
                i += 4;
            } else {
                out += c;
                ++i;
            }
            continue;
        }
        const int len =
            (lc == QLatin1Char('d') || lc == QLatin1Char('m') || lc == QLatin1Char('y') ||
             lc == QLatin1Char('h') || lc == QLatin1Char('n') || lc == QLatin1Char('s') ||
             lc == QLatin1Char('z') || lc == QLatin1Char('t') || lc == QLatin1Char('c'))
                ? run(lc)
                : 1;
        // On the 12-hour clock 0 and 12 both show 12, and 13 shows 1.
        const int h12 = ampm ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
        bool isHour = false;
        switch (lc.unicode()) {
        case 'c':
            AppendDateTime(out, fs.ShortDateFormat, value, fs, depth + 1);
            // At exactly midnight only the date is shown.
            if (msec || sec || min || hour) {
                out += QLatin1Char(' ');
                AppendDateTime(out, fs.LongTimeFormat, value, fs, depth + 1);
            }
            i += 1;
            continue;
        case 'd':
            if (len == 1)
                out += QString::number(day);
            else if (len == 2)
                out += Pad(day, 2);
            else if (len == 3)
                out += fs.ShortDayNames.value(dow);
            else if (len == 4)
                out += fs.LongDayNames.value(dow);
            else if (len == 5)
                AppendDateTime(out, fs.ShortDateFormat, value, fs, depth + 1);
            else
                AppendDateTime(out, fs.LongDateFormat, value, fs, depth + 1);
            i += std::min(len, 6);
            continue;
        case 'm':
            // After an hour, m or mm means minutes: in dd/mm hh:mm the first is the month and the
            // second the minute. Separators and literal text leave lastWasHour set, while n, s, z,
            // t and m clear it.
            if (lastWasHour && len <= 2) {
                out += len == 1 ? QString::number(min) : Pad(min, 2);
            } else if (len == 1) {
                out += QString::number(month);
            } else if (len == 2) {
                out += Pad(month, 2);
            } else if (len == 3) {
                out += fs.ShortMonthNames.value(month - 1);
            } else {
                out += fs.LongMonthNames.value(month - 1);
            }
            i += std::min(len, 4);
            lastWasHour = false;
            continue;
        case 'y':
            out += len <= 2 ? Pad(year % 100, 2) : Pad(year, 4);
            i += len;
            continue;
        case 'h':
            out += len == 1 ? QString::number(h12) : Pad(h12, 2);
            i += std::min(len, 2);
            isHour = true;
            break;
        case 'n':
            out += len == 1 ? QString::number(min) : Pad(min, 2);
            i += std::min(len, 2);
            break;
        case 's':
            out += len == 1 ? QString::number(sec) : Pad(sec, 2);
            i += std::min(len, 2);
            break;
        case 'z':
            out += len < 3 ? QString::number(msec) : Pad(msec, 3);
            i += std::min(len, 3);
            break;
        case 't':
            AppendDateTime(out, len == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, value, fs,
                           depth + 1);
            i += std::min(len, 2);
            break;
        case '/':
            out += fs.DateSeparator;
            ++i;
            continue;
        case ':':
            out += fs.TimeSeparator;
            ++i;
            continue;
        default:
            out += c;
            ++i;
            continue;
        }
        lastWasHour = isHour;
    }
}

} // namespace

QString FormatDateTime(const QString &pattern, TDateTime value) {
    return FormatDateTime(pattern, value, FormatSettings());
}

QString FormatDateTime(const QString &pattern, TDateTime value, const TFormatSettings &settings) {
    QString out;
    AppendDateTime(out, pattern.isEmpty() ? QStringLiteral("c") : pattern, value, settings, 0);
    return out;
}

QString DateTimeToStr(TDateTime value) {
    return FormatDateTime(QStringLiteral("c"), value);
}

QString DateToStr(TDateTime value) {
    return FormatDateTime(QStringLiteral("ddddd"), value);
}

QString TimeToStr(TDateTime value) {
    return FormatDateTime(QStringLiteral("tt"), value);
}

namespace {

// Reads up to `count` unsigned numbers separated by sep; returns how many were read.
int ReadNumbers(const QString &text, qsizetype &i, QChar sep, int count, int *values) {
    int got = 0;
    while (got < count) {
        qsizetype k = i;
        int v = 0, digits = 0;
        // Nine digits surely fit an int; further digits are left unread, so the caller finds
        // leftover text.
        while (k < text.size() && IsDigit(text[k]) && digits < 9) {
            v = v * 10 + (text[k].unicode() - '0');
            ++k;
            ++digits;
        }
        if (digits == 0)
            break;
        values[got++] = v;
        i = k;
        // A separator is consumed before it is known whether a number follows, so 31.12. reads as
        // two numbers with i at the end.
        if (got < count && i < text.size() && text[i] == sep)
            ++i;
        else
            break;
    }
    return got;
}

bool ParseDatePart(const QString &text, qsizetype &i, const TFormatSettings &fs, TDateTime &value) {
    int v[3] = {0, 0, 0};
    const int got = ReadNumbers(text, i, fs.DateSeparator, 3, v);
    if (got < 2)
        return false;
    // Order of day, month and year from the short date pattern.
    const QString f = fs.ShortDateFormat.toLower();
    const qsizetype pd = f.indexOf(QLatin1Char('d')), pm = f.indexOf(QLatin1Char('m')),
                    py = f.indexOf(QLatin1Char('y'));
    int year = 0, month = 0, day = 0;
    if (got == 3) {
        // Sorting by first position in the pattern pairs each number with its field: with
        // dd/mm/yyyy, 31.12.2024 fills day, month and year in turn.
        QList<QPair<qsizetype, int *>> order{{pd, &day}, {pm, &month}, {py, &year}};
        std::sort(order.begin(), order.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        for (int k = 0; k < 3; ++k)
            *order[k].second = v[k];
    } else {
        if (pm < pd) {
            month = v[0];
            day = v[1];
        } else {
            day = v[0];
            month = v[1];
        }
        // Two numbers are a day and month of the current year.
        year = QDate::currentDate().year();
    }
    if (year < 100 && got == 3) {
        const int cur = QDate::currentDate().year();
        // Places a two-digit year in the hundred years starting 50 years ago. In 2025 the cutoff
        // is 1975: 80 becomes 1980, while 30 becomes 1930 and then 2030.
        const int cutoff = cur - 50;
        year += cutoff / 100 * 100;
        if (year < cutoff)
            year += 100;
    }
    return TryEncodeDate(year, month, day, value);
}

bool ParseTimePart(const QString &text, qsizetype &i, const TFormatSettings &fs, TDateTime &value) {
    int v[3] = {0, 0, 0};
    const int got = ReadNumbers(text, i, fs.TimeSeparator, 3, v);
    if (got < 2)
        return false;
    int msec = 0;
    if (got == 3 && i < text.size() &&
        (text[i] == QLatin1Char('.') || text[i] == fs.DecimalSeparator)) {
        ++i;
        int ms[1] = {0};
        qsizetype k = i;
        if (ReadNumbers(text, k, QChar(), 1, ms) == 1 && k - i <= 3) {
            // Scales by the number of digits: .5 is 500 ms and .05 is 50 ms; more than three
            // digits fail.
            msec = ms[0] * (k - i == 1 ? 100 : k - i == 2 ? 10 : 1);
            i = k;
        } else {
            return false;
        }
    }
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    int hour = v[0];
    // Fixed am and pm are recognised here, not the settings' TimeAMString and TimePMString.
    if (StartsWithCI(text, i, "am") || StartsWithCI(text, i, "pm")) {
        if (hour < 1 || hour > 12)
            return false;
        const bool pm = text[i].toLower() == QLatin1Char('p');
        // 12 am becomes 0 and 12 pm stays 12; 1 pm becomes 13.
        hour = hour % 12 + (pm ? 12 : 0);
        i += 2;
    }
    return TryEncodeTime(hour, v[1], v[2], msec, value);
}

} // namespace

bool TryStrToDate(const QString &text, TDateTime &value) {
    qsizetype i = 0;
    const QString t = text.trimmed();
    TDateTime d = 0;
    // Unread text fails as well, so a date followed by a time isn't accepted.
    if (!ParseDatePart(t, i, FormatSettings(), d) || i != t.size())
        return false;
    value = d;
    return true;
}

bool TryStrToDateTime(const QString &text, TDateTime &value) {
    const QString t = text.trimmed();
    const TFormatSettings &fs = FormatSettings();
    qsizetype i = 0;
    TDateTime d = 0, tm = 0;
    if (ParseDatePart(t, i, fs, d)) {
        if (i == t.size()) {
            value = d;
            return true;
        }
        if (t[i] != QLatin1Char(' '))
            return false;
        while (i < t.size() && t[i] == QLatin1Char(' '))
            ++i;
    } else {
        // ParseDatePart may have moved i before failing: on 12:30 it reads 12. The time must start
        // over, and it stands alone on day 0.
        i = 0;
        d = 0;
    }
    if (!ParseTimePart(t, i, fs, tm) || i != t.size())
        return false;
    value = d + tm;
    return true;
}

TDateTime StrToDate(const QString &text) {
    TDateTime v = 0;
    if (!TryStrToDate(text, v))
        throw EConvertError(QLatin1Char('\'') + OutsideText(text) +
                            QStringLiteral("' is not a valid date"));
    return v;
}

TDateTime StrToDateTime(const QString &text) {
    TDateTime v = 0;
    if (!TryStrToDateTime(text, v))
        throw EConvertError(QLatin1Char('\'') + OutsideText(text) +
                            QStringLiteral("' is not a valid date and time"));
    return v;
}

} // namespace Rtl
