#pragma once

#include "platform/codepage/codepage.h"
#include "platform/excel/excelvalue.h"
#include "platform/rtl/currency.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <initializer_list>

// Field routines that the Rostelecom readers share.
namespace Korimo::Loaders::Rostelecom::Common {

// Sets the process-wide date separator "-", time separator "." and decimal separator ".".
void SetSeparators();

// The whole-minute count as seconds; a text that is no integer raises the conversion error, a
// count whose seconds leave the unsigned 32 bits raises TxException naming the text.
quint32 MinutesToSeconds(QStringView Minutes, const QString &RangeGuid);

// The text read as a floating-point number with the process-wide decimal separator, as money
// to the nearest ten-thousandth; no number raises the conversion error, a value beyond the
// money range raises Rtl::EConvertError naming the text.
Rtl::Currency FloatToMoney(QStringView Text);
// The same with the process-wide decimal separator looked up once by the caller.
Rtl::Currency FloatToMoney(QStringView Text, QChar Separator);

// The text when it is a whole number of 64 bits, else TxException "%s неверная дата и время"
// (the text cut) raised from the site Guid.
QString CheckedCallTime(const QString &CallTime, const QString &Text, const QString &Guid);

// A line of DOS Cyrillic text as a line source gives it (Windows-1251 bytes, or UTF-8 after a
// byte-order mark), read and translated from code page 866 to Windows-1251 the way
// TranslateCodePage 1 -> 0 does it; Trimmed first drops the blanks and control characters at
// both ends.
QString FromDos(QByteArrayView Raw, Platform::TextEncoding Encoding, bool Trimmed);
// The same into Out, whose room a reader keeps from line to line.
void FromDos(QByteArrayView Raw, Platform::TextEncoding Encoding, bool Trimmed, QString &Out);

// The parts joined when each is made of the ASCII digits alone, else a null text: a call time
// built this way needs none of the checks of a text cut into pieces.
QString JoinDigits(std::initializer_list<QStringView> Parts);
// The same written into Out in the room it holds (Types::SetText); false, Out unchanged, when
// a part holds anything but digits.
bool JoinDigits(std::initializer_list<QStringView> Parts, QString &Out);

// Whether the line's bytes hold the word's bytes anywhere (a short line: a plain scan).
bool HasBytes(QByteArrayView Line, QByteArrayView Word);

// False when no part of the line reads "dd.dd", blanks, a time of one or two digits before
// ":" and two after, blanks, digits, "." and two digits (ASCII digits, blanks U+0020): a line
// without it holds no call of the printed layout "number dd.mm h:mm cost".
bool MayHoldShortCall(QStringView Line);

// The last 10 characters of a text (the whole text when shorter).
inline QString Last10(const QString &Text) {
    return Text.right(10);
}

// The percentage P of the line at Index of Count lines: the whole part of Index / Count * 100.
inline int Percent(qint64 Index, qint64 Count) {
    return Count > 0 ? int(Index * 100 / Count) : 0;
}

// A cell as the workbook layouts expect it: a date held as a value "dd.mm.yy", a time of day
// held as a value "hh:nn:ss" (AsTime), any other cell its text.
QString CellText(const Platform::TValueMatrix &Matrix, int Row, int Col, bool AsTime);

// The year of a call on day.month when the bill names none: the latest year that does not put
// the call after today (a December call loaded in January is last year's). 29 February takes
// the latest leap year.
int YearNotAfterToday(int Month, int Day);

} // namespace Korimo::Loaders::Rostelecom::Common
