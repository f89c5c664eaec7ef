/*
 * Checks conversion between bytes and text for Windows-1251, CP866, UTF-8 and both UTF-16 orders.
 * The two single-byte pages are held to a one-to-one mapping of 256 bytes to 256 characters, and
 * the test for misread UTF-8 rests on that. Other tests follow the path of incoming text: a byte
 * order mark is looked for first, it decides the encoding and is dropped, and without one the
 * caller's fallback is used. Tables of cases run through loops, with the bytes printed in hex
 * where a failure needs them.
 */
#include "platform/codepage/codepage.h"

#include <QSet>
#include <gtest/gtest.h>

using Platform::CodePage;
using Platform::TextEncoding;

namespace {

QByteArray AllBytes() {
    QByteArray bytes(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        bytes[i] = char(i);
    return bytes;
}

} // namespace

TEST(CodePage, EveryByteRoundTripsThroughBothCodePages) {
    const QByteArray bytes = AllBytes();
    for (TextEncoding encoding : {TextEncoding::Windows1251, TextEncoding::Cp866}) {
        const QString text = CodePage::Decode(bytes, encoding);
        // Must stop the test on failure, because the loop below indexes text up to 127.
        ASSERT_EQ(text.size(), 256);
        // If two bytes decoded to one character, Encode could give back just one of them and the
        // round trip would lose the other.
        QSet<char16_t> distinct;
        for (QChar c : text)
            distinct.insert(c.unicode());
        EXPECT_EQ(distinct.size(), 256) << "two bytes share a character";
        EXPECT_EQ(CodePage::Encode(text, encoding), bytes);
        for (int b = 0; b < 128; ++b)
            EXPECT_EQ(text[b].unicode(), b) << "ASCII byte " << b;
    }
}

TEST(CodePage, KnownMappings) {
    struct Case {
        TextEncoding encoding;
        unsigned char byte;
        char16_t unicode;
    };
    // Byte 0x98 has no character in Windows-1251 and maps to the control character of the same
    // number, which keeps the page reversible.
    const std::vector<Case> cases = {
        {TextEncoding::Windows1251, 0xC0, 0x0410}, {TextEncoding::Windows1251, 0xFF, 0x044F},
        {TextEncoding::Windows1251, 0xA8, 0x0401}, {TextEncoding::Windows1251, 0xB8, 0x0451},
        {TextEncoding::Windows1251, 0x98, 0x0098}, {TextEncoding::Windows1251, 0x88, 0x20AC},
        {TextEncoding::Windows1251, 0xB9, 0x2116}, {TextEncoding::Windows1251, 0xA0, 0x00A0},
        {TextEncoding::Windows1251, 0x96, 0x2013}, {TextEncoding::Windows1251, 0xA5, 0x0490},
        {TextEncoding::Cp866, 0x80, 0x0410},       {TextEncoding::Cp866, 0xAF, 0x043F},
        {TextEncoding::Cp866, 0xE0, 0x0440},       {TextEncoding::Cp866, 0xEF, 0x044F},
        {TextEncoding::Cp866, 0xF0, 0x0401},       {TextEncoding::Cp866, 0xF1, 0x0451},
        {TextEncoding::Cp866, 0xB3, 0x2502},       {TextEncoding::Cp866, 0xC4, 0x2500},
        {TextEncoding::Cp866, 0xFC, 0x2116},       {TextEncoding::Cp866, 0xFF, 0x00A0},
    };
    for (const Case &c : cases) {
        // The view does not own its data, so the byte needs a variable that lives through the
        // call.
        const char byte = char(c.byte);
        const QString text = CodePage::Decode(QByteArrayView(&byte, 1), c.encoding);
        ASSERT_EQ(text.size(), 1);
        EXPECT_EQ(text[0].unicode(), c.unicode) << "byte " << int(c.byte);
        EXPECT_EQ(CodePage::Encode(text, c.encoding), QByteArray(1, byte));
    }
    EXPECT_EQ(CodePage::AnsiChar(0xC0), QChar(0x0410));
    EXPECT_EQ(CodePage::OemChar(0xF0), QChar(0x0401));
    EXPECT_EQ(CodePage::AnsiByte(QChar(0x0451)), char(0xB8));
    EXPECT_EQ(CodePage::OemByte(QChar(0x0451)), char(0xF1));
}

TEST(CodePage, CharactersWithoutByteBecomeQuestionMarks) {
    // é, the euro sign in CP866, a CJK letter and one non-BMP character (a surrogate pair).
    const QString text = QStringLiteral("a\u00E9\u4E2Db") + QString::fromUcs4(U"\U0001F600") +
                         QStringLiteral("\u0416");
    // Seven UTF-16 units give six bytes: the surrogate pair becomes one question mark, not two.
    EXPECT_EQ(CodePage::EncodeAnsi(text), QByteArray("a??b?\xC6"));
    EXPECT_EQ(CodePage::EncodeOem(QStringLiteral("\u20AC\u0416")), QByteArray("?\x86"));
    // U+0000 has a byte of its own, so it is not replaced.
    EXPECT_EQ(CodePage::EncodeAnsi(QString(QChar(0))), QByteArray(1, '\0'));
    EXPECT_EQ(CodePage::AnsiByte(QChar(0x4E2D)), '?');
}

TEST(CodePage, Utf8ReadAsAnsiSurvivesTheWayBack) {
    // Every Cyrillic letter's UTF-8 bytes, taken as Windows-1251 characters and turned back
    // into bytes, decode to the letter again (0x98, the second byte of "И", included).
    QString letters;
    // U+0400 to U+043F encode as 0xD0 0x80 to 0xD0 0xBF and the rest as 0xD1 0x80 to 0xD1 0x9F, so
    // each continuation byte from 0x80 to 0xBF occurs.
    for (char16_t u = 0x0400; u <= 0x045F; ++u)
        letters += QChar(u);
    letters += QStringLiteral("Счет №5 — «тест»");
    const QByteArray utf8 = letters.toUtf8();
    const QString misread = CodePage::DecodeAnsi(utf8);
    EXPECT_TRUE(misread.contains(QChar(0x0420))); // "Р", the sign of misread UTF-8
    EXPECT_EQ(QString::fromUtf8(CodePage::EncodeAnsi(misread)), letters);
}

TEST(CodePage, ByteOrderMarks) {
    struct Case {
        QByteArray bytes;
        bool found;
        TextEncoding encoding;
        int length;
    };
    // Marks cut short or in the wrong order are not found. The explicit lengths keep zero bytes in
    // the UTF-16 cases, which a plain literal would end at.
    const std::vector<Case> cases = {
        {QByteArray("\xEF\xBB\xBFx"), true, TextEncoding::Utf8, 3},
        {QByteArray("\xEF\xBB\xBF"), true, TextEncoding::Utf8, 3},
        {QByteArray("\xFF\xFEx\0", 4), true, TextEncoding::Utf16LE, 2},
        {QByteArray("\xFE\xFF\0x", 4), true, TextEncoding::Utf16BE, 2},
        {QByteArray("\xEF\xBB"), false, TextEncoding::Windows1251, 0},
        {QByteArray("\xFF"), false, TextEncoding::Windows1251, 0},
        {QByteArray("\xBB\xEF\xBF"), false, TextEncoding::Windows1251, 0},
        {QByteArray(), false, TextEncoding::Windows1251, 0},
    };
    for (const Case &c : cases) {
        TextEncoding encoding = TextEncoding::Windows1251;
        // Starts at -1 so that the 0 expected without a mark has to be written by DetectBom
        // itself.
        int length = -1;
        EXPECT_EQ(CodePage::DetectBom(c.bytes, &encoding, &length), c.found)
            << c.bytes.toHex().constData();
        EXPECT_EQ(encoding, c.encoding) << c.bytes.toHex().constData();
        EXPECT_EQ(length, c.length) << c.bytes.toHex().constData();
    }
}

TEST(CodePage, DecodeTextUsesTheMarkOrTheFallback) {
    struct Case {
        QByteArray bytes;
        TextEncoding fallback;
        QString text;
        TextEncoding used;
    };
    // The bytes 0xC0 0xE1 read as different text under the two fallbacks, while a mark overrides
    // the fallback. An odd byte at the end of UTF-16 gives U+FFFD: of five bytes two are the mark,
    // two are the first letter and one is left over.
    const std::vector<Case> cases = {
        {QByteArray("\xC0\xE1"), TextEncoding::Windows1251, QStringLiteral("Аб"),
         TextEncoding::Windows1251},
        {QByteArray("\xC0\xE1"), TextEncoding::Cp866, QStringLiteral("└с"), TextEncoding::Cp866},
        {QByteArray("\xEF\xBB\xBF\xD0\x90\xD0\xB1"), TextEncoding::Windows1251,
         QStringLiteral("Аб"), TextEncoding::Utf8},
        {QByteArray("\xFF\xFE\x10\x04\x31\x04", 6), TextEncoding::Cp866, QStringLiteral("Аб"),
         TextEncoding::Utf16LE},
        {QByteArray("\xFE\xFF\x04\x10\x04\x31", 6), TextEncoding::Windows1251, QStringLiteral("Аб"),
         TextEncoding::Utf16BE},
        {QByteArray("\xFF\xFE\x10\x04\x31", 5), TextEncoding::Windows1251,
         QStringLiteral("А\uFFFD"), TextEncoding::Utf16LE},
        {QByteArray("\xD0\x90\xFF"), TextEncoding::Utf8, QStringLiteral("А\uFFFD"),
         TextEncoding::Utf8},
        {QByteArray(), TextEncoding::Utf8, QString(), TextEncoding::Utf8},
    };
    for (const Case &c : cases) {
        // Just one case expects this starting value, so a call that left it unwritten would fail
        // the others.
        TextEncoding used = TextEncoding::Utf16BE;
        EXPECT_EQ(CodePage::DecodeText(c.bytes, c.fallback, &used), c.text)
            << c.bytes.toHex().constData();
        EXPECT_EQ(used, c.used) << c.bytes.toHex().constData();
    }
}

TEST(CodePage, Utf16RoundTripKeepsSurrogatePairs) {
    const QString text =
        QStringLiteral("Ёж ") + QString::fromUcs4(U"\U0001F600") + QStringLiteral(" z");
    for (TextEncoding encoding : {TextEncoding::Utf16LE, TextEncoding::Utf16BE, TextEncoding::Utf8})
        EXPECT_EQ(CodePage::Decode(CodePage::Encode(text, encoding), encoding), text);
    // Encode adds no mark: one letter gives two bytes, and the mark is had separately from Bom.
    EXPECT_EQ(CodePage::Encode(QStringLiteral("А"), TextEncoding::Utf16LE),
              QByteArray("\x10\x04", 2));
    EXPECT_EQ(CodePage::Encode(QStringLiteral("А"), TextEncoding::Utf16BE),
              QByteArray("\x04\x10", 2));
    EXPECT_EQ(CodePage::Bom(TextEncoding::Utf16LE), QByteArray("\xFF\xFE"));
    EXPECT_TRUE(CodePage::Bom(TextEncoding::Windows1251).isEmpty());
}

TEST(CodePage, Utf8Validity) {
    struct Case {
        QByteArray bytes;
        bool valid;
    };
    // A long ASCII run puts the bad byte at index 40 or 17, where a check that skips ASCII quickly
    // must still see it.
    const QByteArray ascii(40, 'a');
    // The rejected forms follow the shortest-form and range rules: 0xC1 0xBF would be U+007F in
    // two bytes, 0xED 0xA0 0x80 would be U+D800, and 0xF4 0x90 0x80 0x80 would be U+110000.
    const std::vector<Case> cases = {
        {QByteArray(), true},
        {ascii, true},
        {QStringLiteral("Привет, мир").toUtf8(), true},
        {QByteArray("\xF0\x9F\x98\x80"), true}, // U+1F600
        {QByteArray("\xF4\x8F\xBF\xBF"), true}, // U+10FFFF
        {QByteArray("\xEF\xBB\xBF"
                    "abc"),
         true},                                               // BOM
        {ascii + QByteArray("\xD0"), false},                  // cut after the ASCII run
        {ascii.left(17) + QByteArray("\x80") + ascii, false}, // stray continuation
        {QByteArray("\xC0\x80"), false},                      // overlong NUL
        {QByteArray("\xC1\xBF"), false},
        {QByteArray("\xE0\x80\x80"), false},     // overlong
        {QByteArray("\xED\xA0\x80"), false},     // surrogate
        {QByteArray("\xF4\x90\x80\x80"), false}, // above U+10FFFF
        {QByteArray("\xF5\x80\x80\x80"), false},
        {QByteArray("\xE2\x82"), false},     // truncated
        {QByteArray("\xE2\x28\xA1"), false}, // bad third byte
        {CodePage::EncodeAnsi(QStringLiteral("Привет")), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CodePage::IsValidUtf8(c.bytes), c.valid) << c.bytes.toHex().constData();
}
