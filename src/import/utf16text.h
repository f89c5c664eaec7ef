#pragma once

#include <QByteArrayView>
#include <QString>

namespace Korimo::Loaders {

// A whole file read as UTF-16 little-endian text: everything up to its end or its first NUL
// character, a byte-order mark at the start dropped and an odd last byte ignored. A file that
// cannot be read raises Rtl::EFOpenError. The text is read straight into the string, so the
// file is held once.
QString LoadUtf16TextFromFile(const QString &FileName);

// The same for bytes in memory.
QString Utf16TextFromBytes(QByteArrayView Bytes);

} // namespace Korimo::Loaders
