/*
 * Turns numbers, sizes, durations and dates into the text or typed data of table cells. A zero
 * number, amount or duration gives an empty text, so such cells stay blank. Money texts and money
 * data take their decimals from one shared rule, and sizes in bytes become money in kilobytes
 * first, then go the same way.
 */
#include "forms/celltexts.h"

#include "core/globals.h"
#include "platform/rtl/floattext.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"

#include <cmath>

namespace Korimo::Classes::Common {

namespace {

// Two digits of 0..99.
void AppendTwoDigits(QString &s, int v) {
    // Outside 0..99 the sums would give characters that are not digits.
    s += QLatin1Char(char('0' + v / 10));
    s += QLatin1Char(char('0' + v % 10));
}

// The decimals FloatToCell shows for Digits.
int ShownDecimals(int Digits) {
    // -1 picks the program-wide RoundCost; a number still negative after that means 2 decimals,
    // and more than 18 are cut to 18.
    if (Digits == -1)
        Digits = Korimo::RoundCost;
    const int p = qMin(Digits, 18);
    return p < 0 ? 2 : p;
}

} // namespace

QString CellTexts::IntToCell(qint64 Value) {
    if (Value == 0)
        return QString();
    // Below a thousand there is nothing to separate; up to 2^53 the number is exact as money.
    if (Value > -1000 && Value < 1000)
        return QString::number(Value);
    const Rtl::TFormatSettings &fs = Rtl::FormatSettings();
    if (Value > -(qint64(1) << 53) && Value < (qint64(1) << 53))
        return Rtl::Detail::FixedText(Rtl::Detail::FromCurrency(Rtl::Currency::FromUnits(Value)),
                                      18, 0, fs.DecimalSeparator, fs.ThousandSeparator);
    return Rtl::Fmt(QStringLiteral("%.0n"), double(Value));
}

QString CellTexts::FloatToCell(Rtl::Currency Value, int Digits) {
    if (Value == Rtl::Currency())
        return QString();
    // As "%.*f" lays a money value out: rounded half away from zero to the decimals.
    const int decimals = ShownDecimals(Digits);
    const QChar separator = Rtl::FormatSettings().DecimalSeparator;
    const qint64 raw = Value.Raw();
    constexpr qint64 Exact = Q_INT64_C(100000000000000000); // up to 17 digits
    if (raw > -Exact && raw < Exact) {
        quint64 a = quint64(raw < 0 ? -raw : raw);
        // Raw counts ten-thousandths, so at most four decimals come from the value and further
        // ones are written as zeros.
        const int kept = qMin(decimals, 4);
        static constexpr quint64 Pow10[] = {1, 10, 100, 1000, 10000};
        const quint64 drop = Pow10[4 - kept];
        // 12.345 to 2 decimals: raw 123450, drop 100, so 1234 with 50 left; 50 * 2 reaches 100 and
        // a becomes 1235, shown as 12.35. With all four decimals kept, drop is 1 and nothing is
        // rounded.
        a = a / drop + (a % drop * 2 >= drop ? 1 : 0);
        // An amount that rounds to zero, such as 0.004 to 2 decimals, is left to FixedText below.
        if (a != 0) {
            // Sign, whole part, separator, the kept decimals, zeros: written in one buffer.
            char16_t buf[48];
            // The longest text is a sign, 14 whole digits, the separator and 18 decimals: 34
            // characters.
            int n = 0;
            if (raw < 0)
                buf[n++] = u'-';
            char16_t whole[20];
            int w = 0;
            quint64 units = a / Pow10[kept];
            // Digits come out lowest first, hence the second buffer; the loop runs at least once,
            // so 0.5 gets its leading 0.
            do {
                whole[w++] = char16_t(u'0' + units % 10);
                units /= 10;
            } while (units != 0);
            while (w > 0)
                buf[n++] = whole[--w];
            if (decimals > 0) {
                buf[n++] = separator.unicode();
                quint64 frac = a % Pow10[kept];
                // Filling a fixed width from the right keeps inner zeros: 5 with two decimals
                // becomes 05.
                for (int k = kept - 1; k >= 0; --k) {
                    buf[n + k] = char16_t(u'0' + frac % 10);
                    frac /= 10;
                }
                n += kept;
                for (int k = kept; k < decimals; ++k)
                    buf[n++] = u'0';
            }
            return QString(reinterpret_cast<const QChar *>(buf), n);
        }
    }
    return Rtl::Detail::FixedText(Rtl::Detail::FromCurrency(Value), 18, decimals, separator,
                                  QChar());
}

Rtl::Currency CellTexts::BytesToKb(qint64 Bytes) {
    return Rtl::Currency::FromUnits(Bytes) / 1024;
}

QString CellTexts::KbToCell(qint64 Bytes) {
    // 1536 bytes are 1.5 KB and show as 2.
    return FloatToCell(BytesToKb(Bytes), 0);
}

QString CellTexts::SecToCell(quint64 Sec) {
    if (Sec == 0)
        return QString();
    // Hours are not wrapped into days: 90061 seconds give 25:01:01.
    QString s = QString::number(Sec / 3600);
    s.reserve(s.size() + 6);
    s += QLatin1Char(':');
    AppendTwoDigits(s, int(Sec / 60 % 60));
    s += QLatin1Char(':');
    AppendTwoDigits(s, int(Sec % 60));
    return s;
}

int CellTexts::GraphPercentOf(Rtl::Currency Value, Rtl::Currency Max) {
    // Also keeps a zero Max out of the division.
    if (Max <= Rtl::Currency() || Value <= Rtl::Currency())
        return 0;
    // Both raw values have the same scale, so it cancels out; the floating product cannot overflow
    // as an integer one could.
    const long double pct = (long double)Value.Raw() * 100.0L / (long double)Max.Raw();
    return int(qBound<long double>(0, std::nearbyint(pct), 100));
}

Platform::TCellData CellTexts::DateToData(const QDate &Day) {
    // Days count from 30 December 1899, so 1 January 1900 is day 2.
    static const qint64 dayZero = QDate(1899, 12, 30).toJulianDay();
    return Day.isValid() ? Platform::TCellData::Date(Day.toJulianDay() - dayZero)
                         : Platform::TCellData();
}

Platform::TCellData CellTexts::FloatToData(Rtl::Currency Value, int Digits) {
    // Unlike in FloatToCell, a zero is passed on as an amount.
    return Platform::TCellData::Amount(Value, ShownDecimals(Digits));
}

} // namespace Korimo::Classes::Common
