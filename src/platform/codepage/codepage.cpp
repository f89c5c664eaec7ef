/*
 * Converts between bytes and Unicode text through two built-in single-byte tables, UTF-16 routines
 * that handle both byte orders, and Qt's own UTF-8 conversion. Each single-byte page is expanded
 * once, on first use, into a pair of lookup arrays, one for each direction, which the whole-text
 * and single-character calls share. Text of uncertain encoding goes first through byte-order mark
 * detection and then through the general decoder with the mark cut off. A separate check tells
 * whether bytes are well-formed UTF-8 without decoding them.
 */
#include "platform/codepage/codepage.h"

#include <array>
#include <cstring>

namespace Platform {

namespace {

using Table = std::array<char16_t, 256>;

// Upper halves (0x80..0xFF); the lower halves are ASCII.
constexpr char16_t Win1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // F8
};

constexpr char16_t Cp866High[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // 80
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // 88
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // 90
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // 98
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // A0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // E0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // E8
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0, // F8
};

// One code page as two arrays, so a conversion costs one lookup per character in either direction.
// The reverse array has an entry for all 65536 values of a UTF-16 unit, so any unit can index it
// without a range check.
struct SingleByte {
    Table toUnicode{};
    // Byte for each BMP code unit; 0 means none (U+0000 is handled apart).
    std::array<unsigned char, 0x10000> fromUnicode{};

    explicit SingleByte(const char16_t (&high)[128]) {
        for (int b = 0; b < 128; ++b)
            toUnicode[b] = char16_t(b);
        for (int b = 0; b < 128; ++b)
            toUnicode[128 + b] = high[b];
        // Starts at 1 because a stored 0 means that the character has no byte. Were two bytes to
        // share a character, the higher byte would win.
        for (int b = 1; b < 256; ++b)
            fromUnicode[toUnicode[b]] = static_cast<unsigned char>(b);
    }

    QString Decode(QByteArrayView bytes) const {
        QString out(bytes.size(), Qt::Uninitialized);
        auto *dst = reinterpret_cast<char16_t *>(out.data());
        // The bytes must be read as unsigned: with a signed char, 0xC0 would become a negative
        // index. In Windows-1251, 0xC0 is entry 64 of the upper half, U+0410.
        const auto *src = reinterpret_cast<const unsigned char *>(bytes.data());
        const qsizetype n = bytes.size();
        for (qsizetype i = 0; i < n; ++i)
            dst[i] = toUnicode[src[i]];
        return out;
    }

    char Byte(char16_t u) const {
        // U+0000 needs its own answer, since its entry of 0 in the reverse array would otherwise
        // turn it into '?'.
        if (u == 0)
            return 0;
        const unsigned char b = fromUnicode[u];
        return b ? char(b) : '?';
    }

    QByteArray Encode(QStringView text) const {
        // One byte per UTF-16 unit is the most that can be needed. Each surrogate pair uses one
        // byte less, and the truncate at the end removes the surplus: "A", a pair and "B" are four
        // units but give the three bytes "A?B".
        QByteArray out(text.size(), Qt::Uninitialized);
        char *dst = out.data();
        const char16_t *src = text.utf16();
        const qsizetype n = text.size();
        qsizetype o = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t u = src[i];
            // A surrogate pair is one character: one '?'.
            if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(src[i + 1])) {
                dst[o++] = '?';
                ++i;
                continue;
            }
            // A surrogate without its partner also arrives here, has no byte in the table and
            // becomes a single '?'.
            dst[o++] = Byte(u);
        }
        out.truncate(o);
        return out;
    }
};

// The function-local static is built on the first call, once even with several threads, and keeps
// the large arrays off the stack.
const SingleByte &Win1251() {
    static const SingleByte t(Win1251High);
    return t;
}

const SingleByte &Cp866() {
    static const SingleByte t(Cp866High);
    return t;
}

// Joins the bytes in pairs by shifting, so the result doesn't depend on the processor's own byte
// order: 04 10 read as big-endian is U+0410. Surrogates are copied without checking their pairing.
// Five bytes give two units plus one replacement character for the leftover byte.
QString DecodeUtf16(QByteArrayView bytes, bool bigEndian) {
    const qsizetype units = bytes.size() / 2;
    const bool odd = bytes.size() % 2 != 0;
    QString out(units + (odd ? 1 : 0), Qt::Uninitialized);
    auto *dst = reinterpret_cast<char16_t *>(out.data());
    const auto *src = reinterpret_cast<const unsigned char *>(bytes.data());
    if (bigEndian) {
        for (qsizetype i = 0; i < units; ++i)
            dst[i] = char16_t((src[2 * i] << 8) | src[2 * i + 1]);
    } else {
        for (qsizetype i = 0; i < units; ++i)
            dst[i] = char16_t(src[2 * i] | (src[2 * i + 1] << 8));
    }
    if (odd)
        dst[units] = QChar::ReplacementCharacter;
    return out;
}

// Writes exactly two bytes per unit, high byte first for big-endian. Unpaired surrogates pass
// through unchanged, so decoding with the same byte order restores the text exactly.
QByteArray EncodeUtf16(QStringView text, bool bigEndian) {
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    auto *dst = reinterpret_cast<unsigned char *>(out.data());
    const char16_t *src = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = src[i];
        const unsigned char hi = static_cast<unsigned char>(u >> 8);
        const unsigned char lo = static_cast<unsigned char>(u & 0xFF);
        dst[2 * i] = bigEndian ? hi : lo;
        dst[2 * i + 1] = bigEndian ? lo : hi;
    }
    return out;
}

} // namespace

QString CodePage::DecodeAnsi(QByteArrayView bytes) {
    return Win1251().Decode(bytes);
}
QByteArray CodePage::EncodeAnsi(QStringView text) {
    return Win1251().Encode(text);
}
// The table has 256 entries and the argument is an unsigned char, so no value can fall outside it.
QChar CodePage::AnsiChar(unsigned char byte) {
    return QChar(Win1251().toUnicode[byte]);
}
char CodePage::AnsiByte(QChar ch) {
    return Win1251().Byte(ch.unicode());
}

QString CodePage::DecodeOem(QByteArrayView bytes) {
    return Cp866().Decode(bytes);
}
QByteArray CodePage::EncodeOem(QStringView text) {
    return Cp866().Encode(text);
}
QChar CodePage::OemChar(unsigned char byte) {
    return QChar(Cp866().toUnicode[byte]);
}
char CodePage::OemByte(QChar ch) {
    return Cp866().Byte(ch.unicode());
}

QString CodePage::Decode(QByteArrayView bytes, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Windows1251:
        return DecodeAnsi(bytes);
    case TextEncoding::Cp866:
        return DecodeOem(bytes);
    case TextEncoding::Utf8:
        return QString::fromUtf8(bytes);
    case TextEncoding::Utf16LE:
        return DecodeUtf16(bytes, false);
    case TextEncoding::Utf16BE:
        return DecodeUtf16(bytes, true);
    }
    return QString();
}

QByteArray CodePage::Encode(QStringView text, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Windows1251:
        return EncodeAnsi(text);
    case TextEncoding::Cp866:
        return EncodeOem(text);
    case TextEncoding::Utf8:
        return text.toUtf8();
    case TextEncoding::Utf16LE:
        return EncodeUtf16(text, false);
    case TextEncoding::Utf16BE:
        return EncodeUtf16(text, true);
    }
    return QByteArray();
}

// Each size test stands before the byte reads it guards, so empty or one-byte input reads nothing
// out of bounds. Both output pointers may be null.
bool CodePage::DetectBom(QByteArrayView bytes, TextEncoding *encoding, int *bomLength) {
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
    TextEncoding found;
    int length = 0;
    if (bytes.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        found = TextEncoding::Utf8;
        length = 3;
    } else if (bytes.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        found = TextEncoding::Utf16LE;
        length = 2;
    } else if (bytes.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        found = TextEncoding::Utf16BE;
        length = 2;
    } else {
        // Without a mark the length is set to 0 but encoding is left untouched. DecodeText relies
        // on this to keep its fallback.
        if (bomLength)
            *bomLength = 0;
        return false;
    }
    if (encoding)
        *encoding = found;
    if (bomLength)
        *bomLength = length;
    return true;
}

QByteArray CodePage::Bom(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8:
        return QByteArray("\xEF\xBB\xBF", 3);
    case TextEncoding::Utf16LE:
        return QByteArray("\xFF\xFE", 2);
    case TextEncoding::Utf16BE:
        return QByteArray("\xFE\xFF", 2);
    default:
        return QByteArray();
    }
}

// The bytes EF BB BF 41 with a Windows-1251 fallback decode as UTF-8 to "A", and used reports
// UTF-8. Without a mark nothing is cut off and used reports the fallback.
QString CodePage::DecodeText(QByteArrayView bytes, TextEncoding fallback, TextEncoding *used) {
    TextEncoding encoding = fallback;
    int bomLength = 0;
    DetectBom(bytes, &encoding, &bomLength);
    if (used)
        *used = encoding;
    return Decode(bytes.sliced(bomLength), encoding);
}

// Walks the bytes one sequence at a time and stops at the first malformed one. Empty input counts
// as valid, and so does plain ASCII, so true alone doesn't show that the text holds any multi-byte
// characters.
bool CodePage::IsValidUtf8(QByteArrayView bytes) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char *end = p + bytes.size();
    while (p < end) {
        // ASCII runs eight bytes at a time.
        while (end - p >= 8) {
            // memcpy reads the eight bytes at any alignment. The mask tests the top bit of each
            // byte, so the block is skipped only when all eight are ASCII; otherwise the code
            // below steps up to the first byte that isn't.
            quint64 word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p >= end)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        unsigned char lo = 0x80, hi = 0xBF; // range of the second byte
        // Lead bytes start at C2 because C0 and C1 could only begin overlong forms of ASCII.
        // Continuation bytes standing alone and F5 to FF match no branch and are rejected.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            // Only the second byte needs a narrower range. After E0 it starts at A0, which makes
            // U+0800 the lowest value; after ED it ends at 9F, which stops at U+D7FF, just below
            // the surrogates.
            if (c == 0xE0)
                lo = 0xA0; // overlong
            else if (c == 0xED)
                hi = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        // The lead byte and its extra bytes must all be present before p[1] and the later ones are
        // read. E2 84 at the end leaves two bytes where three are needed, so it fails here.
        if (end - p <= extra)
            return false;
        if (p[1] < lo || p[1] > hi)
            return false;
        for (int i = 2; i <= extra; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += extra + 1;
    }
    return true;
}

} // namespace Platform
