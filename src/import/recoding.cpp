#include "import/recoding.h"

#include <cstring>

namespace Korimo::Loaders::Recoding {

using Platform::CodePage;
using Platform::TextEncoding;

namespace {

bool IsAscii(QStringView line) {
    for (const QChar c : line)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Eight bytes at a time.
bool IsAscii(QByteArrayView bytes) {
    const char *p = bytes.data();
    qsizetype n = bytes.size();
    for (; n >= 8; p += 8, n -= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; n > 0; ++p, --n)
        if (static_cast<unsigned char>(*p) >= 0x80)
            return false;
    return true;
}

} // namespace

QString FromUtf8(const QString &line) {
    if (IsAscii(line))
        return line;
    QByteArray bytes;
    bytes.reserve(line.size());
    for (const QChar c : line) {
        unsigned char b = 0;
        if (!CodePage::ByteOf(TextEncoding::Windows1251, c, b))
            return line;
        bytes.append(char(b));
    }
    if (!CodePage::IsValidUtf8(bytes))
        return line;
    return QString::fromUtf8(bytes);
}

QString FromUtf8(QByteArrayView bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Windows1251) {
        if (IsAscii(bytes))
            return QString::fromLatin1(bytes.data(), bytes.size());
        if (CodePage::IsValidUtf8(bytes))
            return QString::fromUtf8(bytes.data(), bytes.size());
        return CodePage::DecodeAnsi(bytes);
    }
    return FromUtf8(CodePage::Decode(bytes, encoding));
}

bool HoldsUtf8Cyrillic(QStringView line) {
    return line.contains(QChar(0x0420)) || line.contains(QChar(0x0421));
}

void WholeTextFromUtf8(QStringList &lines) {
    EachLineFromUtf8(lines);
}

void EachLineFromUtf8(QStringList &lines) {
    for (QString &line : lines)
        line = FromUtf8(line);
}

void CyrillicLinesFromUtf8(QStringList &lines) {
    for (QString &line : lines)
        if (HoldsUtf8Cyrillic(line))
            line = FromUtf8(line);
}

} // namespace Korimo::Loaders::Recoding
