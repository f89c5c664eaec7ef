#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Korimo::Loaders {

// One to nine ASCII digits and nothing else: the count they write (nine always fit); false
// for any other text.
template <typename View> inline bool SmallCountOf(View text, quint32 &value) {
    if (text.isEmpty() || text.size() > 9)
        return false;
    quint32 v = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const unsigned d = unsigned(text[i].unicode()) - unsigned('0');
        if (d > 9)
            return false;
        v = v * 10 + d;
    }
    value = v;
    return true;
}
inline bool SmallCount(QStringView text, quint32 &value) {
    return SmallCountOf(text, value);
}
inline bool SmallCount(QByteArrayView text, quint32 &value) {
    return SmallCountOf(QLatin1String(text.data(), text.size()), value);
}

// Where c first occurs in text from the place given, -1 when nowhere: eight characters at a
// time, without the library's set-up for a search (lines and rows are short).
inline qsizetype FindChar(QStringView text, char16_t c, qsizetype from = 0) {
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = from;
#ifdef __SSE2__
    const __m128i v = _mm_set1_epi16(short(c));
    for (; i + 8 <= n; i += 8) {
        const int mask = _mm_movemask_epi8(
            _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)), v));
        if (mask != 0)
            return i + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    for (; i < n; ++i)
        if (p[i] == c)
            return i;
    return -1;
}

// Where the first CR or LF byte stands in [p, end), end when none: sixteen bytes at a time.
inline const char *FindLineBreak(const char *p, const char *end) {
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; p + 16 <= end; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (m != 0)
            return p + __builtin_ctz(unsigned(m));
    }
#endif
    for (; p < end; ++p)
        if (*p == '\n' || *p == '\r')
            return p;
    return end;
}

// Whether text holds any of the characters of set (up to eight), eight characters at a time.
inline bool HoldsAnyChar(QStringView text, QStringView set) {
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    const qsizetype m = set.size();
    qsizetype i = 0;
#ifdef __SSE2__
    if (m > 0 && m <= 8) {
        __m128i v[8];
        for (qsizetype k = 0; k < 8; ++k)
            v[k] = _mm_set1_epi16(short(set[k < m ? k : 0].unicode()));
        for (; i + 8 <= n; i += 8) {
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            __m128i hit = _mm_cmpeq_epi16(t, v[0]);
            for (qsizetype k = 1; k < m; ++k)
                hit = _mm_or_si128(hit, _mm_cmpeq_epi16(t, v[k]));
            if (_mm_movemask_epi8(hit) != 0)
                return true;
        }
    }
#endif
    for (; i < n; ++i)
        for (const QChar c : set)
            if (p[i] == c.unicode())
                return true;
    return false;
}

// Whether the n characters at a and b are the same: eight at a time, without a call.
inline bool SameChars(const char16_t *a, const char16_t *b, qsizetype n) {
#ifdef __SSE2__
    for (; n >= 8; n -= 8, a += 8, b += 8)
        if (_mm_movemask_epi8(
                _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i *>(b)))) != 0xFFFF)
            return false;
#endif
    for (; n > 0; --n)
        if (*a++ != *b++)
            return false;
    return true;
}

// Where word first occurs in text from the place given, -1 when nowhere (an empty word at
// from): its first character found by FindChar, the rest compared in place.
inline qsizetype FindText(QStringView text, QStringView word, qsizetype from = 0) {
    const qsizetype n = word.size();
    if (n == 0)
        return from <= text.size() ? from : -1;
    const char16_t first = word[0].unicode();
    for (qsizetype p = FindChar(text, first, from); p >= 0 && p + n <= text.size();
         p = FindChar(text, first, p + 1))
        if (SameChars(text.utf16() + p + 1, word.utf16() + 1, n - 1))
            return p;
    return -1;
}

// Whether text holds a surrogate (half of a pair): eight or four characters at a time.
inline bool HasSurrogate(QStringView text) {
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i mask = _mm_set1_epi16(short(0xF800)), surrogate = _mm_set1_epi16(short(0xD800));
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, mask), surrogate)) != 0)
            return true;
    }
#endif
    for (; i + 4 <= n; i += 4) {
        std::uint64_t v;
        std::memcpy(&v, p + i, sizeof v);
        // A lane is zero exactly where its character is a surrogate.
        const std::uint64_t x = (v & 0xF800F800F800F800ull) ^ 0xD800D800D800D800ull;
        if (((x - 0x0001000100010001ull) & ~x & 0x8000800080008000ull) != 0)
            return true;
    }
    for (; i < n; ++i)
        if ((p[i] & 0xF800) == 0xD800)
            return true;
    return false;
}

inline bool IsAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Without the bytes up to the blank (control bytes included) at both ends: in Windows-1251 and
// UTF-8 those are exactly the characters up to the blank.
inline QByteArrayView TrimControlBytes(QByteArrayView b) {
    qsizetype from = 0, to = b.size();
    while (from < to && uchar(b[from]) <= 0x20)
        ++from;
    while (to > from && uchar(b[to - 1]) <= 0x20)
        --to;
    return b.sliced(from, to - from);
}

// The end of the run of ASCII digits that starts at i.
inline qsizetype DigitsEnd(QStringView t, qsizetype i) {
    while (i < t.size() && IsAsciiDigit(t[i]))
        ++i;
    return i;
}

} // namespace Korimo::Loaders
