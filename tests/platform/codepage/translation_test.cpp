/*
 * Checks the translation between numbered code pages against expectations worked out from the
 * character tables. A PageSide says how one pair reads a page, Pairs lists the number pairs with
 * their two sides, and CharAt and ByteAt go from byte to character and back, so the expected byte
 * is ByteAt(target, CharAt(source, b)). A number alone does not name a page: 0 is Windows-1251
 * beside 1, 2 and 3 but Windows-1250 beside 5. The tables are tested first, then the pairs, then
 * fixed bytes and whole texts.
 */
#include "platform/codepage/codepage.h"
#include "platform/codepage/translation.h"

#include <QMap>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

using Platform::CodePage;
using Platform::TextEncoding;
using Platform::TranslateNumberedCodePage;

namespace {

// A numbered code page as one pair reads it.
struct PageSide {
    TextEncoding encoding;
    bool koi8Extra = false; // KOI8-R with Є є Ї ї Ў ў at their fixed bytes
    const char *name;
};

constexpr PageSide W1251{TextEncoding::Windows1251, false, "Windows-1251"};
constexpr PageSide Cp866{TextEncoding::Cp866, false, "CP866"};
// This side lays the fixed letters over the KOI8-R table; the KOI8-U side takes its Ukrainian
// letters from its own table and needs no overlay.
constexpr PageSide Koi8{TextEncoding::Koi8R, true, "KOI8"};
constexpr PageSide Koi8U{TextEncoding::Koi8U, false, "KOI8-U"};
constexpr PageSide Iso2{TextEncoding::Iso8859_2, false, "ISO 8859-2"};
constexpr PageSide W1250{TextEncoding::Windows1250, false, "Windows-1250"};
constexpr PageSide Koi8Cs{TextEncoding::Koi8Cs, false, "KOI8-CS"};

const QMap<unsigned char, char16_t> &Koi8Fixed() {
    static const QMap<unsigned char, char16_t> m = {{0x99, 0x0404}, {0x98, 0x0454}, {0x93, 0x0407},
                                                    {0x9B, 0x0457}, {0x9F, 0x040E}, {0x97, 0x045E}};
    return m;
}

// A fixed letter hides whatever the table has at that byte, so 0x99 reads as U+0404 on the KOI8
// side. If the table also held a fixed letter at another byte, that byte would count as
// unassigned, which keeps the way back unambiguous.
char16_t CharAt(const PageSide &p, unsigned char b) {
    if (p.koi8Extra && Koi8Fixed().contains(b))
        return Koi8Fixed().value(b);
    const char16_t c = CodePage::CharOf(p.encoding, b).unicode();
    if (p.koi8Extra) // the fixed letters have no other byte
        for (char16_t fixed : Koi8Fixed())
            if (c == fixed)
                return 0xFFFD;
    return c;
}

// Searches from 1, so the zero byte that ends a text is never an answer, and takes the lowest
// match. Callers must rule out 0xFFFD first, since it would match any unassigned byte of the page.
std::optional<unsigned char> ByteAt(const PageSide &p, char16_t c) {
    for (int b = 1; b < 256; ++b)
        if (CharAt(p, static_cast<unsigned char>(b)) == c)
            return static_cast<unsigned char>(b);
    return std::nullopt;
}

struct Pair {
    int from, to;
    PageSide source, target;
};

// Numbers 0 and 4 both read as Windows-1251 here, and 2 is KOI8-CS beside 5 and 6 but the KOI8
// side beside 0, 1 and 4.
const std::vector<Pair> &Pairs() {
    static const std::vector<Pair> pairs = {
        {0, 1, W1251, Cp866}, {0, 2, W1251, Koi8},   {0, 3, W1251, Koi8U},  {0, 5, W1250, Iso2},
        {1, 0, Cp866, W1251}, {1, 2, Cp866, Koi8},   {2, 0, Koi8, W1251},   {2, 4, Koi8, W1251},
        {2, 1, Koi8, Cp866},  {2, 5, Koi8Cs, Iso2},  {2, 6, Koi8Cs, W1250}, {3, 0, Koi8U, W1251},
        {4, 1, W1251, Cp866}, {4, 2, W1251, Koi8},   {4, 3, W1251, Koi8U},  {5, 0, Iso2, W1250},
        {5, 2, Iso2, Koi8Cs}, {6, 2, W1250, Koi8Cs}, {6, 5, W1250, Iso2},
    };
    return pairs;
}

unsigned char Translate1(int from, int to, unsigned char b) {
    const char c = char(b);
    const QByteArray out = TranslateNumberedCodePage(QByteArrayView(&c, 1), from, to);
    // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT; an
    // empty result is therefore handled below.
    EXPECT_EQ(out.size(), 1);
    return out.isEmpty() ? 0 : static_cast<unsigned char>(out[0]);
}

// Takes unsigned values so that bytes above 0x7F can be listed without a narrowing error, and
// appends one at a time so that zero bytes are kept.
QByteArray Bytes(std::initializer_list<unsigned char> list) {
    QByteArray out;
    for (unsigned char b : list)
        out.append(char(b));
    return out;
}

// A stream would print an unsigned char as a raw character; the buffer needs five of its eight
// bytes.
std::string Hex(unsigned char b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", b);
    return buf;
}

} // namespace

TEST(CodePageTables, EverySingleBytePageRoundTripsItsAssignedBytes) {
    for (TextEncoding e :
         {TextEncoding::Windows1251, TextEncoding::Cp866, TextEncoding::Koi8R, TextEncoding::Koi8U,
          TextEncoding::Iso8859_2, TextEncoding::Windows1250, TextEncoding::Koi8Cs}) {
        ASSERT_TRUE(CodePage::IsSingleByte(e));
        for (int b = 0; b < 256; ++b) {
            const QChar c = CodePage::CharOf(e, static_cast<unsigned char>(b));
            if (b < 128) {
                EXPECT_EQ(c.unicode(), b);
            }
            // 0xFFFD marks a byte without a character; it has no way back, so it is left out after
            // the ASCII check.
            if (c.unicode() == 0xFFFD)
                continue;
            unsigned char back = 0;
            ASSERT_TRUE(CodePage::ByteOf(e, c, back)) << int(e) << " byte " << b;
            EXPECT_EQ(back, b) << int(e);
            const char byte = char(b);
            EXPECT_EQ(CodePage::Encode(CodePage::Decode(QByteArrayView(&byte, 1), e), e),
                      QByteArray(1, byte));
        }
    }
    EXPECT_FALSE(CodePage::IsSingleByte(TextEncoding::Utf8));
}

TEST(CodePageTables, PublishedPositions) {
    struct Case {
        TextEncoding e;
        unsigned char byte;
        char16_t ch;
    };
    // The two pages treat gaps differently: 0x81 in Windows-1250 keeps the control character of
    // the same number, while 0xC2 in KOI8-CS reads as 0xFFFD.
    const std::vector<Case> cases = {
        {TextEncoding::Koi8R, 0xE1, u'А'},       {TextEncoding::Koi8R, 0xC1, u'а'},
        {TextEncoding::Koi8R, 0xB3, u'Ё'},       {TextEncoding::Koi8R, 0xA3, u'ё'},
        {TextEncoding::Koi8R, 0xFF, u'Ъ'},       {TextEncoding::Koi8R, 0x9A, 0x00A0},
        {TextEncoding::Koi8U, 0xB4, u'Є'},       {TextEncoding::Koi8U, 0xA6, u'і'},
        {TextEncoding::Koi8U, 0xBD, u'Ґ'},       {TextEncoding::Iso8859_2, 0xA9, u'Š'},
        {TextEncoding::Iso8859_2, 0xF9, u'ů'},   {TextEncoding::Windows1250, 0x8A, u'Š'},
        {TextEncoding::Windows1250, 0x9E, u'ž'}, {TextEncoding::Windows1250, 0x81, 0x0081},
        {TextEncoding::Koi8Cs, 0xC1, u'á'},      {TextEncoding::Koi8Cs, 0xE1, u'Á'},
        {TextEncoding::Koi8Cs, 0xD2, u'ř'},      {TextEncoding::Koi8Cs, 0xFA, u'Ž'},
        {TextEncoding::Koi8Cs, 0xC2, 0xFFFD},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CodePage::CharOf(c.e, c.byte).unicode(), c.ch) << int(c.e) << " " << Hex(c.byte);
    // The mailing's KOI8-R body.
    EXPECT_EQ(CodePage::Encode(QStringLiteral("Привет"), TextEncoding::Koi8R),
              Bytes({0xF0, 0xD2, 0xC9, 0xD7, 0xC5, 0xD4}));
}

// Every pair: a source byte whose character the target holds becomes that character's byte;
// a letter the target lacks keeps its byte unless it has a look-alike there.
TEST(TranslateCodePage, EveryPairTranslatesWhatBothPagesHold) {
    for (const Pair &p : Pairs()) {
        int letters = 0;
        for (int b = 0x80; b < 0x100; ++b) {
            const unsigned char src = static_cast<unsigned char>(b);
            const char16_t c = CharAt(p.source, src);
            const unsigned char got = Translate1(p.from, p.to, src);
            const std::string where = std::to_string(p.from) + "->" + std::to_string(p.to) + " (" +
                                      p.source.name + " to " + p.target.name + ") " + Hex(src);
            const std::optional<unsigned char> own =
                c == 0xFFFD ? std::nullopt : ByteAt(p.target, c);
            // A character with look-alikes that still keeps its byte goes to the last branch and
            // passes, so the test does not force a substitute.
            if (own) {
                EXPECT_EQ(got, *own) << where;
                letters += QChar(c).isLetter() ? 1 : 0;
            } else if (c != 0xFFFD && !Platform::LookAlikes(QChar(c)).isEmpty() && got != src) {
                // A look-alike: a character of the target that is one of the marks.
                EXPECT_TRUE(Platform::LookAlikes(QChar(c)).contains(QChar(CharAt(p.target, got))))
                    << where;
            } else {
                EXPECT_EQ(got, src) << where << " has no counterpart and keeps its byte";
            }
        }
        // Without a floor on the letters counted, a lookup that found nothing would let unchanged
        // bytes pass for every pair.
        EXPECT_GE(letters, p.source.encoding == TextEncoding::Koi8Cs ||
                                   p.target.encoding == TextEncoding::Koi8Cs
                               ? 44
                               : 64)
            << p.from << "->" << p.to;
    }
}

TEST(TranslateCodePage, LettersRoundTripThroughEveryPairAndItsReverse) {
    for (const Pair &p : Pairs()) {
        // The reverse is found by page, not by swapping numbers, and the last match wins: 0 to 2
        // goes back through 2 to 4, since 4 is Windows-1251 as well.
        const Pair *back = nullptr;
        for (const Pair &q : Pairs())
            if (q.source.encoding == p.target.encoding &&
                q.source.koi8Extra == p.target.koi8Extra &&
                q.target.encoding == p.source.encoding && q.target.koi8Extra == p.source.koi8Extra)
                back = &q;
        if (!back)
            continue;
        for (int b = 0x80; b < 0x100; ++b) {
            const unsigned char src = static_cast<unsigned char>(b);
            const char16_t c = CharAt(p.source, src);
            // Letters the target lacks are skipped, because a byte kept as it is or replaced by a
            // look-alike need not lead back.
            if (c == 0xFFFD || !QChar(c).isLetter() || !ByteAt(p.target, c))
                continue;
            EXPECT_EQ(Translate1(back->from, back->to, Translate1(p.from, p.to, src)), src)
                << p.from << "->" << p.to << "->" << back->from << " " << Hex(src);
        }
    }
}

// The DOS to Windows Cyrillic table that the readers use, entry by entry.
TEST(TranslateCodePage, Cp866ToWindows1251IsTheReadersTable) {
    std::array<int, 256> expected;
    // -1 means no expectation yet; the check in the last loop turns a byte forgotten below into a
    // failure.
    expected.fill(-1);
    // CP866 splits the small letters around its frame characters, so two offsets are needed: 0x80
    // goes to 0xC0 and 0xAF to 0xEF, then 0xE0 goes to 0xF0 and 0xEF to 0xFF.
    for (int b = 0x80; b <= 0xAF; ++b)
        expected[b] = b + 0x40;
    for (int b = 0xE0; b <= 0xEF; ++b)
        expected[b] = b + 0x10;
    const int f0[] = {0xA8, 0xB8, 0xAA, 0xBA, 0xAF, 0xBF, 0xA1, 0xA2};
    for (int i = 0; i < 8; ++i)
        expected[0xF0 + i] = f0[i];
    expected[0xF8] = 0xB0;
    expected[0xFA] = 0xB7;
    expected[0xFC] = 0xB9;
    expected[0xFD] = 0xA4;
    expected[0xFF] = 0xA0;
    const std::vector<std::pair<std::vector<int>, int>> boxes = {
        {{0xB0, 0xB1, 0xB2, 0xBC, 0xBD, 0xBE, 0xC4, 0xD5, 0xD9, 0xDA, 0xDB, 0xDC, 0xDF}, 0x2D},
        {{0xB3, 0xB5, 0xB6, 0xB9, 0xBA, 0xC6, 0xC7, 0xCA, 0xCC, 0xCF, 0xD0, 0xDD, 0xDE}, 0xA6},
        {{0xB4, 0xC1, 0xC3, 0xC5, 0xCE, 0xD7, 0xD8}, 0x2B},
        {{0xB7, 0xB8, 0xBB, 0xBF}, 0xAC},
        {{0xC0, 0xC8, 0xD3, 0xD4}, 0x4C},
        {{0xC2, 0xCB, 0xD1, 0xD2}, 0x54},
        {{0xC9, 0xD6}, 0xE3},
        {{0xCD}, 0x3D},
    };
    for (const auto &[bytes, target] : boxes)
        for (int b : bytes)
            expected[b] = target;
    // Our choices for the three characters Windows-1251 lacks: ∙ as ·, √ as V, ■ as •.
    expected[0xF9] = 0xB7;
    expected[0xFB] = 0x56;
    expected[0xFE] = 0x95;
    for (int b = 0x80; b < 0x100; ++b) {
        ASSERT_NE(expected[b], -1) << Hex(static_cast<unsigned char>(b));
        EXPECT_EQ(Translate1(1, 0, static_cast<unsigned char>(b)), expected[b])
            << Hex(static_cast<unsigned char>(b));
    }
}

TEST(TranslateCodePage, FixedPositionsAndCzechLetters) {
    struct Case {
        int from, to;
        unsigned char in, out;
    };
    const std::vector<Case> cases = {
        // Є є Ї ї Ў ў at their KOI8 bytes, from Windows and from DOS, and back.
        {0, 2, 0xAA, 0x99},
        {0, 2, 0xBA, 0x98},
        {0, 2, 0xAF, 0x93},
        {0, 2, 0xBF, 0x9B},
        {0, 2, 0xA1, 0x9F},
        {0, 2, 0xA2, 0x97},
        {4, 2, 0xAA, 0x99},
        {1, 2, 0xF2, 0x99},
        {1, 2, 0xF7, 0x97},
        {2, 0, 0x93, 0xAF},
        {2, 4, 0x9F, 0xA1},
        {2, 1, 0x98, 0xF3},
        // KOI8-U keeps its published Ukrainian letters.
        {0, 3, 0xAA, 0xB4},
        {3, 0, 0xA7, 0xBF},
        // KOI8-ČS small letters and capitals 0x20 higher.
        {5, 2, 0xE1, 0xC1},
        {5, 2, 0xC1, 0xE1},
        {5, 2, 0xB9, 0xD3},
        {6, 2, 0x9A, 0xD3},
        {6, 2, 0x8A, 0xF3},
        {2, 5, 0xD3, 0xB9},
        {2, 6, 0xD3, 0x9A},
        {2, 6, 0xFA, 0x8E},
        {5, 2, 0xF9, 0xCA},
        {2, 5, 0xEA, 0xD9},
        // Windows-1250 and ISO 8859-2 differ in Š Ť Ž š ť ž Ą ą.
        {0, 5, 0x8A, 0xA9},
        {6, 5, 0x9E, 0xBE},
        {5, 0, 0xA1, 0xA5},
        {5, 0, 0xB1, 0xB9},
        // KOI8-R holds the CP866 frames; Windows takes their look-alikes.
        {1, 2, 0xB3, 0x81},
        {2, 1, 0x81, 0xB3},
        {2, 0, 0x81, 0xA6},
        {3, 0, 0xA0, 0x3D},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Translate1(c.from, c.to, c.in), c.out)
            << c.from << "->" << c.to << " " << Hex(c.in);
}

TEST(TranslateCodePage, TextsTranslateUpToTheFirstZeroByte) {
    // The word has small letters from both CP866 blocks: 0xAE moves by 0x40 to 0xEE, 0xE1 by 0x10
    // to 0xF1.
    const QByteArray moskvaDos = Bytes({0x8C, 0xAE, 0xE1, 0xAA, 0xA2, 0xA0});
    EXPECT_EQ(TranslateNumberedCodePage(moskvaDos, 1, 0),
              CodePage::EncodeAnsi(QStringLiteral("Москва")));
    // A frame around a word.
    EXPECT_EQ(TranslateNumberedCodePage(Bytes({0xB3, 0x8C, 0xAE, 0xB3}), 1, 0),
              Bytes({0xA6, 0xCC, 0xEE, 0xA6}));
    // Bytes after the first zero byte stay as they were.
    EXPECT_EQ(TranslateNumberedCodePage(Bytes({0x8C, 0x00, 0x8C, 0xB3}), 1, 0),
              Bytes({0xCC, 0x00, 0x8C, 0xB3}));
    EXPECT_EQ(TranslateNumberedCodePage(Bytes({0x00, 0x8C}), 1, 0), Bytes({0x00, 0x8C}));

    // 0x8C and 0xFF would both change from 1 to 0, so unchanged output shows that an equal,
    // unpaired or out-of-range number translates nothing. 0 to 4 changes nothing either, as both
    // read as Windows-1251.
    const QByteArray mixed = Bytes({'a', 0x8C, 0xFF, 'z'});
    struct Unchanged {
        QByteArray text;
        int from, to;
    };
    for (const Unchanged &u : std::vector<Unchanged>{{QByteArray("plain ascii 123"), 1, 0},
                                                     {mixed, 1, 1},
                                                     {mixed, 3, 5},
                                                     {mixed, 0, 4},
                                                     {mixed, 7, 0},
                                                     {mixed, -1, 0},
                                                     {QByteArray(), 1, 0}})
        EXPECT_EQ(TranslateNumberedCodePage(u.text, u.from, u.to), u.text)
            << u.from << "->" << u.to;
    // A pair without a translation has no table at all, which is a null pointer, not a table that
    // maps bytes to themselves.
    EXPECT_EQ(Platform::NumberedTranslationTable(3, 5), nullptr);
    EXPECT_NE(Platform::NumberedTranslationTable(6, 5), nullptr);
}
