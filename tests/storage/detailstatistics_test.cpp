// The statistics a load counts row by row: the first and last call in the detail's order
// without regard to case (ties keep the text seen first), the days in the order of their code
// points, the calls without the charges like '%_plata'.

#include "storage/detailcatalogue.h"

#include <QStringList>

#include <algorithm>

#include <gtest/gtest.h>

using Korimo::Storage::TDetailStatistics;
using Korimo::Storage::TDetailStatisticsCounter;

namespace {

// One run of the counter: When holds the date of each row, and the last four texts are the
// expected results.
struct CounterCase {
    const char *Name;
    QStringList When;
    QStringList ServicePrep; // one a row; missing ones are "CALL"
    int Calls;
    QString FirstCall, LastCall, FirstDay, LastDay;
};

} // namespace

TEST(DetailStatisticsCounterTest, CountsAsTheDetailOrdersAndFilters) {
    // Half of a surrogate pair without its partner is not valid Unicode. The counter is expected
    // to give it back as the replacement character, the form in stored.
    const QString lone = QStringLiteral("2020") + QChar(0xD800) + QStringLiteral("01");
    const QString stored =
        QStringLiteral("2020") + QChar(QChar::ReplacementCharacter) + QStringLiteral("01");
    // Calls compare without case, days by code point, so the same rows can give different
    // extremes. In the first case the calls order as abb0, abc0, abd0, so 2020Abb0 is first and
    // 2020ABD0 last. For the days capitals precede small letters, giving ABD0, Abb0, abc0, so
    // 2020ABD0 is the first day and 2020abc0 the last.
    const QList<CounterCase> cases = {
        {"ascii, mixed case; days keep their case",
         {QStringLiteral("2020abc0"), QStringLiteral("2020ABD0"), QStringLiteral("2020Abb0")},
         {},
         3,
         QStringLiteral("2020Abb0"),
         QStringLiteral("2020ABD0"),
         QStringLiteral("2020ABD0"),
         QStringLiteral("2020abc0")},
        {"ties in case keep the first seen",
         {QStringLiteral("2020abc"), QStringLiteral("2020ABC"), QStringLiteral("2020aBc")},
         {},
         3,
         QStringLiteral("2020abc"),
         QStringLiteral("2020abc"),
         QStringLiteral("2020ABC"),
         QStringLiteral("2020abc")},
        {"cyrillic in any case; ё after я",
         {QStringLiteral("ЯРУС0"), QStringLiteral("ярус"), QStringLiteral("Ёлка"),
          QStringLiteral("Ярус1")},
         {},
         4,
         QStringLiteral("ярус"),
         QStringLiteral("Ёлка"),
         QStringLiteral("Ёлка"),
         QStringLiteral("ярус")},
        {"final sigma folds with sigma",
         {QStringLiteral("aσ"), QStringLiteral("AΣ1"), QStringLiteral("aς0"), QStringLiteral("AΣ")},
         {},
         4,
         QStringLiteral("aσ"),
         QStringLiteral("AΣ1"),
         QStringLiteral("AΣ"),
         QStringLiteral("aσ")},
        {"ascii against non-ascii, both ways",
         {QStringLiteral("é1"), QStringLiteral("ZZ"), QStringLiteral("É0"), QStringLiteral("f"),
          QStringLiteral("Z")},
         {},
         5,
         QStringLiteral("f"),
         QStringLiteral("é1"),
         QStringLiteral("Z"),
         QStringLiteral("é1")},
        {"a lone surrogate is counted as stored; empty dates are left out",
         {QString(), lone, QStringLiteral("20200101"), QString()},
         {},
         4,
         QStringLiteral("20200101"),
         stored,
         QStringLiteral("20200101"),
         stored},
        {"charges like '%_plata' in any case are no calls",
         {QStringLiteral("20200101"), QStringLiteral("20200102"), QStringLiteral("20200103"),
          QStringLiteral("20200104"), QStringLiteral("20200105"), QStringLiteral("20200106")},
         {QStringLiteral("abon_PLATA"), QStringLiteral("PLATA"), QStringLiteral("Услуга_Plata"),
          QStringLiteral("ПЛАТА"), QStringLiteral("abon_PLATA"), QStringLiteral("xplatA")},
         2,
         QStringLiteral("20200101"),
         QStringLiteral("20200106"),
         QStringLiteral("20200101"),
         QStringLiteral("20200106")},
    };
    for (const CounterCase &c : cases) {
        // Names the case in a failure message, since all of them run through the same checks.
        SCOPED_TRACE(c.Name);
        TDetailStatisticsCounter counter;
        // Twice over one counter: Clear starts again.
        for (int pass = 0; pass < 2; ++pass) {
            // On the second pass, rows or extremes left from the first would show as a doubled
            // count or a wrong date.
            counter.Clear();
            for (int i = 0; i < c.When.size(); ++i)
                counter.Add(c.When[i],
                            i < c.ServicePrep.size() ? c.ServicePrep[i] : QStringLiteral("CALL"));
            const TDetailStatistics s = counter.Result(1);
            // Rows counts everything added, also rows with an empty date and charges.
            EXPECT_EQ(counter.Rows(), c.When.size());
            // In the last case four of six services are charges. "_" stands for exactly one
            // character, so "xplatA" matches, but the bare "PLATA" has nothing before it and
            // counts as a call, as does the Cyrillic "ПЛАТА". That leaves 2. The dates of charges
            // still count: 20200106, the last call, belongs to "xplatA".
            EXPECT_EQ(s.CallsCount, c.Calls);
            EXPECT_EQ(s.FirstCall, c.FirstCall);
            EXPECT_EQ(s.LastCall, c.LastCall);
            EXPECT_EQ(s.FirstDay, c.FirstDay);
            EXPECT_EQ(s.LastDay, c.LastDay);
        }
    }
}

// Dates in lowercase ASCII are ordered by their code units: dates that differ from one another
// in each place in turn, or where one is the start of another, give, in whatever order they
// come, the first and last call and day a comparison of the strings gives.
TEST(DetailStatisticsCounterTest, AsciiDatesOrderAsTheirStringsCompare) {
    // Fourteen digits, of which the first eight are the day.
    const QString base = QStringLiteral("20200115123456");
    QStringList dates{base};
    // Changes one place at a time by one code unit down and up, which makes 28 dates. Below "0"
    // comes "/", so not all of them are digits; none holds a capital, so folding case cannot alter
    // the order.
    for (int k = 0; k < base.size(); ++k)
        for (int step : {-1, 1}) {
            QString d = base;
            d[k] = QChar(d[k].unicode() + step);
            dates << d;
        }
    // Starts of the base, among them 7, 8 and 9 characters, around the length of a day. A text
    // that is the start of another sorts before it.
    for (int n : {1, 3, 4, 5, 7, 8, 9, 12, 13})
        dates << base.left(n);
    // Two dates longer than the base, and "x", which sorts after every digit and is both the last
    // call and the last day.
    dates << base + QStringLiteral("0") << base + QStringLiteral("a") << QStringLiteral("x");
    // The plain reference the counter is measured against: a walk over the list comparing by code
    // units.
    const auto extreme = [](const QStringList &texts, bool last) {
        QString best = texts.first();
        for (const QString &t : texts)
            if (last ? QStringView(t).compare(best) > 0 : QStringView(t).compare(best) < 0)
                best = t;
        return best;
    };
    QStringList days;
    // A date shorter than eight characters is its own day, as left returns the whole text then.
    for (const QString &d : dates)
        days << d.left(8);
    // The dates come as built, reversed, and with neighbours swapped, so an extreme may arrive
    // early or late. The list has 41 entries, so in the swapped order the last one keeps its
    // place.
    for (int order = 0; order < 3; ++order) {
        QStringList in = dates;
        if (order == 1)
            std::reverse(in.begin(), in.end());
        else if (order == 2)
            for (int k = 0; k + 1 < in.size(); k += 2)
                in.swapItemsAt(k, k + 1);
        // A new counter for each order, so no extreme is carried over from the one before.
        TDetailStatisticsCounter counter;
        for (const QString &d : in)
            counter.Add(d, QStringLiteral("CALL"));
        const TDetailStatistics s = counter.Result(1);
        // The expected values come from the unshuffled lists, so all three orders must give the
        // same result. The first call is the base with its first digit lowered, 10200115123456,
        // and the first day is 10200115.
        EXPECT_EQ(s.FirstCall, extreme(dates, false)) << order;
        EXPECT_EQ(s.LastCall, extreme(dates, true)) << order;
        EXPECT_EQ(s.FirstDay, extreme(days, false)) << order;
        EXPECT_EQ(s.LastDay, extreme(days, true)) << order;
    }
}
