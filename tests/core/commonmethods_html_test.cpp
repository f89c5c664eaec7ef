/*
 * Table-driven checks of the text helpers in CommonMethods: HTML clean-up, numeric entity
 * decoding, repair of wrongly decoded UTF-8, small string routines and the e-mail test. Almost
 * every test runs a list of inputs through one static helper and prints the input when a row
 * fails, so rows can be added without touching the loop. The helpers are called without any
 * set-up, and no test depends on another. The last test compares two forms of the same decoder on
 * generated text instead of fixed rows.
 */
#include "core/commonmethods.h"
#include "platform/codepage/codepage.h"

#include <gtest/gtest.h>

#include <random>

using Korimo::Classes::Common::CommonMethods;

namespace {

struct TextCase {
    QString in;
    QString out;
};

// Entity names match in any letter case. The row "&amp;lt;" fixes the order: &amp; has to be
// replaced after &lt;, or the result would be "<" instead of "&lt;".
TEST(CommonMethodsHtml, HtmlToStrReplacesEntitiesInOrder) {
    const std::vector<TextCase> cases = {
        {"Привет&nbsp;мир", "Привет мир"},
        {"Звонок&NBSP;&Gt;&LT;", "Звонок ><"},
        {"&amp;lt;", "&lt;"},
        {"Сумма&quote;итог", "Сумма;итог"},
        {"&quot;МТС&quot;", "\"МТС\""},
        {"Б&amp;Л", "Б&Л"},
        {"  \tТекст&nbsp;", "  \tТекст "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommonMethods::HtmlToStr(c.in, false), c.out) << c.in.toStdString();
    // With true the ends are trimmed after the replacement. Trimming first would stop at the
    // entity and leave the blank made from &nbsp; at the end.
    EXPECT_EQ(CommonMethods::HtmlToStr("  \tТекст&nbsp;\r\n", true), "Текст");
}

// Text without tags is only trimmed, but once there is a tag, the text ahead of the first one is
// dropped. Entities are decoded after the tags are gone, so the "<" made from &lt; in "5 &lt; 6"
// is not taken for the start of a tag.
TEST(CommonMethodsHtml, RemoveTags) {
    const std::vector<TextCase> cases = {
        {"  Текст без тегов  ", "Текст без тегов"},
        {"текст <b>Слово</b>", "Слово"},
        {"<td class=\"a\"> Значение&nbsp;</td>", "Значение"},
        {"<!-- комментарий --><td>Номер</td>", "Номер"},
        {"<td>Номер</td><!-- без конца <b>x</b>", "Номер"},
        {"<td>А</td> > <b>Б</b>", "А > <b>Б</b>"},
        {"--> x <!-- y", "<!-- y"},
        {"<p>5 &lt; 6</p>", "5 < 6"},
        {"<!-- a --><b>Итог</b><!-- 1 > 2 -->", "Итог 2 -->"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommonMethods::RemoveTags(c.in), c.out) << c.in.toStdString();
}

// Only &#, exactly four decimal digits and a semicolon are decoded. Three digits, five digits, a
// letter among them or no semicolon leave the text as it was.
TEST(CommonMethodsHtml, DecodeWideHtmlGivesCyrillic) {
    const std::vector<TextCase> cases = {
        {"&#1040;&#1103;", "Ая"},
        {"&#1052;&#1058;&#1057; &#8470;1", "МТС №1"},
        {"&#1025;&#1105;&#1078;", "Ёёж"},
        {"&#104; &#10400;", "&#104; &#10400;"},
        {"&#12a4;", "&#12a4;"},
        {"Цена: &#1088;&#1091;&#1073;.", "Цена: руб."},
        {"&#1040", "&#1040"},
        {"&&#1041;", "&Б"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommonMethods::Decode_WideHtml(c.in), c.out) << c.in.toStdString();
    // Decimal 1040 is hexadecimal 0410, so this row checks the code unit itself, whatever the
    // encoding of the literals above.
    EXPECT_EQ(CommonMethods::Decode_WideHtml("&#1040;").at(0).unicode(), 0x0410);
}

TEST(CommonMethodsHtml, Utf8DecodeOnlyRepairsUtf8ReadAsAnsi) {
    const QString original = "Роуминг, Россия";
    const QString misread = Platform::CodePage::DecodeAnsi(original.toUtf8());
    // Guards the test data: Cyrillic UTF-8 has lead byte 0xD0, which the ANSI code page shows as
    // the letter U+0420.
    ASSERT_TRUE(misread.contains(QChar(0x0420)));
    EXPECT_EQ(CommonMethods::UTF8DecodeIfNeed(misread), original);
    // Proper text may hold U+0420 too, so that letter alone must not start a repair. In "Р €" it
    // is followed by a blank, which cannot continue a UTF-8 sequence.
    EXPECT_EQ(CommonMethods::UTF8DecodeIfNeed(original), original);
    EXPECT_EQ(CommonMethods::UTF8DecodeIfNeed("Москва"), "Москва");
    EXPECT_EQ(CommonMethods::UTF8DecodeIfNeed("Р €"), "Р €");
}

// The value between the first start mark and the end mark comes back trimmed. If either mark is
// not found the result is empty, not the rest of the text.
TEST(CommonMethodsHtml, GetStringParam) {
    struct Case {
        QString src, b, e, out;
    };
    const std::vector<Case> cases = {
        {"<td>Имя: Иван </td>", "Имя:", "</td>", "Иван"},
        {"a=;b;", "=", ";", ";b"},
        {"Номер=123", "Номер=", ";", ""},
        {"нет начала", "X", "Y", ""},
        {"[x][y]", "[", "]", "x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommonMethods::GetStringParam(c.src, c.b, c.e), c.out) << c.src.toStdString();
}

TEST(CommonMethodsText, SmallRoutines) {
    // Positions count from 1, so the match at index 7 gives 8, and 0 means not found. An empty
    // search text also counts as not found.
    EXPECT_EQ(CommonMethods::AnsiLowerPos("МИР", "Привет мир"), 8);
    EXPECT_EQ(CommonMethods::AnsiLowerPos("x", "abc"), 0);
    EXPECT_EQ(CommonMethods::AnsiLowerPos("", "abc"), 0);
    EXPECT_EQ(CommonMethods::CharCount("а,б,в", QLatin1Char(',')), 2);
    EXPECT_EQ(CommonMethods::CharCount("ёЁё", QChar(0x0451)), 2);
    EXPECT_EQ(CommonMethods::ChangeBadLettersInFileName("a/b\\c:d*e?f<g>h|i\"j", '_'),
              "a_b_c_d_e_f_g_h_i_j");
    EXPECT_EQ(CommonMethods::ChangeBadLettersInFileName("Отчёт - МТС", '_'), "Отчёт - МТС");
    // A count of -1 means one asterisk for each character; another count sets the length itself,
    // so "abc" with 2 gives two.
    EXPECT_EQ(CommonMethods::StrToAsterisk("абвгд", -1), "*****");
    EXPECT_EQ(CommonMethods::StrToAsterisk("abc", 2), "**");
    EXPECT_EQ(CommonMethods::StrToAsterisk("", -1), "");
}

TEST(CommonMethodsText, HtmlFragments) {
    EXPECT_EQ(CommonMethods::PrepareOperatorToHtml("МТС"), "  МТС");
    EXPECT_EQ(CommonMethods::PrepareRegionToHtml("Москва"), "Москва");
    EXPECT_EQ(CommonMethods::PrepareRegionToHtml("Москва,Центр"),
              "Москва, <font color=\"#0000FF\">Центр</font>");
    // The first part stays plain, the second is green, and everything from the third on is one
    // blue piece that keeps its own comma. With two parts the last one is blue.
    EXPECT_EQ(CommonMethods::PrepareRegionToHtml("Край,Район,Город,Улица"),
              "Край, <font color=\"#008800\">Район</font>, <font "
              "color=\"#0000FF\">Город,Улица</font>");
    EXPECT_EQ(CommonMethods::PrepareOperAndRegToHtml("МТС", "Москва"),
              "<font color=\"#0000FF\">  МТС</font>: Москва");
}

TEST(CommonMethodsText, CheckEmail) {
    struct Case {
        QString mail;
        bool ok;
    };
    // The rows sit on both sides of each limit: five characters after the at sign pass and four do
    // not, and the dot needs two characters behind it.
    const std::vector<Case> cases = {
        {"a@b.cd", false},     // part after @ has 4 characters
        {"a@bc.de", true},     // 5 characters, dot third
        {"a@bcde.f", false},   // only dot last but one of 6
        {"a@bcd.ef", true},    //
        {"a@@bc.de", false},   // second at sign
        {"@bc.de", false},     // empty local part
        {"abcdef", false},     // no at sign
        {"a b@bc.de", false},  // blank
        {"иван@bc.de", false}, // Cyrillic
        {"first.last-1_x@mail.example.ru", true},
        {"a@bcdef", false}, // no dot
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommonMethods::CheckEmail(c.mail), c.ok) << c.mail.toStdString();
}

} // namespace

TEST(CommonMethodsHtml, WideHtmlIntoABufferWritesWhatTheReturnedTextHolds) {
    const QString alphabet = QStringLiteral("&&&##;;0123456789aЯ ");
    // Whole entities are mixed with near misses, such as a letter O among the digits or a missing
    // semicolon. The alphabet repeats &, # and ; so that single characters form broken entities
    // often.
    const QStringList pieces = {QStringLiteral("&#1053;"), QStringLiteral("&#8470;"),
                                QStringLiteral("&#1025;"), QStringLiteral("&#1105;"),
                                QStringLiteral("&#0848;"), QStringLiteral("&#9999;"),
                                QStringLiteral("&#0012;"), QStringLiteral("&#12;"),
                                QStringLiteral("&#1O53;"), QStringLiteral("&#10534")};
    // The fixed seed makes every run produce the same lines, so a failure can be repeated.
    std::mt19937 gen(1053);
    QString out = QStringLiteral("a longer text kept in the buffer before");
    const QString kept = out; // shares out's buffer: writing out must leave it alone
    for (int n = 0; n < 3000; ++n) {
        QString line;
        for (int k = int(gen() % 16); k > 0; --k)
            line += gen() % 2 ? pieces[int(gen() % pieces.size())]
                              : QString(alphabet[int(gen() % alphabet.size())]);
        SCOPED_TRACE(line.toStdString());
        // The buffer is reused through all rounds without being emptied, so text left over from a
        // longer earlier result would show up as a difference.
        CommonMethods::Decode_WideHtml(QStringView(line), out);
        EXPECT_EQ(out, CommonMethods::Decode_WideHtml(line));
    }
    EXPECT_EQ(kept, QStringLiteral("a longer text kept in the buffer before"));
}
