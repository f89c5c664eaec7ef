#pragma once

#include <QByteArray>
#include <QString>

// Base64 alphabet with the bytes of a group combined least significant first and no "="
// padding; not readable by a standard Base64 decoder.
namespace Korimo::Base64 {

QString Base64Encode(const QByteArray &bytes);
// Characters outside the alphabet count as 0; a trailing group of one character is ignored.
QByteArray Base64Decode(const QString &text);

} // namespace Korimo::Base64
