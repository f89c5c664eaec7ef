// Money beyond the 64-bit range raises; it never wraps to a figure.
#include "platform/rtl/currency.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using Rtl::Currency;

TEST(CurrencyOverflow, SumsAndDifferencesBeyondTheRangeRaise) {
    // FromRaw takes a count of ten-thousandths, so these are 922337203685477.5807,
    // -922337203685477.5808 and 0.0001.
    const Currency max = Currency::FromRaw(std::numeric_limits<qint64>::max());
    const Currency min = Currency::FromRaw(std::numeric_limits<qint64>::min());
    const Currency tiny = Currency::FromRaw(1);
    struct Case {
        const char *name;
        std::function<Currency()> op;
    };
    // The operations sit in lambdas so that nothing is computed while the table is built and the
    // exception appears inside EXPECT_THROW. Negating min overflows because its magnitude is one
    // raw unit more than max.
    const std::vector<Case> raising = {
        {"max + tiny", [&] { return max + tiny; }},
        {"min - tiny", [&] { return min - tiny; }},
        {"-min", [&] { return -min; }},
        {"max += max",
         [&] {
             Currency c = max;
             return c += max;
         }},
        {"min -= max",
         [&] {
             Currency c = min;
             return c -= max;
         }},
        {"FromUnits beyond the range", [] { return Currency::FromUnits(922337203685478); }},
    };
    for (const Case &c : raising) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.op(), Rtl::EOverflow);
    }
    // The two extremes differ by one raw unit in magnitude, so these results still fit and must
    // not raise.
    EXPECT_EQ(max + min, Currency::FromRaw(-1));
    EXPECT_EQ(-max, min + tiny);
    // 922337203685477 * 10000 ends 5807 raw units below max; one whole unit more needs 10000 and
    // overflows.
    EXPECT_EQ(Currency::FromUnits(922337203685477), Currency::FromRaw(9223372036854770000));
}

// Twelve costs of 99,999,999,999,999.9999 once summed to -644,674,407,370,955.1616.
TEST(CurrencyOverflow, TwelveLargestBillCostsDoNotWrap) {
    const Currency cost = Rtl::StrToCurr(QStringLiteral("99999999999999.9999"));
    Currency total;
    // Declared outside the try block so it can be read after the throw; it grows only after an
    // addition that succeeded.
    int added = 0;
    try {
        for (; added < 12; ++added)
            total += cost;
        FAIL() << "summed to " << total.ToString().toStdString();
    } catch (const Rtl::EOverflow &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Floating point overflow"));
    }
    EXPECT_EQ(added, 9); // the tenth would pass 922,337,203,685,477.5807
    // Nine times 999999999999999999 raw: the addition that raised has left the total untouched.
    EXPECT_EQ(total, Currency::FromRaw(8999999999999999991));
}

TEST(CurrencyOverflow, TextsBeyondTheRangeAreNoAmount) {
    Currency c;
    for (const char *text : {"922337203685477.5808", "123456789012345678901234567890",
                             "-922337203685477.5809", "1e15"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Currency::TryParse(QString::fromLatin1(text), c));
        EXPECT_THROW(Rtl::StrToCurr(QString::fromLatin1(text)), Rtl::EConvertError);
    }
    // The negative bound reaches one ten-thousandth further than the positive one refused above.
    ASSERT_TRUE(Currency::TryParse(QStringLiteral("-922337203685477.5808"), c));
    EXPECT_EQ(c.Raw(), std::numeric_limits<qint64>::min());
    // Surplus decimals are rounded, not refused: 11234.56... raw becomes 11235.
    ASSERT_TRUE(Currency::TryParse(QStringLiteral("1.123456789012345678901"), c));
    EXPECT_EQ(c.Raw(), 11235);
}
