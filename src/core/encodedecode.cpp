/*
 * Scrambles bytes with a running key and wraps the result in Base64 so that it can be stored as
 * text; reading back undoes the two steps in reverse order.
 */
#include "core/encodedecode.h"

#include "core/base64.h"

namespace Korimo::EncodeDecode {

namespace {

// The sum is widened to 32 bits, where even the largest product fits, and the cast keeps the low
// 16.
quint16 NextKey(quint8 scrambled, quint16 key) {
    return quint16((quint32(scrambled) + key) * Multiplier + Addend);
}

} // namespace

QByteArray Scramble(const QByteArray &plain, quint16 key) {
    QByteArray out(plain.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const quint8 c = quint8(plain[i]) ^ quint8(key >> 8);
        key = NextKey(c, key);
        out[i] = char(c);
    }
    return out;
}

QByteArray Descramble(const QByteArray &scrambled, quint16 key) {
    QByteArray out(scrambled.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < scrambled.size(); ++i) {
        const quint8 c = quint8(scrambled[i]);
        out[i] = char(c ^ quint8(key >> 8));
        // Fed with the scrambled byte, as in Scramble, so both directions run through the same
        // keys.
        key = NextKey(c, key);
    }
    return out;
}

QString EncodeString(const QByteArray &value, quint16 key) {
    return Base64::Base64Encode(Scramble(value, key));
}

QByteArray DecodeString(const QString &text, quint16 key) {
    return Descramble(Base64::Base64Decode(text), key);
}

} // namespace Korimo::EncodeDecode
