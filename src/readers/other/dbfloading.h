#pragma once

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

// Seconds as a call's duration; outside 0 .. 4294967295 TxException "%s - неправильное
// значение "Продолжительность звонка"" with Text (cut) from Guid.
quint32 DurationInRange(qint64 Seconds, const QString &Text, const QString &Guid);

// The whole part of RecordNumber / Count * 100.
int RecordPercent(qint64 RecordNumber, qint64 Count);

} // namespace Korimo::Loaders::Other::DbfLoading
