/*
 * Holds the conversions and line tests that the readers of this namespace share: minutes and
 * money, DOS Cyrillic lines, joined digits, table cells and missing years. The number routines
 * settle plain digits themselves and leave other text to the general conversions, whose errors
 * reach the caller. FromDos does its work through byte tables built once, which depend on whether
 * a zero byte has been met in the line. MayHoldShortCall and HasBytes only search a line and
 * change nothing.
 */
#include "readers/rostelecom/common.h"

#include "core/callrec.h"
#include "core/clock.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/charscan.h"
#include "import/codepagetranslation.h"
#include "import/separators.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"

#include <QDate>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace Korimo::Loaders::Rostelecom::Common {

using Korimo::Classes::Exceptions::TxException;

void SetSeparators() {
    Korimo::Loaders::SetSeparators('-', '.', '.');
}

// The product is formed in 64 bits, so it cannot wrap before it is compared. The largest count
// accepted is 71582788 minutes, or 4294967280 seconds; 71582789 falls through to the general path
// and raises the error with RangeGuid.
quint32 MinutesToSeconds(QStringView Minutes, const QString &RangeGuid) {
    // Up to nine digits alone are read at once.
    if (quint32 minutes; Korimo::Loaders::SmallCount(Minutes, minutes) &&
                         qint64(minutes) * 60 <= qint64(std::numeric_limits<quint32>::max()))
        return minutes * 60;
    const qint64 seconds = qint64(Rtl::StrToInt(Minutes.toString())) * 60;
    if (seconds < 0 || seconds > qint64(std::numeric_limits<quint32>::max()))
        throw TxException::CreateFmt(
            QStringLiteral("%s - неправильное значение \"Продолжительность звонка\""),
            {Rtl::OutsideText(Minutes)}, {RangeGuid});
    return quint32(seconds);
}

Rtl::Currency FloatToMoney(QStringView Text) {
    // The separator is looked up at each call, so the result follows the format settings in force
    // at that moment.
    return FloatToMoney(Text, Rtl::FormatSettings().DecimalSeparator);
}

Rtl::Currency FloatToMoney(QStringView Text, QChar Separator) {
    // Whole digits, the separator and up to four decimals: the number is exact in money, as
    // its nearest double rounds to it.
    const char16_t *s = Text.utf16();
    const qsizetype n = Text.size();
    const auto digit = [s](qsizetype k) { return unsigned(s[k] - u'0') < 10u; };
    qint64 raw = 0;
    qsizetype dot = 0;
    // The loop may take a thirteenth digit; dot is then 13 and the test below refuses the short
    // way.
    for (; dot < n && dot <= 12 && digit(dot); ++dot)
        raw = raw * 10 + (s[dot] - u'0');
    // Asks for one to twelve digits, the separator, then one to four more characters. A whole
    // number without a separator goes the general way.
    if (dot > 0 && dot <= 12 && dot < n && s[dot] == Separator.unicode() && n > dot + 1 &&
        n <= dot + 5) {
        qsizetype k = dot + 1;
        for (; k < n && digit(k); ++k)
            raw = raw * 10 + (s[k] - u'0');
        if (k == n) {
            // Pads to four decimals: "12.5" has raw 125 and one decimal, so three steps make it
            // 125000, which is 12.5000.
            for (k = n - dot - 1; k < 4; ++k)
                raw *= 10;
            return Rtl::Currency::FromRaw(raw);
        }
    }
    // Stands outside the try block, so the error for text that is no number passes unchanged. Just
    // a number that does not fit money gets the message below.
    const double value = Rtl::StrToFloat(Text.toString());
    try {
        return Rtl::Currency::FromDouble(value);
    } catch (const Rtl::Exception &) {
        throw Rtl::EConvertError(QLatin1Char('\'') + Rtl::OutsideText(Text) +
                                 QStringLiteral("' вне диапазона денежных сумм"));
    }
}

namespace {

// Each byte of a Windows-1251 line read, taken to the system's code page, translated from DOS
// Cyrillic and read back: before the first zero byte of the line, and from it on (where the
// translation changes nothing).
struct TDosTables {
    std::array<char16_t, 256> Before{}, After{};
    // Whether both tables keep the bytes 1 .. 127 as they are.
    bool AsciiSame = true;
    TDosTables() {
        using Platform::CodePage;
        for (int b = 0; b < 256; ++b) {
            const QByteArray one(1, char(b));
            // The byte first goes through the system's code page, as a whole line would, so a
            // character that page lacks comes out of the table the same way.
            const QByteArray ansi = CodePage::EncodeAnsi(CodePage::DecodeAnsi(one));
            Before[size_t(b)] =
                CodePage::DecodeAnsi(Korimo::Loaders::TranslateCodePage(ansi, 1, 0))[0].unicode();
            After[size_t(b)] = CodePage::DecodeAnsi(ansi)[0].unicode();
            // Zero is left out of the comparison because the block loop in FromDos treats it
            // apart.
            if (b > 0 && b < 128)
                AsciiSame = AsciiSame && Before[size_t(b)] == b && After[size_t(b)] == b;
        }
    }
};

} // namespace

QString FromDos(QByteArrayView Raw, Platform::TextEncoding Encoding, bool Trimmed) {
    QString out;
    FromDos(Raw, Encoding, Trimmed, out);
    return out;
}

void FromDos(QByteArrayView Raw, Platform::TextEncoding Encoding, bool Trimmed, QString &Out) {
    using Platform::CodePage;
    // Other encodings are not one byte per character, so the tables cannot serve them and the text
    // is decoded, trimmed if asked, and translated as a whole.
    if (Encoding != Platform::TextEncoding::Windows1251) {
        const QString text = Encoding == Platform::TextEncoding::Utf8
                                 ? QString::fromUtf8(Raw)
                                 : CodePage::Decode(Raw, Encoding);
        Out = CodePage::DecodeAnsi(Korimo::Loaders::TranslateCodePage(
            CodePage::EncodeAnsi(Trimmed ? Korimo::Classes::Common::CommonMethods::Trim(text)
                                         : text),
            1, 0));
        return;
    }
    static const TDosTables tables;
    qsizetype b = 0, e = Raw.size();
    // Trimming works on the raw bytes and drops zeros as well as blanks. A zero removed at the
    // front therefore does not switch the table for the rest of the line.
    if (Trimmed) {
        while (b < e && static_cast<unsigned char>(Raw[b]) <= 0x20)
            ++b;
        while (e > b && static_cast<unsigned char>(Raw[e - 1]) <= 0x20)
            --e;
    }
    // The result has one character per byte left, so the size is known beforehand; a string of the
    // right size is not resized.
    if (Out.size() != e - b)
        Out.resize(e - b);
    char16_t *to = reinterpret_cast<char16_t *>(Out.data());
    // The current table is shared by the lambda and the block loop. It changes at the first zero
    // and is not set back within the line.
    const std::array<char16_t, 256> *table = &tables.Before;
    const auto bytes = [&](qsizetype from, qsizetype to_) {
        for (qsizetype k = from; k < to_; ++k) {
            const auto c = static_cast<unsigned char>(Raw[k]);
            // The switch comes before the lookup, so the zero itself is already read through the
            // second table.
            if (c == 0)
                table = &tables.After;
            *to++ = (*table)[c];
        }
    };
    qsizetype i = b;
#ifdef __SSE2__
    // Sixteen bytes at a time: ASCII other than zero, the same characters; without a zero,
    // each through the table; else the bytes up to the first zero through the table.
    if (tables.AsciiSame) {
        const __m128i zero = _mm_setzero_si128();
        while (i + 16 <= e) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(Raw.data() + i));
            const unsigned zeros = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
            if (zeros != 0) {
                // The count of trailing zero bits is the place of the first zero byte: at place 5,
                // six bytes are handled, the zero included. The next block starts right after it.
                const qsizetype upTo = i + __builtin_ctz(zeros) + 1;
                bytes(i, upTo);
                i = upTo;
                continue;
            }
            // The mask collects the top bit of each byte, so it is nonzero as soon as one byte is
            // 0x80 or above.
            if (_mm_movemask_epi8(v) != 0) {
                // No zero among them: all sixteen through the same table.
                for (int k = 0; k < 16; ++k)
                    to[k] = (*table)[static_cast<unsigned char>(Raw[i + k])];
                i += 16;
                to += 16;
                continue;
            }
            // Interleaving with zeros widens sixteen bytes to sixteen characters without a lookup.
            // This is right under either table because AsciiSame was checked for both.
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 8), _mm_unpackhi_epi8(v, zero));
            i += 16;
            to += 16;
        }
    }
#endif
    // Takes the last bytes, fewer than sixteen, or the whole line when the block loop did not run.
    bytes(i, e);
}

// "2024", "01" and "05" give "20240105". One character other than 0 to 9 in any part makes the
// whole result the null string.
QString JoinDigits(std::initializer_list<QStringView> Parts) {
    qsizetype size = 0;
    for (const QStringView part : Parts)
        size += part.size();
    QString out(size, Qt::Uninitialized);
    QChar *to = out.data();
    for (const QStringView part : Parts)
        for (const QChar c : part) {
            if (c.unicode() < u'0' || c.unicode() > u'9')
                return QString();
            *to++ = c;
        }
    return out;
}

// Collects the digits on the stack before touching Out, so a refused text leaves Out as it was.
bool JoinDigits(std::initializer_list<QStringView> Parts, QString &Out) {
    char16_t room[32];
    qsizetype size = 0;
    for (const QStringView part : Parts) {
        // Tested before a part is copied, so room cannot overflow. Longer input starts over from
        // the first part in the allocating version.
        if (size + part.size() > qsizetype(std::size(room))) {
            const QString joined = JoinDigits(Parts);
            if (joined.isNull())
                return false;
            Out = joined;
            return true;
        }
        for (const QChar c : part) {
            if (c.unicode() < u'0' || c.unicode() > u'9')
                return false;
            room[size++] = c.unicode();
        }
    }
    Korimo::Types::SetText(Out, QStringView(room, size));
    return true;
}

// Looks for the shape of a date, a time and a cost anywhere in the line. "05.01 9:07 12.50"
// passes: two digits on both sides of the dot, an hour of one or two digits, minutes, then digits
// with two decimals. Values are not checked, so "99.99 99:99 1.00" passes too.
bool MayHoldShortCall(QStringView Line) {
    const char16_t *s = Line.utf16();
    const qsizetype n = Line.size();
    const auto digit = [&](qsizetype k) { return k < n && unsigned(s[k] - u'0') < 10u; };
    const auto blanks = [&](qsizetype k) {
        while (k < n && s[k] == u' ')
            ++k;
        return k;
    };
    const auto digits = [&](qsizetype k) {
        while (digit(k))
            ++k;
        return k;
    };
    // Starting at 2 keeps dot - 2 inside the line, as digit checks only the upper bound. A failed
    // candidate moves the search on to the next dot.
    for (qsizetype dot = 2; (dot = FindChar(Line, u'.', dot)) >= 0; ++dot) {
        if (!digit(dot - 2) || !digit(dot - 1) || !digit(dot + 1) || !digit(dot + 2))
            continue;
        const qsizetype hours = blanks(dot + 3);
        const qsizetype colon = digits(hours);
        if (colon == hours || colon - hours > 2 || colon >= n || s[colon] != u':' ||
            !digit(colon + 1) || !digit(colon + 2))
            continue;
        const qsizetype cost = blanks(colon + 3);
        const qsizetype point = digits(cost);
        if (point > cost && point < n && s[point] == u'.' && digit(point + 1) && digit(point + 2))
            return true;
    }
    return false;
}

bool HasBytes(QByteArrayView Line, QByteArrayView Word) {
    if (Word.isEmpty())
        return true;
    const char *p = Line.data();
    // One past the last place where Word still fits: a line of 5 and a word of 3 leave starts 0 to
    // 2. A line shorter than the word puts end at or below p, and the answer is false.
    const char *end = p + Line.size() - Word.size() + 1;
    while (p < end) {
        p = static_cast<const char *>(std::memchr(p, Word[0], size_t(end - p)));
        if (!p)
            return false;
        // Compares in full only where the first byte matches; p below end guarantees enough bytes
        // for it.
        if (std::memcmp(p, Word.data(), size_t(Word.size())) == 0)
            return true;
        ++p;
    }
    return false;
}

// Checks that the joined time is a number, not that it is a real date: month 13 passes. The
// message shows Text, the source as the caller gives it, not the joined digits.
QString CheckedCallTime(const QString &CallTime, const QString &Text, const QString &Guid) {
    qint64 value = 0;
    if (!Rtl::TryStrToInt64(CallTime, value))
        throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                     {Rtl::OutsideText(Text)}, {Guid});
    return CallTime;
}

QString CellText(const Platform::TValueMatrix &Matrix, int Row, int Col, bool AsTime) {
    const Platform::TExcelValue &v = Matrix.At(Row, Col);
    // Cells that are not dates, and numbers that are not finite or beyond the limit, keep their
    // ordinary text. The limit also keeps the count of seconds far within 64 bits.
    if (v.Kind != Platform::TExcelValue::vtDateTime || !std::isfinite(v.Number) ||
        std::fabs(v.Number) > 2958465.0)
        return v.ToString();
    // Rounds to whole seconds before splitting, so a time a fraction short of midnight becomes
    // 00:00:00 of the next day rather than a second of 60.
    const qint64 total = qint64(std::llround(v.Number * 86400.0));
    qint64 days = total / 86400, rest = total % 86400;
    // Division truncates toward zero, so a negative number leaves a negative rest. For -0.25 the
    // rest is -21600, which becomes 64800 (18:00:00) with the day lowered to -1.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    if (AsTime)
        return QStringLiteral("%1:%2:%3")
            .arg(rest / 3600, 2, 10, QLatin1Char('0'))
            .arg(rest / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(rest % 60, 2, 10, QLatin1Char('0'));
    // Day 0 is 30.12.1899, so 45292 gives 01.01.24. The century is not in the text.
    return QDate(1899, 12, 30).addDays(days).toString(QStringLiteral("dd.MM.yy"));
}

// Goes back from this year to the first one in which the date exists and has come. On 10.01.2025,
// 31 December gives 2024; in 2026, 29 February also gives 2024, as the years between have no such
// day.
int YearNotAfterToday(int Month, int Day) {
    const QDate today = Korimo::Core::Today();
    for (int year = today.year(); year > today.year() - 8; --year) {
        const QDate d(year, Month, Day);
        if (d.isValid() && d <= today)
            return year;
    }
    // Reached when none of the eight years fits, as for 31 February, so the caller may still get a
    // year in which the date does not exist.
    return today.year();
}

} // namespace Korimo::Loaders::Rostelecom::Common
