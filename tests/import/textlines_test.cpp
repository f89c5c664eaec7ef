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

namespace {

// UTF-16 bytes of units in either byte order, with an odd last byte when odd is set.
QByteArray Utf16Bytes(const std::vector<char16_t> &units, bool bigEndian, bool odd = false) {
    QByteArray bytes;
    for (const char16_t u : units) {
        const char hi = char(u >> 8), lo = char(u & 0xFF);
        bytes += bigEndian ? hi : lo;
        bytes += bigEndian ? lo : hi;
    }
    if (odd)
        bytes += 'q';
    return bytes;
}

} // namespace

// UTF-16 turned into UTF-8 piece by piece gives the bytes of the whole turned at once, for
// every piece size: surrogate pairs and odd bytes split at each edge, lone surrogates, an odd
// last byte, in both byte orders.
TEST(Utf16ToUtf8, PieceByPieceAsWhole) {
    using Platform::CodePage;
    using Platform::TextEncoding;
    const std::vector<char16_t> text = {u'a',   0xD83D, 0xDE00, u'б',   u'\r',  u'\n', 0xD800,
                                        u'x',   0xDC00, 0xD83D, 0xD83D, 0xDE01, u'ё',  0x20AC,
                                        0xD834, 0xDD1E, u'z',   0xDBFF, 0xDFFF, 0xD800};
    struct TCase {
        const char *Name;
        std::vector<char16_t> Units;
        bool Odd;
    };
    const TCase cases[] = {
        {"pairs, lone surrogates, a high one last", text, false},
        {"the same with an odd last byte", text, true},
        {"one odd byte", {}, true},
        {"nothing", {}, false},
        {"a pair alone", {0xD83D, 0xDE00}, false},
    };
    for (const TCase &c : cases)
        for (const bool bigEndian : {false, true}) {
            const QByteArray bytes = Utf16Bytes(c.Units, bigEndian, c.Odd);
            const QByteArray whole =
                CodePage::Decode(bytes, bigEndian ? TextEncoding::Utf16BE : TextEncoding::Utf16LE)
                    .toUtf8();
            for (qsizetype piece = 1; piece <= bytes.size() + 1; ++piece) {
                SCOPED_TRACE(testing::Message()
                             << c.Name << (bigEndian ? ", BE" : ", LE") << ", pieces of " << piece);
                Korimo::Loaders::TUtf16ToUtf8 converter(bigEndian);
                QByteArray got;
                for (qsizetype at = 0; at < bytes.size(); at += piece)
                    converter.Put(
                        QByteArrayView(bytes).sliced(at).first(std::min(piece, bytes.size() - at)),
                        got);
                converter.Finish(got);
                EXPECT_EQ(got.toHex(), whole.toHex());
            }
        }
}

// A UTF-16 file is read through the window as its bytes are read whole: lines of several
// megabytes in all, surrogate pairs and line breaks across the edges of the pieces read, an
// odd last byte; the line bound counts the UTF-8 bytes.
TEST_F(LineBound, Utf16FileReadThroughTheWindowAsWhole) {
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "BE" : "LE");
        std::vector<char16_t> units;
        for (int i = 0; units.size() < size_t(3 * Mb / 2); ++i) {
            for (int k = 0; k < i % 97; ++k)
                units.push_back(k % 3 == 0 ? char16_t(0x0430 + k % 32) : char16_t(u'a' + k % 26));
            units.insert(units.end(), {0xD83D, char16_t(0xDE00 + i % 64)});
            units.push_back(u'\r');
            if (i % 5 != 0)
                units.push_back(u'\n');
        }
        const QByteArray bytes = (bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE")) +
                                 Utf16Bytes(units, bigEndian, true);
        TestKit::FixtureDir dir;
        const QString path = dir.WriteBytes(QStringLiteral("u.txt"), bytes);
        TTextLines fromFile, fromBytes;
        fromFile.LoadFromFile(path, false);
        fromBytes.LoadFromBytes(bytes);
        EXPECT_EQ(fromFile.Encoding(), Platform::TextEncoding::Utf8);
        EXPECT_EQ(fromFile.Count(), fromBytes.Count());
        for (int pass = 0; pass < 2; ++pass) { // read again after a rewind
            QByteArrayView a, b;
            qsizetype read = 0;
            for (;;) {
                const bool more = fromFile.Next(a);
                ASSERT_EQ(more, fromBytes.Next(b)) << read;
                if (!more)
                    break;
                ASSERT_EQ(a.toByteArray(), b.toByteArray()) << read;
                ++read;
            }
            EXPECT_EQ(read, fromBytes.Count());
            fromFile.Rewind();
            fromBytes.Rewind();
        }
    }
    // A file without a break is refused at the bound of its UTF-8 bytes.
    TTextLines::SetMaxLineBytes(64 * 1024);
    TestKit::FixtureDir dir;
    bool refused = false;
    QString message;
    const QList<qsizetype> sizes = LineSizes(
        dir.WriteBytes(QStringLiteral("n.txt"),
                       "\xFF\xFE" + Utf16Bytes({u'a', u'\n'}, false) + QByteArray(2 * Mb, '\x04')),
        refused, &message);
    EXPECT_TRUE(refused);
    EXPECT_EQ(sizes, QList<qsizetype>{1});
    EXPECT_TRUE(message.startsWith(QStringLiteral("Строка 2 длиннее 65536 байт")))
        << message.toStdString();
}

namespace {

class EntryBound : public testing::Test {
protected:
    void TearDown() override { TTextLines::SetMaxEntryBytes(0); }
};

} // namespace

// An archive's entry is inflated as it is read: up to the bound its lines are counted and
// read, then the reading ends with the bound's own message; an entry of the bound's size is
// read whole.
TEST_F(EntryBound, EntryOverTheBoundEndsTheReadingThere) {
    EXPECT_EQ(TTextLines::MaxEntryBytes(), qint64(2) << 30);
    TestKit::FixtureDir dir;
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("строка %1\r\n").arg(i, 5, 10, QLatin1Char('0')); // 14 bytes
    const QString zip = dir.ZipText(QStringLiteral("d.zip"), QStringLiteral("d.txt"), text);
    struct TCase {
        qint64 Bound;
        qsizetype Count; // lines counted
        qsizetype Read;  // lines read before the refusal
        bool Refused;
    };
    const TCase cases[] = {
        {20000 * 14, 20000, 20000, false},    {20000 * 14 + 1, 20000, 20000, false},
        {20000 * 14 - 1, 20000, 19999, true}, {14 * 1000 + 5, 1001, 1000, true},
        {14 * 1000, 1000, 1000, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Bound);
        TTextLines::SetMaxEntryBytes(c.Bound);
        TTextLines lines;
        lines.LoadFromFile(zip, true);
        EXPECT_EQ(lines.Count(), c.Count);
        qsizetype read = 0;
        QString message;
        try {
            QByteArrayView line;
            while (lines.Next(line)) {
                ASSERT_EQ(line.size(), 12);
                ++read;
            }
        } catch (const Rtl::EInOutError &e) {
            message = e.Message();
        }
        EXPECT_EQ(read, c.Read);
        EXPECT_EQ(message.isEmpty(), !c.Refused);
        if (c.Refused) {
            EXPECT_EQ(message, QStringLiteral("Файл в архиве больше %1 байт после распаковки: "
                                              "архив не похож на детализацию")
                                   .arg(c.Bound));
        }
    }
}
