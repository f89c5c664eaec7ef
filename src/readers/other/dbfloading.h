#pragma once

#include "platform/rtl/currency.h"
#include "readers/dbf/dbftable.h"

#include <QString>

#include <memory>

// What the two table readers of the group share: opening a call list and reading its fields.
namespace Korimo::Loaders::Other::DbfLoading {

// Sets the process-wide separators ".", ":" and "." and opens the table (logical values as
// true/false, dates stored year first). A missing file raises the file-open error that the
// text readers give, where the table alone would be empty.
std::unique_ptr<DbfTable::TDbfTable> OpenTable(const QString &FileName,
                                               DbfTable::TDecimalCharProperty DecimalCharacter);

// The field as text, trimmed.
QString PlainField(DbfTable::TDbfTable &Table, qint64 RecordNumber, int FieldNumber);
// The same for a field written in DOS Cyrillic (CP866), given in Windows-1251.
QString CyrillicField(DbfTable::TDbfTable &Table, qint64 RecordNumber, int FieldNumber);
// The text of a DOS Cyrillic field in Windows-1251.
QString FromDos(const QString &Text);

// The type of field FieldNumber, dftEmpty when the table has no such field: a reader checks
// once per table which of its fields the in-place readings below may take.
DbfTable::TDbfFieldType FieldType(const DbfTable::TDbfTable &Table, int FieldNumber);

// A Character field's text written into Out, in the room it holds: what PlainField gives, or
// CyrillicField when Dos. The field must be of Character type.
void CharacterInto(DbfTable::TDbfTable &Table, qint64 RecordNumber, int FieldNumber, bool Dos,
                   QString &Out);

// The bytes of a Numeric or Float field when they are blanks, ASCII digits, "." and one or
// more digits after it, blanks (with the process-wide decimal separator "."): the digits and
// the point alone, Whole the count of digits before it. False for anything else.
bool PlainAmount(QByteArrayView Raw, QByteArrayView &Digits, qsizetype &Whole);

// A plain amount (PlainAmount) of at most 15 digits and 4 decimals as money: what
// CommonMethods::MyStrToFloat gives for the field's text. False for any other bytes.
bool PlainMoney(QByteArrayView Raw, Rtl::Currency &Money);

// A Date field's text "DD.MM.YYYY" (dates stored year first) written into Out, in the room it
// holds: what PlainField gives. The field must be of Date type.
void DateInto(DbfTable::TDbfTable &Table, qint64 RecordNumber, int FieldNumber, QString &Out);

// Seconds as a call's duration; outside 0 .. 4294967295 TxException "%s - неправильное
// значение "Продолжительность звонка"" with Text (cut) from Guid.
quint32 DurationInRange(qint64 Seconds, const QString &Text, const QString &Guid);

// The whole part of RecordNumber / Count * 100.
int RecordPercent(qint64 RecordNumber, qint64 Count);

} // namespace Korimo::Loaders::Other::DbfLoading
