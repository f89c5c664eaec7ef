/*
 * Arithmetic, rounding and text conversion for an amount held as a 64-bit count of
 * ten-thousandths. Products and quotients are formed in 128 bits, rounded by DivHalfEven where a
 * division is involved, and narrowed by Checked, which raises instead of wrapping. Two rounding
 * rules coexist: half to even in the arithmetic, FromDouble and TryParse; half away from zero in
 * RoundTo and so in ToFixed. ToString builds on ToFixed, while TryParse reports bad or oversized
 * text by returning false.
 */
#include "platform/rtl/currency.h"

#include "platform/rtl/exception.h"

#include <QVarLengthArray>

#include <cmath>
#include <limits>

namespace Rtl {

void ThrowCurrencyOverflow() {
    throw EOverflow(QStringLiteral("Floating point overflow"));
}

namespace {

using i128 = __int128;

qint64 Checked(i128 v) {
    if (v > i128(std::numeric_limits<qint64>::max()) ||
        v < i128(std::numeric_limits<qint64>::min()))
        throw EOverflow(QStringLiteral("Floating point overflow"));
    return qint64(v);
}

// num / den rounded half to even.
i128 DivHalfEven(i128 num, i128 den) {
    if (den == 0)
        throw EZeroDivide(QStringLiteral("Floating point division by zero"));
    i128 q = num / den;
    const i128 r = num % den;
    if (r != 0) {
        // The sign comes from the operands because q may already be 0: -3 / 4 gives q = 0, r = -3,
        // and must become -1.
        const int sign = ((num < 0) != (den < 0)) ? -1 : 1;
        const i128 r2 = (r < 0 ? -r : r) * 2;
        const i128 d = den < 0 ? -den : den;
        // Doubling the remainder compares it with half the divisor without fractions. On a tie
        // only an odd q moves: 5 / 2 stays 2, 7 / 2 goes from 3 to 4.
        if (r2 > d || (r2 == d && (q % 2 != 0)))
            q += sign;
    }
    return q;
}

const qint64 Pow10[] = {1, 10, 100, 1000, 10000};

} // namespace

Currency Currency::FromDouble(double value) {
    const long double x = static_cast<long double>(value) * 10000.0L;
    // Tested before the cast below, since converting an out-of-range floating value to qint64 is
    // undefined.
    if (!std::isfinite(x) || x >= 9223372036854775807.0L || x <= -9223372036854775808.0L)
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    // floor keeps frac in 0..1 for negative values too: x = -2.5 gives r = -3 and frac = 0.5, and
    // the odd r moves up to -2.
    long double r = std::floor(x);
    const long double frac = x - r;
    if (frac > 0.5L || (frac == 0.5L && std::fmod(r, 2.0L) != 0))
        r += 1;
    return FromRaw(qint64(r));
}

Currency Currency::operator*(Currency o) const {
    // Both factors carry Scale, so one is divided out again: 1.5 * 2 is 15000 * 20000 / 10000 =
    // 30000.
    return FromRaw(Checked(DivHalfEven(i128(FValue) * o.FValue, Scale)));
}

Currency Currency::operator/(Currency o) const {
    // The dividend is scaled up first, as the two scales cancel: 1 / 3 is 10000 * 10000 / 30000,
    // giving 3333.
    return FromRaw(Checked(DivHalfEven(i128(FValue) * Scale, o.FValue)));
}

Currency Currency::operator*(qint64 n) const {
    return FromRaw(Checked(i128(FValue) * n));
}

Currency Currency::operator/(qint64 n) const {
    // Checked matters even here: the lowest raw value divided by -1 does not fit 64 bits.
    return FromRaw(Checked(DivHalfEven(FValue, n)));
}

Currency Currency::RoundTo(int decimals) const {
    if (decimals >= 4)
        return *this;
    if (decimals < 0)
        decimals = 0;
    const qint64 unit = Pow10[4 - decimals];
    qint64 q = FValue / unit;
    const qint64 r = FValue % unit;
    // 1.2350 to two decimals: unit 100, q = 123, r = 50, so q becomes 124. The direction follows
    // FValue, because q is 0 for amounts such as -0.0050.
    if (2 * (r < 0 ? -r : r) >= unit)
        q += FValue < 0 ? -1 : 1;
    return FromRaw(Checked(i128(q) * unit));
}

QString Currency::ToFixed(int decimals, QChar decimalSeparator) const {
    if (decimals < 0)
        decimals = 0;
    const int shown = decimals > 4 ? 4 : decimals;
    const qint64 rounded = RoundTo(shown).FValue;
    // Unsigned negation, so that the lowest 64-bit value has a magnitude too.
    const quint64 mag = rounded < 0 ? quint64(0) - quint64(rounded) : quint64(rounded);
    QString s = QString::number(mag / quint64(Scale));
    if (decimals > 0) {
        QString frac = QStringLiteral("%1").arg(mag % quint64(Scale), 4, 10, QLatin1Char('0'));
        // Cutting loses nothing, because RoundTo has already zeroed the digits beyond shown.
        frac.truncate(shown);
        while (frac.size() < decimals)
            frac += QLatin1Char('0');
        s += decimalSeparator + frac;
    }
    // The sign is that of the rounded amount, so -0.0010 with two decimals reads "0.00".
    if (rounded < 0)
        s.prepend(QLatin1Char('-'));
    return s;
}

QString Currency::ToString() const {
    // Four decimals need no rounding, and the point stops the zero stripping: "100.0000" ends as
    // "100", not "1".
    QString s = ToFixed(4);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

// out is written only on success.
bool Currency::TryParse(const QString &text, Currency &out, QChar decimalSeparator) {
    qsizetype i = 0, n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    while (n > i && text[n - 1] == QLatin1Char(' '))
        --n;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    QVarLengthArray<char16_t, 32> digits; // significant digits, no leading zeros
    qint64 exponent = 0;
    bool anyDigit = false, seenPoint = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            anyDigit = true;
            // Decimals count even when they are skipped leading zeros: "0.05" gives digits "5" and
            // exponent -2.
            if (seenPoint)
                --exponent;
            if (!digits.isEmpty() || c != QLatin1Char('0'))
                digits.append(c.unicode());
            else if (seenPoint)
                continue;
        } else if (c == decimalSeparator && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return false;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
            expNegative = text[i] == QLatin1Char('-');
            ++i;
        }
        if (i >= n)
            return false;
        qint64 e = 0;
        // Further exponent digits are consumed but ignored once e reaches 100000, so e cannot
        // overflow.
        for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
            if (e < 100000)
                e = e * 10 + (text[i].unicode() - '0');
        exponent += expNegative ? -e : e;
    }
    if (i != n)
        return false;

    // value = digits * 10^exponent; raw = digits * 10^(exponent + 4)
    const qint64 shift = exponent + 4;
    i128 raw = 0;
    const i128 limit = i128(std::numeric_limits<qint64>::max()) + 1;
    if (digits.isEmpty()) {
        raw = 0;
    } else if (shift >= 0) {
        // Without leading zeros this sum is the length of raw; 20 digits cannot fit, and the limit
        // also bounds the loops below.
        if (digits.size() + shift > 19)
            return false;
        for (const char16_t c : digits)
            raw = raw * 10 + (c - u'0');
        for (qint64 k = 0; k < shift; ++k)
            raw *= 10;
    } else {
        // "1.23456" has shift -1 and keep 5: raw 12345, dropped digit 6, result 12346. With keep
        // below 0 the value is under a tenth of a raw unit and rounds to 0.
        const qsizetype keep = digits.size() + shift; // may be <= 0
        if (keep > 19)
            return false;
        for (qsizetype k = 0; k < keep; ++k)
            raw = raw * 10 + (digits[k] - u'0');
        // Rounding half to even on the dropped digits.
        const qsizetype first = keep < 0 ? -1 : keep;
        int dropped = 0; // 0 below half, 1 half, 2 above half
        if (first >= 0 && first < digits.size()) {
            const int d = digits[first] - u'0';
            bool restNonZero = false;
            for (qsizetype k = first + 1; k < digits.size() && !restNonZero; ++k)
                restNonZero = digits[k] != u'0';
            dropped = d > 5 || (d == 5 && restNonZero) ? 2 : (d == 5 ? 1 : 0);
        }
        if (dropped == 2 || (dropped == 1 && raw % 2 != 0))
            raw += 1;
    }
    // The magnitude 2^63 is representable only as a negative number.
    if (raw > limit || (raw == limit && !negative))
        return false;
    out = FromRaw(qint64(negative ? -raw : raw));
    return true;
}

} // namespace Rtl
