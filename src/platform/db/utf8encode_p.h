#pragma once

// UTF-16 to UTF-8 into a caller's buffer, for the writers that bind or copy texts in bulk.

#include <QtGlobal>

#include <cstring>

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
    // A leading run of ASCII four units at a time.
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4, d += 4) {
        quint64 w;
        std::memcpy(&w, p + i, sizeof w);
        if (w & 0xFF80FF80FF80FF80ull)
            break;
        d[0] = char(p[i]);
        d[1] = char(p[i + 1]);
        d[2] = char(p[i + 2]);
        d[3] = char(p[i + 3]);
    }
    return EncodeUtf8(p + i, n - i, d, [](char16_t u, char *out) {
        *out++ = char(u);
        return out;
    });
}

} // namespace Platform::DbInternal
