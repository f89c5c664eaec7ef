/*
 * Builds and applies tables that carry text from one single-byte code page to another without
 * going through a Unicode string. For each upper byte of the source page it looks for the same
 * character in the target page, then for a similar-looking mark, and otherwise records that the
 * byte stays as it is. Page pairs can be given directly or by number; the numbered tables are all
 * built together on the first request and kept.
 */
#include "platform/codepage/translation.h"

#include <QHash>

#include <optional>

namespace Platform {

namespace {

// The box-drawing and shading characters, named by their CP866 bytes, with the mark that
// stands for each.
struct BoxGroup {
    std::initializer_list<unsigned char> Cp866Bytes;
    char16_t Mark;
};

const BoxGroup BoxGroups[] = {
    {{0xB0, 0xB1, 0xB2, 0xBC, 0xBD, 0xBE, 0xC4, 0xD5, 0xD9, 0xDA, 0xDB, 0xDC, 0xDF}, u'-'},
    {{0xB3, 0xB5, 0xB6, 0xB9, 0xBA, 0xC6, 0xC7, 0xCA, 0xCC, 0xCF, 0xD0, 0xDD, 0xDE}, u'\u00A6'},
    {{0xB4, 0xC1, 0xC3, 0xC5, 0xCE, 0xD7, 0xD8}, u'+'},
    {{0xB7, 0xB8, 0xBB, 0xBF}, u'\u00AC'},
    {{0xC0, 0xC8, 0xD3, 0xD4}, u'L'},
    {{0xC2, 0xCB, 0xD1, 0xD2}, u'T'},
    {{0xC9, 0xD6}, u'\u0433'},
    {{0xCD}, u'='},
};

struct Plain {
    char16_t Char;
    // Substitutes in order of preference, ended by a zero: the first one the target page holds is
    // used.
    const char16_t *Marks;
};

const Plain PlainLookAlikes[] = {
    {0x2219, u"\u00B7."}, // ∙
    {0x221A, u"V"},       // √
    {0x25A0, u"\u2022*"}, // ■
    {0x00B2, u"2"},       // ²
    {0x2116, u"N"},       // №
    {0x0406, u"I"},       {0x0456, u"i"},  {0x0408, u"J"},  {0x0458, u"j"},  {0x0405, u"S"},
    {0x0455, u"s"},       {0x201A, u","},  {0x201E, u"\""}, {0x2026, u"."},  {0x2018, u"'"},
    {0x2019, u"'"},       {0x201C, u"\""}, {0x201D, u"\""}, {0x00AB, u"\""}, {0x00BB, u"\""},
    {0x2039, u"<"},       {0x203A, u">"},  {0x2013, u"-"},  {0x2014, u"-"},  {0x2022, u"\u00B7*"},
    {0x00AD, u"-"},       {0x00A0, u" "},
};

// Joins both lists into one map from a character to its substitutes. The box characters are turned
// from CP866 bytes into Unicode here, so the map serves any source page.
const QHash<char16_t, QString> &LookAlikeTable() {
    static const QHash<char16_t, QString> table = [] {
        QHash<char16_t, QString> t;
        for (const BoxGroup &g : BoxGroups)
            for (unsigned char b : g.Cp866Bytes)
                t.insert(CodePage::OemChar(b).unicode(), QString(QChar(g.Mark)));
        for (const Plain &p : PlainLookAlikes)
            t.insert(p.Char, QString::fromUtf16(p.Marks));
        return t;
    }();
    return table;
}

// The 256 characters of a page variant and the byte of each character it holds.
struct Page {
    // Chars and Bytes are two views of the same page. Bytes is filled only after the extra
    // assignments are applied, so that they agree.
    std::array<char16_t, 256> Chars{};
    QHash<char16_t, unsigned char> Bytes;

    explicit Page(const TPageVariant &v) {
        for (int b = 0; b < 256; ++b)
            Chars[b] = CodePage::CharOf(v.Encoding, static_cast<unsigned char>(b)).unicode();
        for (const TByteAssignment &a : v.Extra) {
            // The character takes the byte; whatever stood there, and the character's
            // former byte, have none now.
            for (char16_t &c : Chars)
                if (c == a.Char)
                    c = 0xFFFD;
            Chars[a.Byte] = a.Char;
        }
        // Byte 0 is left out because 0 means "no translation" in the finished tables. If a
        // character stands at several bytes, the lowest one is kept.
        for (int b = 1; b < 256; ++b)
            if (Chars[b] != 0xFFFD && !Bytes.contains(Chars[b]))
                Bytes.insert(Chars[b], static_cast<unsigned char>(b));
    }

    bool ByteOf(char16_t c, unsigned char &byte) const {
        const auto it = Bytes.constFind(c);
        if (it == Bytes.constEnd())
            return false;
        byte = it.value();
        return true;
    }
};

} // namespace

QString LookAlikes(QChar ch) {
    return LookAlikeTable().value(ch.unicode());
}

// Entry b - 0x80 holds the new byte for b, or 0 to leave it alone. From CP866 to Windows-1251,
// byte 0xFC is U+2116, which the target holds at 0xB9. Byte 0xC9 is U+2554, which it lacks, so the
// mark U+0433 is used and gives 0xE3.
TTranslationTable BuildTranslationTable(const TPageVariant &from, const TPageVariant &to) {
    const Page source(from);
    const Page target(to);
    TTranslationTable table{};
    for (int b = 0x80; b < 0x100; ++b) {
        const char16_t c = source.Chars[b];
        if (c == 0xFFFD)
            continue;
        // A failed ByteOf doesn't touch out, so it is still 0 when neither the character nor any
        // of its marks is found.
        unsigned char out = 0;
        if (!target.ByteOf(c, out)) {
            for (const QChar mark : LookAlikes(QChar(c)))
                if (target.ByteOf(mark.unicode(), out))
                    break;
        }
        table[b - 0x80] = out;
    }
    return table;
}

QByteArray TranslateBytes(QByteArrayView text, const TTranslationTable &table) {
    QByteArray out = text.toByteArray();
    auto *p = reinterpret_cast<unsigned char *>(out.data());
    const qsizetype n = out.size();
    // Works on a copy and stops at the first zero byte, so whatever follows it is returned
    // untranslated. The length stays the same, and bytes below 0x80 don't change.
    for (qsizetype i = 0; i < n && p[i] != 0; ++i) {
        if (p[i] >= 0x80) {
            const unsigned char t = table[p[i] - 0x80];
            if (t != 0)
                p[i] = t;
        }
    }
    return out;
}

namespace {

const TPageVariant Win1251Page{TextEncoding::Windows1251};
const TPageVariant Cp866Page{TextEncoding::Cp866};
const TPageVariant Koi8Page{TextEncoding::Koi8R,
                            {{0x0404, 0x99},
                             {0x0454, 0x98},
                             {0x0407, 0x93},
                             {0x0457, 0x9B},
                             {0x040E, 0x9F},
                             {0x045E, 0x97}}};
const TPageVariant Koi8UPage{TextEncoding::Koi8U};
const TPageVariant Iso8859_2Page{TextEncoding::Iso8859_2};
const TPageVariant Win1250Page{TextEncoding::Windows1250};
const TPageVariant Koi8CsPage{TextEncoding::Koi8Cs};

struct NumberedPair {
    int From;
    int To;
    const TPageVariant *Source;
    const TPageVariant *Target;
};

// A number alone doesn't fix the page: 2 means Koi8Page towards 0, 1 and 4 but Koi8CsPage towards
// 5 and 6. Numbers 0 and 4 both use Win1251Page. A pair not listed, such as 0 to 6, has no table.
const NumberedPair NumberedPairs[] = {
    {0, 1, &Win1251Page, &Cp866Page},     {0, 2, &Win1251Page, &Koi8Page},
    {0, 3, &Win1251Page, &Koi8UPage},     {0, 5, &Win1250Page, &Iso8859_2Page},
    {1, 0, &Cp866Page, &Win1251Page},     {1, 2, &Cp866Page, &Koi8Page},
    {2, 0, &Koi8Page, &Win1251Page},      {2, 4, &Koi8Page, &Win1251Page},
    {2, 1, &Koi8Page, &Cp866Page},        {2, 5, &Koi8CsPage, &Iso8859_2Page},
    {2, 6, &Koi8CsPage, &Win1250Page},    {3, 0, &Koi8UPage, &Win1251Page},
    {4, 1, &Win1251Page, &Cp866Page},     {4, 2, &Win1251Page, &Koi8Page},
    {4, 3, &Win1251Page, &Koi8UPage},     {5, 0, &Iso8859_2Page, &Win1250Page},
    {5, 2, &Iso8859_2Page, &Koi8CsPage},  {6, 2, &Win1250Page, &Koi8CsPage},
    {6, 5, &Win1250Page, &Iso8859_2Page},
};

} // namespace

const TTranslationTable *NumberedTranslationTable(int fromPage, int toPage) {
    constexpr int Pages = 7;
    using Tables = std::array<std::optional<TTranslationTable>, Pages * Pages>;
    static const Tables tables = [] {
        Tables t;
        for (const NumberedPair &p : NumberedPairs)
            t[p.From * Pages + p.To] = BuildTranslationTable(*p.Source, *p.Target);
        return t;
    }();
    // Both numbers must be checked before they are combined: 0 and 7 would give index 7, which is
    // the slot of the pair 1 to 0.
    if (fromPage < 0 || fromPage >= Pages || toPage < 0 || toPage >= Pages)
        return nullptr;
    const std::optional<TTranslationTable> &t = tables[fromPage * Pages + toPage];
    // The pointer leads into the static array, so it stays valid for later calls and the caller
    // must not free it.
    return t ? &*t : nullptr;
}

// Empty text, equal page numbers and pairs without a table all return the bytes unchanged, so the
// caller can't tell from the result that a pair is unknown.
QByteArray TranslateNumberedCodePage(QByteArrayView text, int fromPage, int toPage) {
    const TTranslationTable *table =
        text.isEmpty() || fromPage == toPage ? nullptr : NumberedTranslationTable(fromPage, toPage);
    return table ? TranslateBytes(text, *table) : text.toByteArray();
}

} // namespace Platform
