// The one simple-expression matcher in both of its forms: every line expression the readers
// build, in the form its readers use and, where it fits, in the other, finds what the engine
// finds (the match, every group, every further match) on the readers' own kinds of lines.
#include "import/simpleexpr.h"
#include "platform/regexpr/regexpr.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using Korimo::Loaders::TSimpleExpr;
using Form = TSimpleExpr::Form;

namespace {

// A row of the table: an expression, its form and sample lines. The pointers lead to string
// literals, which live as long as the program, so rows own no text and can be copied freely.
struct ReaderExpression {
    const char16_t *expression;
    Form form; // the form its readers build it in
    std::vector<const char16_t *> lines;
};

// The table is built on the first call and kept in a function static. The reference handed out
// stays good for the whole run, and the rows are shared, hence const.
const std::vector<ReaderExpression> &ReaderExpressions() {
    static const std::vector<ReaderExpression> table = {
        // Comstar
        {u"^([\\d\\/\\-\\:]{17}) ([\\d ]{19}) ([\\d ]{31}) (.{29}) (.{29}) ([\\d ]{7}) "
         u"([\\d, ]{7}) ([\\d, ]{10}) ([\\d ]{8})$",
         Form::Ascii,
         {u"01/02/14-10:15:30         4951234567                      4957654321 Москва         "
          u"               Межгород                           12      0    12,50      301"}},
        {u"^([\\d ]{10}) ([\\d\\/\\ \\:]{19}) ([\\d ]{16}) ([\\d ]{20}) ([\\d ]{20}) (.{30}) "
         u"(.{40}) ([\\d\\. ]{7}) ([\\d\\. ]{7}) ([\\d\\. ]{10}) ([\\d\\. ]{7})",
         Form::Ascii,
         {u"         1 01/02/2014 10:15        1            4951234567           4957654321 "
          u"Москва                         Межгород                                     2.9     "
          u"0.0      1.50    301 tail"}},
        // MTT 800
        {u"([\\d|\\-|:| ]{19})\\s+(\\d+)\\s+(\\d+)\\s+(\\d+)\\s+([\\d|\\.]+)\\s+([\\d|\\.]+)\\s+"
         u"(\\d*)\\s+(\\d*)\\s+(.*?)\\s\\s+(.*?)\\s\\s",
         Form::Ascii,
         {u"2014-01-02 10:15:30   60   1   2   1.50   1.50   4951234567   4957654321   Москва   "
          u"Моск обл  "}},
        // Skype
        {u"\\\"(\\d{2}.\\d{2}.\\d{4} \\d{2}:\\d{2})\\\";(.*?);(.*?);(.*?);(.*?);(.*?);(.*?);",
         Form::Ascii,
         {u"\"02.01.2014 10:15\";echo123;Russia;Call;Basic;03:25;USD 0.0350;"}},
        {u"(\\d+):(\\d{2}):(\\d{2})", Form::Ascii, {u"01:02:03", u"1:2:03 12:34:56"}},
        {u"(\\d+)", Form::Ascii, {u"45 sec", u"abc"}},
        {u"\\s* ([\\d|\\.]*?)$", Form::Ascii, {u"USD 0.0350", u"a  1|2.", u"x 1 2 "}},
        // Goodline
        {u"^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$",
         Form::Ascii,
         {u"2014-01-02 10:15:30", u"2014-01-02 10:15:30\n"}},
        // Skylink Ural
        {u"(.*?)\\t(.*?)\\t(.*?)\\t(.*?)\\t(.*?)\\t(.*?)\\t(.*?)\\t(.*?)\\t(.*?)$",
         Form::Ascii,
         {u"9221234567\t02.01.2014 10:15:30\t1,5кб\t343\tO\tЕкб\tРоссия\tGPRS\t0.25"}},
        // Rostelecom HTML
        {u"абонент Тел. (\\d{10})", Form::Text, {u"<tr><td>абонент Тел. 4951234567</td></tr>"}},
        {u"Всего по абоненту:<.*?Стоимость:<.*?>.*?>(\\d+\\.\\d+)<",
         Form::Text,
         {u"<tr><td>Всего по абоненту:</td><td>Стоимость:</td><td>12.50</td></tr>"}},
        {u"^<td.*?>(\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d)</td><td.*?>(\\d\\d:\\d\\d:\\d\\d)</td>"
         u"<td.*?>(.*?)</td><td.*?>(.*?)</td><td.*?>(.*?)</td><td.*?>(\\d*?)</td>"
         u"<td.*?>(\\d+\\.\\d+)<",
         Form::Text,
         {u"<td class=\"d\">01.07.2014</td><td>10:20:30</td><td>x</td><td>Исходящий</td>"
          u"<td>4952000000</td><td>60</td><td align=\"right\">1.25</td></tr>"}},
        {u"^<td.*?>(\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d)</td><td.*?>(\\d\\d:\\d\\d:\\d\\d)<.*?>"
         u"<td/><td.*?>(.*?)<.*?>(.*?)<.*?>(.*?)<.*?>(\\d+)<.*?>(\\d+\\.\\d+)<",
         Form::Text,
         {u"<td>01.07.2014</td><td>10:20:30</td><td/><td>Междугородный<i>Тула<b>8487100000<b>60"
          u"<b>1.25</td></tr>"}},
        {u"^<td.*?>(.*?)</td><td.*?>(.*?)</td><td.*?>(\\d{2}\\.\\d{2}\\.\\d{4}) "
         u"(\\d{1,2}:\\d{2}:\\d{2})</td><td.*?>(\\d+)</td><td.*?>(\\d+\\.\\d+)<",
         Form::Text,
         {u"<td>GPRS-Интернет</td><td>internet.rt.ru</td><td>01.07.2014 9:05:07</td><td>100</td>"
          u"<td>0.01</td></tr>"}},
        // Rostelecom text, variants 1 to 3
        {u"Расчётный *\\S* *?(\\d{4})", Form::Text, {u"Расчётный период: 2014 г."}},
        {u"Итого по\\s*?(\\d{10})\\D*?:", Form::Text, {u"│ Итого по 4951000099 (Офис):  99.00 │"}},
        {u"\\d\\d\\.\\d\\d \\d\\d:\\d\\d",
         Form::Text,
         {u"  01.02 10:20   8495   Москва                       1000000   3     1.50"}},
        {u"Итого по\\s*?(\\d{10})\\s+:", Form::Text, {u"Итого по 4951000099 : 5.00"}},
        {u"Итого по\\s*?(\\d{10}).*?(\\d+\\.\\d+)#", Form::Text, {u"Итого по 4951000099 : 5.00#"}},
        {u"01 Абонентская система \\(Н/СПУС\\) инд.*?(\\d+\\.\\d{2}).*?(\\d+\\.\\d{2})",
         Form::Text,
         {u"01 Абонентская система (Н/СПУС) индивид.  1  250.00  250.00"}},
        {u"(\\d{10}) *?(\\d{2}\\.\\d{2}) *?(\\d{1,2}:\\d{2}) *?(\\d+\\.\\d{2})",
         Form::Text,
         {u"4951000001 01.02 3:05 1.25   4951000002 01.02 0:30 1.00"}},
        {u"(\\d{10}) *?(\\d{2}\\.\\d{2}) *?(\\d+:\\d+) *?(\\d+:\\d+) *?(\\d+\\.\\d+)",
         Form::Text,
         {u"8121000000 01.02 10:20 5:07 3.50 8121000001 01.02 9:5 1:1 2.2"}},
        {u"(\\d+):(\\d{2})", Form::Text, {u"03:25", u"12:3:45 9:05"}},
        {u"Переговоры по телефону\\s*(\\d+)",
         Form::Text,
         {u"│ Переговоры по телефону 4951000000 │"}},
        {u"\\d{1,2}\\D*\\d+\\D*\\d+:\\d\\d\\D*\\d+\\.\\d\\d\\D*(\\d+\\.\\d\\d)",
         Form::Text,
         {u"│ 01 Абонентская плата      1   30:00   250.00   250.00 │"}},
        {u"(\\d+)\\s*(\\d\\d\\.\\d\\d\\.\\d\\d)\\s*(\\d\\d:\\d\\d)\\s*(\\d+:\\d\\d)\\s*"
         u"(\\d+\\.\\d\\d)",
         Form::Text,
         {u"│ 4952000000  01.01.14 00:00 0:00 0.00 │ 4952000001 02.01.14 10:30 12:05 1.25"}},
        // Runs of several lengths before a rest that begins with one of several letters.
        {u"(\\d+?) *р(\\d*)", Form::Text, {u"12 р3", u"1р", u"12 3 р"}},
        {u"(.*)щ?Итог", Form::Text, {u"aщИтог bИтог", u"Итог", u"щщИто"}},
        {u"(.*?)щ?Итог", Form::Text, {u"aщИтог bИтог", u"щИтог"}},
    };
    return table;
}

// The matcher and the engine agree on the match, its groups and the further matches.
void ExpectAsEngine(TSimpleExpr &own, const QString &line) {
    // The engine gets its text from own.Expression(), so both sides surely search for the same
    // thing. It is built anew on each call and has no past, while own comes by reference and keeps
    // what earlier lines left in it.
    Platform::TRegExpr engine(own.Expression());
    bool a = own.Exec(line), b = engine.Exec(line);
    // At most eight results are compared, the first from Exec and the others from ExecNext. On
    // "4951000001 01.02 3:05 1.25   4951000002 01.02 0:30 1.00" rounds 0 and 1 compare two
    // matches, and round 2 finds both sides at an end and returns.
    for (int round = 0; round < 8; ++round) {
        // A failed ASSERT leaves only this function, not the test that called it. A caller that
        // loops has to ask HasFatalFailure itself if it wants to stop.
        ASSERT_EQ(a, b) << own.Expression().toStdString() << "\n  on: " << line.toStdString()
                        << "\n  match " << round;
        // Groups are read and ExecNext is called only after a match, so neither side is asked for
        // anything once it has found nothing.
        if (!a)
            return;
        // Group 0 is the whole match, so the count runs up to and including GroupCount().
        for (int g = 0; g <= own.GroupCount(); ++g) {
            // The place is compared as well as the text: in a line with repeated digits a group
            // could hold equal text taken from the wrong spot.
            ASSERT_EQ(own.MatchPos(g), engine.MatchPos(g))
                << own.Expression().toStdString() << "\n  on: " << line.toStdString()
                << "\n  match " << round << " group " << g;
            ASSERT_EQ(own.MatchLen(g), engine.MatchLen(g));
            ASSERT_EQ(own.Match(g), engine.Match(g));
        }
        // Both sides step on from a match just shown to be equal, so a difference in the next
        // round comes from the further search and not from another starting point.
        a = own.ExecNext();
        b = engine.ExecNext();
    }
}

// Whether the expression fits the form.
bool Fits(const QString &expression, Form form) {
    // The constructor is the judge: it throws ERegExpr for an expression the form does not hold.
    // Nothing is searched here, and an exception of another type passes through and fails the test
    // instead of counting as a refusal.
    try {
        TSimpleExpr probe(expression, form);
        return true;
    } catch (const Platform::ERegExpr &) {
        return false;
    }
}

} // namespace

// Each row is run in its own form and, if that can be built, in the other one. In each form, every
// sample line, the empty text and 300 altered copies of the line go through ExpectAsEngine, so the
// engine's answer is the expected value and no results are written by hand.
TEST(SimpleExprForms, EveryReaderExpressionMatchesAsTheEngineInEachFormItFits) {
    // The fixed seed gives the same altered lines on every run, so a failure can be repeated. All
    // rows draw from this one sequence: a row added or removed changes the lines made for the rows
    // after it.
    std::mt19937 random(20140710);
    // The space stands here three times and is drawn more often than other characters. U+00A0 and
    // U+0661 are a space and a digit outside ASCII, on which the matcher must treat \s and \d just
    // as the engine does.
    const QString alphabet =
        QStringLiteral("0123456789   \t|.,:;-/\"<>#()aZщИ│") + QChar(0x00A0) + QChar(0x0661);
    for (const ReaderExpression &r : ReaderExpressions()) {
        const QString expression = QString::fromUtf16(r.expression);
        // Checked before anything is built for the search: a row that does not fit its own form
        // would otherwise throw from the constructor below, without naming the expression.
        ASSERT_TRUE(Fits(expression, r.form)) << expression.toStdString();
        std::vector<Form> forms = {r.form};
        const Form other = r.form == Form::Ascii ? Form::Text : Form::Ascii;
        // The second form is optional. A row with [\d, ]{7} stays with Ascii alone, and one with
        // Cyrillic letters with Text alone, as the table of the last test lays down.
        if (Fits(expression, other))
            forms.push_back(other);
        for (const Form form : forms) {
            TSimpleExpr own(expression, form); // one object: its marks carry over between lines
            for (const char16_t *l : r.lines) {
                const QString line = QString::fromUtf16(l);
                ExpectAsEngine(own, line);
                ExpectAsEngine(own, QString());
                // Near misses: characters taken out, put in and changed, pieces repeated.
                for (int n = 0; n < 300 && !testing::Test::HasFatalFailure(); ++n) {
                    // Every copy starts again from the sample line, so edits do not pile up over
                    // the 300 rounds and the text stays close to a match.
                    QString t = line;
                    for (int e = 1 + int(random() % 4); e > 0; --e) {
                        // An empty text would mean a remainder by zero, so its place is 0.
                        // Otherwise the place is before an existing character, and nothing is put
                        // in after the last one.
                        const qsizetype at = t.isEmpty() ? 0 : qsizetype(random() % t.size());
                        const QChar ch = alphabet[qsizetype(random() % alphabet.size())];
                        switch (random() % 4) {
                        case 0:
                            // Takes out one to three characters. Near the end fewer may be left,
                            // and QString::remove then takes just those.
                            t.remove(at, 1 + random() % 3);
                            break;
                        case 1:
                            t.insert(at, ch);
                            break;
                        case 2:
                            // Earlier edits may have emptied the text, and then there is no
                            // character at this place to write to.
                            if (!t.isEmpty())
                                t[at] = ch;
                            break;
                        default:
                            // A piece of up to twelve characters is put in before itself: with
                            // place 0 and length 3, "4951" becomes "4954951". This makes digit
                            // runs too long and doubles separators.
                            t.insert(at, t.mid(at, 1 + random() % 12));
                        }
                    }
                    ExpectAsEngine(own, t);
                }
            }
        }
    }
}

// A text is turned away when the literals every match holds are not there in order, each
// after the least the runs before it take: lines whose literals stand at exactly those
// distances, optional leads, letters of any script and repeated literals still match.
TEST(SimpleExprForms, TheLiteralLookAheadTurnsAwayNoMatchingLine) {
    // The lines sit at the edge of what the expression allows. In "123-45" the dash stands right
    // after the three digits required, in "12-345" one place too early. "1x2x3:004.005.00" leaves
    // every run after the colon its least: 00, then 4.00, then 5.00.
    struct Case {
        const char16_t *expression;
        Form form;
        const char16_t *line;
        // Written by hand, so a row says what is right even if matcher and engine were to agree on
        // something else.
        bool matches;
    } cases[] = {
        {u"(\\d{3})-(\\d{2})", Form::Ascii, u"123-45", true},
        {u"(\\d{3})-(\\d{2})", Form::Ascii, u"12-345", false},
        {u"(\\d{3})-(\\d{2})", Form::Ascii, u"x123-45y678-90", true},
        {u"(.{2,}?)(;)(\\d)", Form::Ascii, u";;;1", true},
        {u"(.{2,}?)(;)(\\d)", Form::Ascii, u"a;1", false},
        {u"x\\d+x\\d+x", Form::Ascii, u"x1x2x", true},
        {u"x\\d+x\\d+x", Form::Ascii, u"x1xx2x", false},
        {u"^a?:\\d{2}", Form::Ascii, u":12", true},
        {u"a?б(\\d{2,})в", Form::Text, u"бб12в", true},
        {u"a?б(\\d{2,})в", Form::Text, u"аб12в", true},
        {u"a?б(\\d{2,})в", Form::Text, u"б1в", false},
        {u"Итого(\\s+)по(\\d+)", Form::Text, u"Итого по1 Итого  по23", true},
        {u"Переговоры по телефону\\s*(\\d+)", Form::Text, u"│ Переговоры по телефону4951 │", true},
        // Letters differ in case: no match, as the engine has it.
        {u"Переговоры по телефону\\s*(\\d+)", Form::Text, u"переговоры по телефону 4951", false},
        {u"Ёлка\\s(\\d)", Form::Text, u"ёлка 1 Ёлка 2", true},
        {u"\\d{1,2}\\D*\\d+\\D*\\d+:\\d\\d\\D*\\d+\\.\\d\\d\\D*(\\d+\\.\\d\\d)", Form::Text,
         u"1x2x3:004.005.00", true},
        {u"\\d{1,2}\\D*\\d+\\D*\\d+:\\d\\d\\D*\\d+\\.\\d\\d\\D*(\\d+\\.\\d\\d)", Form::Text,
         u"│ 4952000000  01.01.14 00:00 0:00 0.00 │", false},
        {u"\\d{1,2}\\D*\\d+\\D*\\d+:\\d\\d\\D*\\d+\\.\\d\\d\\D*(\\d+\\.\\d\\d)", Form::Text,
         u"│ 01 Абонентская плата      1   30:00   250.00   250.00 │", true},
    };
    for (const Case &c : cases) {
        const QString line = QString::fromUtf16(c.line);
        TSimpleExpr own(QString::fromUtf16(c.expression), c.form);
        // The expected answer is checked on a temporary object, which leaves own without any
        // search until the comparisons below. It also shows that the text Expression() returns can
        // be built again in the same form.
        EXPECT_EQ(TSimpleExpr(own.Expression(), c.form).Exec(line), c.matches)
            << own.Expression().toStdString() << "\n  on: " << line.toStdString();
        ExpectAsEngine(own, line);
        // The same line after a longer one, and again: no mark of an earlier text counts.
        ExpectAsEngine(own, line + line);
        // Doubling can turn no match into one: "12-345" twice is "12-34512-345", which holds
        // "512-34". Back on the single line, the same object has to find nothing again.
        ExpectAsEngine(own, line);
    }
}

// Only building is tested here. Both forms take counted repeats, a leading ^ and \t; Ascii alone
// takes classes and a closing $; Text alone takes Cyrillic letters and nested groups. Anchors in
// the wrong place, empty groups, ranges, choices, \w, an open brace and a repeat of a repeat are
// refused by both.
TEST(SimpleExprForms, EachFormRefusesWhatItDoesNotHold) {
    struct Case {
        const char16_t *expression;
        // Whether each form must accept the expression. A change that teaches a form something new
        // has to turn the flag here as well.
        bool ascii, text;
    } cases[] = {
        {u"(\\d+):(\\d{2})", true, true},
        {u"^x\\D+\\S*?y{2,}", true, true},
        {u"a\\tb", true, true},
        {u"[\\d, ]{7}", true, false},
        {u"(.*?)$", true, false},
        {u"Итого по\\s*?(\\d{10})", false, true},
        {u"((\\d+)x)", false, true},
        {u"x$y", false, false},
        {u"a^", false, false},
        {u"()", false, false},
        {u"[\\D]", false, false},
        {u"[a-z]", false, false},
        {u"(a|b)", false, false},
        {u"\\w", false, false},
        {u"a{2", false, false},
        {u"a*+", false, false},
    };
    for (const Case &c : cases) {
        const QString e = QString::fromUtf16(c.expression);
        // EXPECT lets the loop go on, so one run reports every row and form that differs.
        EXPECT_EQ(Fits(e, Form::Ascii), c.ascii) << e.toStdString();
        EXPECT_EQ(Fits(e, Form::Text), c.text) << e.toStdString();
    }
}
