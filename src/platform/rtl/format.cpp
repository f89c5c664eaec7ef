/*
 * Expands a Pascal-style format string: literal text is copied, and a specifier takes an argument,
 * converts it and pads it to its width. Format scans once from left to right, and its lambdas
 * nextArg and readNumber share the argument position, so a * width or precision consumes an
 * argument ahead of the value itself. An explicit index moves that position for the following
 * specifiers too. Floating point digits come from the Detail functions, while CurrencyText places
 * the sign and currency string. Errors leave by exception, so no partial text is returned.
 */
#include "platform/rtl/format.h"

#include "platform/rtl/exception.h"
#include "platform/rtl/floattext.h"

namespace Rtl {

namespace {

// Bounds width, precision and index literals as well as * widths; testing after each digit also
// keeps the running qint64 from overflowing.
constexpr qint64 MaxWidth = 1 << 20;

[[noreturn]] void InvalidFormat(const QString &fmt) {
    throw EConvertError(QStringLiteral("Format '") + fmt +
                        QStringLiteral("' invalid or incompatible with argument"));
}

[[noreturn]] void MissingArgument(const QString &fmt) {
    throw EConvertError(QStringLiteral("No argument for format '") + fmt + QLatin1Char('\''));
}

// Formats the magnitude without a sign, then builds the sign or brackets and the currency string
// around it as the settings choose.
QString CurrencyText(const Detail::FloatRec &r, int decimals, const TFormatSettings &fs) {
    Detail::FloatRec magnitude = r;
    magnitude.Negative = false;
    const QString number =
        Detail::FixedText(magnitude, 18, decimals, fs.DecimalSeparator, fs.ThousandSeparator);
    const QString &cur = fs.CurrencyString;
    Detail::FloatRec rounded = r;
    // The same rounding as in FixedText, repeated to see whether anything is left: -0.004 at two
    // decimals has no digits and takes the positive layout instead of showing a negative zero.
    Detail::RoundDigits(rounded, std::min(18, rounded.Exponent + decimals));
    if (!r.Negative || rounded.Digits.isEmpty()) {
        switch (fs.CurrencyFormat) {
        case 0:
            return cur + number;
        case 1:
            return number + cur;
        case 2:
            return cur + QLatin1Char(' ') + number;
        default:
            return number + QLatin1Char(' ') + cur;
        }
    }
    const QString sp = QStringLiteral(" ");
    switch (fs.NegCurrFormat) {
    case 0:
        return QLatin1Char('(') + cur + number + QLatin1Char(')');
    case 1:
        return QLatin1Char('-') + cur + number;
    case 2:
        return cur + QLatin1Char('-') + number;
    case 3:
        return cur + number + QLatin1Char('-');
    case 4:
        return QLatin1Char('(') + number + cur + QLatin1Char(')');
    case 5:
        return QLatin1Char('-') + number + cur;
    case 6:
        return number + QLatin1Char('-') + cur;
    case 7:
        return number + cur + QLatin1Char('-');
    case 9:
        return QLatin1Char('-') + cur + sp + number;
    case 10:
        return number + sp + cur + QLatin1Char('-');
    case 11:
        return cur + sp + number + QLatin1Char('-');
    case 12:
        return cur + sp + QLatin1Char('-') + number;
    case 13:
        return number + QLatin1Char('-') + sp + cur;
    case 14:
        return QLatin1Char('(') + cur + sp + number + QLatin1Char(')');
    case 15:
        return QLatin1Char('(') + number + sp + cur + QLatin1Char(')');
    // Also serves values outside 0..15.
    default: // 8
        return QLatin1Char('-') + number + sp + cur;
    }
}

QString Digits(quint64 v, int base) {
    return QString::number(v, base).toUpper();
}

} // namespace

QString Format(const QString &fmt, const QList<TVarRec> &args) {
    return Format(fmt, args, FormatSettings());
}

QString Format(const QString &fmt, const QList<TVarRec> &args, const TFormatSettings &fs) {
    QString out;
    out.reserve(fmt.size() + 16);
    const qsizetype n = fmt.size();
    qsizetype argIndex = 0;
    qsizetype i = 0;

    // Returns the current argument and moves on. The position is checked here, at use, so an index
    // past the list or below 0 raises an error only when an argument is fetched.
    auto nextArg = [&]() -> const TVarRec & {
        if (argIndex < 0 || argIndex >= args.size())
            MissingArgument(fmt);
        return args[argIndex++];
    };
    // digits or "*" at i; -1 when neither
    auto readNumber = [&](qsizetype &pos) -> qint64 {
        if (pos < n && fmt[pos] == QLatin1Char('*')) {
            ++pos;
            const TVarRec &a = nextArg();
            if (!a.isInteger())
                InvalidFormat(fmt);
            const qint64 v = a.toInt64();
            if (v > MaxWidth)
                InvalidFormat(fmt);
            // A negative * value counts as 0; it doesn't switch to left alignment.
            return v < 0 ? 0 : v;
        }
        if (pos >= n || !fmt[pos].isDigit() || fmt[pos].unicode() > '9')
            return -1;
        qint64 v = 0;
        while (pos < n && fmt[pos] >= QLatin1Char('0') && fmt[pos] <= QLatin1Char('9')) {
            v = v * 10 + (fmt[pos].unicode() - '0');
            if (v > MaxWidth)
                InvalidFormat(fmt);
            ++pos;
        }
        return v;
    };

    while (i < n) {
        const QChar c = fmt[i];
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i >= n)
            InvalidFormat(fmt);
        if (fmt[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // [index:]
        {
            // Looks ahead with p and moves i only when a colon follows: in %1:d the 1 is an index,
            // while in %10d the digits are left for readNumber as a width.
            qsizetype p = i;
            if (p < n && fmt[p] >= QLatin1Char('0') && fmt[p] <= QLatin1Char('9')) {
                qint64 v = 0;
                while (p < n && fmt[p] >= QLatin1Char('0') && fmt[p] <= QLatin1Char('9')) {
                    v = v * 10 + (fmt[p].unicode() - '0');
                    if (v > MaxWidth)
                        InvalidFormat(fmt);
                    ++p;
                }
                if (p < n && fmt[p] == QLatin1Char(':')) {
                    argIndex = v;
                    i = p + 1;
                }
            } else if (p + 1 < n && fmt[p] == QLatin1Char('*') && fmt[p + 1] == QLatin1Char(':')) {
                const TVarRec &a = nextArg();
                if (!a.isInteger())
                    InvalidFormat(fmt);
                argIndex = a.toInt64();
                i = p + 2;
            }
        }
        bool left = false;
        if (i < n && fmt[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        // A missing width gives -1, which never exceeds the text length, so no padding happens.
        const qint64 width = readNumber(i);
        qint64 prec = -1;
        if (i < n && fmt[i] == QLatin1Char('.')) {
            ++i;
            prec = readNumber(i);
            // A point with no number after it means precision 0, unlike a missing point, which
            // leaves -1 and the type's default.
            if (prec < 0)
                prec = 0;
        }
        if (i >= n)
            InvalidFormat(fmt);
        const QChar type = fmt[i].toLower();
        ++i;

        QString text;
        switch (type.unicode()) {
        case 'd': {
            const TVarRec &a = nextArg();
            if (!a.isInteger())
                InvalidFormat(fmt);
            // UInt64 is excluded because toInt64 would show its upper half as negative.
            const bool neg = a.kind() != TVarRec::Kind::UInt64 && a.toInt64() < 0;
            const quint64 mag = neg ? quint64(0) - quint64(a.toInt64()) : a.toUInt64();
            text = Digits(mag, 10);
            // Precision is the least number of digits, and the sign comes after it: %.3d with -5
            // gives -005.
            while (prec > text.size())
                text.prepend(QLatin1Char('0'));
            if (neg)
                text.prepend(QLatin1Char('-'));
            break;
        }
        case 'u':
        case 'x': {
            const TVarRec &a = nextArg();
            if (!a.isInteger())
                InvalidFormat(fmt);
            quint64 v = a.toUInt64();
            // An int keeps its 32-bit pattern: -1 as %x gives FFFFFFFF, while an Int64 -1 gives
            // sixteen F.
            if (a.kind() == TVarRec::Kind::Integer)
                v = quint32(qint32(a.toInt64()));
            text = Digits(v, type == QLatin1Char('u') ? 10 : 16);
            while (prec > text.size())
                text.prepend(QLatin1Char('0'));
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
            const TVarRec &a = nextArg();
            if (!a.isFloat())
                InvalidFormat(fmt);
            // Currency goes to digits straight from its integer, without the rounding of a double.
            const Detail::FloatRec r = a.kind() == TVarRec::Kind::Currency
                                           ? Detail::FromCurrency(a.toCurrency())
                                           : Detail::FromDouble(a.toDouble());
            // Caps the precision at 18 and leaves -1, meaning none given, in place for the
            // defaults below.
            const int p = int(std::min<qint64>(prec, 18));
            // Precision 0 counts as 1 for e and as the default 15 for g.
            if (type == QLatin1Char('e'))
                text = Detail::ExponentText(r, p < 0 ? 15 : std::max(p, 1), 3, fs.DecimalSeparator);
            else if (type == QLatin1Char('g'))
                text = Detail::GeneralText(r, p <= 0 ? 15 : p, 3, fs.DecimalSeparator);
            else if (type == QLatin1Char('f'))
                text = Detail::FixedText(r, 18, p < 0 ? 2 : p, fs.DecimalSeparator, QChar());
            else if (type == QLatin1Char('n'))
                text = Detail::FixedText(r, 18, p < 0 ? 2 : p, fs.DecimalSeparator,
                                         fs.ThousandSeparator);
            else if (r.Special != Detail::FloatRec::Normal)
                text = Detail::SpecialText(r);
            else
                text = CurrencyText(r, p < 0 ? std::clamp(fs.CurrencyDecimals, 0, 18) : p, fs);
            break;
        }
        case 's': {
            const TVarRec &a = nextArg();
            if (!a.isText())
                InvalidFormat(fmt);
            // Here precision is a maximum length in UTF-16 units; longer text is cut.
            text = a.toString();
            if (prec >= 0 && prec < text.size())
                text.truncate(prec);
            break;
        }
        default:
            InvalidFormat(fmt);
        }
        // Width is a minimum; longer text is kept whole.
        if (width > text.size()) {
            const QString pad(width - text.size(), QLatin1Char(' '));
            text = left ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}

} // namespace Rtl
