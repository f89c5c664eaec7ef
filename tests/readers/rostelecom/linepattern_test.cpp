// The line patterns of the Rostelecom readers against the expression engine: the same
// matches, groups and further matches on awkward and on random lines.

#include "platform/regexpr/regexpr.h"
#include "readers/rostelecom/common.h"
#include "readers/rostelecom/linepattern.h"

#include <gtest/gtest.h>

#include <random>

using Korimo::Loaders::Rostelecom::TLinePattern;

namespace {

// Every expression the readers search lines with.
const char16_t *const Expressions[] = {
    // HTML
    u"абонент Тел. (\\d{10})",
    u"Всего по абоненту:<.*?Стоимость:<.*?>.*?>(\\d+\\.\\d+)<",
    u"^<td.*?>(\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d)</td><td.*?>(\\d\\d:\\d\\d:\\d\\d)</td>"
    u"<td.*?>(.*?)</td><td.*?>(.*?)</td><td.*?>(.*?)</td><td.*?>(\\d*?)</td>"
    u"<td.*?>(\\d+\\.\\d+)<",
    u"^<td.*?>(\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d)</td><td.*?>(\\d\\d:\\d\\d:\\d\\d)<.*?>"
    u"<td/><td.*?>(.*?)<.*?>(.*?)<.*?>(.*?)<.*?>(\\d+)<.*?>(\\d+\\.\\d+)<",
    u"^<td.*?>(.*?)</td><td.*?>(.*?)</td><td.*?>(\\d{2}\\.\\d{2}\\.\\d{4}) "
    u"(\\d{1,2}:\\d{2}:\\d{2})</td><td.*?>(\\d+)</td><td.*?>(\\d+\\.\\d+)<",
    // text variant 1
    u"Расчётный *\\S* *?(\\d{4})",
    u"Итого по\\s*?(\\d{10})\\D*?:",
    u"\\d\\d\\.\\d\\d \\d\\d:\\d\\d",
    // text variant 2
    u"Итого по\\s*?(\\d{10})\\s+:",
    u"Итого по\\s*?(\\d{10}).*?(\\d+\\.\\d+)#",
    u"01 Абонентская система \\(Н/СПУС\\) инд.*?(\\d+\\.\\d{2}).*?(\\d+\\.\\d{2})",
    u"(\\d{10}) *?(\\d{2}\\.\\d{2}) *?(\\d{1,2}:\\d{2}) *?(\\d+\\.\\d{2})",
    u"(\\d{10}) *?(\\d{2}\\.\\d{2}) *?(\\d+:\\d+) *?(\\d+:\\d+) *?(\\d+\\.\\d+)",
    u"(\\d+):(\\d{2})",
    // text variant 3
    u"Переговоры по телефону\\s*(\\d+)",
    u"\\d{1,2}\\D*\\d+\\D*\\d+:\\d\\d\\D*\\d+\\.\\d\\d\\D*(\\d+\\.\\d\\d)",
    u"(\\d+)\\s*(\\d\\d\\.\\d\\d\\.\\d\\d)\\s*(\\d\\d:\\d\\d)\\s*(\\d+:\\d\\d)\\s*(\\d+\\.\\d\\d)",
};

// Both searches agree on the first match and every further one.
// Both searches agree on the first match and every further one; true when they matched.
bool ExpectSame(const QString &expression, const QString &line) {
    // Both searches are built anew on each call, so no match state passes from one line to the
    // next.
    TLinePattern mine(expression);
    Platform::TRegExpr engine(expression);
    bool a = mine.Exec(line);
    bool b = engine.Exec(line);
    const bool matched = a && b;
    // Round 0 compares the first match, later rounds what ExecNext finds, twelve rounds at most.
    // With (\d+):(\d{2}) on "9:05 10:5 123:45:67" the rounds see 9:05, then 123:45, then no match
    // on both sides.
    for (int round = 0; round < 12; ++round) {
        EXPECT_EQ(a, b) << expression.toStdString() << "\n  on: " << line.toStdString()
                        << "\n  round " << round;
        // Without a match on both sides there are no positions to compare. The result still tells
        // whether the first search matched, not the last one.
        if (!a || !b)
            return matched;
        // Group 0 is the whole match. The listed expressions have at most seven groups, so group 8
        // checks that both also answer alike for a group that does not exist.
        for (int g = 0; g <= 8; ++g) {
            EXPECT_EQ(mine.MatchPos(g), engine.MatchPos(g))
                << expression.toStdString() << "\n  on: " << line.toStdString() << "\n  group "
                << g;
            EXPECT_EQ(mine.MatchLen(g), engine.MatchLen(g));
            // After the first group that differs the later rounds would mostly repeat the same
            // failure, so the comparison ends here.
            if (mine.MatchPos(g) != engine.MatchPos(g) || mine.MatchLen(g) != engine.MatchLen(g))
                return matched;
        }
        a = mine.ExecNext();
        b = engine.ExecNext();
    }
    return matched;
}

// A text with "\x01H" and "\x01L" as a lone high and a lone low surrogate.
QString Text(const char16_t *t) {
    QString s = QString::fromUtf16(t);
    s.replace(QStringLiteral("\x01H"), QString(QChar(0xD800)));
    s.replace(QStringLiteral("\x01L"), QString(QChar(0xDC00)));
    return s;
}

// Lines near what the expressions look for.
const char16_t *const Lines[] = {
    u"",
    u"<tr><td>абонент Тел. 4951234567</td></tr>",
    u"абонент Тел.4951234567 абонент Тел.  4951234567 абонент Тел.\U0001F600 1234567890",
    u"абонент Тел. 495123456 абонент Тел. ٤٩٥١٢٣٤٥٦٧ абонент Тел. 49512345678",
    u"<tr><td>Всего по абоненту:</td><td>Стоимость:</td><td>12.50</td></tr>",
    u"Всего по абоненту:<x>Стоимость:<a>b>c>1.5x>2.25<",
    u"Всего по абоненту:<Стоимость:<>>1.<>>3.4<",
    u"<td class=\"d\">01.07.2014</td><td>10:20:30</td><td>x</td><td>Исходящий</td>"
    u"<td>4952000000</td><td>60</td><td align=\"right\">1.25</td></tr>",
    u"<td>01.07.2014</td><td>10:20:30</td><td>x</td><td>Вход</td><td>1</td><td></td>"
    u"<td>0.00</td></tr>",
    u"<td>01.07.2014</td><td>10:20:30</td><td>a</td><td>b</td><td>c</td><td>x</td>"
    u"<td>1.0</td><td>01.07.2014</td><td>5</td><td>2.5<",
    u"<td>01.07.2014</td><td>10:20:30</td><td/><td>Междугородный<i>Тула<b>8487100000<b>60"
    u"<b>1.25</td></tr>",
    u"<td>GPRS-Интернет</td><td>internet.rt.ru</td><td>01.07.2014 9:05:07</td><td>100</td>"
    u"<td>0.01</td></tr>",
    u"<td>a</td><td>b</td><td>01.07.2014 19:05:07</td><td>1</td><td>1.1<</td><td>2.2<",
    u"<td\U0001F600>01.07.2014</td><td>10:20:30</td><td/><td>\x01H<b>\U0001F600<b>x<b>1<b>2.2<",
    u"Расчётный период: 2014 г.",
    u"Расчётный   2014 Расчётный 20145 Расчётныйx2013",
    u"Расчётный\u00A02014 Расчётный\t2014 Расчётный \U0001F6002015",
    u"│ Итого по 4951000099 (Офис):           99.00 │",
    u"Итого по 4951000099 : 5.00",
    u"Итого по\t\v 4951000099\r\n: 5.00#",
    u"Итого по 495100009 : Итого по 49510000991 : Итого по  4951000099  1.5 2.75#",
    u"01 Абонентская система (Н/СПУС) индивид.  1  250.00  250.00",
    u"01 Абонентская система (Н/СПУС) инд 1.5 2.50 3.75 4.00",
    u"4951000001 01.02 3:05 1.25   4951000002 01.02 0:30 1.00",
    u"8121000000 01.02 10:20 5:07 3.50 8121000001 01.02 9:5 1:1 2.2",
    u"49510000011 01.02   10:20 1.25",
    u"  01.02 10:20   8495   Москва                       1000000   3     1.50",
    u"15.03 10:20 15.03 1:20 1.03.04 10:2",
    u"│ Переговоры по телефону 4951000000 │",
    u"│ 01 Абонентская плата      1   30:00   250.00   250.00 │",
    u"│ 4952000000  01.01.14 00:00 0:00 0.00 │ 4952000001 02.01.14 10:30 12:05 1.25",
    u"12 x 3 4:56 7.89 0.00 1 2 3:45 6.78 9.01",
    u"9:05 10:5 123:45:67",
};

// The line with pieces the expressions care about cut out, put in and repeated.
QString Mutated(QString line, std::mt19937 &random) {
    // Besides markup, numbers and fixed words, the pieces hold characters on which two searches
    // could easily differ: a no-break space, an Arabic-Indic digit, a surrogate pair, lone
    // surrogates and a vertical tab.
    const char16_t *const pieces[] = {
        u"<td",
        u">",
        u"</td>",
        u"<td>",
        u"<td/>",
        u"<",
        u"</td><td>",
        u"0",
        u"1",
        u"2",
        u"5",
        u"9",
        u"12",
        u"01.02.2014",
        u"10:20:30",
        u"9:05",
        u"1.25",
        u"4951234567",
        u".",
        u":",
        u" ",
        u"  ",
        u"\t",
        u"x",
        u"Итого по",
        u"Всего по абоненту:<",
        u"Стоимость:<",
        u"абонент Тел. ",
        u"Переговоры по телефону",
        u"Расчётный",
        u"(Н/СПУС) инд",
        u"01 Абонентская система ",
        u"\u00A0",
        u"\u0661",
        u"\U0001F600",
        u"\x01H",
        u"\x01L",
        u"#",
        u"\v",
        u"\r",
        u"01.02",
        u"05.01.14",
        u"│",
    };
    constexpr int pieceCount = int(sizeof pieces / sizeof pieces[0]);
    // The result runs from 0 to n inclusive, so an edit may fall at the very end of the line. The
    // added one also keeps the modulo from dividing by zero when the line is empty.
    const auto below = [&random](qsizetype n) { return qsizetype(random() % quint32(n + 1)); };
    // One to four edits are made on the caller's copy, each working on the result of the one
    // before.
    for (int edits = 1 + int(random() % 4); edits > 0; --edits) {
        const qsizetype at = below(line.size());
        // One to six characters, cut to what is left: at place 8 of a 10-character line a span of
        // 5 becomes 2. At the end of the line it is 0, and removing or repeating then changes
        // nothing.
        const qsizetype span = qMin<qsizetype>(1 + random() % 6, line.size() - at);
        switch (random() % 3) {
        case 0:
            line.remove(at, span);
            break;
        case 1:
            // The pieces hold surrogate markers too, so they must pass through Text before they go
            // in.
            line.insert(at, Text(pieces[random() % pieceCount]));
            break;
        default:
            // The span is put in again before itself: "1.25" with place 0 and span 2 becomes
            // "1.1.25".
            line.insert(at, line.mid(at, span));
        }
    }
    return line;
}

} // namespace

TEST(RostelecomLinePattern, FindsWhatTheEngineFindsOnAwkwardLines) {
    // Each expression meets the lines meant for the other layouts as well, so agreement on a miss
    // is checked along with agreement on a match.
    for (const char16_t *e : Expressions)
        for (const char16_t *l : Lines)
            ExpectSame(QString::fromUtf16(e), Text(l));
}

TEST(RostelecomLinePattern, FindsWhatTheEngineFindsOnRandomLines) {
    // One generator runs through all expressions and seeds, so adding or reordering entries in
    // either list changes the random lines of those that follow.
    std::mt19937 random(20140710);
    for (const char16_t *e : Expressions) {
        const QString expression = QString::fromUtf16(e);
        int matched = 0;
        for (const char16_t *seed : Lines) {
            // The first failure anywhere in this test ends the mutations, which keeps the output
            // short. The count of matches may then stay low as well, so look at the earlier
            // failure first.
            for (int k = 0; k < 60 && !testing::Test::HasFailure(); ++k) {
                matched += ExpectSame(expression, Mutated(Text(seed), random));
            }
        }
        // Two searches that both find nothing agree as well, so a minimum of real matches keeps
        // the comparison from passing on misses alone.
        EXPECT_GT(matched, 5) << expression.toStdString() << ": too few lines reach a match";
    }
}

TEST(RostelecomLinePattern, LongLinesGoToTheEngineAndOddExpressionsAreRefused) {
    const QString expression = QStringLiteral("(\\d+):(\\d{2})");
    // The spaces alone fill LongLine characters, so the whole line is longer than that, and both
    // matches, 1:05 and 22:33, lie beyond them.
    const QString line =
        QString(TLinePattern::LongLine, QLatin1Char(' ')) + QStringLiteral("1:05 x 22:33");
    ExpectSame(expression, line);
    // Alternation, a character class, a group without capture, an end anchor, a doubled quantifier
    // and unpaired brackets must be refused by the constructor, before a line is searched. An
    // expression for a reader has to do without them.
    for (const char *odd : {"a|b", "[0-9]", "(?:x)", "x$", "a++", "(a", "a)"})
        EXPECT_THROW(TLinePattern(QString::fromLatin1(odd)), Platform::ERegExpr) << odd;
}

// The look for the short call's shape before its expression: a line it turns away never
// matches the expression.
TEST(RostelecomLinePattern, LinesTurnedAwayBeforeTheShortCallLayoutNeverMatchIt) {
    // This must stay the same expression as the short call's entry in Expressions, or the check is
    // held against another layout.
    TLinePattern layout(
        QStringLiteral("(\\d{10}) *?(\\d{2}\\.\\d{2}) *?(\\d{1,2}:\\d{2}) *?(\\d+\\.\\d{2})"));
    // The check may let through a line that the expression then refuses, but not the reverse. "x
    // 01.02 3:051.25" lacks the ten digits and still passes, while "01.02 123:05" is turned away
    // because after the date at most two digits may stand before the colon.
    const struct {
        const char16_t *line;
        bool may;
    } nearMisses[] = {
        {u"4951000001 01.02 3:05 1.25", true},
        {u"4951000001 01.0212:05 1.25", true},
        {u"x 01.02 3:051.25", true},
        {u"8121000000 01.01 00:00 0:00 0.00", false},
        {u"4951000001 01.02 3:05 1.2", false},
        {u"4951000001 01.02 123:05 1.25", false},
        {u"4951000001 01.02 3:0 1.25", false},
        {u"4951000001 01.02 3:05 .25", false},
        {u"4951000001 1.02 3:05 1.25", false},
        {u"4951000001 01.02\t3:05 1.25", false},
        {u"4951000001 \u0660\u0661.\u0660\u0662 3:05 1.25", false},
        {u"", false},
    };
    for (const auto &c : nearMisses) {
        const QString line = QString::fromUtf16(c.line);
        EXPECT_EQ(Korimo::Loaders::Rostelecom::Common::MayHoldShortCall(line), c.may)
            << line.toStdString();
    }
    // On random lines just the refusals are tested, since a line let through proves nothing either
    // way.
    std::mt19937 random(20140711);
    int turnedAway = 0;
    for (const char16_t *seed : Lines)
        for (int k = 0; k < 60; ++k) {
            const QString line = Mutated(Text(seed), random);
            if (Korimo::Loaders::Rostelecom::Common::MayHoldShortCall(line))
                continue;
            ++turnedAway;
            EXPECT_FALSE(layout.Exec(line)) << line.toStdString();
        }
    // Were nearly all lines let through, the loop would check next to nothing, so a minimum of
    // refusals is asked for.
    EXPECT_GT(turnedAway, 100);
}
