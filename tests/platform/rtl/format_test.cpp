/*
 * Checks Format, which fills a format string from a list of typed arguments, and Fmt, which takes
 * the arguments directly. One table compares output under fixed settings, another compares the
 * exact message raised for a bad format or argument. A further test edits the process-wide
 * settings and puts them back, and a last one feeds in pseudo-random formats. The argument's type
 * matters throughout: a Currency and a double of the same amount can print differently.
 */
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using Rtl::Currency;
using Rtl::Format;
using Rtl::TVarRec;

namespace {

// The default thousand separator, kept as a named string because it looks like a plain space in an
// expected text.
const QString Nbsp(QChar(0x00A0));

struct FormatCase {
    QString fmt;
    // Each element keeps the type it was written with, so 1, 1.0 and Currency(1) are different
    // arguments to a specifier.
    QList<TVarRec> args;
    QString expected;
};

} // namespace

TEST(Format, Specifiers) {
    const Rtl::TFormatSettings fs; // "." and no-break space, "р." after the amount
    // An index such as %1:s also moves the position, so the following %s takes argument 2. A star
    // takes its width or precision from the list ahead of the value. With %e and %g the precision
    // counts significant digits, so %.3e of 12345.678 gives 1.23E+004. Doubles round halves away
    // from zero (2.5 gives 3), and a result of zero has no minus sign. An int of -1 is read as 32
    // bits by %u and %x.
    const FormatCase cases[] = {
        {"plain text", {}, "plain text"},
        {"%s", {"abc"}, "abc"},
        {"[%5s]", {"abc"}, "[  abc]"},
        {"[%-5s]", {"abc"}, "[abc  ]"},
        {"[%.2s]", {"abc"}, "[ab]"},
        {"%s%s", {QChar(0x0416), 'x'}, "Жx"},
        {"%d", {42}, "42"},
        {"%.2d:%.2d", {5, 7}, "05:07"},
        {"%.4d", {-5}, "-0005"},
        {"[%5d]", {42}, "[   42]"},
        {"[%-5d]", {42}, "[42   ]"},
        {"%D", {42}, "42"},
        {"%d", {qint64(1) << 40}, "1099511627776"},
        {"%d", {std::numeric_limits<qint64>::min()}, "-9223372036854775808"},
        {"%d", {std::numeric_limits<quint64>::max()}, "18446744073709551615"},
        {"%u", {-1}, "4294967295"},
        {"%x", {255}, "FF"},
        {"%.4x", {255}, "00FF"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%d/%d", {3, 10}, "3/10"},
        {"100%%", {}, "100%"},
        {"like '%%_plata'", {}, "like '%_plata'"},
        {"%1:s %0:s", {"a", "b"}, "b a"},
        {"%0:s %s %s", {"a", "b", "c"}, "a b c"},
        {"%1:s %s", {"a", "b", "c"}, "b c"},
        {"[%*d]", {5, 42}, "[   42]"},
        {"[%-*d]", {4, 7}, "[7   ]"},
        {"%.*f", {2, 3.14159}, "3.14"},
        {"%.*f", {0, 2.5}, "3"},
        {"%f", {1.0}, "1.00"},
        {"%.0f", {2.5}, "3"},
        {"%.0f", {-2.5}, "-3"},
        {"%.0f", {-0.4}, "0"},
        {"%.2f", {2.675}, "2.67"},                    // the double is 2.67499999...
        {"%.2f", {Currency::FromRaw(26750)}, "2.68"}, // money is exact
        {"%.4f", {Currency::FromRaw(15000)}, "1.5000"},
        {"%.2f", {0.1 + 0.2}, "0.30"},
        {"%.2f", {999.995}, "1000.00"},
        {"%.3f", {1e-10}, "0.000"},
        {"%f", {1e20}, "1E20"},
        {"%.0n", {1234567.0}, "1" + Nbsp + "234" + Nbsp + "567"},
        {"%.2n", {1234.5}, "1" + Nbsp + "234.50"},
        {"%n", {-1234.5}, "-1" + Nbsp + "234.50"},
        {"%.n", {999.0}, "999"},
        {"%.0n", {Currency(1000)}, "1" + Nbsp + "000"},
        {"%e", {1.0}, "1.00000000000000E+000"},
        {"%.3e", {12345.678}, "1.23E+004"},
        {"%.3e", {-0.00012345}, "-1.23E-004"},
        {"%g", {1234.5}, "1234.5"},
        {"%g", {0.5}, "0.5"},
        {"%.3g", {1234.5}, "1.23E003"},
        {"%m", {1234.5}, "1" + Nbsp + "234.50 р."},
        {"%m", {Currency(-5)}, "-5.00 р."},
        {"%.0m", {7.0}, "7 р."},
        {"%f", {std::nan("")}, "NAN"},
        {"%f", {-std::numeric_limits<double>::infinity()}, "-INF"},
        {"%s: %d, %.2f", {"x", 1, 0.5}, "x: 1, 0.50"},
    };
    // The settings are passed in, so these results do not depend on the process-wide ones.
    for (const FormatCase &c : cases)
        EXPECT_EQ(Format(c.fmt, c.args, fs), c.expected) << c.fmt.toStdString();
}

TEST(Format, ReadsTheProcessWideSettings) {
    // A reference, so the assignments below change the settings for the whole process; the copy on
    // the next line is what gets restored.
    Rtl::TFormatSettings &fs = Rtl::FormatSettings();
    const Rtl::TFormatSettings saved = fs;
    fs.DecimalSeparator = QLatin1Char(',');
    fs.ThousandSeparator = QLatin1Char(' ');
    EXPECT_EQ(Rtl::Fmt("%.2f", 1.5), "1,50");
    EXPECT_EQ(Rtl::Fmt("%.2n", 1234567.891), "1 234 567,89");
    EXPECT_EQ(Rtl::Fmt("%s=%d", QStringLiteral("n"), 3), "n=3");
    // A failed EXPECT does not leave the test, so this restore is still reached after a wrong
    // result above.
    fs = saved;
    EXPECT_EQ(Rtl::Fmt("%.2f", 1.5), "1.50");
}

TEST(Format, MismatchesRaiseConvertError) {
    struct ErrorCase {
        QString fmt;
        QList<TVarRec> args;
        QString message;
    };
    // The message quotes the whole format string, as in 'a %s b', not just the specifier that
    // failed.
    const auto invalid = [](const QString &f) {
        return "Format '" + f + "' invalid or incompatible with argument";
    };
    const auto missing = [](const QString &f) { return "No argument for format '" + f + "'"; };
    // Types are not converted: %f refuses an integer and %s refuses a number. Running out of
    // arguments has its own message. In "%.*f" with {2} the star consumes the 2, so the value is
    // what is missing. Oversized widths and precisions are refused, whether written as digits or
    // passed through a star.
    const ErrorCase cases[] = {
        {"%d", {"abc"}, invalid("%d")},
        {"%d", {1.5}, invalid("%d")},
        {"%x", {Currency(1)}, invalid("%x")},
        {"%s", {5}, invalid("%s")},
        {"a %s b", {true}, invalid("a %s b")},
        {"%f", {1}, invalid("%f")},
        {"%d", {}, missing("%d")},
        {"%s %s", {"one"}, missing("%s %s")},
        {"%3:s", {"a"}, missing("%3:s")},
        {"%.*f", {2}, missing("%.*f")},
        {"%*d", {"w", 5}, invalid("%*d")},
        {"50%", {}, invalid("50%")},
        {"%5", {1}, invalid("%5")},
        {"%-", {1}, invalid("%-")},
        {"%q", {1}, invalid("%q")},
        {"%p", {1}, invalid("%p")},
        {"%n", {1}, invalid("%n")}, // never writes anywhere, unlike C's %n
        {"%999999999d", {1}, invalid("%999999999d")},
        {"%.99999999999999999999d", {1}, invalid("%.99999999999999999999d")},
        {"%*d", {qint64(1) << 40, 1}, invalid("%*d")},
    };
    for (const ErrorCase &c : cases) {
        try {
            const QString out = Format(c.fmt, c.args);
            // ADD_FAILURE records the failure and lets the loop go on, where FAIL() would end the
            // test at the first bad case.
            ADD_FAILURE() << c.fmt.toStdString() << " gave " << out.toStdString();
        } catch (const Rtl::EConvertError &e) {
            EXPECT_EQ(e.Message(), c.message) << c.fmt.toStdString();
            EXPECT_EQ(e.ClassName(), "EConvertError");
        }
    }
}

TEST(Format, NoInputCrashesIt) {
    // Random formats over the characters that matter, against a mixed argument list: every
    // call either formats or raises EConvertError.
    const QString alphabet = QStringLiteral("%%%-*.:0123456789sdufxegnmSDX %%");
    const QList<TVarRec> args{1, "two", 3.5, Currency(4), QChar('5'), qint64(-6), true, 2};
    // A fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 rng(20180907);
    int formatted = 0;
    for (int i = 0; i < 20000; ++i) {
        QString fmt;
        const int len = int(rng() % 12);
        for (int k = 0; k < len; ++k)
            fmt += alphabet[int(rng() % alphabet.size())];
        try {
            const QString out = Format(fmt, args);
            // Random digits can form a large width; a format that is accepted must still stay
            // within 3145728 characters.
            EXPECT_LE(out.size(), 3 * (1 << 20));
            ++formatted;
        } catch (const Rtl::EConvertError &) {
        }
    }
    // Without this the test would also pass if each call raised.
    EXPECT_GT(formatted, 0);
}
