/*
 * Scans table rows without regular expressions and converts the date and duration texts found in
 * them. ThreePairs and LongDateTime test a fixed shape at one place; UpToEach and OpenClose walk
 * forward from a caller's position, store offsets in TGroups and move that position past what they
 * consumed. When a scan returns false, the groups and position reached so far stay changed, so the
 * caller must drop them. The conversion routines report bad input by throwing, with a guid that
 * tells the failing check.
 */
#include "readers/megafon/rowscan.h"

#include "core/callrec.h"
#include "core/txexception.h"
#include "import/charscan.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"

#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Korimo::Loaders::Megafon::RowScan {

using Korimo::Classes::Exceptions::TxException;

// The length test comes first so that the separator reads stay inside the text; a negative i fails
// in the first Digits call. What follows the eight characters is not looked at: "01.02.2014"
// passes with ".", so a caller that wants a two-digit year must check the next character itself.
bool ThreePairs(QStringView t, qsizetype i, QChar sep) {
    return i + 8 <= t.size() && Digits(t, i, 2) && t[i + 2] == sep && Digits(t, i + 3, 2) &&
           t[i + 5] == sep && Digits(t, i + 6, 2);
}

// Offsets from i: day 0, month 3, year 6, blank 10, time 11. Only the shape is tested, so
// 99.99.2014 passes too.
bool LongDateTime(QStringView t, qsizetype i) {
    return i + 19 <= t.size() && ThreePairs(t, i + 11, QLatin1Char(':')) && Digits(t, i, 2) &&
           t[i + 2] == QLatin1Char('.') && Digits(t, i + 3, 2) && t[i + 5] == QLatin1Char('.') &&
           Digits(t, i + 6, 4) && t[i + 10] == QLatin1Char(' ');
}

// For "ab;cd|" with the delimiters ";" and "|", the groups are 0 with length 2 and 3 with length
// 2, and from ends at 6. Neighbouring delimiters give an empty group. Set does not check its
// index, so the last group must not exceed TGroups::Most.
bool UpToEach(QStringView t, qsizetype &from, std::initializer_list<QStringView> delimiters,
              TGroups &g, int first) {
    int group = first;
    for (const QStringView d : delimiters) {
        const qsizetype end = FindText(t, d, from);
        if (end < 0)
            return false;
        g.Set(group++, from, end - from);
        from = end + d.size();
    }
    return true;
}

namespace {

// The places from `from` on where a two-character open and a one-character close begin, as
// bits (bit i of word i / 64 for place from + i), for rows up to Words * 64 characters.
struct TMarks {
    // 16 words of 64 bits cover 1024 characters counted from the starting place.
    static constexpr qsizetype Words = 16;
    // Only the first Count words are filled; the rest stay uninitialised and Next must not read
    // them.
    quint64 Open[Words], Close[Words];
    qsizetype Count = 0; // words in use

    bool Fill(QStringView t, qsizetype from, char16_t a, char16_t b, char16_t c) {
        const qsizetype n = t.size();
        const qsizetype len = n - from;
        // A longer row is refused and left to the plain search in OpenClose.
        if (len > Words * 64)
            return false;
        // Rounded up: 65 characters take 2 words. An empty rest takes none, and Next then answers
        // -1.
        Count = (len + 63) / 64;
        const char16_t *p = t.utf16();
        for (qsizetype w = 0; w < Count; ++w) {
            quint64 open = 0, close = 0;
            for (qsizetype j = 0; j < 64; j += 16) {
                const qsizetype at = from + w * 64 + j;
                if (at >= n)
                    break;
#ifdef __SSE2__
                // 17 and not 16, because the loads shifted by one character read up to at + 16.
                if (at + 17 <= n) {
                    const auto load = [p](qsizetype i) {
                        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
                    };
                    // Packing shrinks each 16-bit comparison result to one byte, so the mask taken
                    // from it has one bit per character, in text order.
                    const auto eq = [](__m128i lo, __m128i hi, __m128i v) {
                        return _mm_packs_epi16(_mm_cmpeq_epi16(lo, v), _mm_cmpeq_epi16(hi, v));
                    };
                    const __m128i v0 = load(at), v1 = load(at + 8);
                    const __m128i w0 = load(at + 1), w1 = load(at + 9);
                    const __m128i va = _mm_set1_epi16(short(a)), vb = _mm_set1_epi16(short(b)),
                                  vc = _mm_set1_epi16(short(c));
                    // A bit is set where a stands at a place and b at the place after it, so a
                    // pair lying across two blocks is found too.
                    const quint64 o = quint64(
                        unsigned(_mm_movemask_epi8(_mm_and_si128(eq(v0, v1, va), eq(w0, w1, vb)))));
                    const quint64 e = quint64(unsigned(_mm_movemask_epi8(eq(v0, v1, vc))));
                    open |= o << j;
                    close |= e << j;
                    continue;
                }
#endif
                // The last characters of the row, and whole rows where SSE2 is not available.
                for (qsizetype i = at; i < at + 16 && i < n; ++i) {
                    if (p[i] == a && i + 1 < n && p[i + 1] == b)
                        open |= quint64(1) << (i - at + j);
                    if (p[i] == c)
                        close |= quint64(1) << (i - at + j);
                }
            }
            Open[w] = open;
            Close[w] = close;
        }
        return true;
    }

    // The first marked place from r on, -1 when none.
    qsizetype Next(const quint64 *bits, qsizetype r) const {
        // The upper part of r picks the word, the low six bits the place in it: 70 is bit 6 of
        // word 1.
        qsizetype w = r >> 6;
        if (w >= Count)
            return -1;
        // Clears the marks before r, so that a place already passed is not found again.
        quint64 m = bits[w] & (~quint64(0) << (r & 63));
        while (m == 0) {
            if (++w >= Count)
                return -1;
            m = bits[w];
        }
        // The loop above ends only with a non-zero word, which the trailing-zero count requires.
        return w * 64 + __builtin_ctzll(m);
    }
};

} // namespace

bool OpenClose(QStringView t, qsizetype &from, QStringView open, QStringView close, int count,
               TGroups &g, int first) {
    // A two-character open and a one-character close, the rows' usual case: every place of
    // both found in one pass over the row.
    TMarks marks;
    if (open.size() == 2 && close.size() == 1 && from >= 0 && from <= t.size() &&
        marks.Fill(t, from, open[0].unicode(), open[1].unicode(), close[0].unicode())) {
        // The marks count from the starting place while from moves on, so base converts between
        // the two.
        const qsizetype base = from;
        for (int k = 0; k < count; ++k) {
            const qsizetype p = marks.Next(marks.Open, from - base);
            if (p < 0)
                return false;
            // The search for the close begins behind the two opening characters. A close right
            // there gives an empty group.
            const qsizetype end = marks.Next(marks.Close, p + 2);
            if (end < 0)
                return false;
            // With base 0, an open at 4 and a close at 9, the text starts at 6, is 3 long, and
            // from becomes 10.
            g.Set(first + k, base + p + 2, end - p - 2);
            from = base + end + 1;
        }
        return true;
    }
    // The same walk with text searches, for other delimiter lengths and for rows too long for the
    // marks.
    for (int k = 0; k < count; ++k) {
        const qsizetype p = FindText(t, open, from);
        if (p < 0)
            return false;
        const qsizetype start = p + open.size();
        const qsizetype end = FindText(t, close, start);
        if (end < 0)
            return false;
        g.Set(first + k, start, end - start);
        from = end + close.size();
    }
    return true;
}

QString ReplaceNbsp(const QString &s, const QString &by) {
    if (!s.contains(QLatin1Char('&')))
        return s;
    return QString(s).replace(QStringLiteral("&nbsp;"), by, Qt::CaseInsensitive);
}

QString ParseCallDateTimeLong(const QString &Text, const char *lengthGuid, const char *numberGuid) {
    QString out;
    ParseCallDateTimeLong(QStringView(Text), out, lengthGuid, numberGuid);
    return out;
}

void ParseCallDateTimeLong(QStringView Text, QString &Out, const char *lengthGuid,
                           const char *numberGuid) {
    const auto fail = [&Text](const char *guid) {
        return TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                      {Rtl::OutsideText(Text)}, {QString::fromLatin1(guid)});
    };
    // Also protects the reads below, which go up to index 18.
    if (Text.size() != 19)
        throw fail(lengthGuid);
    // Year, month, day, hour, minute, second. The separators are skipped without being checked.
    static const qsizetype picks[14] = {6, 7, 8, 9, 3, 4, 0, 1, 11, 12, 14, 15, 17, 18};
    char16_t digits[14];
    bool plain = true;
    for (int k = 0; k < 14; ++k) {
        const QChar c = Text[picks[k]];
        plain = plain && IsDigit(c);
        digits[k] = c.unicode();
    }
    const QStringView result(digits, 14);
    qint64 value = 0;
    // Fourteen digits fit into 64 bits, so the number conversion is needed only when another
    // character was picked.
    if (!plain && !Rtl::TryStrToInt64(result.toString(), value))
        throw fail(numberGuid);
    Korimo::Types::SetText(Out, result);
}

void RaiseDuration(const QString &Text, const char *guid) {
    throw TxException::CreateFmt(
        QStringLiteral("%s - неправильное значение \"Продолжительность звонка\""),
        {Rtl::OutsideText(Text)}, {QString::fromLatin1(guid)});
}

quint32 DurationInRange(qint64 Value, const QString &Text, const char *guid) {
    // Checked before narrowing: 4294967296 would otherwise turn into 0.
    if (Value < 0 || Value > qint64(std::numeric_limits<quint32>::max()))
        RaiseDuration(Text, guid);
    return quint32(Value);
}

} // namespace Korimo::Loaders::Megafon::RowScan
