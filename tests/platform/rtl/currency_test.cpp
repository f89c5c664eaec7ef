/*
 * Checks the arithmetic and text conversion of Currency, an amount whose Raw() value counts
 * ten-thousandths. Most checks run from tables and compare raw integers, so a rounding error of a
 * single unit shows. Amounts enter through FromDouble, FromRaw or TryParse, pass through the
 * operators, and leave through Raw, ToString or ToFixed. Ties go to the even neighbour in the
 * conversions from double and text and in products and quotients.
 */
#include "platform/rtl/currency.h"
#include "platform/rtl/exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Rtl::Currency;

TEST(Currency, FromDoubleRoundsHalfToEven) {
    struct Case {
        double value;
        qint64 raw;
    };
    // Fractions such as 1/32 are exact in binary, so 0.03125 * 10000 is a true tie at 312.5. Most
    // other decimals here are inexact as doubles and must still land on the nearest raw count.
    const Case cases[] = {
        {0.03125, 312}, // 312.5 exactly: even stays
        {0.09375, 938}, // 937.5 exactly: odd goes up
        {-0.03125, -312},
        {-0.09375, -938},
        {2.675, 26750}, // the double lies a hair below; the product still rounds to 26750
        {1.18, 11800},
        {0.1, 1000},
        {-1234.56786, -12345679},
        {0, 0},
        {922337203685477.0, 9223372036854770000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Currency::FromDouble(c.value).Raw(), c.raw) << c.value;

    // These have no raw count: NaN and infinity by nature, 1e30 because it would need 1e34
    // ten-thousandths. The conversion raises EInvalidOp, where arithmetic out of range raises
    // EOverflow.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e30, -1e30})
        EXPECT_THROW(Currency::FromDouble(bad), Rtl::EInvalidOp) << bad;
}

TEST(Currency, SumsAreExact) {
    // A default Currency is zero, which the running sums rely on. Ten additions of 0.1 as a double
    // would end just short of 1.
    Currency sum;
    for (int i = 0; i < 10; ++i)
        sum += Currency::FromRaw(1000); // 0.10
    EXPECT_EQ(sum, Currency(1));
    EXPECT_EQ(sum.Raw(), 10000);

    Currency big;
    for (int i = 0; i < 1000000; ++i)
        big += Currency::FromRaw(1); // one ten-thousandth a million times
    EXPECT_EQ(big, Currency(100));
    EXPECT_LT(Currency::FromRaw(-1), Currency());
    EXPECT_EQ(-Currency(5) + Currency(5), Currency());
}

TEST(Currency, ProductsAndQuotientsRoundHalfToEven) {
    struct Case {
        qint64 a, b;
        char op;
        qint64 result;
    };
    // Operands are raw, so a product is a * b / 10000 and a quotient a * 10000 / b. For 33.3333 *
    // 1.18 that is 3933329400 / 10000 = 393332.94, rounded to 393333.
    const Case cases[] = {
        {1, 5000, '*', 0}, // 0.0001 * 0.5 = 0.00005 -> 0
        {3, 5000, '*', 2}, // 0.0003 * 0.5 = 0.00015 -> 0.0002
        {-3, 5000, '*', -2},
        {333333, 11800, '*', 393333}, // 33.3333 * 1.18 = 39.333294
        {10000, 30000, '/', 3333},    // 1 / 3
        {20000, 30000, '/', 6667},    // 2 / 3
        {-20000, 30000, '/', -6667},
        {1, 20000, '/', 0},                                     // 0.00005 -> 0
        {3, 20000, '/', 2},                                     // 0.00015 -> 0.0002
        {1000000000000000000, 20000, '*', 2000000000000000000}, // needs 128 bits inside
        {1000000000000000000, 20000, '/', 500000000000000000},
    };
    for (const Case &c : cases) {
        const Currency a = Currency::FromRaw(c.a), b = Currency::FromRaw(c.b);
        EXPECT_EQ((c.op == '*' ? a * b : a / b).Raw(), c.result) << c.a << c.op << c.b;
    }
    // An integer divisor applies to the raw count directly: 3 / 2 = 1.5 and 5 / 2 = 2.5 are both
    // ties, and both go to 2.
    EXPECT_EQ((Currency::FromRaw(3) / qint64(2)).Raw(), 2);
    EXPECT_EQ((Currency::FromRaw(5) / qint64(2)).Raw(), 2);
    EXPECT_EQ((Currency(3) * qint64(7)), Currency(21));

    EXPECT_THROW(Currency(1) / Currency(), Rtl::EZeroDivide);
    EXPECT_THROW(Currency(1) / qint64(0), Rtl::EZeroDivide);
    const Currency max = Currency::FromRaw(std::numeric_limits<qint64>::max());
    EXPECT_THROW(max * Currency(2), Rtl::EOverflow);
    EXPECT_THROW(max * qint64(2), Rtl::EOverflow);
    // Dividing by 0.0001 multiplies by 10000, so a quotient can leave the range too.
    EXPECT_THROW(max / Currency::FromRaw(1), Rtl::EOverflow);
}

TEST(Currency, Text) {
    struct Out {
        qint64 raw;
        QString plain, fixed2;
    };
    // ToString drops trailing zeros, while ToFixed rounds and pads. A value that rounds to zero
    // loses its minus sign, and the lowest raw value must print although its magnitude does not
    // fit in a qint64.
    const Out outs[] = {
        {15000, "1.5", "1.50"},
        {20000, "2", "2.00"},
        {-1, "-0.0001", "0.00"},
        {12345, "1.2345", "1.23"},
        {12350, "1.235", "1.24"},
        {-12350, "-1.235", "-1.24"},
        {0, "0", "0.00"},
        {std::numeric_limits<qint64>::min(), "-922337203685477.5808", "-922337203685477.58"},
    };
    for (const Out &o : outs) {
        EXPECT_EQ(Currency::FromRaw(o.raw).ToString(), o.plain) << o.raw;
        EXPECT_EQ(Currency::FromRaw(o.raw).ToFixed(2), o.fixed2) << o.raw;
    }
    // Places beyond the four stored ones are filled with zeros.
    EXPECT_EQ(Currency::FromRaw(15000).ToFixed(6, QLatin1Char(',')), "1,500000");

    struct In {
        QString text;
        bool ok;
        qint64 raw;
    };
    // Digits past the fourth decimal take part in rounding: 0.00005 is a tie and gives 0, but
    // 0.000051 lies above it and gives 1. A huge positive exponent is refused, while a huge
    // negative one gives zero. The raw column is not read for refused texts.
    const In ins[] = {
        {"1.5", true, 15000},
        {"  -12.34567 ", true, -123457},
        {"0.00005", true, 0}, // half: to even
        {"0.00015", true, 2},
        {"0.000051", true, 1},
        {"+.5", true, 5000},
        {"7.", true, 70000},
        {"1e3", true, 10000000},
        {"1.5E-2", true, 150},
        {"000000000000000000000001", true, 10000},
        {"922337203685477.5807", true, std::numeric_limits<qint64>::max()},
        {"-922337203685477.5808", true, std::numeric_limits<qint64>::min()},
        {"922337203685477.5808", false, 0},
        {"1e100000000000", false, 0},
        {"1e-100000000000", true, 0},
        {"", false, 0},
        {" ", false, 0},
        {".", false, 0},
        {"-", false, 0},
        {"1.2.3", false, 0},
        {"1,5", false, 0},
        {"12a", false, 0},
        {"1e", false, 0},
        {"1 000", false, 0},
        {"--1", false, 0},
    };
    for (const In &in : ins) {
        // Starts at 99 so that a case expecting zero cannot pass on a value that was not written.
        Currency v = Currency(99);
        EXPECT_EQ(Currency::TryParse(in.text, v), in.ok) << in.text.toStdString();
        if (in.ok) {
            EXPECT_EQ(v.Raw(), in.raw) << in.text.toStdString();
        }
    }
    Currency v;
    ASSERT_TRUE(Currency::TryParse("1,5", v, QLatin1Char(',')));
    EXPECT_EQ(v.Raw(), 15000);
}
