/*
 * Checks that little-endian UTF-16 text is decoded up to the first zero code unit, with the same
 * result from a file and from bytes in memory.
 */
#include "import/utf16text.h"
#include "platform/rtl/exception.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

using Korimo::Loaders::LoadUtf16TextFromFile;

TEST(Utf16Text, ReadsLittleEndianUpToTheFirstNul) {
    struct Case {
        QByteArray bytes;
        QString text;
    };
    // The literal is split before c because a hex escape swallows any hex digits after it, so
    // \x04c would be one escape. The length of 6 keeps the last zero byte.
    const QByteArray abc = QByteArray("\x30\x04\x31\x04"
                                      "c\0",
                                      6); // "абc"
    const Case cases[] = {
        {abc, QStringLiteral("абc")},
        {QByteArray("\xff\xfe", 2) + abc, QStringLiteral("абc")},            // mark dropped
        {abc + QByteArray("\0\0x\0", 4), QStringLiteral("абc")},             // after a NUL
        {abc + QByteArray("y", 1), QStringLiteral("абc")},                   // odd last byte
        {QByteArray("\0\0a\0", 4), QString()},                               // NUL first
        {QByteArray("a\0b\0c\0d\0e\0\0\0f\0", 14), QStringLiteral("abcde")}, // past a word
        {QByteArray("a\0b\0c\0d\0e\0f\0g\0h\0\0\0", 18), QStringLiteral("abcdefgh")},
        {QByteArray(), QString()},
        {QByteArray("\xfe\xff\0a", 4), QString(QChar(0xFFFE)) + QChar(0x6100)}, // no LE mark
    };
    TestKit::FixtureDir dir;
    // n is raised before the checks run, so a failure in the first case prints 1, not 0.
    int n = 0;
    for (const Case &c : cases) {
        const QString path = dir.WriteBytes(QStringLiteral("page%1.html").arg(n++), c.bytes);
        EXPECT_EQ(LoadUtf16TextFromFile(path), c.text) << n;
        EXPECT_EQ(Korimo::Loaders::Utf16TextFromBytes(c.bytes), c.text) << n;
    }
    EXPECT_THROW(LoadUtf16TextFromFile(dir.Path(QStringLiteral("missing.html"))), Rtl::EFOpenError);
}
