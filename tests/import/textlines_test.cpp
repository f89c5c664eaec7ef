// The line source's bound on one line: a file without line breaks is refused before it is held.

#include "import/prepared_txt.h"
#include "import/textlines.h"
#include "platform/codepage/codepage.h"
#include "platform/rtl/exception.h"
#include "testkit/readercase.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

#include <vector>

using Korimo::Loaders::TTextLines;

namespace {

constexpr qsizetype Mb = qsizetype(1) << 20;

class LineBound : public testing::Test {
protected:
    void TearDown() override { TTextLines::SetMaxLineBytes(0); }
};

// Every line's size until the end or the refusal; refused tells which.
QList<qsizetype> LineSizes(const QString &path, bool &refused, QString *message = nullptr) {
    TTextLines text;
    text.LoadFromFile(path, false);
    QList<qsizetype> sizes;
    refused = false;
    try {
        QByteArrayView line;
        while (text.Next(line))
            sizes.append(line.size());
    } catch (const Rtl::EInOutError &e) {
        refused = true;
        if (message)
            *message = e.Message();
    }
    return sizes;
}

TEST_F(LineBound, LinesUpToTheBoundAreReadLongerOnesRefused) {
    EXPECT_EQ(TTextLines::MaxLineBytes(), 256 * Mb);
    // Above the first read of the file, so that the window must grow for the line.
    const qsizetype bound = Mb + Mb / 2;
    TTextLines::SetMaxLineBytes(bound);
    struct Case {
        qsizetype length;
        QByteArray brk; // after the long line; empty: it ends the file
        bool refused;
    };
    const std::vector<Case> cases = {
        {bound - 1, "\r\n", false}, {bound, "\r\n", false},  {bound + 1, "\r\n", true},
        {bound, "\n", false},       {bound + 1, "\n", true}, {bound, "\r", false},
        {bound + 1, "\r", true},    {bound, "", false},      {bound + 1, "", true},
        {4 * bound, "\r\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 bytes, break %2").arg(c.length).arg(c.brk.size()).toStdString());
        TestKit::FixtureDir dir;
        QByteArray bytes = "first\r\n" + QByteArray(c.length, '\0') + c.brk;
        if (!c.brk.isEmpty())
            bytes += "last";
        bool refused = false;
        QString message;
        const QList<qsizetype> sizes =
            LineSizes(dir.WriteBytes(QStringLiteral("t.txt"), bytes), refused, &message);
        EXPECT_EQ(refused, c.refused);
        if (c.refused) {
            EXPECT_EQ(sizes, QList<qsizetype>{5});
            EXPECT_EQ(message, QStringLiteral("Строка 2 длиннее %1 байт: файл не похож на текст "
                                              "из строк")
                                   .arg(bound));
        } else {
            QList<qsizetype> expected{5, c.length};
            if (!c.brk.isEmpty())
                expected.append(4);
            EXPECT_EQ(sizes, expected);
        }
    }
}

// A file of NUL bytes ends with a box naming the line; the lines before it are delivered.
TEST_F(LineBound, ReaderShowsTheRefusalInItsBox) {
    TTextLines::SetMaxLineBytes(64 * 1024);
    TestKit::FixtureDir dir;
    const QString path = dir.WriteBytes(QStringLiteral("d.txt"),
                                        "PhoneNum\tCost\r\n9160000001\t1\r\n" +
                                            QByteArray(3 * Mb, '\0') + "\r\n9160000002\t2\r\n");
    Korimo::Loaders::Universal::Prepared_TXT::TLoader loader;
    const TestKit::ReaderRun run = TestKit::RunReader(loader, path);
    ASSERT_EQ(run.records.size(), 1);
    EXPECT_EQ(run.records.first().PhoneNum, QStringLiteral("9160000001"));
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes.first().contains(QStringLiteral("Строка 3 длиннее 65536 байт")))
        << run.boxes.first().toStdString();
}

} // namespace

// A line decoded into a kept text is the line decoded afresh: every byte value at each place
// of lines around the sixteen bytes taken together, each after a line of another length.
TEST(LineDecoding, IntoAKeptTextAsAfresh) {
    using Platform::CodePage;
    using Platform::TextEncoding;
    QString kept;
    for (qsizetype length = 0; length <= 34; ++length)
        for (qsizetype p = 0; p <= length; ++p)
            for (int b = 0; b < 256; b += (p % 2 == 0 ? 1 : 7)) {
                QByteArray bytes(length, 'a');
                bytes.insert(p, char(b));
                Korimo::Loaders::DecodeLine(bytes, TextEncoding::Windows1251, kept);
                ASSERT_EQ(kept, CodePage::DecodeAnsi(bytes))
                    << length << " at " << p << ": " << bytes.toHex().toStdString();
            }
    for (const QByteArray &utf8 : {QByteArray("\xD0\x98\xD1\x8F abc"), QByteArray(40, 'z'),
                                   QByteArray("\xFF\xD0"), QByteArray()}) {
        Korimo::Loaders::DecodeLine(utf8, TextEncoding::Utf8, kept);
        EXPECT_EQ(kept, QString::fromUtf8(utf8)) << utf8.toHex().toStdString();
    }
    // Room another text shares is left to it.
    kept = QStringLiteral("a text longer than the line, shared");
    const QString other = kept;
    Korimo::Loaders::DecodeLine(QByteArray("\xC0z"), TextEncoding::Windows1251, kept);
    EXPECT_EQ(kept, CodePage::DecodeAnsi(QByteArray("\xC0z")));
    EXPECT_EQ(other, QStringLiteral("a text longer than the line, shared"));
}

// The count taken before the read agrees with the lines the read gives, wherever the breaks
// fall against the blocks the count takes at a time: CR LF split between two blocks, lone CRs
// at a block's end, a CR ending the text.
TEST(LineCount, CountIsTheNumberOfLinesReadWhereverTheBreaksFall) {
    const std::vector<QByteArray> breaks = {"\r\n", "\r", "\n", "\r\r", "\n\r", "\r\r\n", "\n\n"};
    TestKit::FixtureDir dir;
    for (const QByteArray &brk : breaks) {
        for (int at = 0; at <= 40; ++at) {
            for (const bool endsWithBreak : {false, true}) {
                QByteArray bytes = QByteArray(at, 'x') + brk + "y" + brk +
                                   QByteArray(17 - at % 17, 'z') + "\r\n\r" + brk;
                bytes += endsWithBreak ? brk : QByteArray("w");
                SCOPED_TRACE(bytes.toPercentEncoding().toStdString());
                const QString path = dir.WriteBytes(QStringLiteral("c.txt"), bytes);
                TTextLines fromFile, fromBytes;
                fromFile.LoadFromFile(path, false);
                fromBytes.LoadFromBytes(bytes);
                for (TTextLines *text : {&fromFile, &fromBytes}) {
                    qsizetype read = 0;
                    QByteArrayView line;
                    while (text->Next(line))
                        ++read;
                    EXPECT_EQ(text->Count(), read);
                }
            }
        }
    }
}
