/*
 * Turns doubles and currency values into a sign, a digit string and a decimal exponent, then lays
 * those digits out as fixed, scientific or general text. FromDouble and FromCurrency build the
 * record; the layout functions take it by value, round their copy with RoundDigits and pick digits
 * by position. Trim restores the form the layouts expect, with exponent 0 once no digits are left.
 * FixedText hands numbers too large for its precision to GeneralText.
 */
#include "platform/rtl/floattext.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Rtl::Detail {

namespace {

void Trim(FloatRec &r) {
    qsizetype n = r.Digits.size();
    while (n > 0 && r.Digits[n - 1] == QLatin1Char('0'))
        --n;
    r.Digits.truncate(n);
    if (r.Digits.isEmpty())
        r.Exponent = 0;
}

// A value that is zero or has rounded to zero has no digits and so gets no minus: -0.001 at two
// decimals prints 0.00.
QString Sign(const FloatRec &r) {
    return r.Negative && !r.Digits.isEmpty() ? QStringLiteral("-") : QString();
}

// Positions outside the stored digits read as 0, which supplies both the trimmed trailing zeros
// and the zeros after the point when the exponent is negative.
QChar DigitAt(const FloatRec &r, qsizetype i) {
    return i >= 0 && i < r.Digits.size() ? r.Digits[i] : QLatin1Char('0');
}

QString ExponentPart(int exponent, int minDigits, bool forcePlus) {
    QString s = QStringLiteral("E");
    if (exponent < 0)
        s += QLatin1Char('-');
    else if (forcePlus)
        s += QLatin1Char('+');
    QString digits = QString::number(exponent < 0 ? -exponent : exponent);
    while (digits.size() < minDigits)
        digits.prepend(QLatin1Char('0'));
    return s + digits;
}

} // namespace

FloatRec FromDouble(double value) {
    FloatRec r;
    if (std::isnan(value)) {
        r.Special = FloatRec::NaN;
        return r;
    }
    if (std::isinf(value)) {
        r.Special = value > 0 ? FloatRec::PosInf : FloatRec::NegInf;
        return r;
    }
    r.Negative = std::signbit(value);
    if (value == 0)
        return r;
    char buf[64];
    // Precision 16 gives one digit before the point and 16 after. 123 becomes
    // 1.2300000000000000e+02, so Digits is 123 and Exponent is 2 + 1 = 3, meaning 0.123 x 10^3.
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 16);
    const QString text = QString::fromLatin1(buf, res.ptr - buf); // d.dddde+xx
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    r.Digits = text.left(1) + text.mid(2, e - 2);
    r.Exponent = text.mid(e + 1).toInt() + 1;
    Trim(r);
    return r;
}

FloatRec FromCurrency(Currency value) {
    FloatRec r;
    const qint64 raw = value.Raw();
    r.Negative = raw < 0;
    if (raw == 0)
        return r;
    // Negating in unsigned arithmetic also works for the lowest qint64, whose magnitude a qint64
    // can't hold.
    const quint64 mag = raw < 0 ? quint64(0) - quint64(raw) : quint64(raw);
    r.Digits = QString::number(mag);
    // Raw counts ten-thousandths: 12345 has five digits, giving exponent 1 and the value 1.2345.
    r.Exponent = int(r.Digits.size()) - 4;
    Trim(r);
    return r;
}

void RoundDigits(FloatRec &r, int keep) {
    if (keep >= r.Digits.size())
        return;
    // The cut lies more than one place above the first digit's, so the value is below a tenth of
    // the kept unit and becomes 0.
    if (keep < 0) {
        r.Digits.clear();
        r.Exponent = 0;
        return;
    }
    const bool up = r.Digits[keep] >= QLatin1Char('5');
    r.Digits.truncate(keep);
    if (up) {
        qsizetype i = r.Digits.size() - 1;
        // Nines turn to 0 and carry left. Keeping two digits of 996 with exponent 1 gives 99, then
        // 00, then 100 with exponent 2: 9.96 becomes 10. With keep 0 the loop has nothing to do
        // and 0.5 becomes 1.
        while (i >= 0 && r.Digits[i] == QLatin1Char('9')) {
            r.Digits[i] = QLatin1Char('0');
            --i;
        }
        if (i >= 0) {
            r.Digits[i] = QChar(r.Digits[i].unicode() + 1);
        } else {
            r.Digits.prepend(QLatin1Char('1'));
            ++r.Exponent;
        }
    }
    Trim(r);
}

QString SpecialText(const FloatRec &r) {
    switch (r.Special) {
    case FloatRec::NaN:
        return QStringLiteral("NAN");
    case FloatRec::PosInf:
        return QStringLiteral("INF");
    case FloatRec::NegInf:
        return QStringLiteral("-INF");
    default:
        return QString();
    }
}

QString FixedText(FloatRec r, int precision, int decimals, QChar decimalSeparator,
                  QChar thousandSeparator) {
    if (r.Special != FloatRec::Normal)
        return SpecialText(r);
    if (r.Exponent > precision)
        return GeneralText(r, precision, 0, decimalSeparator);
    // Counts from the first significant digit: 12.345 at two decimals keeps 2 + 2 = 4 digits.
    RoundDigits(r, std::min(precision, r.Exponent + decimals));
    QString out = Sign(r);
    if (r.Exponent <= 0) {
        out += QLatin1Char('0');
    } else {
        for (int i = 0; i < r.Exponent; ++i) {
            out += DigitAt(r, i);
            const int left = r.Exponent - i - 1;
            if (!thousandSeparator.isNull() && left > 0 && left % 3 == 0)
                out += thousandSeparator;
        }
    }
    if (decimals > 0) {
        out += decimalSeparator;
        for (int i = 0; i < decimals; ++i)
            out += DigitAt(r, r.Exponent + i);
    }
    return out;
}

QString ExponentText(FloatRec r, int precision, int expDigits, QChar decimalSeparator) {
    if (r.Special != FloatRec::Normal)
        return SpecialText(r);
    RoundDigits(r, precision);
    QString out = Sign(r) + DigitAt(r, 0);
    if (precision > 1) {
        out += decimalSeparator;
        for (int i = 1; i < precision; ++i)
            out += DigitAt(r, i);
    }
    // One less than Exponent, as this layout has a digit before the point: 1500 has exponent 4 and
    // prints E+003.
    return out + ExponentPart(r.Digits.isEmpty() ? 0 : r.Exponent - 1, expDigits, true);
}

QString GeneralText(FloatRec r, int precision, int expDigits, QChar decimalSeparator) {
    if (r.Special != FloatRec::Normal)
        return SpecialText(r);
    RoundDigits(r, precision);
    if (r.Digits.isEmpty())
        return QStringLiteral("0");
    QString out = Sign(r);
    if (r.Exponent > precision || r.Exponent < -3) {
        out += r.Digits[0];
        if (r.Digits.size() > 1)
            out += decimalSeparator + r.Digits.mid(1);
        return out + ExponentPart(r.Exponent - 1, expDigits, false);
    }
    if (r.Exponent <= 0) {
        out += QLatin1Char('0') + QString(decimalSeparator) +
               QString(-r.Exponent, QLatin1Char('0')) + r.Digits;
        return out;
    }
    for (int i = 0; i < r.Exponent; ++i)
        out += DigitAt(r, i);
    if (r.Digits.size() > r.Exponent)
        out += decimalSeparator + r.Digits.mid(r.Exponent);
    return out;
}

} // namespace Rtl::Detail
