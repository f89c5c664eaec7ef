#include "import/recoding.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <vector>

namespace Korimo::Loaders::Recoding {

using Platform::CodePage;
using Platform::TextEncoding;

namespace {

bool IsAscii(QStringView line) {
    for (const QChar c : line)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

QString FromUtf8(const QString &line) {
    if (IsAscii(line))
        return line;
    // The Windows-1251 byte of every character (CodePage::ByteOf); 0 where it has none.
    static const std::vector<unsigned char> bytesOf = [] {
        std::vector<unsigned char> t(0x10000, 0);
        for (int b = 1; b < 256; ++b)
            t[CodePage::AnsiChar(static_cast<unsigned char>(b)).unicode()] =
                static_cast<unsigned char>(b);
        return t;
    }();
    QByteArray bytes(line.size(), Qt::Uninitialized);
    char *to = bytes.data();
    for (const QChar c : line) {
        const unsigned char b = bytesOf[c.unicode()];
        if (b == 0 && c.unicode() != 0)
            return line;
        *to++ = char(b);
    }
    if (!CodePage::IsValidUtf8(bytes))
        return line;
    return QString::fromUtf8(bytes);
}

QString FromUtf8(QByteArrayView bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Windows1251 && bytes.isEmpty())
        return QString::fromLatin1(bytes.data(), 0);
    QString out;
    FromUtf8(bytes, encoding, out);
    return out;
}

void FromUtf8(QByteArrayView bytes, TextEncoding encoding, QString &Out) {
    if (encoding == TextEncoding::Windows1251) {
        // ASCII and two-byte sequences are decoded in the pass that checks them; at any other
        // lead byte the check of the rest decides, as the bytes before are whole sequences.
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
        const qsizetype n = bytes.size();
        if (Out.size() != n)
            Out.resize(n);
        char16_t *d = reinterpret_cast<char16_t *>(Out.data());
        char16_t *const start = d;
        qsizetype i = 0;
        while (i < n) {
#ifdef __SSE2__
            // Sixteen bytes at a time, widened whole; those before the first byte from 0x80 up
            // are kept (the room past them is rewritten later).
            if (n - i >= 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 8), _mm_unpackhi_epi8(v, zero));
                const unsigned m = unsigned(_mm_movemask_epi8(v));
                const int plain = m == 0 ? 16 : __builtin_ctz(m);
                d += plain;
                i += plain;
                if (m == 0)
                    continue;
            }
#endif
            const unsigned char c = p[i];
            if (c < 0x80) {
                *d++ = c;
                ++i;
                continue;
            }
            // A run of two-byte sequences (a word of Cyrillic letters).
            bool whole = true;
            for (; i < n && p[i] >= 0x80; i += 2) {
                const unsigned char lead = p[i];
                if (lead < 0xC2 || lead > 0xDF || i + 1 == n || (p[i + 1] & 0xC0) != 0x80) {
                    whole = false;
                    break;
                }
                *d++ = char16_t(((lead & 0x1F) << 6) | (p[i + 1] & 0x3F));
            }
            if (!whole)
                break;
        }
        if (i == n) {
            Out.truncate(d - start);
            return;
        }
        if (CodePage::IsValidUtf8(bytes.sliced(i)))
            Out = QString::fromUtf8(bytes.data(), bytes.size());
        else
            Out = CodePage::DecodeAnsi(bytes);
        return;
    }
    Out = FromUtf8(CodePage::Decode(bytes, encoding));
}

bool HoldsUtf8Cyrillic(QStringView line) {
    return line.contains(QChar(0x0420)) || line.contains(QChar(0x0421));
}

void WholeTextFromUtf8(QStringList &lines) {
    EachLineFromUtf8(lines);
}

void EachLineFromUtf8(QStringList &lines) {
    for (QString &line : lines)
        line = FromUtf8(line);
}

void CyrillicLinesFromUtf8(QStringList &lines) {
    for (QString &line : lines)
        if (HoldsUtf8Cyrillic(line))
            line = FromUtf8(line);
}

} // namespace Korimo::Loaders::Recoding
