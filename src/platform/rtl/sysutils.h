#pragma once

#include "platform/rtl/currency.h"
#include "platform/rtl/formatsettings.h"

#include <QDateTime>
#include <QString>

namespace Rtl {

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

// Integers
QString IntToStr(qint64 value);
QString IntToHex(qint64 value, int digits);
// Optional sign, decimal digits or "$"/"0x" hexadecimal, blanks around; else EConvertError
// "'%s' is not a valid integer value". StrToInt also rejects values outside 32 bits.
int StrToInt(const QString &text);
qint64 StrToInt64(const QString &text);
int StrToIntDef(const QString &text, int defaultValue);
qint64 StrToInt64Def(const QString &text, qint64 defaultValue);
bool TryStrToInt(const QString &text, int &value);
bool TryStrToInt64(const QString &text, qint64 &value);

// Floating point, with the decimal separator of the settings.
// General format, 15 significant digits: "1.5", "2", "1E20", "1E-5".
QString FloatToStr(double value);
QString FloatToStr(double value, const TFormatSettings &settings);
// Patterns of "0", "#", ".", ",", "E+"/"E-", quoted text and ";" sections.
QString FormatFloat(const QString &pattern, double value);
QString FormatFloat(const QString &pattern, double value, const TFormatSettings &settings);
QString FormatCurr(const QString &pattern, Currency value);
// Blanks around, optional sign, digits with the decimal separator, optional exponent;
// else EConvertError "'%s' is not a valid floating point value".
double StrToFloat(const QString &text);
double StrToFloat(const QString &text, const TFormatSettings &settings);
double StrToFloatDef(const QString &text, double defaultValue);
bool TryStrToFloat(const QString &text, double &value);
bool TryStrToFloat(const QString &text, double &value, const TFormatSettings &settings);

// Money
QString CurrToStr(Currency value);
QString CurrToStr(Currency value, const TFormatSettings &settings);
// EConvertError "'%s' is not a valid floating point value" when the text is no number.
Currency StrToCurr(const QString &text);
Currency StrToCurr(const QString &text, const TFormatSettings &settings);
Currency StrToCurrDef(const QString &text, Currency defaultValue);
bool TryStrToCurr(const QString &text, Currency &value);
bool TryStrToCurr(const QString &text, Currency &value, const TFormatSettings &settings);

// Dates
TDateTime EncodeDate(int year, int month, int day);         // EConvertError when invalid
TDateTime EncodeTime(int hour, int min, int sec, int msec); // EConvertError when invalid
bool TryEncodeDate(int year, int month, int day, TDateTime &value);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &value);
void DecodeDate(TDateTime value, int &year, int &month, int &day);
void DecodeTime(TDateTime value, int &hour, int &min, int &sec, int &msec);
TDateTime Now();
TDateTime Date();
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);
// 1 = Monday .. 7 = Sunday.
int DayOfTheWeek(TDateTime value);
TDateTime QDateTimeToDateTime(const QDateTime &value);
QDateTime DateTimeToQDateTime(TDateTime value);

// Patterns: d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz t tt
// c am/pm a/p ampm, "/" and ":" as the separators of the settings, quoted text.
// m after h or hh is minutes.
QString FormatDateTime(const QString &pattern, TDateTime value);
QString FormatDateTime(const QString &pattern, TDateTime value, const TFormatSettings &settings);
QString DateTimeToStr(TDateTime value);
QString DateToStr(TDateTime value);
QString TimeToStr(TDateTime value);
// Day, month and year in the order of ShortDateFormat, with DateSeparator; optional time
// with TimeSeparator. EConvertError "'%s' is not a valid date" (or "date and time").
TDateTime StrToDate(const QString &text);
TDateTime StrToDateTime(const QString &text);
bool TryStrToDate(const QString &text, TDateTime &value);
bool TryStrToDateTime(const QString &text, TDateTime &value);

} // namespace Rtl
