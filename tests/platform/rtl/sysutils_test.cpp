/*
 * Checks the conversions between numbers, money, dates and text, along with the pattern
 * formatters. Most calls receive a local TFormatSettings, so their results do not depend on the
 * process. Those called without one at the end of the date test first install default settings,
 * under a guard that restores the old ones. Failing conversions are checked both through the Try
 * functions' results and through the text of EConvertError.
 */
#include "platform/rtl/exception.h"
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Rtl;

namespace {

// Restores the process-wide format after a test that changes it.
class SettingsGuard {
public:
    // Copies the settings as they are now, so the guard has to be created before the test changes
    // anything.
    SettingsGuard() : FSaved(FormatSettings()) {}
    // Runs on each way out of the scope, including an exception or a failed ASSERT.
    ~SettingsGuard() { FormatSettings() = FSaved; }

private:
    TFormatSettings FSaved;
};

// Returns the message of the EConvertError that f raises. The marker for a call that did not raise
// matches no expected message, so the comparison fails; an exception of another type passes
// through to the test runner.
QString ConvertErrorOf(const std::function<void()> &f) {
    try {
        f();
    } catch (const EConvertError &e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(SysUtils, FloatToStrIsTheGeneralFormat) {
    const TFormatSettings fs;
    struct Case {
        double value;
        QString text;
    };
    // Values are rounded to 15 significant digits, so 0.1 + 0.2 prints as 0.3. A whole part of 16
    // digits switches to exponent form, and so does 1e-5, while 0.0001 stays plain.
    const Case cases[] = {
        {1.5, "1.5"},
        {2, "2"},
        {0.1 + 0.2, "0.3"},
        {-0.5, "-0.5"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {0, "0"},
        {1e20, "1E20"},
        {1e-5, "1E-5"},
        {0.0001, "0.0001"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {-1.25e-7, "-1.25E-7"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FloatToStr(c.value, fs), c.text) << c.value;
    TFormatSettings comma;
    comma.DecimalSeparator = QLatin1Char(',');
    EXPECT_EQ(FloatToStr(12.5, comma), "12,5");
}

TEST(SysUtils, TextToNumbers) {
    const TFormatSettings fs;
    struct FloatCase {
        QString text;
        bool ok;
        double value;
    };
    // Spaces on either side are accepted. A value too small for a double becomes 0, but one too
    // large is refused, as are hexadecimal and "nan".
    const FloatCase floats[] = {
        {"12.5", true, 12.5}, {"  -0.25  ", true, -0.25}, {"+3", true, 3},     {".5", true, 0.5},
        {"1e3", true, 1000},  {"1.5E-2", true, 0.015},    {"1e-400", true, 0}, {"", false, 0},
        {"12,5", false, 0},   {"1e400", false, 0},        {"abc", false, 0},   {"1.2.3", false, 0},
        {"1e", false, 0},     {"0x10", false, 0},         {"nan", false, 0},
    };
    for (const FloatCase &c : floats) {
        // Starts at -1 so that the cases expecting 0 show that the value was written.
        double v = -1;
        EXPECT_EQ(TryStrToFloat(c.text, v, fs), c.ok) << c.text.toStdString();
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text.toStdString();
        }
    }
    EXPECT_EQ(ConvertErrorOf([] { StrToFloat("abc"); }),
              "'abc' is not a valid floating point value");
    EXPECT_EQ(StrToFloatDef("abc", 7), 7);

    struct IntCase {
        QString text;
        bool ok32, ok64;
        qint64 value;
    };
    // Leading spaces are accepted but a trailing one is not, unlike the floating point texts
    // above. The prefixes $ and 0x mark hexadecimal. The two flags differ where a number needs
    // more than 32 bits, as 2147483648 does, and digits from other scripts are refused.
    const IntCase ints[] = {
        {"12", true, true, 12},
        {"  -5", true, true, -5},
        {"+7", true, true, 7},
        {"$FF", true, true, 255},
        {"0x1f", true, true, 31},
        {"2147483647", true, true, 2147483647},
        {"2147483648", false, true, 2147483648LL},
        {"-9223372036854775808", false, true, std::numeric_limits<qint64>::min()},
        {"9223372036854775808", false, false, 0},
        {"12 ", false, false, 0},
        {"", false, false, 0},
        {"1.0", false, false, 0},
        {"-", false, false, 0},
        {"$", false, false, 0},
        {"١٢", false, false, 0},
    };
    for (const IntCase &c : ints) {
        int v32 = 0;
        qint64 v64 = 0;
        EXPECT_EQ(TryStrToInt(c.text, v32), c.ok32) << c.text.toStdString();
        EXPECT_EQ(TryStrToInt64(c.text, v64), c.ok64) << c.text.toStdString();
        if (c.ok64) {
            EXPECT_EQ(v64, c.value) << c.text.toStdString();
        }
    }
    EXPECT_EQ(ConvertErrorOf([] { StrToInt("x1"); }), "'x1' is not a valid integer value");
    EXPECT_EQ(StrToIntDef("x1", 3), 3);
    EXPECT_EQ(IntToStr(-42), "-42");
    EXPECT_EQ(IntToHex(255, 4), "00FF");

    // 1.23456 is 12345.6 ten-thousandths, which rounds to 12346.
    EXPECT_EQ(StrToCurr("1.23456", fs).Raw(), 12346);
    // Money that cannot be read is reported with the floating point wording.
    EXPECT_EQ(ConvertErrorOf([&] { StrToCurr("1 р.", fs); }),
              "'1 р.' is not a valid floating point value");
    EXPECT_EQ(CurrToStr(Currency::FromRaw(15000), fs), "1.5");
    // All 19 digits must appear, more than a double can carry, so the text cannot be made by way
    // of one.
    EXPECT_EQ(CurrToStr(Currency::FromRaw(std::numeric_limits<qint64>::max()), fs),
              "922337203685477.5807");
}

TEST(SysUtils, FormatFloatPatterns) {
    const TFormatSettings fs;
    const QString nb(QChar(0x00A0));
    struct Case {
        QString pattern;
        double value;
        QString text;
    };
    // A 0 forces a digit and a # shows one only if needed, so "#" turns zero into an empty text.
    // Semicolons separate the positive, negative and zero sections; a negative section supplies
    // its own sign, hence (1.50) without a minus. Quoted text is copied as it stands, and an empty
    // pattern gives the general format.
    const Case cases[] = {
        {"0.00", 1.5, "1.50"},
        {"#,##0.00", 1234567.891, "1" + nb + "234" + nb + "567.89"},
        {"#,##0", 999, "999"},
        {"0.##", 1, "1"},
        {"0.##", 1.5, "1.5"},
        {"000", 7, "007"},
        {"#", 0, ""},
        {"0", 12345, "12345"},
        {"0.00;(0.00)", -1.5, "(1.50)"},
        {"0.00;;'zero'", 0, "zero"},
        {"0.00", -1.5, "-1.50"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.00E-00", 0.00012345, "1.23E-04"},
        {"'$'0.00", 2, "$2.00"},
        {"0.0 \"kb\"", 1.25, "1.3 kb"},
        {"", 0.5, "0.5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatFloat(c.pattern, c.value, fs), c.text) << c.pattern.toStdString();
}

TEST(SysUtils, Dates) {
    // Dates count days from 30 December 1899, so 1 January 1900 is 2.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_THROW(EncodeDate(2018, 2, 29), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);

    // The date is the whole part and the time a fraction of a day, which is why the two can be
    // added.
    const TDateTime t = EncodeDate(2018, 9, 7) + EncodeTime(13, 5, 9, 45);
    int y, m, d, h, n, s, z;
    DecodeDate(t, y, m, d);
    DecodeTime(t, h, n, s, z);
    // Binary cannot hold this fraction of a day exactly, so getting 45 milliseconds back depends
    // on rounding in the decoder.
    EXPECT_EQ(QList<int>({y, m, d, h, n, s, z}), QList<int>({2018, 9, 7, 13, 5, 9, 45}));
    EXPECT_EQ(DayOfWeek(t), 6);    // Friday, Sunday = 1
    EXPECT_EQ(DayOfTheWeek(t), 5); // Friday, Monday = 1
    EXPECT_EQ(DateTimeToQDateTime(t), QDateTime(QDate(2018, 9, 7), QTime(13, 5, 9, 45)));
    EXPECT_DOUBLE_EQ(QDateTimeToDateTime(DateTimeToQDateTime(t)), t);

    TFormatSettings fs;
    struct Case {
        QString pattern;
        QString text;
    };
    // In a pattern / and : stand for the separators in the settings, so dd/mm/yyyy prints dots by
    // default. An am/pm marker switches hours to the 12-hour clock, 13 becoming 01, and its letter
    // case is kept in the output.
    const Case cases[] = {
        {"dd.mm.yyyy hh:nn:ss", "07.09.2018 13:05:09"},
        {"dd/mm/yyyy", "07.09.2018"},
        {"yyyymmddhhnnss", "20180907130509"},
        {"hh:mm", "13:05"}, // m after h is minutes
        {"d/m/yy", "7.9.18"},
        {"h:n:s.zzz", "13:5:9.045"},
        {"'at' hh", "at 13"},
        {"\"dd\" dd", "dd 07"},
        {"ddd dddd", "Пт пятница"},
        {"mmm mmmm", "сен Сентябрь"},
        {"hh am/pm", "01 pm"},
        {"h:nn AM/PM", "1:05 PM"},
        {"c", "07.09.2018 13:05:09"},
        {"ddddd", "07.09.2018"},
        {"tt", "13:05:09"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDateTime(c.pattern, t, fs), c.text) << c.pattern.toStdString();
    fs.DateSeparator = QLatin1Char('-');
    fs.TimeSeparator = QLatin1Char('.');
    EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn", t, fs), "2018-09-07 13.05");
    // At midnight "c" writes the date alone.
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2018, 9, 7), fs), "07-09-2018");

    // The calls below take no settings, so the defaults are put in place for them.
    SettingsGuard guard;
    FormatSettings() = TFormatSettings();
    EXPECT_EQ(DateTimeToStr(t), "07.09.2018 13:05:09");
    EXPECT_EQ(DateToStr(t), "07.09.2018");
    EXPECT_EQ(StrToDate("07.09.2018"), EncodeDate(2018, 9, 7));
    EXPECT_DOUBLE_EQ(StrToDateTime(" 07.09.2018 13:05:09 "),
                     EncodeDate(2018, 9, 7) + EncodeTime(13, 5, 9, 0));
    // A time without a date has a day part of zero.
    EXPECT_DOUBLE_EQ(StrToDateTime("13:05"), EncodeTime(13, 5, 0, 0));
    // Refused in turn: a day the month lacks, trailing text, an empty string, the wrong separator
    // and an hour past 23.
    for (const char *bad : {"31.02.2018", "07.09.2018x", "", "7/9/2018", "07.09.2018 25:00"})
        EXPECT_THROW(StrToDateTime(bad), EConvertError) << bad;
    EXPECT_EQ(ConvertErrorOf([] { StrToDate("x"); }), "'x' is not a valid date");
}
