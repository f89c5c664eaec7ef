#pragma once

#include <QString>

#include <exception>

// Error reports of the readers beside TCustomLoader::ShowLoadError: the box that names no
// file, and the form that raises instead of showing a box.
namespace Korimo::Loaders::LoadErrors {

// "Ошибка во время загрузки файла , строка <Line>:\r\n"
QString TextWithoutFileName(int Line);
// The error box (error icon, OK): TextWithoutFileName followed by the message of e.
void ShowWithoutFileName(int Line, const std::exception &e);

// Raises a TxException whose text is TCustomLoader::LoadErrorText(FileName, Line) followed
// by the message of e, with e as the inner exception (whose message the exception appends
// after it again); guid names the reader's raise site.
[[noreturn]] void Raise(const QString &FileName, int Line, const std::exception &e,
                        const QString &guid);

// Whether an error that left a reader's LoadDetail is about the file it read: raised on purpose
// by the reader or by the reading of the file (the program's own exceptions, a file that cannot
// be opened or read, a text that is no number). Not so when anything in its chain of causes is
// a fault of the program or of the storage (a database error, lack of memory, a list index or
// range, an exception from outside the run-time family): that stays an unexpected error.
bool IsFileError(const std::exception &e);

// The text of the load-error box for such an error: "Ошибка во время загрузки файла \"<file>\":"
// unless the reader's own text names the file already, then what each link of the chain says,
// once, without the raise sites' GUIDs.
QString FileErrorText(const QString &FileName, const std::exception &e);

} // namespace Korimo::Loaders::LoadErrors
