#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace Platform {

// Text encodings the program reads and writes.
enum class TextEncoding {
    Windows1251, // the system's ANSI code page
    Cp866,       // the OEM code page (DOS Cyrillic)
    Utf8,
    Utf16LE,
    Utf16BE,
    Koi8R,
    Koi8U,
    Iso8859_2,
    Windows1250,
    Koi8Cs, // Czech and Slovak KOI8: its letters only
};

// Byte-exact single-byte tables of our own plus UTF-8/16 with byte-order mark detection.
// Characters with no byte in a single-byte code page encode as '?'; a byte a page leaves
// unassigned decodes as U+FFFD (Windows-1251 and Windows-1250 assign every byte: their gaps
// are the C1 controls, as on Windows).
class CodePage {
public:
    static constexpr TextEncoding Ansi = TextEncoding::Windows1251;
    static constexpr TextEncoding Oem = TextEncoding::Cp866;

    // Windows-1251: every byte has a character (0x98 is U+0098, as on Windows).
    static QString DecodeAnsi(QByteArrayView bytes);
    static QByteArray EncodeAnsi(QStringView text);
    static QChar AnsiChar(unsigned char byte);
    // The byte of ch, or '?' when Windows-1251 has none.
    static char AnsiByte(QChar ch);

    // CP866.
    static QString DecodeOem(QByteArrayView bytes);
    static QByteArray EncodeOem(QStringView text);
    static QChar OemChar(unsigned char byte);
    static char OemByte(QChar ch);

    // True for the single-byte code pages.
    static bool IsSingleByte(TextEncoding encoding);
    // The character of a byte in a single-byte page: U+FFFD when the page assigns none (and
    // for UTF-8/16).
    static QChar CharOf(TextEncoding encoding, unsigned char byte);
    // The byte of ch in a single-byte page; false when the page has none.
    static bool ByteOf(TextEncoding encoding, QChar ch, unsigned char &byte);

    // Any encoding; invalid UTF-8 sequences and an odd last UTF-16 byte give U+FFFD.
    // Encode writes no BOM.
    static QString Decode(QByteArrayView bytes, TextEncoding encoding);
    static QByteArray Encode(QStringView text, TextEncoding encoding);

    // The encoding a byte-order mark at the start of bytes names (UTF-8 EF BB BF,
    // UTF-16 LE FF FE, UTF-16 BE FE FF); false when there is none. bomLength gets its size.
    static bool DetectBom(QByteArrayView bytes, TextEncoding *encoding, int *bomLength = nullptr);
    // The BOM bytes of an encoding (empty for the single-byte code pages).
    static QByteArray Bom(TextEncoding encoding);

    // Text file bytes: a BOM selects its encoding (and is dropped), else fallback applies.
    static QString DecodeText(QByteArrayView bytes, TextEncoding fallback = Ansi,
                              TextEncoding *used = nullptr);

    // True when bytes are well-formed UTF-8 (no overlongs, surrogates or values > U+10FFFF).
    static bool IsValidUtf8(QByteArrayView bytes);
};

} // namespace Platform
