#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace Korimo::Loaders {

// Byte-wise translation of single-byte text between the numbered code pages: 0 Windows,
// 1 DOS (CP866), 2 KOI8, 3 KOI8-U, 4 Windows-1251, 5 ISO 8859-2, 6 Windows-1250. Only bytes
// of 0x80 and above change; an empty text, equal pages or a pair without a table give the
// text unchanged, and bytes from the first zero byte on are never changed. Never fails.
QByteArray TranslateCodePage(QByteArrayView Text, quint8 FromCodePage, quint8 ToCodePage);

// The same for a text read as Windows-1251: its bytes are translated and read back, so that
// a field the file wrote in another code page comes out as the letters it meant.
QString TranslateCodePage(QStringView Text, quint8 FromCodePage, quint8 ToCodePage);

} // namespace Korimo::Loaders
