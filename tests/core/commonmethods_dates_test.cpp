/*
 * Checks the date and calendar helpers: reading 14-digit timestamps, naming weekdays, months and
 * hours, and telling working time and holidays. Bad arguments raise TxException, and the tests
 * identify the place of the error by the GUIDs it carries, not only by its text. Working days and
 * hours come from an ISetupValues object registered through SetSetupValues, or from built-in
 * defaults when null is registered. That registration is shared by the whole process, so the
 * calendar tests set it themselves and leave null behind.
 */
#include "core/commonmethods.h"
#include "core/txexception.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Common::ISetupValues;
using Korimo::Classes::Exceptions::TxException;

namespace {

// Carried by each failed timestamp conversion. A wrong length adds kLengthGuid in front of it.
const QString kWrapGuid = "{E9521C1E-CE52-436A-8AE6-D1381AD18042}";
const QString kLengthGuid = "{84B3CD27-51A4-4C1A-888E-A0D962802E30}";

// The result is a day number plus a fraction for the time. The empty text gives 0.0 and does not
// raise; that is also the value of 30 December 1899, so the two cannot be told apart afterwards.
TEST(CommonMethodsDates, SqlDateTimeReadsFourteenDigits) {
    const Rtl::TDateTime dt = CommonMethods::SQLDateTimeToDateTime("20140307235959");
    EXPECT_DOUBLE_EQ(dt, Rtl::EncodeDate(2014, 3, 7) + Rtl::EncodeTime(23, 59, 59, 0));
    EXPECT_EQ(Rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", dt), "2014-03-07 23:59:59");
    EXPECT_EQ(CommonMethods::SQLDateTimeToDateTime(""), 0.0);
    EXPECT_DOUBLE_EQ(CommonMethods::SQLDateTimeToDateTime("18991230000000"), 0.0);
}

// The length is checked before the digits: "2014-3-7 23:59" has 14 characters and so fails only in
// the conversion, with one GUID. A text of 13 or 15 characters fails earlier, and its error is
// wrapped, which gives two.
TEST(CommonMethodsDates, SqlDateTimeBadInputRaisesItsGuid) {
    struct Case {
        QString text;
        QStringList guids;
    };
    const std::vector<Case> cases = {
        {"20140230000000", {kWrapGuid}},               // 30 February
        {"20140307245959", {kWrapGuid}},               // hour 24
        {"20140307236059", {kWrapGuid}},               // minute 60
        {"2014030a235959", {kWrapGuid}},               // not a digit
        {"2014-3-7 23:59", {kWrapGuid}},               // 14 characters, not digits
        {"2014030723595", {kLengthGuid, kWrapGuid}},   // 13 characters
        {"201403072359590", {kLengthGuid, kWrapGuid}}, // 15 characters
        {"Дата", {kLengthGuid, kWrapGuid}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        try {
            CommonMethods::SQLDateTimeToDateTime(c.text);
            ADD_FAILURE() << "no exception";
        } catch (const TxException &e) {
            // The order counts as well: the inner length error comes first, then the wrapper.
            EXPECT_EQ(e.GUIDs(), c.guids);
            EXPECT_TRUE(e.Message().contains(c.text + " не является правильной датой/временем: "));
            if (c.guids.size() == 2) {
                EXPECT_TRUE(e.Message().contains("Длина должна составлять 14 символов!"));
            }
            // The cause follows: the length error, or the conversion error.
            EXPECT_TRUE(e.Message().contains(c.guids.size() == 2 ? kLengthGuid
                                                                 : "Internal EConvertError:"));
        }
    }
}

TEST(CommonMethodsDates, WeekdayMonthAndHourNames) {
    // Weekdays run from Monday as 1 to Sunday as 7. Russian two-letter names are taken in any
    // case, and anything else gives 0 without an error.
    EXPECT_EQ(CommonMethods::StrDayOfWeekToInt("ПН"), 1);
    EXPECT_EQ(CommonMethods::StrDayOfWeekToInt("Ср"), 3);
    EXPECT_EQ(CommonMethods::StrDayOfWeekToInt("вс"), 7);
    EXPECT_EQ(CommonMethods::StrDayOfWeekToInt("mo"), 0);
    EXPECT_EQ(CommonMethods::StrDayOfWeekToInt("понедельник"), 0);
    EXPECT_EQ(CommonMethods::IntToStrDayOfWeek(1), "пн");
    EXPECT_EQ(CommonMethods::IntToStrDayOfWeek(7), "вс");
    EXPECT_EQ(CommonMethods::IntToDayOfWeekFull(3), "Среда");
    EXPECT_EQ(CommonMethods::IntToDayOfWeekFull(7), "Воскресенье");
    EXPECT_EQ(CommonMethods::DtToStrDayOfWeek(Rtl::EncodeDate(2014, 3, 10)), "пн");
    EXPECT_EQ(CommonMethods::DtToStrDayOfWeek(Rtl::EncodeDate(2014, 3, 9)), "вс");
    EXPECT_EQ(CommonMethods::MonthByNum(1), "Январь");
    EXPECT_EQ(CommonMethods::MonthByNum(12), "Декабрь");
    // Months are read from three-letter English names in any case and returned as two digits.
    // Neither a trailing blank nor a full name is accepted, and both give an empty text.
    EXPECT_EQ(CommonMethods::StrToMonth("MaY"), "05");
    EXPECT_EQ(CommonMethods::StrToMonth("dec"), "12");
    EXPECT_EQ(CommonMethods::StrToMonth("May "), "");
    EXPECT_EQ(CommonMethods::StrToMonth("january"), "");
    EXPECT_EQ(CommonMethods::HoursDiapasonByNum(7), "07:00 - 07:59");
    EXPECT_EQ(CommonMethods::HoursDiapasonByNum(23), "23:00 - 23:59");
    // Roman numerals are given for 1 to 10. Just outside, at 0 and 11, the result is empty, unlike
    // the helpers in the next test, which raise.
    EXPECT_EQ(CommonMethods::IntToRome(4), "IV");
    EXPECT_EQ(CommonMethods::IntToRome(10), "X");
    EXPECT_EQ(CommonMethods::IntToRome(0), "");
    EXPECT_EQ(CommonMethods::IntToRome(11), "");
}

// Each call is stored as a function, so that one loop can run helpers with different signatures
// and catch what they raise. IsWorkHour and IsWorkWeekHour report a bad hour under the same GUID.
TEST(CommonMethodsDates, OutOfRangeArgumentsRaiseTheirGuids) {
    struct Case {
        const char *what;
        std::function<void()> call;
        QString guid;
        QString message;
    };
    const std::vector<Case> cases = {
        {"IntToStrDayOfWeek", [] { CommonMethods::IntToStrDayOfWeek(0); },
         "{60A6A7E3-2891-4A97-B132-5C5887C3EDA5}", "День 0 не является днем недели!"},
        {"IntToDayOfWeekFull", [] { CommonMethods::IntToDayOfWeekFull(8); },
         "{C9370C4F-1629-4B94-837D-DB96B197D8F1}", "День 8 не является днем недели!"},
        {"MonthByNum", [] { CommonMethods::MonthByNum(13); },
         "{1C4AF27D-BE24-4EEB-95B7-C109D8A5BC43}", "Месяц 13 неправильный!"},
        {"HoursDiapasonByNum", [] { CommonMethods::HoursDiapasonByNum(-1); },
         "{57D9DF2B-51CB-470A-81EE-FBC8D1450D7E}", "Время суток -1 неправильное!"},
        {"IsWorkWeekDay", [] { CommonMethods::IsWorkWeekDay(0); },
         "{8AAD1F71-BA6E-4656-8955-230DBFA7727C}", "Номер дня недели 0 неправильный!"},
        {"IsWorkHour", [] { CommonMethods::IsWorkHour(24); },
         "{C4B9517D-F7F3-47F2-A264-9E93FC316FD2}", "Время суток 24 неправильное!"},
        {"IsWorkWeekHour", [] { CommonMethods::IsWorkWeekHour(1, 24); },
         "{C4B9517D-F7F3-47F2-A264-9E93FC316FD2}", "Время суток 24 неправильное!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const TxException &e) {
            // Exactly one GUID is expected, so the error must arrive without a wrapper around it.
            EXPECT_EQ(e.GUIDs(), QStringList{c.guid});
            EXPECT_TRUE(e.Message().contains(c.message)) << e.Message().toStdString();
        }
    }
}

// Settings whose working days and hours are plain sets, which a test can change while the object
// is registered.
class FakeSetup : public ISetupValues {
public:
    std::set<int> days, hours;
    bool WorkDay(int weekDay) const override { return days.count(weekDay) > 0; }
    bool WorkHour(int hour) const override { return hours.count(hour) > 0; }
    // The interface requires a colour, but the calendar tests do not depend on it.
    QColor DirectoryColor(QChar) const override { return Qt::black; }
};

// Null selects the defaults. An hour stands for the 60 minutes that begin with it, so the last
// working hour, 17, carries the day up to six o'clock.
TEST(CommonMethodsCalendar, DefaultsAreMondayToFridayNineToSix) {
    CommonMethods::SetSetupValues(nullptr);
    for (int d = 1; d <= 7; ++d)
        EXPECT_EQ(CommonMethods::IsWorkWeekDay(d), d <= 5) << d;
    for (int h = 0; h <= 23; ++h)
        EXPECT_EQ(CommonMethods::IsWorkHour(h), h >= 9 && h <= 17) << h;
}

// The helpers ask the registered object each time instead of keeping its answers. The day is asked
// first: on day 6, a day off, the impossible hour 99 gives false and is not even checked.
TEST(CommonMethodsCalendar, ReadsTheSettingsAtEveryCall) {
    FakeSetup setup;
    setup.days = {1, 2, 3, 4, 5};
    setup.hours = {10};
    CommonMethods::SetSetupValues(&setup);
    struct Case {
        int day, hour;
        bool work;
    };
    const std::vector<Case> cases = {
        {1, 10, true},  {1, 9, false},  {5, 10, true},
        {6, 10, false}, {7, 10, false}, {6, 99, false}, // the hour is not asked on a day off
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommonMethods::IsWorkWeekHour(c.day, c.hour), c.work) << c.day << " " << c.hour;
    // Changed without registering again, and the very next call must see it.
    setup.days.insert(6);
    EXPECT_TRUE(CommonMethods::IsWorkWeekHour(6, 10));
    // The same arguments gave false above. Now that day 6 is a working day the hour is looked at,
    // and 99 raises.
    EXPECT_THROW(CommonMethods::IsWorkWeekHour(6, 99), TxException);
    // The registered object is a local of this test, so it has to be unregistered before it goes
    // out of scope.
    CommonMethods::SetSetupValues(nullptr);
}

// Saturdays and Sundays are holidays in any year. Other holidays are known by their day number
// within 2014 only: 10 March 2014 is day 31 + 28 + 10 = 69 and counts, while 10 March 2015 has the
// same number and does not. Day 1 of 2013 is likewise an ordinary Tuesday.
TEST(CommonMethodsCalendar, Holidays) {
    struct Case {
        int y, m, d;
        bool holiday;
    };
    const std::vector<Case> cases = {
        {2014, 1, 4, true},    // Saturday
        {2014, 1, 1, true},    // day 1
        {2014, 1, 9, false},   // Thursday, day 9
        {2014, 3, 10, true},   // Monday, day 69
        {2014, 3, 11, false},  // day 70
        {2014, 5, 1, true},    // day 121
        {2014, 11, 3, true},   // day 307
        {2014, 11, 4, true},   // day 308
        {2014, 11, 5, false},  // day 309
        {2014, 12, 31, false}, // Wednesday
        {2015, 3, 10, false},  // day 69 of another year
        {2015, 3, 14, true},   // Saturday
        {2013, 1, 1, false},   // Tuesday
        {2024, 12, 29, true},  // Sunday
    };
    // The added 0.75 makes it six in the evening, so a time of day in the value must not change
    // the answer.
    for (const auto &c : cases)
        EXPECT_EQ(CommonMethods::IsItHolyday(Rtl::EncodeDate(c.y, c.m, c.d) + 0.75), c.holiday)
            << c.y << "-" << c.m << "-" << c.d;
}

} // namespace
