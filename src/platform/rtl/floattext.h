#pragma once

#include "platform/rtl/currency.h"

#include <QChar>
#include <QString>

// Decimal digits of a number and the run-time library's float-to-text layouts.
namespace Rtl::Detail {

// value = 0.d1d2d3... x 10^Exponent; Digits has no leading or trailing zeros, empty for 0.
struct FloatRec {
    bool Negative = false;
    QString Digits;
    int Exponent = 0;
    enum { Normal, NaN, PosInf, NegInf } Special = Normal;
};

FloatRec FromDouble(double value); // 17 significant digits, correctly rounded
FloatRec FromCurrency(Currency value);
// Keeps `keep` significant digits, rounding half away from zero.
void RoundDigits(FloatRec &r, int keep);

QString SpecialText(const FloatRec &r);
// Fixed layout with exactly `decimals` decimals; thousands separator when not null.
QString FixedText(FloatRec r, int precision, int decimals, QChar decimalSeparator,
                  QChar thousandSeparator);
// d.ddd E+xxx with `precision` significant digits and at least expDigits exponent digits.
QString ExponentText(FloatRec r, int precision, int expDigits, QChar decimalSeparator);
// Fixed when the decimal exponent lies in -3..precision, otherwise scientific.
QString GeneralText(FloatRec r, int precision, int expDigits, QChar decimalSeparator);

} // namespace Rtl::Detail
