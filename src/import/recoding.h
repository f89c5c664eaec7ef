#pragma once

#include "platform/codepage/codepage.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

// Recoding of pages stored in UTF-8 without a byte-order mark, which the frame reads in
// Windows-1251: a line's characters go back to their Windows-1251 bytes and those bytes are
// decoded as UTF-8. A line is recoded only when every character has a Windows-1251 byte and
// those bytes are valid UTF-8; any other line (a Windows-1251 page, a page that had a
// byte-order mark) stays as read, so its letters are never turned into U+FFFD.
namespace Korimo::Loaders::Recoding {

// One line.
QString FromUtf8(const QString &line);
// One line given as its bytes in the encoding they were read in: the same result as
// FromUtf8 of the decoded line, without the round trip for Windows-1251 bytes.
QString FromUtf8(QByteArrayView bytes, Platform::TextEncoding encoding);
// The same written into Out, which keeps its room from one line to the next.
void FromUtf8(QByteArrayView bytes, Platform::TextEncoding encoding, QString &Out);

// True when the line holds "Р" or "С", the Windows-1251 readings of the lead bytes of most
// Cyrillic letters in UTF-8.
bool HoldsUtf8Cyrillic(QStringView line);

// The three forms of the readers: the whole text, each line by itself, and only the lines
// holding "Р" or "С". No UTF-8 sequence spans a line break, so the whole text is recoded
// line by line.
void WholeTextFromUtf8(QStringList &lines);
void EachLineFromUtf8(QStringList &lines);
void CyrillicLinesFromUtf8(QStringList &lines);

} // namespace Korimo::Loaders::Recoding
