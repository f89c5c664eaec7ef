#pragma once

// UTF-16 to UTF-8 into a caller's buffer, for the writers that bind or copy texts in bulk.

#include <QtGlobal>

namespace Platform::DbInternal {

// Encodes n units at p into d (room for three bytes a unit: a pair makes four of two units);
// a lone surrogate becomes U+FFFD. Ascii(u, d) writes an ASCII unit at d and returns the new
// end (an escape may take two bytes of the three). Returns the end.
template <class TAscii>
inline char *EncodeUtf8(const char16_t *p, qsizetype n, char *d, TAscii Ascii) {
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        if (u < 0x80) {
            d = Ascii(u, d);
        } else if (u < 0x800) {
            *d++ = char(0xC0 | (u >> 6));
            *d++ = char(0x80 | (u & 0x3F));
        } else if (u < 0xD800 || u >= 0xE000) {
            *d++ = char(0xE0 | (u >> 12));
            *d++ = char(0x80 | ((u >> 6) & 0x3F));
            *d++ = char(0x80 | (u & 0x3F));
        } else if (u < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000) {
            const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
            *d++ = char(0xF0 | (cp >> 18));
            *d++ = char(0x80 | ((cp >> 12) & 0x3F));
            *d++ = char(0x80 | ((cp >> 6) & 0x3F));
            *d++ = char(0x80 | (cp & 0x3F));
        } else {
            *d++ = char(0xEF);
            *d++ = char(0xBF);
            *d++ = char(0xBD);
        }
    }
    return d;
}

inline char *EncodeUtf8(const char16_t *p, qsizetype n, char *d) {
    return EncodeUtf8(p, n, d, [](char16_t u, char *out) {
        *out++ = char(u);
        return out;
    });
}

} // namespace Platform::DbInternal
