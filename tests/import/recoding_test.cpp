// Recoding of pages stored in UTF-8 without a byte-order mark.
#include "import/recoding.h"
#include "platform/codepage/codepage.h"

#include <gtest/gtest.h>

using Platform::CodePage;
using Platform::TextEncoding;
namespace Recoding = Korimo::Loaders::Recoding;

namespace {

// A line as the frame reads it: the bytes taken as Windows-1251.
QString AsRead(const QByteArray &bytes) {
    return CodePage::DecodeAnsi(bytes);
}

} // namespace

TEST(Recoding, OnlyValidUtf8LinesAreRecoded) {
    struct Case {
        const char *what;
        QString line;
        QString expected;
    };
    const QList<Case> cases = {
        // "И" is D0 98: the byte 0x98 survives the round trip.
        {"UTF-8", AsRead(QStringLiteral("Иванов Тел. ЁЖ").toUtf8()),
         QStringLiteral("Иванов Тел. ЁЖ")},
        {"ASCII", QStringLiteral("<td>9161234567</td>"), QStringLiteral("<td>9161234567</td>")},
        // Windows-1251 bytes that are no UTF-8 stay as read, never U+FFFD.
        {"Windows-1251", AsRead(CodePage::EncodeAnsi(QStringLiteral("Итого по абоненту:"))),
         QStringLiteral("Итого по абоненту:")},
        // A line of a page that had a byte-order mark: Cyrillic letters are no UTF-8 bytes.
        {"decoded already", QStringLiteral("Детализация"), QStringLiteral("Детализация")},
        // A character without a Windows-1251 byte keeps the line as it is.
        {"outside the code page", QStringLiteral("日 ") + AsRead(QByteArray("\xD0\x98")),
         QStringLiteral("日 ") + AsRead(QByteArray("\xD0\x98"))},
        {"empty", QString(), QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Recoding::FromUtf8(c.line), c.expected) << c.what;
        // The byte form gives the same as the text form.
        const QByteArray bytes = CodePage::EncodeAnsi(c.line);
        if (CodePage::DecodeAnsi(bytes) == c.line) {
            EXPECT_EQ(Recoding::FromUtf8(bytes, TextEncoding::Windows1251), c.expected) << c.what;
        }
    }
    EXPECT_EQ(Recoding::FromUtf8(QStringLiteral("Детализация").toUtf8(), TextEncoding::Utf8),
              QStringLiteral("Детализация"));
}

TEST(Recoding, ListFormsRecodeTheirLines) {
    const QString utf8Cyrillic = AsRead(QStringLiteral("Связь").toUtf8()); // holds "С"
    const QString utf8Latin = AsRead(QStringLiteral("café").toUtf8());     // "Г©", no Р or С
    const QString cp1251 = AsRead(CodePage::EncodeAnsi(QStringLiteral("Связь")));

    QStringList whole{utf8Cyrillic, utf8Latin, cp1251};
    Recoding::WholeTextFromUtf8(whole);
    EXPECT_EQ(whole, (QStringList{QStringLiteral("Связь"), QStringLiteral("café"),
                                  QStringLiteral("Связь")}));

    QStringList each{utf8Cyrillic, utf8Latin, cp1251};
    Recoding::EachLineFromUtf8(each);
    EXPECT_EQ(each, whole);

    QStringList some{utf8Cyrillic, utf8Latin, cp1251};
    Recoding::CyrillicLinesFromUtf8(some);
    EXPECT_EQ(some, (QStringList{QStringLiteral("Связь"), utf8Latin, QStringLiteral("Связь")}));
}

TEST(Recoding, ByteFormFindsANonAsciiByteAtEveryPlace) {
    // One byte of Windows-1251 letters (no UTF-8 alone) or a UTF-8 pair, at each place of
    // lines of ASCII around the lengths the bytes are looked at together.
    const QList<QByteArray> marks = {QByteArray("\xC0"), QByteArray("\xFF"),
                                     QByteArray("\xD0\x98"), QByteArray("\x80")};
    for (qsizetype length = 0; length <= 20; ++length)
        for (qsizetype p = 0; p <= length; ++p)
            for (const QByteArray &mark : marks) {
                QByteArray bytes(length, 'a');
                bytes.insert(p, mark);
                EXPECT_EQ(Recoding::FromUtf8(bytes, TextEncoding::Windows1251),
                          Recoding::FromUtf8(AsRead(bytes)))
                    << length << " at " << p << ": " << bytes.toHex().toStdString();
            }
}

// The bytes of a line recoded as the whole-line check and decoder answer: near misses of
// the two-byte sequences, longer sequences and stray bytes, at each place of the first and
// second sixteen bytes, with ASCII, another sequence or nothing after them.
TEST(Recoding, BytesRecodeAsTheWholeLineCheckAnswers) {
    const auto expected = [](const QByteArray &b) {
        return CodePage::IsValidUtf8(b) ? QString::fromUtf8(b) : CodePage::DecodeAnsi(b);
    };
    QList<QByteArray> pieces = {
        "\xD0\x98", "\xC2\x80", "\xDF\xBF", "\xC0\x80", "\xC1\xBF", "\xC2", "\xC2\x41",
        "\xC2\xC2\x80", "\xD0\xC0", "\x80", "\xBF\xD0\x98", "\xE0\xA0\x80", "\xE0\x80\x80",
        "\xED\x9F\xBF", "\xED\xA0\x80", "\xEF\xBB\xBF", "\xE2\x82", "\xF0\x90\x80\x80",
        "\xF0\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
        "\xFE", "\xFF", QByteArray("\0\xD0\x98\0", 4), "\xD0\x98\xD1\x8F\xE2\x84\x96",
    };
    for (int lead = 0x80; lead <= 0xFF; ++lead)
        for (const char next : {'\x7F', '\x80', '\xBF', '\xC0'})
            pieces << (QByteArray(1, char(lead)) + next);
    QString kept;
    for (const QByteArray &piece : pieces)
        for (int before = 0; before <= 17; ++before)
            for (const QByteArray &after : {QByteArray(), QByteArray("x"),
                                            QByteArray("12345678"), QByteArray("\xD0\x98z"),
                                            QByteArray(20, 'b')}) {
                const QByteArray line = QByteArray(before, 'a') + piece + after;
                EXPECT_EQ(Recoding::FromUtf8(line, TextEncoding::Windows1251), expected(line))
                    << line.toHex().constData();
                // The form that writes into a kept text, whatever the line before left in it.
                Recoding::FromUtf8(line, TextEncoding::Windows1251, kept);
                EXPECT_EQ(kept, expected(line)) << line.toHex().constData();
            }
}

// The kept text's room is written only when no other text shares it.
TEST(Recoding, KeptTextSharedWithAnotherIsLeftToIt) {
    QString kept = QStringLiteral("before, a longer text than the line");
    const QString other = kept;
    Recoding::FromUtf8(QByteArray("\xD0\x98x"), TextEncoding::Windows1251, kept);
    EXPECT_EQ(kept, QStringLiteral("Иx"));
    EXPECT_EQ(other, QStringLiteral("before, a longer text than the line"));
    Recoding::FromUtf8(QByteArray(), TextEncoding::Windows1251, kept);
    EXPECT_TRUE(kept.isEmpty());
}

// A line is recoded as its characters' Windows-1251 bytes read as UTF-8 say: every BMP
// character alone among ASCII, and the readings of UTF-8 words.
TEST(Recoding, EveryCharacterGoesBackToItsByte) {
    const auto expected = [](const QString &line) {
        QByteArray bytes;
        for (const QChar c : line) {
            unsigned char b = 0;
            if (!CodePage::ByteOf(TextEncoding::Windows1251, c, b))
                return line;
            bytes.append(char(b));
        }
        return CodePage::IsValidUtf8(bytes) ? QString::fromUtf8(bytes) : line;
    };
    QStringList lines;
    for (int c = 0; c < 0x10000; ++c)
        lines << QStringLiteral("a") + QChar(char16_t(c)) + QStringLiteral("b");
    for (const char *word : {"Жизнь", "ёЁ №5 €", "\xF0\x9F\x98\x80", "Р"})
        lines << AsRead(QByteArray(word)) << AsRead(QByteArray(word)) + QChar(0x0416);
    for (const QString &line : lines)
        ASSERT_EQ(Recoding::FromUtf8(line), expected(line))
            << QString::number(line[1].unicode(), 16).toStdString();
}
