#pragma once

#include <QString>
#include <QtGlobal>

#include <compare>

namespace Rtl {

// Raises EOverflow: a sum or difference of money outside the 64-bit range.
[[noreturn]] void ThrowCurrencyOverflow();

// Fixed-point money: a signed 64-bit count of ten-thousandths.
class Currency {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Currency() = default;
    // Whole units: Currency(5) is 5.0000.
    constexpr Currency(int units) : FValue(qint64(units) * Scale) {}

    static constexpr Currency FromRaw(qint64 raw) {
        Currency c;
        c.FValue = raw;
        return c;
    }
    // Whole units; outside the range raises EOverflow.
    static constexpr Currency FromUnits(qint64 units) {
        qint64 raw = 0;
        if (__builtin_mul_overflow(units, Scale, &raw))
            ThrowCurrencyOverflow();
        return FromRaw(raw);
    }
    // Rounds value * 10000 half to even; NaN, infinity or out of range raise EInvalidOp.
    static Currency FromDouble(double value);

    constexpr qint64 Raw() const { return FValue; }
    double ToDouble() const { return double(FValue) / double(Scale); }
    // Integer part truncated toward zero.
    constexpr qint64 Trunc() const { return FValue / Scale; }

    // Sums and differences outside the 64-bit range raise EOverflow, never wrap.
    constexpr Currency operator-() const { return Currency() - *this; }
    constexpr Currency operator+(Currency o) const {
        qint64 raw = 0;
        if (__builtin_add_overflow(FValue, o.FValue, &raw))
            ThrowCurrencyOverflow();
        return FromRaw(raw);
    }
    constexpr Currency operator-(Currency o) const {
        qint64 raw = 0;
        if (__builtin_sub_overflow(FValue, o.FValue, &raw))
            ThrowCurrencyOverflow();
        return FromRaw(raw);
    }
    constexpr Currency &operator+=(Currency o) { return *this = *this + o; }
    constexpr Currency &operator-=(Currency o) { return *this = *this - o; }
    // Products and quotients go through a 128-bit intermediate and round half to even;
    // a result outside the 64-bit range raises EOverflow, a zero divisor EZeroDivide.
    Currency operator*(Currency o) const;
    Currency operator/(Currency o) const;
    Currency operator*(qint64 n) const;
    Currency operator/(qint64 n) const;
    Currency &operator*=(Currency o) { return *this = *this * o; }
    Currency &operator/=(Currency o) { return *this = *this / o; }

    constexpr bool operator==(const Currency &) const = default;
    constexpr auto operator<=>(const Currency &) const = default;

    // Rounds to the given number of decimals (0..4), half away from zero.
    Currency RoundTo(int decimals) const;

    // Plain text with "." and no trailing zeros: "1.5", "2", "-0.0001".
    QString ToString() const;
    // Text with exactly `decimals` decimals (0..4; rounded half away from zero).
    QString ToFixed(int decimals, QChar decimalSeparator = QLatin1Char('.')) const;

    // Reads an optional sign, digits, one decimal separator and an optional exponent; more
    // than four decimals round half to even. Leading and trailing blanks are allowed.
    static bool TryParse(const QString &text, Currency &out,
                         QChar decimalSeparator = QLatin1Char('.'));

private:
    qint64 FValue = 0;
};

} // namespace Rtl
