/*
 * Pins down the program's own Base64 form and the keyed scrambler whose output EncodeString turns
 * into text. Fixed pairs hold the exact output, and seeded random bytes check that decoding undoes
 * encoding at many lengths. Scrambling and descrambling need the same key, and leaving it out
 * means DefaultKey.
 */
#include "core/base64.h"
#include "core/encodedecode.h"

#include <gtest/gtest.h>

#include <random>

using namespace Korimo::Base64;
using namespace Korimo::EncodeDecode;

TEST(Base64, LowestBitsFirstWithoutPadding) {
    struct Case {
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {QByteArray(), ""},         {QByteArray(1, '\0'), "AA"}, {QByteArray(3, '\0'), "AAAA"},
        {QByteArray("\x01"), "BA"}, // standard Base64 would give "AQ=="
        {QByteArray("\xFF"), "/D"}, {QByteArray("abc"), "hJ2Y"}, {QByteArray("abcd"), "hJ2YkB"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Base64Encode(c.bytes), c.text) << c.text.toStdString();
        EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text.toStdString();
    }
    // A trailing group of one character gives no byte; characters outside the alphabet are 0.
    EXPECT_EQ(Base64Decode("hJ2YB"), QByteArray("abc"));
    EXPECT_EQ(Base64Decode("B"), QByteArray());
    EXPECT_EQ(Base64Decode("B*"), QByteArray("\x01"));
    EXPECT_EQ(Base64Decode("=Ж"), QByteArray(1, '\0'));

    std::mt19937 rng(7);
    for (int len = 0; len <= 16; ++len) {
        QByteArray bytes;
        for (int i = 0; i < len; ++i)
            bytes += char(rng() & 0xFF);
        EXPECT_EQ(Base64Decode(Base64Encode(bytes)), bytes) << len;
        // Three bytes take four characters, and a rest of one or two bytes takes one more than its
        // count: 5 bytes give 4 + 3 = 7.
        EXPECT_EQ(Base64Encode(bytes).size(), len / 3 * 4 + (len % 3 ? len % 3 + 1 : 0));
    }
}

TEST(Scrambler, RoundTripsAndDependsOnTheKey) {
    EXPECT_EQ(Scramble(QByteArray()), QByteArray());
    EXPECT_EQ(Descramble(QByteArray()), QByteArray());
    EXPECT_EQ(EncodeString(QByteArray()), "");
    EXPECT_EQ(DecodeString(""), QByteArray());

    // Fixed vectors: what a settings file holds for these passwords with the default key.
    EXPECT_EQ(EncodeString("Qwerty12"), "pLyiZ1St/0C");
    EXPECT_EQ(EncodeString("\xCF\xE0\xF0\xEE\xEB\xFC"), "3lYyvSAu"); // "Пароль" in Windows-1251
    EXPECT_EQ(DecodeString("pLyiZ1St/0C"), QByteArray("Qwerty12"));
    EXPECT_EQ(EncodeString("Qwerty12", DefaultKey), EncodeString("Qwerty12"));

    std::mt19937 rng(11);
    // Includes both ends of the 16-bit key range.
    for (quint16 key : {quint16(0), quint16(1), quint16(0xFFFF), DefaultKey, quint16(12345)}) {
        for (int len = 0; len <= 40; len += 7) {
            QByteArray plain;
            for (int i = 0; i < len; ++i)
                plain += char(rng() & 0xFF);
            const QByteArray s = Scramble(plain, key);
            EXPECT_EQ(s.size(), plain.size());
            EXPECT_EQ(Descramble(s, key), plain) << key;
            EXPECT_EQ(DecodeString(EncodeString(plain, key), key), plain) << key;
            // The result depends on nothing but bytes and key, which is what makes the fixed
            // vectors possible.
            EXPECT_EQ(Scramble(plain, key), s);
        }
    }

    const QByteArray plain("secret password");
    const QByteArray a = Scramble(plain, 0x1234), b = Scramble(plain, 0x4321);
    // Holds for this text and these two keys; other pairs may well agree in some positions.
    for (qsizetype i = 0; i < plain.size(); ++i)
        EXPECT_NE(a[i], b[i]) << i;
    EXPECT_NE(DecodeString(EncodeString(plain, 0x1234), 0x4321), plain);
}
