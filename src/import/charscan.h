#pragma once

#include <QStringView>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Korimo::Loaders {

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

// Where word first occurs in text from the place given, -1 when nowhere (an empty word at
// from): its first character found by FindChar, the rest compared in place.
inline qsizetype FindText(QStringView text, QStringView word, qsizetype from = 0) {
    const qsizetype n = word.size();
    if (n == 0)
        return from <= text.size() ? from : -1;
    const char16_t first = word[0].unicode();
    const QStringView rest = word.sliced(1);
    for (qsizetype p = FindChar(text, first, from); p >= 0 && p + n <= text.size();
         p = FindChar(text, first, p + 1))
        if (text.sliced(p + 1, n - 1) == rest)
            return p;
    return -1;
}

} // namespace Korimo::Loaders
