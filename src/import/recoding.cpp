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

// Where the first byte from 0x80 up stands, the size when none: eight bytes at a time.
qsizetype AsciiPrefix(QByteArrayView bytes) {
    const char *p = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, sizeof word);
        if (word & 0x8080808080808080ULL)
            break;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            break;
    return i;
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
        const qsizetype ascii = AsciiPrefix(bytes);
        if (ascii == bytes.size())
            return QString::fromLatin1(bytes.data(), bytes.size());
        // The ASCII bytes before are valid UTF-8 by themselves.
        if (CodePage::IsValidUtf8(bytes.sliced(ascii)))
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
