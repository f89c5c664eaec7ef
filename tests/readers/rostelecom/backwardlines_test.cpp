// Reading a text from its last line up gives the line source's lines, in reverse.

#include "core/commonmethods.h"
#include "import/codepagetranslation.h"
#include "import/textlines.h"
#include "platform/rtl/exception.h"
#include "readers/rostelecom/backwardlines.h"
#include "readers/rostelecom/common.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

#include <random>

using Korimo::Loaders::TTextLines;
using Korimo::Loaders::Rostelecom::TBackwardLines;

namespace {

// Checks a reader that walks a text from its last line to its first against the one that reads it
// forwards, and checks the decoding of DOS lines. Forward and Backward both return a file's lines
// in file order, so the two lists compare directly. The block size and the line bound are static
// settings, so a test sets them before it loads a file and sets them to 0 afterwards. Random texts
// come from generators with fixed seeds, so a failing text comes up again on the next run.
QStringList Forward(const QString &file) {
    TTextLines lines;
    lines.LoadFromFile(file, false);
    return lines.ToStringList();
}

// Prepending each decoded line turns the backward walk into file order. The count is read straight
// after loading, before any line is taken.
QStringList Backward(const QString &file, qsizetype *count = nullptr) {
    TBackwardLines lines;
    lines.LoadFromFile(file);
    if (count)
        *count = lines.Count();
    QStringList out;
    QByteArrayView line;
    qsizetype expected = lines.Count();
    while (lines.Previous(line)) {
        // Index must fall by one with each line and begin at the count less one: for three lines
        // it gives 2, 1, 0.
        EXPECT_EQ(lines.Index(), --expected);
        out.prepend(lines.Decode(line));
    }
    // Once the first line has been given, a further call must still return false and not start
    // over.
    EXPECT_FALSE(lines.Previous(line));
    return out;
}

// The destructor sets 0, not the size that held before, so an outer scope's size does not come
// back when an inner one ends. It also runs when an ASSERT leaves the test early.
struct BlockScope {
    explicit BlockScope(qsizetype bytes) { TBackwardLines::SetBlockBytes(bytes); }
    ~BlockScope() { TBackwardLines::SetBlockBytes(0); }
};

} // namespace

TEST(RostelecomBackwardLines, GiveTheLineSourceLinesInReverseWhateverTheBlocks) {
    // Texts with zero bytes inside carry an explicit length, as the plain literal would end at the
    // first zero.
    const QByteArray texts[] = {
        "",
        "a",
        "\n",
        "\r",
        "\r\n",
        "\n\n",
        "\r\r\n",
        "a\r\nb\r\n",
        "a\rb\nc\r\nd",
        "a\r\n\r\n\rb\n\r",
        "first\r\nsecond\r\n\r\nfourth\rfifth\n",
        "\xEF\xBB\xBFutf-8 \xD0\xB0\r\n\xD0\xB1\r\n",
        "\xEF\xBB\xBF",
        QByteArray("\xFF\xFE"
                   "a\0\r\0\n\0b\0\r\0",
                   12),
        QByteArray("nul\0inside\r\nline", 17),
    };
    TestKit::FixtureDir dir;
    // Blocks of 1, 2 and 3 bytes put edges inside "\r\n" and inside the three-byte UTF-8 mark,
    // while 1 << 20 holds each of these texts whole.
    for (const qsizetype block : {1, 2, 3, 7, 1 << 20}) {
        BlockScope scope(block);
        for (const QByteArray &text : texts) {
            const QString file = dir.WriteBytes(QStringLiteral("t.txt"), text);
            qsizetype count = 0;
            const QStringList backward = Backward(file, &count);
            const QStringList forward = Forward(file);
            EXPECT_EQ(backward, forward) << block << " " << text.toHex().toStdString();
            EXPECT_EQ(count, forward.size());
        }
    }
    // Random texts of breaks and letters, across block edges.
    std::mt19937 random(866);
    // There is no closing zero in this array, so sizeof gives the five choices. Two of them are
    // breaks, which makes empty lines and mixed breaks frequent.
    const char pieces[] = {'\r', '\n', 'x', 'y', ' '};
    BlockScope scope(5);
    for (int k = 0; k < 300; ++k) {
        QByteArray text;
        for (int n = int(random() % 40); n > 0; --n)
            text += pieces[random() % sizeof pieces];
        const QString file = dir.WriteBytes(QStringLiteral("r.txt"), text);
        ASSERT_EQ(Backward(file), Forward(file)) << text.toHex().toStdString();
    }
    // Longer lines in one block, their breaks searched sixteen bytes at a time.
    BlockScope whole(1 << 20);
    for (int k = 0; k < 300; ++k) {
        QByteArray text;
        // About one byte in nine is a break, taken from the first two pieces; index 2 + 0..2 picks
        // a letter or the space.
        for (int n = int(random() % 120); n > 0; --n)
            text += random() % 9 == 0 ? pieces[random() % 2] : pieces[2 + random() % 3];
        const QString file = dir.WriteBytes(QStringLiteral("w.txt"), text);
        ASSERT_EQ(Backward(file), Forward(file)) << text.toHex().toStdString();
    }
}

TEST(RostelecomBackwardLines, ALineBeyondTheBoundIsRefusedBeforeItIsHeld) {
    TestKit::FixtureDir dir;
    const QString file =
        dir.WriteBytes(QStringLiteral("long.txt"), "short\r\n" + QByteArray(100, 'x') + "\r\nend");
    // The bound is set before loading, yet the error is due only when Previous reaches the
    // 100-byte line: loading and the line "end" must still succeed.
    TTextLines::SetMaxLineBytes(50);
    BlockScope scope(8);
    TBackwardLines lines;
    lines.LoadFromFile(file);
    QByteArrayView line;
    ASSERT_TRUE(lines.Previous(line));
    EXPECT_EQ(line, QByteArrayView("end"));
    try {
        lines.Previous(line);
        ADD_FAILURE() << "no error";
    } catch (const Rtl::EInOutError &e) {
        // The long line is the middle one of three, so its number is 2 counted from either end.
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Строка 2 длиннее 50")))
            << e.what();
    }
    // The bound would outlast this test and hold for later ones if it were not set to 0 here.
    TTextLines::SetMaxLineBytes(0);
    EXPECT_THROW(TBackwardLines().LoadFromFile(dir.Path(QStringLiteral("none.txt"))),
                 Rtl::EFOpenError);
}

// The byte-table reading of DOS lines gives what the code page translation gives: on lines of
// any bytes, and on long runs of ASCII with other bytes and zeros here and there, into a new
// text and into one kept from line to line.
TEST(RostelecomBackwardLines, DosLinesReadThroughTheTableAsThroughTheTranslation) {
    using Platform::CodePage;
    std::mt19937 random(1251);
    // One text serves all rounds, so characters left over from a longer earlier line would show up
    // as a difference.
    QString kept;
    for (int k = 0; k < 4000; ++k) {
        QByteArray raw;
        if (k % 2 == 0) {
            // Even rounds: up to 29 bytes, about one in seven drawn from 0x00 to 0x20, so that
            // trimming has something to cut.
            for (int n = int(random() % 30); n > 0; --n)
                raw += char(random() % 7 == 0 ? random() % 0x21 : random() % 256);
        } else {
            // Odd rounds: up to 79 bytes, mostly 0x20 to 0x7E, with about one in 23 drawn from all
            // values.
            for (int n = int(random() % 80); n > 0; --n)
                raw += char(random() % 23 == 0 ? random() % 256 : 0x20 + random() % 0x5F);
        }
        for (const bool trimmed : {false, true}) {
            // Trimming comes before the translation, so it judges the characters as the ANSI
            // decoding gives them. Moving it after the translation would change what is expected.
            QString text = CodePage::DecodeAnsi(raw);
            if (trimmed)
                text = Korimo::Classes::Common::CommonMethods::Trim(text);
            const QString expected = CodePage::DecodeAnsi(
                Korimo::Loaders::TranslateCodePage(CodePage::EncodeAnsi(text), 1, 0));
            ASSERT_EQ(Korimo::Loaders::Rostelecom::Common::FromDos(
                          raw, Platform::TextEncoding::Windows1251, trimmed),
                      expected)
                << raw.toHex().toStdString();
            Korimo::Loaders::Rostelecom::Common::FromDos(raw, Platform::TextEncoding::Windows1251,
                                                         trimmed, kept);
            ASSERT_EQ(kept, expected) << raw.toHex().toStdString();
        }
    }
}

// A line decoded into a text kept from line to line reads as one decoded anew, in either
// encoding, ASCII runs and other bytes mixed.
TEST(RostelecomBackwardLines, LinesDecodedIntoAKeptTextReadAsNewOnes) {
    TestKit::FixtureDir dir;
    std::mt19937 random(866);
    for (const bool utf8 : {false, true}) {
        // The loader is told no encoding; the mark at the start is what sets the UTF-8 file apart.
        QByteArray bytes = utf8 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        for (int k = 0; k < 300; ++k) {
            // In UTF-8 the odd piece is a whole two-byte letter, which keeps the text valid;
            // otherwise it is one byte from 0x80 to 0xFF.
            for (int n = int(random() % 70); n > 0; --n)
                bytes += random() % 19 == 0 ? (utf8 ? QByteArray("\xD0\xAF")
                                                    : QByteArray(1, char(0x80 + random() % 128)))
                                            : QByteArray(1, char(0x20 + random() % 0x5F));
            bytes += "\r\n";
        }
        const QString file =
            dir.WriteBytes(utf8 ? QStringLiteral("u.txt") : QStringLiteral("a.txt"), bytes);
        TBackwardLines lines;
        lines.LoadFromFile(file);
        QString kept;
        QByteArrayView line;
        int count = 0;
        while (lines.Previous(line)) {
            lines.Decode(line, kept);
            ASSERT_EQ(kept, lines.Decode(line)) << line.toByteArray().toHex().toStdString();
            ++count;
        }
        // No piece holds a break, so the 300 appended ones make exactly 300 lines, and the last
        // break opens no further line.
        EXPECT_EQ(count, 300);
    }
}
