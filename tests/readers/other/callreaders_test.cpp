// The call readers of "Другие" beyond their file cases: the percentages, and a stop between two
// lines or rows that keeps the calls before it and shows nothing.
#include "import/simpleexpr.h"
#include "readers/other/comstar_txt.h"
#include "readers/other/goodline_xls.h"
#include "readers/other/istline_xls.h"
#include "readers/other/mtt800_common.h"
#include "readers/other/mtt800_txt_var_1.h"
#include "readers/other/mtt800_txt_var_2.h"
#include "readers/other/skype_csv.h"
#include "readers/plainfields.h"
#include "testkit/dialogrecorder.h"
#include "testkit/nearmisses.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

namespace Other = Korimo::Loaders::Other;
using Korimo::Loaders::ILoader;

namespace {

const QString Fixtures = QStringLiteral(TARVEXA_FIXTURES "/readers/other/");

// A case holds a factory and not a reader, because each file is loaded twice, each time by a new
// reader.
struct CallreadersReaderCase {
    const char *file; // under the fixtures of the group
    std::function<std::unique_ptr<ILoader>()> make;
    QList<int> percents; // of a whole load
};

// T needs a default constructor and has to derive from ILoader, as the unique_ptr<T> made here is
// converted to the factory's return type.
template <class T> std::function<std::unique_ptr<ILoader>()> CallreadersMake() {
    return [] { return std::make_unique<T>(); };
}

} // namespace

TEST(OtherCallReaders, PercentagesAndAStopBetweenTwoLinesOrRows) {
    const CallreadersReaderCase cases[] = {
        // 5 lines, calls at 1..3: the whole part of i / 5 * 100, plus 1.
        {"comstar_txt/three_layouts.txt",
         CallreadersMake<Other::Comstar_TXT::TLoader>(),
         {21, 41, 61}},
        {"mtt800_txt_var_1/calls.txt",
         CallreadersMake<Other::MTT800_TXT_var_1::TLoader>(),
         {26, 51}},
        {"mtt800_txt_var_2/calls.txt",
         CallreadersMake<Other::MTT800_TXT_var_2::TLoader>(),
         {26, 51}},
        {"skype_csv/durations_costs_and_services.csv",
         CallreadersMake<Other::Skype_CSV::TLoader>(),
         {13, 26, 38, 51, 63, 76}},
        // 7 worksheet rows, calls at rows 3..6.
        {"goodline_xls/services_and_date_cells.xls",
         CallreadersMake<Other::Goodline_XLS::TLoader>(),
         {43, 58, 72, 86}},
        // 5 worksheet rows are grid rows 1..5 of 6; calls at grid rows 2 and 4.
        {"istline_xls/seven_character_numbers.xls",
         CallreadersMake<Other::IstLine_XLS::TLoader>(),
         {34, 67}},
    };
    for (const CallreadersReaderCase &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = Fixtures + QLatin1String(c.file);
        {
            // The inner block ends the life of this reader, receiver and recorder before the
            // second load sets up its own.
            const std::unique_ptr<ILoader> reader = c.make();
            TestKit::RecordingReceiver rx;
            rx.Attach(*reader);
            const TestKit::DialogRecorder dialogs;
            reader->LoadDetail(path);
            EXPECT_EQ(rx.Percents(), c.percents);
            EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
        }
        const std::unique_ptr<ILoader> reader = c.make();
        TestKit::RecordingReceiver rx;
        rx.Attach(*reader);
        // The receiver asks for the stop after one record, so later calls of the file must not be
        // delivered.
        rx.StopAfter(1);
        const TestKit::DialogRecorder dialogs;
        // The stop must not leave LoadDetail as an exception, nor turn into a message.
        EXPECT_NO_THROW(reader->LoadDetail(path));
        // The one percentage kept has to equal the first of the whole load: stopping early does
        // not change how it is computed.
        EXPECT_EQ(rx.Percents(), c.percents.mid(0, 1));
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
    }
}

namespace {

// Lines of the characters the Skype expressions care about, many of them near-misses.
QStringList SkypeLines() {
    // Quotes, colons and semicolons are repeated to make them more frequent; a semicolon is drawn
    // 3 times in 23.
    const QString alphabet = QStringLiteral("0123456789::;;;\"\". |x\tЯ");
    // The first piece followed by the last is already a call line: the date, an empty field, then
    // a, b, c, d and e. The date with slashes matches as well, because the points in the
    // expression stand for any character, while the one with a one-digit day does not.
    const QStringList pieces = {QStringLiteral("\"01.02.2014 10:11\";"),
                                QStringLiteral("\"01/02/2014 10:11\";"),
                                QStringLiteral("\"1.02.2014 10:11\";"),
                                QStringLiteral("01.02.2014 10:11\";"),
                                QStringLiteral("12:34:56"),
                                QStringLiteral("1:2"),
                                QStringLiteral(" 1.5"),
                                QStringLiteral("USD "),
                                QStringLiteral(";a;b;c;d;e;f;")};
    // With a fixed seed and plain remainders instead of library distributions, each run gets the
    // same lines, so a failure can be repeated.
    std::mt19937 gen(20140710);
    QStringList lines;
    for (int n = 0; n < 6000; ++n) {
        QString line;
        // A line has 0 to 11 parts, so empty lines occur too.
        for (int k = int(gen() % 12); k > 0; --k)
            line += gen() % 3 == 0 ? pieces[int(gen() % pieces.size())]
                                   : QString(alphabet[int(gen() % alphabet.size())]);
        lines << line;
    }
    return lines;
}

// The views point into the scanned line, so their texts are copied. count may be below N: a scan
// for two parts uses an array of three, whose last element is not looked at.
template <std::size_t N> QStringList Texts(const std::array<QStringView, N> &groups, int count) {
    QStringList out;
    for (std::size_t k = 0; k < std::size_t(count) && k < N; ++k)
        out << groups[k].toString();
    return out;
}

// This gives the reference result. A miss becomes the one-element list that the test also uses for
// its own misses, so one comparison covers both whether a line matches and what is found. Group 0,
// the whole match, is left out.
QStringList ExpressionGroups(const QString &expression, const QString &line, int groups) {
    Korimo::Loaders::TSimpleExpr re(expression);
    if (!re.Exec(line))
        return {QStringLiteral("no match")};
    QStringList out;
    for (int g = 1; g <= groups; ++g)
        out << re.Match(g);
    return out;
}

} // namespace

TEST(OtherCallReaders, SkypeScansFindWhatTheirExpressionsFind) {
    namespace S = Other::Skype_CSV;
    const QStringList noMatch = {QStringLiteral("no match")};
    // After the quoted date come six fields, each ending at the nearest semicolon, which makes
    // seven groups. Text before the opening quote and after the last semicolon does not prevent a
    // match.
    const QString call = QStringLiteral(
        "\\\"(\\d{2}.\\d{2}.\\d{4} \\d{2}:\\d{2})\\\";(.*?);(.*?);(.*?);(.*?);(.*?);(.*?);");
    for (const QString &line : SkypeLines()) {
        SCOPED_TRACE(line.toStdString());
        std::array<QStringView, 7> g7;
        EXPECT_EQ(S::MatchCallLine(line, g7) ? Texts(g7, 7) : noMatch,
                  ExpressionGroups(call, line, 7));
        // The same array serves three parts and then two: 12:34:56 gives 12, 34, 56 here and 12,
        // 34 below. 1:2 gives neither, since the parts after the first need two digits.
        std::array<QStringView, 3> g3;
        EXPECT_EQ(S::MatchColonParts(line, 3, g3) ? Texts(g3, 3) : noMatch,
                  ExpressionGroups(QStringLiteral("(\\d+):(\\d{2}):(\\d{2})"), line, 3));
        EXPECT_EQ(S::MatchColonParts(line, 2, g3) ? Texts(g3, 2) : noMatch,
                  ExpressionGroups(QStringLiteral("(\\d+):(\\d{2})"), line, 2));
        QStringView found;
        EXPECT_EQ(S::MatchDigits(line, found) ? QStringList{found.toString()} : noMatch,
                  ExpressionGroups(QStringLiteral("(\\d+)"), line, 1));
        // The cost is the run of digits, points and bars between a space and the end of the line,
        // so "USD 1.5" gives 1.5. A line ending in a space gives an empty text, which has to stay
        // distinct from a miss.
        EXPECT_EQ(S::MatchCost(line, found) ? QStringList{found.toString()} : noMatch,
                  ExpressionGroups(QStringLiteral("\\s* ([\\d|\\.]*?)$"), line, 1));
    }
}

// The fixed-width layouts found in place are those their expressions find, with the same
// groups, for lines of each layout and their near misses.
TEST(OtherCallReaders, ComstarLayoutsAreThoseOfTheirExpressions) {
    const auto cols = [](const QStringList &fields) { return fields.join(u' '); };
    const QString one =
        cols({"01/02/14-10:15:30", QString(19, u' '), QString(31, u'7'), QString(29, u'М'),
              QString(29, u'x'), "     12", "   1,50", "     12,50", "     300"});
    const QString two = cols({"         1", "02/02/2014 11:20   ", QString(16, u'7'),
                              QString(20, u'4'), QString(20, u'5'), QString(30, u'П'),
                              QString(30, u'М'), "    1.5", "    0.0", "      1.01", "    300"});
    const QString three = cols({"         1", "03/02/2014 12:30:45", QString(16, u'7'),
                                QString(20, u'4'), QString(20, u'5'), QString(30, u'Т'),
                                QString(40, u'Т'), "    2.2", "    0.0", "      2.02", "    301"});
    // As many characters are replaced as are put in, so the columns behind the place do not move.
    // s is a copy, and the source line stays as it was.
    const auto with = [](QString s, qsizetype at, const QString &c) {
        return s.replace(at, c.size(), c);
    };
    const QStringList lines = {one,
                               two,
                               three,
                               one + u' ',
                               one.chopped(1),
                               two + QStringLiteral(" tail"),
                               two.chopped(1),
                               three + u'x',
                               three.chopped(1),
                               with(one, 0, "a"),
                               with(one, 16, "."),
                               with(one, 17, "0"),
                               with(one, 20, "x"),
                               with(one, 150, "."),
                               with(one, 140, "\t"),
                               with(one, 90, "\t"),
                               with(two, 0, "-"),
                               with(two, 11, "-"),
                               with(two, 150, ","),
                               with(two, 152, "x"),
                               with(two, 155, "\u0663"),
                               with(two, 100, "\u00a0"),
                               with(three, 190, ","),
                               with(three, 130, "\t"),
                               with(three, 2, "\u0661"),
                               with(one, 75, "\n"),
                               with(two, 95, "\n"),
                               with(three, 160, "\n"),
                               QString(),
                               QStringLiteral(" ")};
    for (const QString &line : lines) {
        SCOPED_TRACE(line.toStdString());
        // The first layout whose expression finds the line, with that expression's groups.
        int first = 0;
        // Declared outside the loop, because the groups of the expression that matched are still
        // read from it afterwards.
        std::unique_ptr<Korimo::Loaders::TSimpleExpr> firstExpr;
        for (int layout = 1; layout <= 3 && first == 0; ++layout) {
            firstExpr = std::make_unique<Korimo::Loaders::TSimpleExpr>(
                Other::Comstar_TXT::LayoutExpression(layout));
            if (firstExpr->Exec(line))
                first = layout;
        }
        // Element 0 is the whole match, so twelve views have room for eleven groups.
        QStringView anyGroups[12];
        // MatchAnyLayout returns the number of the layout, or 0 when none fits, which is also what
        // first holds after a loop without a match.
        ASSERT_EQ(Other::Comstar_TXT::MatchAnyLayout(line, anyGroups), first);
        for (int n = 0; first != 0 && n <= firstExpr->GroupCount(); ++n)
            EXPECT_EQ(anyGroups[n].toString(), firstExpr->Match(n)) << n;
        // Each layout is also asked for by itself, since MatchAnyLayout stops mattering after the
        // first one that fits.
        for (int layout = 1; layout <= 3; ++layout) {
            SCOPED_TRACE(layout);
            Korimo::Loaders::TSimpleExpr expr(Other::Comstar_TXT::LayoutExpression(layout));
            QStringView groups[12];
            const bool found = Other::Comstar_TXT::MatchLayout(line, layout, groups);
            // Exec has to run even when nothing was found in place, as this comparison covers
            // misses too. It also leaves the groups that Match reads below.
            ASSERT_EQ(found, expr.Exec(line));
            if (!found)
                continue;
            for (int n = 0; n <= expr.GroupCount(); ++n)
                EXPECT_EQ(groups[n].toString(), expr.Match(n)) << n;
        }
    }
    // One character changed at every place of the three lines: the columns' ends compared with
    // the eight characters that end them.
    for (const QString &line : {one, two, three})
        for (qsizetype at = 0; at < line.size(); ++at)
            for (const QString &c : {QStringLiteral("x"), QStringLiteral("."), QStringLiteral(" "),
                                     QStringLiteral("ё"), QStringLiteral("7")}) {
                const QString changed = with(line, at, c);
                SCOPED_TRACE(changed.toStdString());
                // Here the two sides are compared on whether they match, not on their groups.
                for (int layout = 1; layout <= 3; ++layout) {
                    Korimo::Loaders::TSimpleExpr expr(Other::Comstar_TXT::LayoutExpression(layout));
                    QStringView groups[12];
                    ASSERT_EQ(Other::Comstar_TXT::MatchLayout(changed, layout, groups),
                              expr.Exec(changed))
                        << layout;
                }
            }
    // The three layout lines are themselves found.
    QStringView groups[12];
    // Without these checks the comparisons above could agree merely because both sides missed the
    // lines.
    EXPECT_TRUE(Other::Comstar_TXT::MatchLayout(one, 1, groups));
    EXPECT_TRUE(Other::Comstar_TXT::MatchLayout(two, 2, groups));
    EXPECT_TRUE(Other::Comstar_TXT::MatchLayout(three, 3, groups));
}

// Durations read at once are those read as numbers: the same seconds or the same error.
TEST(OtherCallReaders, ComstarMinutesReadDirectlyAreThoseReadAsNumbers) {
    // 71582788 minutes are 4294967280 seconds, the last whole minute that fits in 32 unsigned
    // bits; 71582789 would need 4294967340. The long numbers have 15 and 16 digits, around the 15
    // decimal digits that a double is sure to keep.
    const QString texts[] = {"0",
                             "12",
                             "0012",
                             "59.9",
                             "0.99",
                             "2.2",
                             "71582788",
                             "71582789",
                             "71582788.9",
                             "9999999",
                             "1.",
                             ".5",
                             "1.5.5",
                             "1,5",
                             "-1",
                             "",
                             "12x",
                             "1e3",
                             "ё",
                             "1 2",
                             "0.999999999999999",
                             "123456789012345",
                             "1234567890123456",
                             "\u0661"};
    // An exception becomes a text with a prefix, so that errors are compared by their messages and
    // cannot be mistaken for a number of seconds.
    const auto read = [](const QString &text, bool decimal, bool direct) {
        try {
            return QString::number(Other::Comstar_TXT::MinutesToSeconds(text, decimal, direct));
        } catch (const std::exception &e) {
            return QStringLiteral("raised: ") + QString::fromUtf8(e.what());
        }
    };
    for (const bool decimal : {false, true})
        for (const QString &text : texts)
            EXPECT_EQ(read(text, decimal, true), read(text, decimal, false))
                << text.toStdString() << (decimal ? " decimal" : " integer");
    // The loop compares two ways of reading with each other; this fixes an actual value. The
    // fraction is dropped before multiplying: 59 * 60 = 3540, not 59.9 * 60 = 3594.
    EXPECT_EQ(read("59.9", true, true), "3540");
}

namespace {

// An MTT-800 line found in place has the groups its expression finds; inPlace: it must be
// found so.
void ExpectMtt800InPlaceAsExpression(Korimo::Loaders::TSimpleExpr &expr, const QString &line,
                                     bool inPlace) {
    SCOPED_TRACE(line.toStdString());
    QStringView groups[11];
    // The comparison runs one way. The matcher in place may decline a line that the expression
    // finds, but a line it does find has to match the expression with the same groups.
    const bool found = Other::MTT800_Common::MatchCallLineInPlace(line, groups);
    if (inPlace) {
        EXPECT_TRUE(found);
    }
    if (!found)
        return;
    // A failed ASSERT leaves this helper and not the test, so the calling loop goes on to the next
    // line.
    ASSERT_TRUE(expr.Exec(line));
    for (int n = 0; n <= expr.GroupCount(); ++n) {
        EXPECT_EQ(groups[n].toString(), expr.Match(n)) << n;
        // An empty group and one that took no part in the match give equal texts, so the null
        // state is compared separately.
        EXPECT_EQ(groups[n].isNull(), expr.View(n).isNull()) << n;
    }
}

} // namespace

// A call line found in place is found so by its expression, with the same groups: call lines
// (those are found in place) and every line one change away from them.
TEST(OtherCallReaders, Mtt800LinesFoundInPlaceAreThoseOfTheirExpression) {
    // A call line has ten fields: the time, three numbers, two amounts, two numbers and two zones.
    // Single spaces may stand inside a zone, as in "Моск. обл.", and two blanks end it. A lone
    // point and 1|5 count as amounts.
    const QStringList calls = {
        QStringLiteral("2014-01-02 10:15:30   60   1   2   1.50   1.50   84951234567   "
                       "88001234567   Москва   Моск. обл.  "),
        QStringLiteral("2014-01-02 10:15:30\t7\t1\t2\t1|5\t.\t12\t34\tС.-Петербург\t\tЁлки  ё  "),
        QStringLiteral("2014-01-02 10:15:30 0 0 0 0 0 1 2 x  y  z  "),
    };
    // Lines the first choices miss, some of them matched by a later choice.
    const QStringList misses = {
        QStringLiteral("2014-01-02 10:15:30\t7 1 2 1|5 .\t\t\t  С.-Петербург  Ёлки  ё  "),
        QStringLiteral("2014-01-02 10:15:30 0 0 0 0 0   x  y  "),
        QString(),
        QStringLiteral("2014-01-02 10:15:30"),
        QStringLiteral("x2014-01-02 10:15:30 1 2 3 4 5 6 7 x  y  "),
        QStringLiteral("2014-01-02 10:15:30 1 2 3 4 5 a 7 x  y  "),
        QStringLiteral("2014-01-02 10:15:30 1 2 3 4 5     x y z"),
        QStringLiteral("2014-01-02 10:15:30 1 2 3 4 5 6 7 x     y "),
        QStringLiteral("2014-01-02 10:15:30 1 2 3 4 5 6 7 x  y"),
        QStringLiteral("2014-01-02 10:15:30 1 2 3 4 5 6 7 x    "),
    };
    // One expression serves all the lines. It is captured by reference and is not const, because
    // Exec stores the match that is read afterwards.
    Korimo::Loaders::TSimpleExpr expr(Other::MTT800_Common::CallLineExpression());
    const auto expectSame = [&expr](const QString &line, bool inPlace) {
        ExpectMtt800InPlaceAsExpression(expr, line, inPlace);
    };
    // The marks mix blanks, a digit and the characters of amounts with ones that fit neither. Ё
    // and ё lie outside the continuous Unicode range from А to я, so a range check alone would
    // miss them.
    const QString marks = QStringLiteral("0 \t|.:-xЁё\v");
    for (const QStringList *list : {&calls, &misses})
        for (const QString &line : *list) {
            // Only the unchanged call lines are required to be found in place; the changed ones
            // may be declined.
            expectSame(line, list == &calls);
            TestKit::ForEachOneChange(line, marks, [&](const QString &t) { expectSame(t, false); });
        }
}

// MTT-800 lines whose runs (blanks, numbers, amounts, zones) end at every place of the eight
// characters read at a time, with each kind of white space and the characters beside the
// classes' ranges: the groups found in place are the expression's.
TEST(OtherCallReaders, Mtt800RunsOfEveryLengthAreFoundAsTheExpressionFindsThem) {
    Korimo::Loaders::TSimpleExpr expr(Other::MTT800_Common::CallLineExpression());
    const auto expectSame = [&expr](const QString &line, bool inPlace) {
        ExpectMtt800InPlaceAsExpression(expr, line, inPlace);
    };
    const QStringList gaps = {QStringLiteral(" "),
                              QStringLiteral("\t"),
                              QStringLiteral("   "),
                              QStringLiteral("\v\f"),
                              QStringLiteral("\r\n "),
                              QStringLiteral("         "),
                              QStringLiteral(" \t \t \t \t \t")};
    const QStringList zones = {QStringLiteral("Москва"), QStringLiteral("Ёё"),
                               QStringLiteral("С.-Петербург, Ленинградская обл."),
                               QStringLiteral("a b"), QStringLiteral("x")};
    const QString time = QStringLiteral("2014-01-02 10:15:30");
    for (const QString &gap : gaps)
        for (int length = 1; length <= 17; ++length) {
            const QString digits = QString(length, QLatin1Char('7'));
            // Length 1 gives a lone point, and length 4 gives .111.
            const QString amount = QString(length, QLatin1Char('1')).replace(0, 1, u'.');
            // The zone is chosen by the remainder and then cut: length 7 gives "С.-Пете", while
            // length 9 gives just "x", as left does not pad. Lengths 2, 7, 12 and 17 cut the long
            // name, and none of these cuts ends in a space.
            const QString zone = zones[length % zones.size()].left(length);
            // Each field in turn of the length, the others short.
            for (int field = 0; field < 9; ++field) {
                // f returns the long text for the field under test and the short one for the rest,
                // so a failure points to one column.
                const auto f = [&](int k, const QString &wide, const char *narrow) {
                    return k == field ? wide : QString::fromUtf8(narrow);
                };
                // Two spaces are added after each zone before the gap, since a gap of one space
                // would be read as part of the zone.
                const QString line = time + gap + f(0, digits, "60") + gap + f(1, digits, "1") +
                                     gap + f(2, digits, "2") + gap + f(3, amount, "1.50") + gap +
                                     f(4, amount, "1|5") + gap + f(5, digits, "12") + gap +
                                     f(6, digits, "8800") + gap + f(7, zone, "Тверь") +
                                     QStringLiteral("  ") + gap + f(8, zone, "Россия") +
                                     QStringLiteral("  ") + gap;
                expectSame(line, true);
                // The characters beside the ranges of digits and white space, and Cyrillic, in
                // place of each character (with the first, third and last gaps).
                if (gap.size() > 1 && gap != gaps[2] && gap != gaps.back())
                    continue;
                // This is reached with both one-character gaps, the space and the tab, and with
                // the third and last ones. The replacements sit just outside the ranges: "/" and
                // ":" around 0..9, \b and \x0E around \t..\r, \x1F and "!" around the space.
                for (qsizetype p = 0; p < line.size(); ++p)
                    for (const char16_t c : {u'/', u':', u'\b', u'\x0E', u'\x1F', u'!', u'Ё'}) {
                        QString changed = line;
                        changed[p] = QChar(c);
                        expectSame(changed, false);
                    }
            }
        }
}

// The call time written in place is what PlainFields::CallTimeAt gives for the texts it takes;
// the others are left to it.
TEST(OtherCallReaders, Mtt800CallTimeInPlaceIsTheLayoutsCallTime) {
    namespace Mtt = Other::MTT800_Common;
    namespace PF = Korimo::Loaders::PlainFields;
    // 19 is the length of a text such as 2014-01-02 10:15:30, and 0, 5, 8, 11, 14 and 17 are the
    // places where its numbers start.
    const PF::TCallTimeLayout layout{19, 0, 5, 8, 11, 14, 17, QStringLiteral("%s")};
    // The length and the digits decide, not the separators or the calendar: bars, letters between
    // the numbers and a date of zeros are taken. The last text has the right 19 characters, but
    // its digits are shifted by two.
    const struct {
        const char16_t *text;
        bool inPlace;
    } cases[] = {
        {u"2014-01-02 10:15:30", true},
        {u"2014|01|02|10|15|30", true},
        {u"2014x01x02x10x15x30", true},
        {u"0000-00-00 00:00:00", true},
        {u"2014-01-02 10:15:3", false},
        {u"2014-01-02 10:15:301", false},
        {u"2014-01-02 10:15: 0", false},
        {u"2014-01-02 10:15:3Ё", false},
        {u"2014-01-02 1/:15:30", false},
        {u"2014-01-02 10::5:30", false},
        {u"", false},
        {u"  2014-01-02 10:15:", false},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        // Starting from an old value shows two things: a text that is taken replaces it
        // completely, and one that is declined leaves it alone.
        QString out = QStringLiteral("an earlier call time");
        const bool inPlace = Mtt::CallTimeInPlace(text, out);
        EXPECT_EQ(inPlace, c.inPlace);
        if (inPlace)
            EXPECT_EQ(out, PF::CallTimeAt(text, layout, QString(), QString()));
        else
            EXPECT_EQ(out, QStringLiteral("an earlier call time"));
    }
}

// Skype lines decoded into a kept text read as QString::fromUtf8 reads them: ASCII and
// Cyrillic around the sixteen-byte steps, "Ё"/"ё", NUL, empty lines, and the sequences left to
// the library (three and four bytes, overlong, cut or lone bytes); a line decoded here holds
// no surrogates.
TEST(CallReaders, SkypeLinesDecodeAsTheLibraryDecodes) {
    // Fifteen letters before "ж" put its two bytes on either side of the sixteen-byte boundary.
    // The NUL line needs its explicit length of 10, or it would end at the NUL. Some literals are
    // split because a hex escape would otherwise take in the letter after it, as with \xBF and
    // "bom".
    QList<QByteArray> lines = {
        "",
        "\"01.01.2014 00:00\";+79161000000;",
        QStringLiteral("\"02.02.2014 01:01\";+7916;Россия;Звонок;Базовый;01:01:01;USD 1.0001;")
            .toUtf8(),
        QStringLiteral("ЁёЁё").toUtf8(),
        QByteArray(15, 'a') + QStringLiteral("ж").toUtf8(),
        QByteArray(16, 'b') + QStringLiteral("жж").toUtf8() + QByteArray(17, 'c'),
        QByteArray("nul\0inside", 10),
        "\xEF\xBB\xBF"
        "bom",
        "\xF0\x9F\x98\x80 smile",
        "\xED\xA0\x80 half",
        "\xC0\x80 overlong",
        "\xC1\xBF overlong",
        QByteArray(20, 'd') + "\xD0",
        "\xD0"
        "A lone lead",
        "\x80 lone tail",
        "\xE2\x82\xAC euro",
    };
    std::mt19937 random(8);
    for (int k = 0; k < 500; ++k) {
        QByteArray line;
        // Half of the draws are a letter from a to d, three in eight a Cyrillic letter, and one in
        // eight an arbitrary byte, which often breaks the sequence. Each letter of "Ёжя" has two
        // bytes, so the offsets 0, 2 and 4 cut out whole letters.
        for (int n = int(random() % 40); n > 0; --n) {
            const unsigned r = random() % 8;
            line += r < 4   ? QByteArray(1, char('a' + r))
                    : r < 7 ? QStringLiteral("Ёжя").toUtf8().mid(int(random() % 3) * 2, 2)
                            : QByteArray(1, char(random() % 256));
        }
        lines << line;
    }
    // The same string takes each line in turn, beginning with a longer text, so a tail left from
    // an earlier line would fail the comparison.
    QString kept = QStringLiteral("an earlier, longer line of the file");
    for (const QByteArray &line : lines) {
        const bool here = Other::Skype_CSV::DecodeUtf8Line(line, kept);
        const QString expected = QString::fromUtf8(line);
        // The text has to be right whichever way the line was decoded. The bytes are printed in
        // hex because many of the lines are not valid UTF-8.
        EXPECT_EQ(kept, expected) << line.toHex().toStdString();
        // A four-byte sequence such as \xF0\x9F\x98\x80 becomes a surrogate pair in a QString, so
        // for that line the function has to return false.
        if (here) {
            EXPECT_FALSE(std::any_of(kept.cbegin(), kept.cend(), [](QChar c) {
                return c.isSurrogate();
            })) << line.toHex().toStdString();
        }
    }
}
