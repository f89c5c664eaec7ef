#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Keyed scrambler for the stored mail password: a running 16-bit key fed back with each
// scrambled byte. This is obfuscation, not encryption.
namespace Korimo::EncodeDecode {

// The default key of the mailing; the settings may hold another one.
constexpr quint16 DefaultKey = 47193;
constexpr quint16 Multiplier = 52845;
constexpr quint16 Addend = 22719;

QByteArray Scramble(const QByteArray &plain, quint16 key = DefaultKey);
QByteArray Descramble(const QByteArray &scrambled, quint16 key = DefaultKey);
// Base64Encode(Scramble(value, key)): what is written to the settings file.
QString EncodeString(const QByteArray &value, quint16 key = DefaultKey);
// Descramble(Base64Decode(text), key): what is read back.
QByteArray DecodeString(const QString &text, quint16 key = DefaultKey);

} // namespace Korimo::EncodeDecode
