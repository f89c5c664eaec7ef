/*
 * Checks the regular expression class TRegExpr: its matching defaults, the positions it reports,
 * the walk from Exec through ExecNext, and the store of compiled patterns shared between objects.
 * Positions are 1-based and count UTF-16 units. ExecNext continues the last search of the same
 * object, so it needs an earlier Exec or ExecPos on the current input. The cache tests build a new
 * object per call, which leaves the shared store as the one thing carried from call to call.
 */
#include "platform/regexpr/regexpr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using Platform::ERegExpr;
using Platform::TRegExpr;

namespace {

// A group that took no part has empty text and 0 for both pos and len. An empty match differs from
// it by its real position: pos 1 or more with len 0.
struct Group {
    QString text;
    int pos;
    int len;
};

// Every match ExecNext walks through, from Exec on input.
std::vector<Group> AllMatches(const QString &pattern, const QString &input, int group = 0) {
    // One object serves the whole walk, because ExecNext goes on from the match that object holds.
    TRegExpr r(pattern);
    std::vector<Group> out;
    for (bool ok = r.Exec(input); ok; ok = r.ExecNext())
        out.push_back({r.Match(group), r.MatchPos(group), r.MatchLen(group)});
    return out;
}

} // namespace

TEST(TRegExpr, KeepsTheLibraryDefaults) {
    struct Case {
        const char *what;
        QString pattern;
        QString input;
        bool found;
        // Checked for misses too: after a failed Exec, Match(0) has to be empty.
        QString match0;
    };
    // A dot also matches line breaks, while ^ and $ stand for the two ends of the whole input.
    // Thus a$ does not match "a" followed by a line break, where many other engines would accept
    // it. Inside a class, | and $ are ordinary characters.
    const std::vector<Case> cases = {
        {"case-sensitive", "abc", "xABCx", false, {}},
        {"case-sensitive, found", "abc", "xabcx", true, "abc"},
        {"dot matches a line break", "a.b", "a\nb", true, "a\nb"},
        {"dot matches CR LF", "1.*2", "1\r\n2", true, "1\r\n2"},
        {"^ not after a line break", "^b", "a\nb", false, {}},
        {"^ at the start", "^a", "a\nb", true, "a"},
        {"$ not before a line break", "a$", "a\nb", false, {}},
        {"$ not before a final line break", "a$", "a\n", false, {}},
        {"$ at the end", "b$", "a\nb", true, "b"},
        {"$ in a class is a dollar", "[$]\\d", "cost $5", true, "$5"},
        {"escaped $ is a dollar", "\\$\\d", "cost $5", true, "$5"},
        {"greedy", "<.*>", "<a><b>", true, "<a><b>"},
        {"lazy with ?", "<.*?>", "<a><b>", true, "<a>"},
        {"alternation bar inside a class", "[\\d|\\.]+", "x12|3.4y", true, "12|3.4"},
        {"\\d is ASCII only", "\\d+", "\u0661\u0662 77", true, "77"},
        {"tab-separated line to its end", "(.*?)\\t(.*?)\\t(.*?)$", "a\tb\tc d", true, "a\tb\tc d"},
    };
    for (const Case &c : cases) {
        TRegExpr r(c.pattern);
        EXPECT_EQ(r.Exec(c.input), c.found) << c.what;
        EXPECT_EQ(r.Match(0), c.match0) << c.what;
    }
}

TEST(TRegExpr, GroupsThatTookNoPartReadEmpty) {
    struct Case {
        QString input;
        // The index of the last group that took part, not how many did: "23" skips group 1 but
        // fills group 2, so it gives 2. A match without groups gives 0 and a miss gives -1.
        int subExprCount;
        Group g1;
        Group g2;
    };
    const std::vector<Case> cases = {
        {"123", 2, {"1", 1, 1}, {"3", 3, 1}}, {"12", 1, {"1", 1, 1}, {"", 0, 0}},
        {"23", 2, {"", 0, 0}, {"3", 2, 1}},   {"2", 0, {"", 0, 0}, {"", 0, 0}},
        {"x", -1, {"", 0, 0}, {"", 0, 0}},
    };
    // The object is reused on purpose: "123" fills group 2 and the next input "12" does not, so a
    // leftover "3" would be noticed.
    TRegExpr r("(1)?2(3)?");
    for (const Case &c : cases) {
        // The result is not tested here; a miss shows as the count of -1 in the last row.
        r.Exec(c.input);
        EXPECT_EQ(r.SubExprMatchCount(), c.subExprCount) << c.input.toStdString();
        EXPECT_EQ(r.Match(1), c.g1.text) << c.input.toStdString();
        EXPECT_EQ(r.MatchPos(1), c.g1.pos) << c.input.toStdString();
        EXPECT_EQ(r.MatchLen(1), c.g1.len) << c.input.toStdString();
        EXPECT_EQ(r.Match(2), c.g2.text) << c.input.toStdString();
        EXPECT_EQ(r.MatchPos(2), c.g2.pos) << c.input.toStdString();
        EXPECT_EQ(r.MatchLen(2), c.g2.len) << c.input.toStdString();
        EXPECT_EQ(r.Match(3), QString()); // no such group
    }
}

TEST(TRegExpr, GroupsAboveFourteenReadEmpty) {
    // The pattern has sixteen groups and matches with all of them, but groups up to 14 are
    // reported. After two underscores the a stands at 3, so the fourteenth letter n stands at 16.
    TRegExpr r("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)(m)(n)(o)(p)");
    ASSERT_TRUE(r.Exec("__abcdefghijklmnop"));
    EXPECT_EQ(r.Match(14), "n");
    EXPECT_EQ(r.MatchPos(14), 16);
    EXPECT_EQ(r.MatchLen(14), 1);
    EXPECT_EQ(r.SubExprMatchCount(), 14);
    // 15 and 16 exist in the pattern but lie past the limit; -1 is no group at all. They read as a
    // group that took no part, without an error.
    for (int i : {15, 16, -1}) {
        EXPECT_EQ(r.Match(i), QString()) << i;
        EXPECT_EQ(r.MatchPos(i), 0) << i;
        EXPECT_EQ(r.MatchLen(i), 0) << i;
    }
}

TEST(TRegExpr, ExecNextWalksEmptyAndOverlappingMatches) {
    struct Case {
        const char *what;
        QString pattern;
        QString input;
        int group;
        std::vector<Group> matches;
    };
    // After a match with text the search resumes at its end: "aaaaa" gives aa at 1 and 3, and the
    // fifth a is left over. After an empty match it moves on by one, so a* on "baac" is empty at
    // 1, takes aa at 2, and is empty again at 4 and at 5, the end. The look-ahead match is itself
    // empty, so the steps of one let its group overlap: 1, 2, 3, and at 4 too few letters remain.
    const std::vector<Case> cases = {
        {"plain, from the end of the last match", "aa", "aaaaa", 0, {{"aa", 1, 2}, {"aa", 3, 2}}},
        {"empty matches move on by one",
         "a*",
         "baac",
         0,
         {{"", 1, 0}, {"aa", 2, 2}, {"", 4, 0}, {"", 5, 0}}},
        {"overlapping through a look-ahead",
         "(?=(aa))",
         "aaaa",
         1,
         {{"aa", 1, 2}, {"aa", 2, 2}, {"aa", 3, 2}}},
        {"empty pattern on empty input", "", "", 0, {{"", 1, 0}}},
        {"two numbers", "(\\d+)-(\\d+)", "10-20", 2, {{"20", 4, 2}}},
    };
    for (const Case &c : cases) {
        const auto got = AllMatches(c.pattern, c.input, c.group);
        // Stops the test on a different count, since the loop below indexes both lists together.
        ASSERT_EQ(got.size(), c.matches.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.matches[i].text) << c.what << " #" << i;
            EXPECT_EQ(got[i].pos, c.matches[i].pos) << c.what << " #" << i;
            EXPECT_EQ(got[i].len, c.matches[i].len) << c.what << " #" << i;
        }
    }
}

TEST(TRegExpr, ExecPosSearchesFromAOneBasedPosition) {
    TRegExpr r("a");
    // The input stays set through the changes of expression below; each ExecPos searches this same
    // "aba".
    r.SetInputString("aba");
    ASSERT_TRUE(r.ExecPos(2));
    EXPECT_EQ(r.MatchPos(0), 3);
    EXPECT_FALSE(r.ExecPos(4)); // length + 1: nothing left
    EXPECT_FALSE(r.ExecPos(50));
    // Positions past the end simply find nothing, but 0 is outside the 1-based range and is an
    // error.
    EXPECT_THROW(r.ExecPos(0), ERegExpr);

    r.SetExpression("^a");
    EXPECT_FALSE(r.ExecPos(3)); // "^" is the start of the input, not of the search
    ASSERT_TRUE(r.ExecPos(1));

    r.SetExpression("(?<=b)a");
    ASSERT_TRUE(r.ExecPos(3)); // look-behind sees the text before the position
    EXPECT_EQ(r.MatchPos(0), 3);

    r.SetExpression("$");
    // Position 4, length + 1, is a valid start: an empty match can still be found at the very end.
    ASSERT_TRUE(r.ExecPos(4));
    EXPECT_EQ(r.MatchPos(0), 4);
    EXPECT_EQ(r.MatchLen(0), 0);
}

TEST(TRegExpr, PositionsCountUtf16CharactersOfCyrillicText) {
    TRegExpr r("Номер:.*?\\+7(\\d{10})");
    // "Абонент. " takes 9 characters, so the match starts at 10; "Номер: +7" takes 9 more, so the
    // digits start at 19.
    ASSERT_TRUE(r.Exec(QStringLiteral("Абонент. Номер: +79161234567 (Теле2)")));
    EXPECT_EQ(r.Match(1), "9161234567");
    EXPECT_EQ(r.MatchPos(0), 10);
    EXPECT_EQ(r.MatchPos(1), 19);
    EXPECT_EQ(r.MatchLen(1), 10);

    // A character outside the basic plane counts two; an unpaired surrogate counts one.
    TRegExpr d("(\\d+) руб");
    // The pair fills positions 1 and 2, the colon 3 and the space 4, which puts the number at 5.
    ASSERT_TRUE(d.Exec(QStringLiteral("\U0001F4DE: 15 руб")));
    EXPECT_EQ(d.MatchPos(1), 5);
    const QString lone = QString(QChar(0xD800)) + QStringLiteral("ы 42 руб");
    ASSERT_TRUE(d.Exec(lone));
    EXPECT_EQ(d.MatchPos(1), 4);
    EXPECT_EQ(d.Match(0), QStringLiteral("42 руб"));
    // The unpaired surrogate has to survive: the input comes back unchanged, not with a
    // replacement character.
    EXPECT_EQ(d.InputString(), lone);

    // Walking empty matches over a surrogate pair never lands inside it.
    const auto got = AllMatches("x*", QStringLiteral("\U0001F4DEx"));
    // The matches are empty at 1, x at 3 and empty at 4. A step into the middle of the pair would
    // add a match at 2.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].pos, 3);
    EXPECT_EQ(got[1].text, "x");
}

TEST(TRegExpr, BadPatternRaisesAnErrorNamingIt) {
    // Building the object with a bad pattern does not throw; the error comes from Exec, which is
    // why this line stands outside the try.
    TRegExpr r("<td>(\\d+</td>");
    try {
        r.Exec("<td>1</td>");
        FAIL() << "no error";
    } catch (const ERegExpr &e) {
        EXPECT_TRUE(e.Message().contains("<td>(\\d+</td>")) << e.Message().toStdString();
    }
    // The object is usable again with a good expression.
    r.SetExpression("<td>(\\d+)</td>");
    ASSERT_TRUE(r.Exec("<td>17</td>"));
    EXPECT_EQ(r.Match(1), "17");
}

TEST(TRegExpr, ExecNextNeedsAPrecedingSearch) {
    TRegExpr r("\\d");
    // Without an earlier search ExecNext is an error, whereas after a search that found nothing it
    // just returns false.
    EXPECT_THROW(r.ExecNext(), ERegExpr);
    EXPECT_FALSE(r.Exec("abc"));
    EXPECT_FALSE(r.ExecNext());
    EXPECT_EQ(r.SubExprMatchCount(), -1);
    // A new input forgets the last match.
    ASSERT_TRUE(r.Exec("a1"));
    r.SetInputString("22");
    EXPECT_EQ(r.Match(0), QString());
    EXPECT_THROW(r.ExecNext(), ERegExpr);
}

TEST(TRegExpr, ReadsACallRowOfAPage) {
    // The dot crosses line breaks, so the first match begins at the <tr of the heading row and
    // runs on until five fitting cells follow. The heading cell itself cannot fill group 1, which
    // takes digits, dots, colons, bars and spaces.
    TRegExpr r(QStringLiteral("<tr.*?") + "<td>([\\d|\\.|:| ]*?)</td>" + "<td>(.*?)</td>" +
               "<td>(.*?)</td>" + "<td>([\\d|\\.|:]*?)</td>" + "<td>([\\d|\\.]*?)</td>" + "</tr>");
    const QString page =
        QStringLiteral("<tr class=h><td>Дата</td></tr>\n"
                       "<tr>\n<td>01.02.2014 10:11:12</td><td>79161234567</td><td>Исходящий</td>"
                       "<td>2:05</td><td>1.50</td></tr>\n"
                       "<tr><td>02.02.2014 09:00:00</td><td>74951234567</td><td>Входящий</td>"
                       "<td>0:30</td><td>0</td></tr>");
    QStringList rows;
    for (bool ok = r.Exec(page); ok; ok = r.ExecNext())
        rows << r.Match(1) + "|" + r.Match(3) + "|" + r.Match(4) + "|" + r.Match(5);
    EXPECT_EQ(rows, QStringList({QStringLiteral("01.02.2014 10:11:12|Исходящий|2:05|1.50"),
                                 QStringLiteral("02.02.2014 09:00:00|Входящий|0:30|0")}));
}

namespace {

// The groups of the first match, "|"-joined; "-" when nothing matched.
QString FirstMatchGroups(const QString &pattern, const QString &input) {
    // A new object per call, so repeated calls with one pattern share nothing but the cache. A bad
    // pattern leaves this function as an ERegExpr.
    TRegExpr r(pattern);
    if (!r.Exec(input))
        return QStringLiteral("-");
    QStringList groups;
    // The upper bound is the last group that took part, so unmatched groups at the end are left
    // out, while ones in the middle stay as empty fields.
    for (int i = 0; i <= r.SubExprMatchCount(); ++i)
        groups << r.Match(i);
    return groups.join(QLatin1Char('|'));
}

// One pattern, one input and the joined text expected from FirstMatchGroups, "-" for a miss.
struct PatternCase {
    QString pattern;
    QString input;
    QString groups;
};

// Pattern forms the readers build, one a row, with a line they read.
const std::vector<PatternCase> &ReaderPatterns() {
    // A local static is built once, even when several threads arrive first together, and is
    // read-only afterwards, so the thread test can share it.
    static const std::vector<PatternCase> cases = {
        {"\\S+ (\\S+) (\\d{2}) \\d\\d:\\d\\d:\\d\\d \\S+ (\\d{4})", "Wed Jul 02 09:05:07 MSK 2014",
         "Wed Jul 02 09:05:07 MSK 2014|Jul|02|2014"},
        {"(\\d+):(\\d+):(\\d+)", "9:05:07", "9:05:07|9|05|07"},
        {"(\\d+):(\\d+):(\\d+)", "no time", "-"},
        {"(\\d\\d\\/\\d\\d\\/\\d\\d\\d\\d \\d\\d:\\d\\d:\\d\\d) (.{11}) (.{8})",
         "01/02/2014 10:11:12 74951234567 00:02:05",
         "01/02/2014 10:11:12 74951234567 00:02:05|"
         "01/02/2014 10:11:12|74951234567|00:02:05"},
        {"<td style=\"text-align:(left|center).*?\">\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d</td>",
         "<td style=\"text-align:center;\">01.02.2024</td>",
         "<td style=\"text-align:center;\">01.02.2024</td>|center"},
        {"Израсходовано за период ([\\d|\\.|,]*?) руб", "Израсходовано за период 1|2,50 руб",
         "Израсходовано за период 1|2,50 руб|1|2,50"},
        {"от (\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d).*?за услуги предприятия",
         "Счет от 31.01.2024 за услуги предприятия",
         "от 31.01.2024 за услуги предприятия|31.01.2024"},
        {"<b .*? bn=\"(\\d+)\" .*? bd=\"(\\d{2}\\.\\d{2}\\.\\d{4})\"",
         "<b id=\"1\" bn=\"42\" dt=\"x\" bd=\"31.07.2014\"/>",
         "<b id=\"1\" bn=\"42\" dt=\"x\" bd=\"31.07.2014\"|42|31.07.2014"},
        {"(.*?)\\t(.*?)$", "a\tb\n", "a\tb\n|a|b\n"},
        {"b$", "ab\n", "-"},
    };
    return cases;
}

} // namespace

TEST(TRegExprCache, ReaderPatternsAnswerAlikeWhenCompiledAndWhenShared) {
    for (const PatternCase &c : ReaderPatterns()) {
        // The first build may compile, the later ones find the pattern compiled.
        for (int round = 0; round < 3; ++round)
            EXPECT_EQ(FirstMatchGroups(c.pattern, c.input), c.groups)
                << c.pattern.toStdString() << " round " << round;
    }
    // Taken after the rows have run. The pattern repeated below is one of them, so a hundred more
    // uses must not add an entry.
    const qsizetype held = TRegExpr::CachedPatternCount();
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(FirstMatchGroups("(\\d+):(\\d+):(\\d+)", "1:2:3"), "1:2:3|1|2|3");
    EXPECT_EQ(TRegExpr::CachedPatternCount(), held) << "a pattern seen before compiled again";
}

TEST(TRegExprCache, StaysBoundedAndKeepsAnsweringBeyondItsCapacity) {
    // The loop uses 50 more distinct patterns than the cache can hold, so some must be pushed out.
    // With i = 12, x(12)y on "ax12yb" gives "x12y|12".
    const qsizetype capacity = TRegExpr::CacheCapacity();
    for (qsizetype i = 0; i < capacity + 50; ++i) {
        const QString n = QString::number(i);
        ASSERT_EQ(FirstMatchGroups("x(" + n + ")y", "ax" + n + "yb"), "x" + n + "y|" + n);
    }
    EXPECT_LE(TRegExpr::CachedPatternCount(), capacity);
    // Patterns pushed out are compiled again when they come back.
    EXPECT_EQ(FirstMatchGroups("x(0)y", "x0y"), "x0y|0");
    // A bad pattern is refused every time, never kept.
    for (int round = 0; round < 2; ++round)
        EXPECT_THROW(TRegExpr("(unclosed").Exec("x"), ERegExpr) << round;
}

TEST(TRegExprCache, ThreadsShareCompiledPatterns) {
    std::vector<std::thread> threads;
    // Mismatches are counted across threads and checked once at the end.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&wrong, t] {
            // The lambda takes t by value, as the loop changes it. An exception leaving a thread
            // would end the program, so the rows must hold valid patterns.
            const std::vector<PatternCase> &patterns = ReaderPatterns();
            for (int i = 0; i < 400; ++i) {
                // Adding t starts the threads on different rows, so they ask for different
                // patterns as well as the same ones while the others are at work.
                const PatternCase &c = patterns[size_t(i + t) % patterns.size()];
                if (FirstMatchGroups(c.pattern, c.input) != c.groups)
                    ++wrong;
            }
        });
    // Joining comes before wrong is read and before it goes out of scope, because the threads hold
    // it by reference.
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}
