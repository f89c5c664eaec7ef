// The call layouts of the printed Rostelecom bill (variant 2) searched by their own code
// against the layouts' expressions: every match, in turn, with its groups, on the bill's lines
// and on near misses made of them one change at a time.

#include "readers/rostelecom/common.h"
#include "readers/rostelecom/linepattern.h"
#include "readers/rostelecom/txtcalls.h"

#include "testkit/nearmisses.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

using namespace Korimo::Loaders::Rostelecom::TXT_var_2;
using Korimo::Loaders::Rostelecom::TLinePattern;
namespace Common = Korimo::Loaders::Rostelecom::Common;

namespace {

constexpr std::array<TCallLayout, 2> TxtcallsLayouts = {TCallLayout::Short, TCallLayout::Long};

// Group count of the layout's expression, with every layout but Short taken to have five. The
// comparison test asserts it against the compiled expression before it compares groups.
int TxtcallsGroupsOf(TCallLayout layout) {
    return layout == TCallLayout::Short ? 4 : 5;
}

// TxtcallsLines as bills hold them, and lines close to them.
const char16_t *const TxtcallsLines[] = {
    u"8121000000 01.01 00:00 0:00 0.00",
    u"4951000001 02.02 1:01 1.01   4952000001 02.02 0:01 1.00",
    u"12345678901 01.01 1:01 1.01",
    u"123456789012.01 1:011.01",
    u"4951000001 02.02 12:34:56 1.5",
    u"4951000001 02.02 12:34 5:678.9",
    u"4951000001 02.02 12:34 5:6.9 7",
    u"4951000001 02.02 12:3456:78 1.00",
    u"4951000001 02.02 1:2 3:4 5.",
    u"4951000001 02.02 123:01 1.01 4951000002 02.02 1:01 1.01",
    u"x4951000001  02.02  1:01  1.01 4951000003 03.03 01:01 2:02 3.03",
    u"4951000001\t02.02 1:01 1.01 4951000001 02.02 1:01",
    u"4951000001        02.02         1:01        1.01",
    u"                4951000001 02.02 1:01 1.01",
    u"49510000011234567890123 02.02 1:01 1234567890123456.01",
    u"4951000001 02.02 12:34 1234567:12345678 123456789.123456789",
    u"8121000000 01.01 12:345:67 8.90",
    u"8121000000 01.01 00:00 0:00 0.00 4951000001 02.02 1:01 1.01",
    u"812100000012345 01.01 1:2345:67 12345678901234.5678",
    u"812100000001.01 1:01 2:02 1234567890101.01",
    u"Итого по 4951000099 : 99.00",
    u"01 Абонентская система (Н/СПУС) индивид.  1  250.00  250.00",
    u"",
};

// Characters that begin, end or split the parts of the layouts.
const QStringView TxtcallsMarks = u" .:0x\t9";

// Every match of a search (from, groups) in turn as "position:length" of each group.
template <class Find> QStringList MatchesOf(const QString &line, int groupCount, Find find) {
    QStringList out;
    TCallGroups g;
    // Each search starts where the last match ended, so matches do not overlap; End, as set by
    // find, is the sole link between two turns.
    for (qsizetype from = 0; find(from, g); from = g.End) {
        QStringList groups;
        // A group's position is its view's distance from the start of line, plus one to count from
        // one as MatchPos does. This holds just while the groups are views into line itself. In
        // the second bill line the second call's number begins at offset 29 with ten digits and
        // gives 30:10.
        for (int k = 1; k <= groupCount; ++k)
            groups << QStringLiteral("%1:%2")
                          .arg(g.Group[k].data() - line.constData() + 1)
                          .arg(g.Group[k].size());
        out << groups.join(u' ');
        // A match that ends where its search began would be found again for ever, so it is
        // reported as a failure and the loop is left.
        EXPECT_GT(g.End, from) << line.toStdString();
        if (g.End <= from)
            break;
    }
    return out;
}

QStringList OwnMatches(TCallLayout layout, const QString &line) {
    return MatchesOf(line, TxtcallsGroupsOf(layout), [&](qsizetype from, TCallGroups &g) {
        return FindCall(layout, line, from, g);
    });
}

// Writes groups in the same text form as MatchesOf, so the two lists compare directly. Exec begins
// anew with the given line and ExecNext goes on from the last match, so one expression object can
// serve line after line.
QStringList ExpressionMatches(TLinePattern &expression, const QString &line) {
    QStringList out;
    for (bool found = expression.Exec(line); found; found = expression.ExecNext()) {
        QStringList groups;
        for (int k = 1; k <= expression.GroupCount(); ++k)
            groups
                << QStringLiteral("%1:%2").arg(expression.MatchPos(k)).arg(expression.MatchLen(k));
        out << groups.join(u' ');
    }
    return out;
}

TEST(RostelecomTxtCalls, MatchesAreTheExpressionsOnLinesAndNearMisses) {
    int found = 0, lines = 0;
    for (const TCallLayout layout : TxtcallsLayouts) {
        TLinePattern expression(CallExpression(layout));
        ASSERT_EQ(expression.GroupCount(), TxtcallsGroupsOf(layout));
        const auto expectSame = [&](const QString &line) {
            const QStringList own = OwnMatches(layout, line);
            EXPECT_EQ(own, ExpressionMatches(expression, line))
                << TxtcallsGroupsOf(layout) << " groups: " << line.toStdString();
            found += !own.isEmpty();
            ++lines;
        };
        for (const char16_t *text : TxtcallsLines) {
            const QString line = QString::fromUtf16(text);
            expectSame(line);
            TestKit::ForEachOneChange(line, TxtcallsMarks, expectSame);
        }
    }
    // Many changed lines still match, which keeps the comparison from being empty.
    EXPECT_GT(found, lines / 10) << found << " of " << lines;
}

// A short call found at the line's start is the search's first, on the lines and their near
// misses; some of them have one there.
TEST(RostelecomTxtCalls, ShortCallAtStartIsTheSearchsFirst) {
    int atStart = 0;
    const auto expectSame = [&](const QString &line) {
        SCOPED_TRACE(line.toStdString());
        TCallGroups start, first;
        // The claim runs one way: when the quick test declines, nothing is asked of the search,
        // which may still find a call further on.
        if (!ShortCallAtStart(line, start))
            return;
        ++atStart;
        // ASSERT leaves just the lambda here, so a failure on one line does not keep the rest from
        // being checked.
        ASSERT_TRUE(FindCall(TCallLayout::Short, line, 0, first));
        EXPECT_EQ(start.End, first.End);
        for (int k = 1; k <= 4; ++k) {
            // Pointers are compared besides sizes because equal text can occur twice in a line, as
            // 02.02 does in the one with two calls.
            EXPECT_EQ(start.Group[k].data(), first.Group[k].data()) << k;
            EXPECT_EQ(start.Group[k].size(), first.Group[k].size()) << k;
        }
    };
    for (const char16_t *text : TxtcallsLines) {
        const QString line = QString::fromUtf16(text);
        expectSame(line);
        TestKit::ForEachOneChange(line, TxtcallsMarks, expectSame);
    }
    EXPECT_GT(atStart, 20);
}

// A line that is one long call from its start is the long search's first match and holds no
// short call, on the lines and their near misses; some of them are such lines.
TEST(RostelecomTxtCalls, ALineOfOneLongCallHoldsNoShortCall) {
    int whole = 0;
    const auto expectSame = [&](const QString &line) {
        SCOPED_TRACE(line.toStdString());
        TCallGroups one, first;
        if (!LongCallIsTheLine(line, one))
            return;
        ++whole;
        EXPECT_EQ(one.End, line.size());
        // The search runs from the line's start, so a short call is ruled out at every place in
        // it. The long search then fills first, which the comparisons below read.
        EXPECT_FALSE(FindCall(TCallLayout::Short, line, 0, first));
        ASSERT_TRUE(FindCall(TCallLayout::Long, line, 0, first));
        EXPECT_EQ(one.End, first.End);
        for (int k = 1; k <= 5; ++k) {
            EXPECT_EQ(one.Group[k].data(), first.Group[k].data()) << k;
            EXPECT_EQ(one.Group[k].size(), first.Group[k].size()) << k;
        }
    };
    for (const char16_t *text : TxtcallsLines) {
        const QString line = QString::fromUtf16(text);
        expectSame(line);
        TestKit::ForEachOneChange(line, TxtcallsMarks, expectSame);
    }
    // Long calls of runs of any length, with and without blanks between them, where runs of
    // digits run into each other.
    std::mt19937 random(2);
    // A run of least to most ones, both ends included, whose first digit is then drawn from 0 to
    // 9: for 10 and 14 the remainder by 5 adds 0 to 4 to ten. The generator's seed is fixed, so a
    // failing line returns on the next run.
    const auto digits = [&](int least, int most) {
        return QString(least + int(random() % unsigned(most - least + 1)), QLatin1Char('1'))
            .replace(0, 1, QChar(u'0' + char16_t(random() % 10)));
    };
    // None, one or two blanks. With none, a number 1111111111 and a date 01.01 join into
    // 111111111101.01, and the search has to find where one ends and the other starts.
    const auto blanks = [&] { return QString(int(random() % 3), QLatin1Char(' ')); };
    // The parts follow the long layout: number, date, two colon pairs and an amount. Not each line
    // need be accepted, as expectSame returns early on those that are not.
    for (int k = 0; k < 20000; ++k)
        expectSame(digits(10, 14) + blanks() + digits(2, 2) + u'.' + digits(2, 2) + blanks() +
                   digits(1, 4) + u':' + digits(1, 4) + blanks() + digits(1, 4) + u':' +
                   digits(1, 4) + blanks() + digits(1, 14) + u'.' + digits(1, 4));
    EXPECT_GT(whole, 2000);
}

// The usual durations, amounts and call times read at once are what the general routines
// give; the others are left to them.
TEST(RostelecomTxtCalls, UsualFieldsAreTheGeneralRoutines) {
    // The general routine's expression puts no upper limit on the digits before the colon, while
    // the quick reading stops at two, which is why 123:45 is marked as left over.
    TLinePattern duration(QStringLiteral("(\\d+):(\\d{2})"));
    const struct {
        const char16_t *text;
        // Whether the quick reading takes the text. Seconds are not held below 60: 1:60 and 99:99
        // are taken, and must give what ParseDuration gives.
        bool usual;
    } durations[] = {
        {u"0:00", true},  {u"9:59", true},   {u"1:60", true},   {u"59:59", true},
        {u"99:99", true}, {u"00:00", true},  {u"1:234", false}, {u"123:45", false},
        {u":12", false},  {u"1:2", false},   {u"1.23", false},  {u"Ё:12", false},
        {u"1:Ё2", false}, {u"12:3ё", false}, {u"1/:23", false}, {u"", false},
    };
    for (const auto &c : durations) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        // Starts at 7 so that a refusal can be seen to leave the output alone.
        quint32 seconds = 7;
        EXPECT_EQ(UsualDuration(text, seconds), c.usual);
        if (c.usual)
            EXPECT_EQ(seconds, ParseDuration(text, duration));
        else
            EXPECT_EQ(seconds, 7u);
    }

    // Taken amounts here have one to nine digits, the given separator and exactly two decimals:
    // 123456789.99 passes, 1234567890.99 with ten digits does not, and 1,50 passes just when the
    // comma is the separator.
    const struct {
        const char16_t *text;
        char16_t separator;
        bool usual;
    } amounts[] = {
        {u"0.00", u'.', true},         {u"1.01", u'.', true},
        {u"123456789.99", u'.', true}, {u"1234567890.99", u'.', false},
        {u"1.5", u'.', false},         {u"1.500", u'.', false},
        {u".50", u'.', false},         {u"1,50", u'.', false},
        {u"1,50", u',', true},         {u"1.50", u',', false},
        {u"Ё.50", u'.', false},        {u"1.5ё", u'.', false},
        {u"12.3.45", u'.', false},     {u"-1.00", u'.', false},
        {u"1:.00", u'.', false},       {u"", u'.', false},
    };
    for (const auto &c : amounts) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        Rtl::Currency value = Rtl::Currency::FromRaw(7);
        EXPECT_EQ(UsualMoney(text, QChar(c.separator), value), c.usual);
        if (c.usual)
            EXPECT_EQ(value.Raw(), Common::FloatToMoney(text, QChar(c.separator)).Raw());
        else
            EXPECT_EQ(value.Raw(), 7);
    }

    const struct {
        const char16_t *date, *year, *time;
        // With midnight set a time is not required, so a null one is accepted, but the date and
        // year must still have their usual form: 0Ё.02 is refused all the same.
        bool midnight, usual;
    } times[] = {
        {u"01.02", u"2014", u"12:34", false, true},   {u"01.02", u"2014", u"1:34", false, true},
        {u"31.12", u"1999", nullptr, true, true},     {u"31.12", u"1999", u"12:34", true, true},
        {u"01.02", u"2014", u"12:345", false, false}, {u"01.02", u"2014", u"1::3", false, false},
        {u"01.02", u"2014", u":1:34", false, false},  {u"01.02", u"2014", u"1:3", false, false},
        {u"01.02", u"2014", u"Ё1:34", false, false},  {u"01.02", u"2014", u"1:3ё", false, false},
        {u"01.02", u"2014", u"12.34", false, false},  {u"1.02.", u"2014", u"12:34", false, false},
        {u"01-02", u"2014", u"12:34", false, false},  {u"0Ё.02", u"2014", u"12:34", true, false},
        {u"01.02", u"14", u"12:34", false, false},    {u"01.02", u"20ё4", u"12:34", false, false},
        {u"01.02", u"", nullptr, true, false},
    };
    for (const auto &c : times) {
        const QString date = QString::fromUtf16(c.date), year = QString::fromUtf16(c.year);
        const QString time = c.time ? QString::fromUtf16(c.time) : QString();
        SCOPED_TRACE((date + u' ' + year + u' ' + time).toStdString());
        // The record's room as a load leaves it: empty, of the call time's length, shared.
        const QString shared = QStringLiteral("20000101000000");
        // The third start shares its data with shared, so writing into the buffer without
        // detaching it first would change shared too, which the last check in the loop would show.
        for (QString out : {QString(), QString(QStringLiteral("20000101000000")), shared}) {
            const QString before = out;
            EXPECT_EQ(SetUsualCallTime(out, date, year, time, c.midnight), c.usual);
            if (!c.usual) {
                // A refusal must leave the string as it was, so that the general routine can start
                // from it.
                EXPECT_EQ(out, before);
                continue;
            }
            QString general = before;
            SetCallTime(general, date, year, time, c.midnight);
            EXPECT_EQ(out, general);
            EXPECT_EQ(shared, QStringLiteral("20000101000000"));
        }
    }
}

TEST(RostelecomTxtCalls, SearchStartsWhereItIsTold) {
    const QString line = QStringLiteral("4951000001 02.02 1:01 1.01   4952000001 02.02 0:01 1.00");
    TCallGroups g;
    // From index 1 the first number has nine digits left, and those must not count as a call's
    // number.
    ASSERT_TRUE(FindCall(TCallLayout::Short, line, 1, g));
    // Begun inside the first number, the search finds the second call.
    EXPECT_EQ(g.Group[1], QStringView(u"4952000001"));
    EXPECT_EQ(g.Group[4], QStringView(u"1.00"));
    EXPECT_EQ(g.End, line.size());
    // A search begun at the line's end must be valid and find nothing, as MatchesOf does just that
    // after a match that closes the line.
    EXPECT_FALSE(FindCall(TCallLayout::Short, line, g.End, g));
}

// Variant 3: the call expression against its own search, the same way.
const char16_t *const Txt3Lines[] = {
    u"│ 4951112233  01.01.14 08:00 1:00 0.50 │",
    u"│ 4951112233  05.01.14 09:30 2:05 1.50  4951112244 06.01.14 10:00 10:00 0.05 │",
    u"89161234567 31.12.14 23:59 0:07 12.00",
    u"12301.01.14 08:00 1:00 0.50",
    u"101.01.14 08:00 1:00 0.50",
    u"01.01.14 08:00 1:00 0.50",
    u"5 01.01.14\t08:00\v1:000.50\r",
    u"1 01.01.14 08:00 1:00 0.5012 02.02.14 09:00 2:00 1.00",
    u"1 01.01.1408:0012:0034.5678",
    u"│ Переговоры по телефону 8123",
    u"│ 01 Абонентская плата      1   30:00   250.00   250.00 │",
    u"",
};

// Variant 3 has its own FindCall, without a layout argument, that fills the same TCallGroups with
// five groups, so MatchesOf serves it too.
QStringList Own3Matches(const QString &line) {
    return MatchesOf(line, 5, [&](qsizetype from, TCallGroups &g) {
        return Korimo::Loaders::Rostelecom::TXT_var_3::FindCall(line, from, g);
    });
}

TEST(RostelecomTxtCalls, Variant3MatchesAreTheExpressionsOnLinesAndNearMisses) {
    TLinePattern expression(Korimo::Loaders::Rostelecom::TXT_var_3::CallExpression());
    ASSERT_EQ(expression.GroupCount(), 5);
    int found = 0, lines = 0;
    const auto expectSame = [&](const QString &line) {
        const QStringList own = Own3Matches(line);
        EXPECT_EQ(own, ExpressionMatches(expression, line)) << line.toStdString();
        found += !own.isEmpty();
        ++lines;
    };
    for (const char16_t *text : Txt3Lines) {
        const QString line = QString::fromUtf16(text);
        expectSame(line);
        // The marks are those of variant 2 and the carriage return, which one of these lines also
        // holds at its end.
        TestKit::ForEachOneChange(line, u" .:0x\t9\r", expectSame);
    }
    EXPECT_GT(found, lines / 10) << found << " of " << lines;
}

} // namespace

// Variant 3: a line the fee test turns away never matches the fee expression, and the test
// turns away a line of one call.
TEST(RostelecomTxtCalls, Variant3FeeTestKeepsEveryFeeLine) {
    using Korimo::Loaders::Rostelecom::TXT_var_3::FeeExpression;
    using Korimo::Loaders::Rostelecom::TXT_var_3::MayHoldFee;
    TLinePattern expression(FeeExpression());
    int matched = 0, refused = 0;
    // Checks one direction: a line the expression matches must be let through, while a line let
    // through need not match.
    const auto expectKept = [&](const QString &line) {
        const bool may = MayHoldFee(line);
        if (expression.Exec(line)) {
            ++matched;
            EXPECT_TRUE(may) << line.toStdString();
        }
        refused += !may;
    };
    // Lines at the edge of the fee layout, some with letters or nothing between the parts:
    // 1:001.001.00 can be read as 1:00, 1.00 and 1.00.
    const char16_t *const feeLines[] = {
        u"│ 01 Абонентская плата      1   30:00   250.00   250.00 │",
        u"1 1:001.001.00",
        u"12:00 1.00 2.00",
        u"1x2y3:45z6.78w9.01",
        u"123:45 6.787.89",
        u"ё1 2 3:4 5.67 8.90Ё",
    };
    const auto each = [&](const char16_t *text) {
        const QString line = QString::fromUtf16(text);
        expectKept(line);
        TestKit::ForEachOneChange(line, u" .:0x9", expectKept);
    };
    for (const char16_t *text : Txt3Lines)
        each(text);
    for (const char16_t *text : feeLines)
        each(text);
    EXPECT_GT(matched, 20);
    // A test that let each line through would pass the checks above; this floor demands real
    // refusals.
    EXPECT_GT(refused, 20);
    // The same line went through expectKept as the first of Txt3Lines, where letting it through
    // would have been accepted.
    EXPECT_FALSE(MayHoldFee(u"│ 4951112233  01.01.14 08:00 1:00 0.50 │"));
}

// Variant 1: the call test holds where the call expression matches, on the bill's lines and
// near misses.
TEST(RostelecomTxtCalls, Variant1CallTestIsTheExpressions) {
    using namespace Korimo::Loaders::Rostelecom::TXT_var_1;
    TLinePattern expression(CallExpression());
    int found = 0, lines = 0;
    const auto expectSame = [&](const QString &line) {
        const bool own = HoldsCallStamp(line);
        // Unlike the fee test, this one must agree in both directions: it may neither miss a
        // matching line nor accept another. Where in the line the stamp lies is not compared.
        EXPECT_EQ(own, expression.Exec(line)) << line.toStdString();
        found += own;
        ++lines;
    };
    const char16_t *const txt1Lines[] = {
        u"  01.01 00:00   8495   Москва                       1000000    0      0.00",
        u"  02.02 01:01   8495   Тула │ межгород              1000001    1      1.01",
        u"01.01 00:00",
        u"1.01 00:00 12.34 56:78",
        u"ё1.01 00:0 12.3456:78 9.10 11:12Ё",
        u"│ Итого по 4951000099 (Офис):           99.00 │",
        u"",
    };
    for (const char16_t *text : txt1Lines) {
        const QString line = QString::fromUtf16(text);
        expectSame(line);
        TestKit::ForEachOneChange(line, u" .:0x", expectSame);
    }
    EXPECT_GT(found, lines / 10) << found << " of " << lines;
}
