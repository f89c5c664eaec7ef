// The expressions of single-character repeats against the engine: the same matches and groups
// for the readers' line expressions on call lines and on lines cut, widened and mixed at random.
#include "import/simpleexpr.h"
#include "platform/regexpr/regexpr.h"
#include "platform/rtl/exception.h"

#include <gtest/gtest.h>

#include <random>

using Korimo::Loaders::TSimpleExpr;

namespace {

struct PatternCase {
    const char *expression;
    std::vector<const char *> lines; // lines of the layout the expression is written for
};

const std::vector<PatternCase> &Cases() {
    static const std::vector<PatternCase> cases = {
        {"^([\\d\\/\\-\\:]{17}) ([\\d ]{19}) ([\\d ]{31}) (.{29}) (.{29}) ([\\d ]{7}) ([\\d, ]{7}) "
         "([\\d, ]{10}) ([\\d ]{8})$",
         {"01/02/14-10:15:30         4951234567                      4957654321 "
          "Москва                        Межгород                           12      0    12,50 "
          "     301"}},
        {"^([\\d ]{10}) ([\\d\\/\\ \\:]{19}) ([\\d ]{16}) ([\\d ]{20}) ([\\d ]{20}) (.{30}) "
         "(.{30}) ([\\d\\. ]{7}) ([\\d\\. ]{7}) ([\\d\\. ]{10}) ([\\d\\. ]{7})",
         {"         1 01/02/2014 10:15        1            4951234567           4957654321 "
          "Москва                         Межгород                           2.9     0.0      "
          "1.50    301 tail"}},
        {"([\\d|\\-|:| ]{19})\\s+(\\d+)\\s+(\\d+)\\s+(\\d+)\\s+([\\d|\\.]+)\\s+([\\d|\\.]+)\\s+"
         "(\\d*)\\s+(\\d*)\\s+(.*?)\\s\\s+(.*?)\\s\\s",
         {"2014-01-02 10:15:30   60   1   2   1.50   1.50   4951234567   4957654321   Москва   "
          "Моск обл  ",
          "  2014-01-02 10:15:30\t60 1 2 1.5 1|5  4957654321 x  y  z  "}},
        {"\\\"(\\d{2}.\\d{2}.\\d{4} \\d{2}:\\d{2})\\\";(.*?);(.*?);(.*?);(.*?);(.*?);(.*?);",
         {"\"02.01.2014 10:15\";echo123;Russia;Call;Basic;03:25;USD 0.0350;",
          "x\"02.01.2014 10:15\";a;;SMS;;1;0.10;;;"}},
        {"(\\d+):(\\d{2}):(\\d{2})", {"01:02:03", "1:2:03 12:34:56"}},
        {"(\\d+):(\\d{2})", {"03:25", "2:07", "12:3:45"}},
        {"(\\d+)", {"45 sec", "abc"}},
        // A lazy run followed by group marks before its literal.
        {"(.*?)(;)(.*?)(;\\d)", {"a;b;1", ";;;2;3", "x;y", "a;b;c"}},
        {"\\s* ([\\d|\\.]*?)$", {"USD 0.0350", "0.0350", "a  1|2.", "x 1 2 "}},
        {"^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$",
         {"2014-01-02 10:15:30", "2014-01-02 10:15:30\n", " 2014-01-02 10:15:30"}},
        {"(.*?)\\t(.*?)\\t(.*?)\\t(.*?)\\t(.*?)\\t(.*?)\\t(.*?)\\t(.*?)\\t(.*?)$",
         {"9221234567\t02.01.2014 10:15:30\t1,5кб\t343\tO\tЕкб\tРоссия\tGPRS\t0.25",
          "a\tb\tc\td\te\tf\tg\th\ti\tj\tk"}},
        // Lazy runs with a least length, before group marks and a literal or the end.
        {"(.{2,}?)(\t)(.+?)$", {"ab\tcd", "a\tbc\t", "\t\t\t", "abc"}},
        // Greedy runs that end the expression, inside and outside groups.
        {"(\\d{10}) *?(\\d{2}\\.\\d{2}) *?(\\d+:\\d+) *?(\\d+\\.\\d+)",
         {"8121000000 01.01 00:00 0:00 0.00", "12345678901 01.01 2:3 4.567 8"}},
        {"a(.*)", {"abc", "xaa", "a"}},
        {"x(\\d{2,4})", {"x12345", "x1 x23", "x"}},
        // Runs of several lengths before a rest that may begin with a choice of characters,
        // with the end of the text, or with anything.
        {"(\\d+)\\s*(\\d*)$", {"12 34", "1234", "12 ", "12 a"}},
        {"a(.*?)[;,]?(\\d)", {"ax;1", "a,,2", "a12", "a;x"}},
        {"(.+)(\\d*)", {"abc12", "7"}},
        {"x(.*?)\\t*$", {"xab\t\t", "x", "xa\tb"}},
        {"(\\d*?)\\s?(\\d+)\\s", {"123 45 ", "1 2", "12 34 5 "}},
        // Lazy "." runs before a class: only the places the class allows are tried, from the
        // run's least length on, at the end of the text too.
        {"(.*?)\\s\\s+(.*?)\\s\\s", {"Ёлки ёж  Моск. обл.  ", "С.-Петербург   ё  ", "a b c"}},
        {"(.{2,}?)[\\d,](.*?)\\s*$", {"ab1 ", "a1b2", "Ёё,x  ", "1,", "ab"}},
        {"x(.+?)\\d\\s", {"x1 x2 3 ", "xЁ7 ", "x 1", "x1"}},
        // Runs ending before, at and past eight characters, cut by their most, and a class of
        // more ranges than a scan of eight at a time takes.
        {"(\\d{3,9})(\\d*)x", {"123456789012345678x", "12345678x", "1234567x", "12Ё3456789x"}},
        {"([\\d\\s]+)(x?)", {"1 2\t3\v4 5 6 7 8 9 0 1 2 3 4 5 6xabc", "\r\n\f 9Ё", "ёx"}},
        {"^([\\d|\\.,;:_ ]+)$", {"1.2,3;4:5_6 7|8 9.0,1;2:3", "1.2,3;4:5_6 7|8 9.0,1;2:3щ"}},
    };
    return cases;
}

// With the look ahead on and off, over the text and over a view of it.
void ExpectSame(const QString &expression, const QString &line) {
    Platform::TRegExpr engine(expression);
    const bool matched = engine.Exec(line);
    for (const bool lookAhead : {true, false})
        for (const bool view : {false, true}) {
            TSimpleExpr own(expression);
            own.SetLookAhead(lookAhead);
            ASSERT_EQ(view ? own.Exec(QStringView(line)) : own.Exec(line), matched)
                << expression.toStdString() << "\n"
                << line.toStdString() << "\nlook ahead " << lookAhead << ", view " << view;
            if (!matched)
                continue;
            for (int g = 0; g <= own.GroupCount(); ++g)
                ASSERT_EQ(own.Match(g), engine.Match(g))
                    << expression.toStdString() << "\n"
                    << line.toStdString() << "\ngroup " << g << "\nlook ahead " << lookAhead
                    << ", view " << view;
        }
}

} // namespace

TEST(SimpleExpr, TheReadersLineExpressionsMatchAsTheEngineDoes) {
    std::mt19937 random(48);
    const QString alphabet = QStringLiteral("0123456789   \t\t|.,:-/;\"aZщ\v");
    for (const PatternCase &c : Cases()) {
        const QString expression = QString::fromUtf8(c.expression);
        for (const char *l : c.lines) {
            const QString line = QString::fromUtf8(l);
            ExpectSame(expression, line);
            ExpectSame(expression, QString());
            // Lines cut, widened and mixed: every kind of near miss.
            for (int n = 0; n < 400; ++n) {
                QString t = line;
                const int edits = 1 + int(random() % 4);
                for (int e = 0; e < edits; ++e) {
                    const qsizetype at = t.isEmpty() ? 0 : qsizetype(random() % t.size());
                    const QChar ch = alphabet[qsizetype(random() % alphabet.size())];
                    switch (random() % 3) {
                    case 0:
                        t.remove(at, 1);
                        break;
                    case 1:
                        t.insert(at, ch);
                        break;
                    default:
                        if (!t.isEmpty())
                            t[at] = ch;
                    }
                }
                ExpectSame(expression, t);
            }
        }
    }
}

// A pair of surrogates is one character to the engine, so such lines are its to search.
TEST(SimpleExpr, SurrogatePairsAndLongTextsAreLeftToTheEngine) {
    const QString expression = QStringLiteral("^(.{3});(.*?)$");
    const QString line =
        QStringLiteral("a") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("b;rest");
    EXPECT_TRUE(TSimpleExpr::NeedsEngine(line));
    ExpectSame(expression, line);
    const QString longLine =
        QString(TSimpleExpr::MaxOwnLength, QLatin1Char('x')) + QStringLiteral(";y");
    EXPECT_TRUE(TSimpleExpr::NeedsEngine(longLine));
    ExpectSame(QStringLiteral("(x+);(y)$"), longLine);
}

TEST(SimpleExpr, ExpressionsBeyondSingleCharacterRepeatsAreRefused) {
    for (const char *e :
         {"(a|b)", "[a-z]+", "(a(b))", "(ab)+", "\\w+", "[^a]", "a++", "(?:a)", "é", "(a"}) {
        EXPECT_THROW(TSimpleExpr{QString::fromUtf8(e)}, Rtl::Exception) << e;
    }
}
