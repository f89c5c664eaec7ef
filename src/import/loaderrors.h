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

} // namespace Korimo::Loaders::LoadErrors
