/*
 * Reads the short texts of call records into money, call times, seconds and strings, trying the
 * plain form first. Money, Cost, CallTimeAt and WholeSeconds settle plain digits in place; Cost
 * and the last two then hand other text to the general conversions, which give the value or raise
 * the error. The text cache keeps converted strings in a small ring and marks them with ids from
 * one counter shared by its instances. The assigning routines at the end write characters one for
 * one into a string the caller keeps.
 */
#include "readers/plainfields.h"

#include "core/commonmethods.h"
#include "core/txexception.h"
#include "platform/codepage/codepage.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"

#include <array>
#include <atomic>
#include <cstring>
#include <limits>

namespace Korimo::Loaders::PlainFields {

namespace {

int Code(char c) {
    return uchar(c);
}
int Code(QChar c) {
    return c.unicode();
}

// One body serves bytes and UTF-16 alike through the two Code overloads. "12,5" gives units 12 and
// fraction 5, which is padded to 5000 and added to 12 * Scale. On false, value is left as it was.
template <typename Text> bool MoneyOf(Text text, Rtl::Currency &value) {
    qint64 units = 0, fraction = 0;
    qsizetype k = 0, fractionDigits = 0;
    const auto digit = [&](qsizetype at) { return Code(text[at]) >= '0' && Code(text[at]) <= '9'; };
    // At most 12 whole and 4 fraction digits, refused as soon as one more comes.
    for (; k < text.size() && digit(k); ++k) {
        if (k == 12)
            return false;
        units = units * 10 + (Code(text[k]) - '0');
    }
    // Refuses the empty text and one that starts with a separator, such as ",5".
    if (k == 0)
        return false;
    if (k < text.size()) {
        if (Code(text[k]) != ',' && Code(text[k]) != '.')
            return false;
        for (++k; k < text.size() && digit(k); ++k, ++fractionDigits) {
            if (fractionDigits == 4)
                return false;
            fraction = fraction * 10 + (Code(text[k]) - '0');
        }
        // Something must follow the separator and nothing may follow the decimals: "12," and
        // "12,5x" are both refused.
        if (k != text.size() || fractionDigits < 1)
            return false;
    }
    for (qsizetype f = fractionDigits; f < 4; ++f)
        fraction *= 10;
    value = Rtl::Currency::FromRaw(units * Rtl::Currency::Scale + fraction);
    return true;
}

} // namespace

bool Money(QByteArrayView text, Rtl::Currency &value) {
    return MoneyOf(text, value);
}

bool Money(QStringView text, Rtl::Currency &value) {
    return MoneyOf(text, value);
}

Rtl::Currency Cost(QStringView text) {
    Rtl::Currency value;
    if (Money(text, value))
        return value;
    return Korimo::Classes::Common::CommonMethods::MyStrToCurr(text.toString());
}

QString CallTimeAt(QStringView Text, const TCallTimeLayout &Layout, const QString &LengthGuid,
                   const QString &IntegerGuid) {
    using Korimo::Classes::Exceptions::TxException;
    // The places in the layout mean something only in a text of exactly this length, so this test
    // comes before any piece is taken.
    if (Text.size() != Layout.Length)
        throw TxException::CreateFmt(Layout.Message, {Rtl::OutsideText(Text)}, {LengthGuid});
    // Pieces of digits in place are the answer at once.
    {
        QString t(14, Qt::Uninitialized);
        char16_t *to = reinterpret_cast<char16_t *>(t.data());
        bool digits = true;
        const auto put = [&](qsizetype at, qsizetype length) {
            // A place outside the text ends the fast attempt before any character is read there.
            // The half-filled string is then dropped.
            if (at < 0 || at + length > Text.size()) {
                digits = false;
                return;
            }
            for (qsizetype k = 0; k < length; ++k) {
                const char16_t c = Text[at + k].unicode();
                digits = digits && c >= u'0' && c <= u'9';
                *to++ = c;
            }
        };
        put(Layout.Year, 4);
        put(Layout.Month, 2);
        put(Layout.Day, 2);
        put(Layout.Hour, 2);
        put(Layout.Minute, 2);
        if (Layout.Second < 0) {
            if (digits) {
                *to++ = u'0';
                *to++ = u'0';
            }
        } else {
            put(Layout.Second, 2);
        }
        if (digits)
            return t;
    }
    // The same pieces are joined again, whatever characters they hold, and the integer conversion
    // decides. The joined text itself is returned, not one rewritten from the number.
    QString t;
    t.reserve(14);
    t.append(Text.mid(Layout.Year, 4)).append(Text.mid(Layout.Month, 2));
    t.append(Text.mid(Layout.Day, 2)).append(Text.mid(Layout.Hour, 2));
    t.append(Text.mid(Layout.Minute, 2));
    if (Layout.Second < 0)
        t.append(QLatin1String("00"));
    else
        t.append(Text.mid(Layout.Second, 2));
    qint64 value = 0;
    if (!Rtl::TryStrToInt64(t, value))
        throw TxException::CreateFmt(Layout.Message, {Rtl::OutsideText(Text)}, {IntegerGuid});
    return t;
}

quint32 WholeSeconds(QStringView Text, const QString &Guid) {
    quint32 small = 0;
    if (SmallCount(Text, small))
        return small;
    const QString text = Text.toString();
    const qint64 seconds = Rtl::StrToInt64(text);
    // Counts up to 4294967295 fit the result; without this test the cast below would silently wrap
    // a larger or negative one.
    if (seconds < 0 || seconds > qint64(std::numeric_limits<quint32>::max()))
        throw Korimo::Classes::Exceptions::TxException::CreateFmt(
            QStringLiteral("%s - неправильное значение \"Продолжительность звонка\""),
            {Rtl::OutsideText(text)}, {Guid});
    return quint32(seconds);
}

} // namespace Korimo::Loaders::PlainFields

namespace Korimo::Loaders::PlainFields {

// Safe to call from several threads: the atomic step alone makes the numbers differ, so no
// stronger memory order is needed. When the counter wraps, 0 is skipped, because a slot with id 0
// counts as empty.
quint32 TTextCache::FreshId() {
    static std::atomic<quint32> next{1};
    quint32 id = next.fetch_add(1, std::memory_order_relaxed);
    return id ? id : next.fetch_add(1, std::memory_order_relaxed);
}

// The reference points into a slot, so it holds until later misses come round to that slot. Null
// and empty views have the same size and are told apart by the Null flag.
const QString &TTextCache::Text(QByteArrayView utf8, quint32 &id) {
    for (TSlot &s : FSlots)
        if (s.Id && s.Null == utf8.isNull() && s.Bytes.size() == utf8.size() &&
            (utf8.isEmpty() ||
             memcmp(s.Bytes.constData(), utf8.data(), size_t(utf8.size())) == 0)) {
            id = s.Id;
            return s.Text;
        }
    return Add(utf8, id);
}

Q_NEVER_INLINE const QString &TTextCache::Add(QByteArrayView utf8, quint32 &id) {
    TSlot &s = FSlots[FNext];
    // Slots are overwritten in the order they were filled; a hit does not make a text stay longer.
    FNext = (FNext + 1) % Slots;
    s.Bytes = utf8.toByteArray();
    s.Text = QString::fromUtf8(utf8);
    s.Null = utf8.isNull();
    // A reused slot gets a new id, so values kept elsewhere under the old id cannot match the new
    // text.
    s.Id = FreshId();
    id = s.Id;
    return s.Text;
}

// The bytes must be ASCII: each is widened to one character, with no UTF-8 decoding of higher
// values.
void AssignAscii(QString &out, QByteArrayView ascii) {
    if (ascii.isEmpty()) {
        // The general conversion keeps the difference between a null and an empty view.
        out = QString::fromUtf8(ascii);
        return;
    }
    if (out.size() != ascii.size())
        out.resize(ascii.size());
    // data() detaches a shared string first, so other copies keep their text.
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    const uchar *in = reinterpret_cast<const uchar *>(ascii.data());
    for (qsizetype k = 0, n = ascii.size(); k < n; ++k)
        o[k] = in[k];
}

void AssignAnsi(QString &out, QByteArrayView bytes) {
    if (bytes.isEmpty()) {
        out = Platform::CodePage::DecodeAnsi(bytes);
        return;
    }
    // The code page maps each byte to one character.
    static const std::array<char16_t, 256> Ansi = [] {
        // Filled once, on the first text that is not empty; later calls only look characters up.
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[std::size_t(b)] = Platform::CodePage::AnsiChar(uchar(b)).unicode();
        return t;
    }();
    if (out.size() != bytes.size())
        out.resize(bytes.size());
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    const uchar *in = reinterpret_cast<const uchar *>(bytes.data());
    for (qsizetype k = 0, n = bytes.size(); k < n; ++k)
        o[k] = Ansi[in[k]];
}

} // namespace Korimo::Loaders::PlainFields
