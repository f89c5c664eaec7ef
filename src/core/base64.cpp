/*
 * Each group of up to three bytes is packed into one integer and cut into 6-bit letters, and
 * decoding undoes this with the same shifts. The length of a short last group is carried only by
 * its character count, n bytes giving n + 1 characters, so both directions have to change
 * together.
 */
#include "core/base64.h"

#include <algorithm>

namespace Korimo::Base64 {

namespace {

const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

quint32 Decode(QChar c) {
    const char16_t u = c.unicode();
    if (u >= 'A' && u <= 'Z')
        return u - 'A';
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 26;
    if (u >= '0' && u <= '9')
        return u - '0' + 52;
    if (u == '+')
        return 62;
    if (u == '/')
        return 63;
    return 0;
}

} // namespace

QString Base64Encode(const QByteArray &bytes) {
    QString out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (qsizetype i = 0; i < bytes.size(); i += 3) {
        const qsizetype len = std::min<qsizetype>(3, bytes.size() - i);
        quint32 v = 0;
        // Without the quint8 cast a negative char would spread its sign bits over the neighbouring
        // bytes.
        for (qsizetype k = 0; k < len; ++k)
            v |= quint32(quint8(bytes[i + k])) << (8 * k);
        // The single byte 65 gives 65 & 63 = 1 and 65 >> 6 = 1, hence "BB".
        for (qsizetype k = 0; k <= len; ++k)
            out += QLatin1Char(Alphabet[(v >> (6 * k)) & 63]);
    }
    return out;
}

QByteArray Base64Decode(const QString &text) {
    QByteArray out;
    out.reserve(text.size() / 4 * 3 + 2);
    for (qsizetype i = 0; i < text.size(); i += 4) {
        const qsizetype len = std::min<qsizetype>(4, text.size() - i);
        quint32 v = 0;
        for (qsizetype k = 0; k < len; ++k)
            v |= Decode(text[i + k]) << (6 * k);
        for (qsizetype k = 0; k + 1 < len; ++k)
            out += char((v >> (8 * k)) & 255);
    }
    return out;
}

} // namespace Korimo::Base64
