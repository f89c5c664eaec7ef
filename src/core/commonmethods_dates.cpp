/*
 * Converts dates, weekdays, months and hours to texts and back, and decides what counts as working
 * time. Weekdays run from 1 (Monday) to 7 (Sunday), and the name tables are indexed by the number
 * minus one. The number-to-name functions for days, months and hours raise TxException out of
 * range, while the text lookups and IntToRome answer an unknown value with 0 or an empty string.
 * Working days and hours are asked of the object behind SetupValues(), which is shared by the
 * whole program; IsItHolyday does not consult it and uses weekends and a fixed table.
 */
#include "core/commonmethods.h"

#include "core/txexception.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"

#include <array>
#include <cmath>

using Korimo::Classes::Exceptions::TxException;

namespace Korimo::Classes::Common {

namespace {

const char *const kShortDays[] = {"пн", "вт", "ср", "чт", "пт", "сб", "вс"};
const char *const kFullDays[] = {"Понедельник", "Вторник", "Среда",      "Четверг",
                                 "Пятница",     "Суббота", "Воскресенье"};
const char *const kMonths[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                               "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
const char *const kMonthAbbr[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                  "jul", "aug", "sep", "oct", "nov", "dec"};
const char *const kRome[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X"};

// Digits only, as the fields of a call time must be.
int FieldValue(const QString &text, int pos, int len) {
    // The digit check has to come before toInt, which would also accept a sign or surrounding
    // blanks, so a field such as "+5" would pass for a month.
    const QString part = text.mid(pos, len);
    for (QChar ch : part)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            throw Rtl::EConvertError(
                Rtl::Format(QStringLiteral("'%s' is not a valid integer value"), {part}));
    return part.toInt();
}

// Defaults of the settings window: Monday to Friday, 09:00 to 18:00.
class TDefaultSetupValues : public ISetupValues {
public:
    bool WorkDay(int weekDay) const override { return weekDay >= 1 && weekDay <= 5; }
    // An hour number stands for the whole hour that it starts, so 17 covers 17:00 to 17:59 and the
    // day ends at 18:00.
    bool WorkHour(int hour) const override { return hour >= 9 && hour <= 17; }
    QColor DirectoryColor(QChar phoneType) const override {
        switch (phoneType.unicode()) {
        case 'S':
            return CommonMethods::IntToColor(15400938);
        case 'P':
            return CommonMethods::IntToColor(14811135);
        case 'K':
            return CommonMethods::IntToColor(16771818);
        default:
            return CommonMethods::IntToColor(16777215);
        }
    }
};

// Not owned. Null selects the built-in defaults, so an installed object must stay alive until
// another one or null is set.
const ISetupValues *gSetupValues = nullptr;

// Day of the year (1 = 1 January) of the holidays outside weekends, 2014 only.
const std::array<bool, 367> &Holidays2014() {
    // Sized 367 so that day numbers 1 to 366 index it directly; element 0 stays false. For example
    // 69 is 10 March: 31 days of January, 28 of February and 10 more.
    static const std::array<bool, 367> table = [] {
        std::array<bool, 367> t{};
        for (int d : {1, 2, 3, 6, 7, 8, 69, 121, 122, 129, 163, 164, 307, 308})
            t[size_t(d)] = true;
        return t;
    }();
    return table;
}

} // namespace

// Takes exactly 14 digits, yyyymmddhhnnss: "20140310153000" is 10 March 2014, 15:30:00. An empty
// string is not an error and gives 0; a failure while reading the fields is rethrown as
// TxException with the offending text in front.
Rtl::TDateTime CommonMethods::SQLDateTimeToDateTime(const QString &SQLDateTime) {
    if (SQLDateTime.isEmpty())
        return 0;
    try {
        if (SQLDateTime.size() != 14)
            throw TxException(QStringLiteral("Длина должна составлять 14 символов!"),
                              {QStringLiteral("{84B3CD27-51A4-4C1A-888E-A0D962802E30}")});
        const int year = FieldValue(SQLDateTime, 0, 4);
        const int month = FieldValue(SQLDateTime, 4, 2);
        const int day = FieldValue(SQLDateTime, 6, 2);
        const int hour = FieldValue(SQLDateTime, 8, 2);
        const int minute = FieldValue(SQLDateTime, 10, 2);
        const int second = FieldValue(SQLDateTime, 12, 2);
        const Rtl::TDateTime date = Rtl::EncodeDate(year, month, day);
        const Rtl::TDateTime time = Rtl::EncodeTime(hour, minute, second, 0);
        // In a TDateTime the time fraction counts away from zero even for days before the zero
        // date, so there it is subtracted: day -1 at 06:00 is -1.25, not -0.75.
        return date >= 0 ? date + time : date - time;
    } catch (const std::exception &e) {
        throw TxException(SQLDateTime + QStringLiteral(" не является правильной датой/временем: ") +
                              Rtl::ExceptionMessage(e),
                          {QStringLiteral("{E9521C1E-CE52-436A-8AE6-D1381AD18042}")}, &e);
    }
}

// Accepts the two-letter Russian names in either case; 0 means that the text is no weekday.
int CommonMethods::StrDayOfWeekToInt(const QString &S) {
    const QString s = S.toLower();
    for (int i = 0; i < 7; ++i)
        if (s == QString::fromUtf8(kShortDays[i]))
            return i + 1;
    return 0;
}

QString CommonMethods::IntToStrDayOfWeek(int D) {
    if (D < 1 || D > 7)
        throw TxException::CreateFmt(QStringLiteral("День %d не является днем недели!"), {D},
                                     {QStringLiteral("{60A6A7E3-2891-4A97-B132-5C5887C3EDA5}")});
    return QString::fromUtf8(kShortDays[D - 1]);
}

QString CommonMethods::DtToStrDayOfWeek(Rtl::TDateTime DT) {
    return IntToStrDayOfWeek(Rtl::DayOfTheWeek(DT));
}

QString CommonMethods::IntToDayOfWeekFull(int D) {
    if (D < 1 || D > 7)
        throw TxException::CreateFmt(QStringLiteral("День %d не является днем недели!"), {D},
                                     {QStringLiteral("{C9370C4F-1629-4B94-837D-DB96B197D8F1}")});
    return QString::fromUtf8(kFullDays[D - 1]);
}

QString CommonMethods::MonthByNum(int D) {
    if (D < 1 || D > 12)
        throw TxException::CreateFmt(QStringLiteral("Месяц %d неправильный!"), {D},
                                     {QStringLiteral("{1C4AF27D-BE24-4EEB-95B7-C109D8A5BC43}")});
    return QString::fromUtf8(kMonths[D - 1]);
}

// Maps a three-letter English month name in either case to its two-digit number, so "Mar" gives
// "03". An unknown name gives a null string.
QString CommonMethods::StrToMonth(const QString &S) {
    const QString s = S.toLower();
    for (int i = 0; i < 12; ++i)
        if (s == QLatin1String(kMonthAbbr[i]))
            return Rtl::Format(QStringLiteral("%.2d"), {i + 1});
    return QString();
}

// The range spans one hour, ending at minute 59: 9 gives "09:00 - 09:59".
QString CommonMethods::HoursDiapasonByNum(int H) {
    if (H < 0 || H > 23)
        throw TxException::CreateFmt(QStringLiteral("Время суток %d неправильное!"), {H},
                                     {QStringLiteral("{57D9DF2B-51CB-470A-81EE-FBC8D1450D7E}")});
    return Rtl::Format(QStringLiteral("%.2d:00 - %.2d:59"), {H, H});
}

QString CommonMethods::IntToRome(int Value) {
    if (Value < 1 || Value > 10)
        return QString();
    return QLatin1String(kRome[Value - 1]);
}

void CommonMethods::SetSetupValues(const ISetupValues *values) {
    gSetupValues = values;
}

// The pointer is looked up on each call, so a change made by SetSetupValues takes effect at the
// next question. The defaults object is static, which keeps the returned reference valid.
const ISetupValues &CommonMethods::SetupValues() {
    static const TDefaultSetupValues defaults;
    return gSetupValues ? *gSetupValues : defaults;
}

bool CommonMethods::IsWorkWeekDay(int WeekDay) {
    if (WeekDay < 1 || WeekDay > 7)
        throw TxException::CreateFmt(QStringLiteral("Номер дня недели %d неправильный!"), {WeekDay},
                                     {QStringLiteral("{8AAD1F71-BA6E-4656-8955-230DBFA7727C}")});
    return SetupValues().WorkDay(WeekDay);
}

bool CommonMethods::IsWorkHour(int Hour) {
    if (Hour < 0 || Hour > 23)
        throw TxException::CreateFmt(QStringLiteral("Время суток %d неправильное!"), {Hour},
                                     {QStringLiteral("{C4B9517D-F7F3-47F2-A264-9E93FC316FD2}")});
    return SetupValues().WorkHour(Hour);
}

// The hour is looked at only when the day is a working one. With the defaults, day 6 gives false
// before the hour is range-checked, whereas day 1 with hour 24 raises TxException.
bool CommonMethods::IsWorkWeekHour(int WeekDay, int Hour) {
    return IsWorkWeekDay(WeekDay) && IsWorkHour(Hour);
}

// Saturday and Sunday count in every year; the table adds weekday holidays for 2014 alone.
bool CommonMethods::IsItHolyday(Rtl::TDateTime DT) {
    if (Rtl::DayOfTheWeek(DT) >= 6)
        return true;
    int year = 0, month = 0, day = 0;
    Rtl::DecodeDate(DT, year, month, day);
    if (year != 2014)
        return false;
    // The difference of two dates is in whole days, and adding 1 makes 1 January day 1. For 10
    // March 2014 it is 68 + 1 = 69, which is marked in the table.
    const int dayOfYear =
        int(std::floor(Rtl::EncodeDate(year, month, day) - Rtl::EncodeDate(year, 1, 1))) + 1;
    return dayOfYear >= 1 && dayOfYear <= 366 && Holidays2014()[size_t(dayOfYear)];
}

} // namespace Korimo::Classes::Common
