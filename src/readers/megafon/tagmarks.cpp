/*
 * Marks where "<", ">" and "b" or "B" stand in a line: SSE2 blocks of sixteen first, then a plain
 * loop for the rest, both filling the bit words that Next walks.
 */
#include "readers/megafon/tagmarks.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Korimo::Loaders::Megafon {

bool TMarks::Find(QStringView t) {
    const char16_t *p = t.utf16();
    const qsizetype n = t.size();
    if (n > Most)
        return false;
    // Only the words in use are cleared; Next stops at Words, so older bits beyond stay unread.
    // For n = 100, Words is 2.
    Words = (n + 63) / 64;
    std::memset(Lt, 0, sizeof(quint64) * size_t(Words));
    std::memset(Gt, 0, sizeof(quint64) * size_t(Words));
    qsizetype i = 0;
    unsigned b = 0;
#ifdef __SSE2__
    const __m128i lt = _mm_set1_epi16(short(u'<')), gt = _mm_set1_epi16(short(u'>'));
    const __m128i bl = _mm_set1_epi16(short(u'b')), bu = _mm_set1_epi16(short(u'B'));
    const auto bits = [](__m128i x, __m128i y) {
        // A match is 0xFFFF, which signed packing keeps as 0xFF, so each character gives one mask
        // bit.
        return quint64(unsigned(_mm_movemask_epi8(_mm_packs_epi16(x, y))));
    };
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 8));
        // As i is a multiple of 16, the shift is 0, 16, 32 or 48 and a block never crosses into
        // the next word.
        Lt[i >> 6] |= bits(_mm_cmpeq_epi16(x, lt), _mm_cmpeq_epi16(y, lt)) << (i & 63);
        Gt[i >> 6] |= bits(_mm_cmpeq_epi16(x, gt), _mm_cmpeq_epi16(y, gt)) << (i & 63);
        b |= unsigned(_mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(x, bl), _mm_cmpeq_epi16(x, bu)),
                         _mm_or_si128(_mm_cmpeq_epi16(y, bl), _mm_cmpeq_epi16(y, bu)))));
    }
#endif
    for (; i < n; ++i) {
        const quint64 bit = quint64(1) << (i & 63);
        if (p[i] == u'<')
            Lt[i >> 6] |= bit;
        else if (p[i] == u'>')
            Gt[i >> 6] |= bit;
        else if (p[i] == u'b' || p[i] == u'B')
            b = 1;
    }
    B = b != 0;
    return true;
}

} // namespace Korimo::Loaders::Megafon
