// The prepared-text reader and its line source against hostile files: files that change under
// the load, huge lines and texts, amounts beyond the money range, files without records.
#include "import/prepared_txt.h"
#include "import/textlines.h"
#include "platform/rtl/exception.h"
#include "testkit/dialoganswerer.h"
#include "testkit/readerkit.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fstream>

using Korimo::Loaders::TTextLines;
using Korimo::Loaders::Universal::Prepared_TXT::TLoader;

namespace {

// TARVEXA_FIXTURES has to be a string literal set by the build, because it is joined with the text
// after it at compile time.
const QString Hostile = QStringLiteral(TARVEXA_FIXTURES "/hostile/");

QString BoxHead(const QString &path, int line) {
    return QStringLiteral("Ошибка во время загрузки файла \"") + path +
           QStringLiteral("\", строка ") + QString::number(line) + QStringLiteral(":\r\n");
}

// A detail of `lines` calls of 14 bytes each, more than one read of the line source.
QByteArray ManyCalls(int lines) {
    QByteArray text = "PhoneNum\tCost\r\n";
    // The remainder keeps the last part at five digits, from 10000 to 99999, and so each line at
    // 14 bytes. After 90000 lines the numbers start again at 9160010000.
    for (int i = 0; i < lines; ++i)
        text += "91600" + QByteArray::number(10000 + i % 90000) + "\t1\r\n";
    return text;
}

// Peak resident memory in KB since the last ResetPeak.
qint64 PeakKb() {
    // Linux keeps the peak in the VmHWM line as a number followed by kB. The name and its colon
    // take six characters, which mid(6) removes. Where the file or the line is missing the result
    // is 0.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}
// The same reading for VmRSS, the memory resident now. A result of 0 tells the caller that nothing
// was measured.
qint64 CurrentKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}
// Writing 5 to clear_refs makes Linux set the peak back to the present resident size. The stream
// writes it out when it closes at the end of the function. A refused write goes unnoticed, and the
// peak then still includes earlier tests.
void ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// The outcome of one load: the records as text and the messages of the boxes shown, both in order.
struct Load {
    QStringList records;
    QStringList boxes;
};

// Runs one load with a fresh loader. The dialogs come first, so that an error box is answered and
// recorded instead of waiting for a user.
Load LoadFile(const QString &path) {
    TestKit::ScriptedDialogs dialogs;
    TestKit::RecordingReceiver rx;
    TLoader loader;
    rx.Attach(loader);
    loader.LoadDetail(path);
    return {rx.RecordTexts(), dialogs.MessageTexts()};
}

} // namespace

// The file shrinks or is replaced after the first record: no crash; a shrunk file ends with a
// read error after the rows read before, a replaced one is read to its end as it was opened.
TEST(PreparedTextHostile, FileChangedUnderTheLoad) {
    // The text has to be longer than one read, or the whole file would be in memory before the
    // first record and the change could not matter.
    const int lines = 100000; // 1.4 MB
    for (const bool shrink : {true, false}) {
        SCOPED_TRACE(shrink ? "shrunk" : "replaced");
        TestKit::FixtureDir dir;
        const QString path = dir.WriteBytes(QStringLiteral("d.txt"), ManyCalls(lines));
        TestKit::ScriptedDialogs dialogs;
        int records = 0;
        bool processing = true;
        bool changed = false;
        TLoader loader;
        loader.SetInitProperies(&processing, [&](const Korimo::Types::TCallRec *rec, int) {
            ASSERT_NE(rec, nullptr);
            // The number expected is worked out from the records seen so far, so a lost, repeated
            // or foreign row fails at once. An ASSERT in this lambda leaves only the callback; the
            // load itself goes on.
            EXPECT_EQ(rec->PhoneNum,
                      QStringLiteral("91600") + QString::number(10000 + records % 90000));
            ++records;
            if (changed)
                return;
            // Set before the change is tried, so a failed attempt is not repeated for each
            // following record.
            changed = true;
            if (shrink) {
                ASSERT_TRUE(QFile::resize(path, 4096));
            } else {
                // The new file holds the single number 1. A reader that opened the path again
                // would deliver it, while the open handle still leads to the removed file.
                const QString other = dir.WriteBytes(QStringLiteral("n.txt"), "PhoneNum\r\n1\r\n");
                ASSERT_TRUE(QFile::remove(path));
                ASSERT_TRUE(QFile::rename(other, path));
            }
        });
        loader.LoadDetail(path);
        const QStringList boxes = dialogs.MessageTexts();
        if (!shrink) {
            EXPECT_EQ(records, lines);
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
            continue;
        }
        EXPECT_GT(records, 1000); // the rows of the first read stay
        EXPECT_LT(records, lines);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0],
                  BoxHead(path, records + 2) +
                      QStringLiteral("Cannot read file \"%1\". The file became shorter while it "
                                     "was read")
                          .arg(path));
    }
}

TEST(PreparedTextHostile, LineSourceRaisesWhenTheFileShrinks) {
    TestKit::FixtureDir dir;
    const QString path = dir.WriteBytes(QStringLiteral("d.txt"), ManyCalls(200000));
    TTextLines text;
    text.LoadFromFile(path, false);
    // The count is known before the first line is taken: 200000 calls and the header.
    EXPECT_EQ(text.Count(), 200001);
    QByteArrayView line;
    ASSERT_TRUE(text.Next(line));
    EXPECT_EQ(line, QByteArrayView("PhoneNum\tCost"));
    ASSERT_TRUE(QFile::resize(path, 100));
    // Starts at 1 for the header taken above. Lines already in the buffer still come out after the
    // cut, and only the next read from the file raises.
    qsizetype read = 1;
    EXPECT_THROW(
        {
            while (text.Next(line))
                ++read;
        },
        Rtl::EInOutError);
    EXPECT_GT(read, 1000);
}

// Line breaks that straddle two reads of the line source come out as in one piece.
TEST(PreparedTextHostile, BreaksAcrossReadsOfTheLineSource) {
    const qsizetype chunk = qsizetype(1) << 20;
    for (const QByteArray &brk : {QByteArray("\r\n"), QByteArray("\r"), QByteArray("\n")}) {
        // These places move the break over the 1 MiB mark. At chunk - 1 the CR of a CR LF is the
        // last byte before the mark and the LF the first after it; taken as two breaks they would
        // add an empty line.
        for (qsizetype at : {chunk - 2, chunk - 1, chunk, chunk + 1}) {
            SCOPED_TRACE(QStringLiteral("break %1 at %2").arg(brk.size()).arg(at).toStdString());
            QByteArray bytes(at, 'a');
            bytes += brk + "b" + brk + brk + QByteArray(3 * chunk, 'c') + brk + "d";
            TestKit::FixtureDir dir;
            const QString path = dir.WriteBytes(QStringLiteral("b.txt"), bytes);
            TTextLines text;
            text.LoadFromFile(path, false);
            QList<qsizetype> sizes;
            QByteArrayView line;
            while (text.Next(line))
                sizes.append(line.size());
            // The two breaks after b give the empty line. The run of c is three chunks long, so
            // one line has to be put together from several reads, and the final d counts without a
            // break after it.
            EXPECT_EQ(sizes, (QList<qsizetype>{at, 1, 0, 3 * chunk, 1}));
            EXPECT_EQ(text.Count(), 5);
        }
    }
}

// Texts from the file are cut in the error box; the rest of the message is as always.
TEST(PreparedTextHostile, HugeTextsAreCutInTheErrorBox) {
    const QByteArray huge(10 * 1024 * 1024, 'x');
    // A text from the file is cut after 300 characters and gets an ellipsis, so ten megabytes
    // never reach the box.
    const QString cut = QString(300, QLatin1Char('x')) + QChar(0x2026);
    struct Case {
        const char *name;
        QByteArray text;
        int line;
        QString cause;
    };
    const std::vector<Case> cases = {
        {"header name", "PhoneNum\t" + huge + "\r\n1\r\n", 1,
         QStringLiteral("{BF30CB29-AD65-4E6E-A7D9-36B12D45A906}\r\nНазвание поля ") + cut +
             QStringLiteral(" неправильное")},
        {"date", "PhoneNum\tCallDateTime\r\n1\t" + huge + "\r\n", 2,
         QStringLiteral("{2C9A4BF5-DDC1-49E3-A794-66BE7969CCD5}\r\n"
                        "Не удалось распознать формат даты/времени: ") +
             cut},
        {"cost", "PhoneNum\tCost\r\n1\t" + huge + "\r\n", 2,
         QStringLiteral("'") + cut + QStringLiteral("' is not a valid floating point value")},
    };
    TestKit::FixtureDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.WriteBytes(QString::fromLatin1(c.name) + ".txt", c.text);
        const Load load = LoadFile(path);
        EXPECT_TRUE(load.records.isEmpty());
        ASSERT_EQ(load.boxes.size(), 1);
        EXPECT_EQ(load.boxes[0], BoxHead(path, c.line) + c.cause);
    }
}

// A header and a line of twenty million values each: the reader's memory grows with the
// line's bytes, not with 16 bytes a value.
TEST(PreparedTextHostile, LineOfManyValuesNeedsAboutItsOwnSize) {
    const qsizetype tabs = 20 * 1024 * 1024;
    TestKit::FixtureDir dir;
    const QByteArray many(tabs, '\t');
    // The header and the line hold equally many tabs, so the 5 stands under Cost and every column
    // between has an empty name and an empty value.
    const QString path = dir.WriteBytes(QStringLiteral("tabs.txt"),
                                        "PhoneNum" + many + "Cost\r\n1" + many + "5\r\n");
    // The order matters: the file's bytes are built before the measurement, so they are part of
    // the starting size and only the load's own growth is counted.
    ResetPeak();
    const qint64 before = CurrentKb();
    const Load load = LoadFile(path);
    const qint64 grown = PeakKb() - before;
    EXPECT_EQ(load.records,
              QStringList{QStringLiteral("1|20000101010101|||0|O|||CALL||||LOCAL|5")});
    EXPECT_TRUE(load.boxes.isEmpty());
    // The limit is 6 bytes a tab: 6 * 20971520 / 1024 = 122880 KB, or 120 MB. The check is skipped
    // where no memory figure could be read.
    if (before > 0) { // 16 bytes a value would be 320 MB
        EXPECT_LT(grown, 6 * tabs / 1024) << grown << " KB"; // room for the sanitizer
    }
}

// Files from which no record comes say so; NUL bytes and bad UTF-8 are read as they are.
TEST(PreparedTextHostile, HostileFiles) {
    TestKit::FixtureDir dir;
    const QString nuls = dir.WriteBytes(QStringLiteral("nul.txt"), QByteArray(64 * 1024, '\0'));
    const QString blank = dir.WriteBytes(QStringLiteral("blank.txt"), "PhoneNum\r\n \r\n\t\r\n");
    const QString empty =
        QStringLiteral("{D12F723A-9FA6-4DB4-AE93-8427A7051C20}\r\nПустая детализация!");
    // The highest amount in these cases, with four decimals. The overflow file gives twelve
    // records that all carry it and no box, whereas the cost of thirty digits is refused with an
    // error.
    const QString big = QStringLiteral("99999999999999.9999");
    const QString phone = QStringLiteral("9160000001|20000101010101|||0|O|||CALL||||LOCAL|");
    struct Case {
        QString path;
        QStringList records;
        QString box; // empty: none
    };
    // The text with NUL bytes is given with its length, 71, because a length taken from the
    // literal would end at the first NUL. It is also split after each \0, since digits that follow
    // directly would be read as part of the octal escape.
    const std::vector<Case> cases = {
        {Hostile + "prepared_empty.txt", {}, BoxHead(Hostile + "prepared_empty.txt", 1) + empty},
        {nuls, {}, BoxHead(nuls, 1) + empty},
        {blank, {}, BoxHead(blank, 1) + empty},
        {Hostile + "prepared_cost_digits.txt",
         {},
         BoxHead(Hostile + "prepared_cost_digits.txt", 2) +
             QStringLiteral("'123456789012345678901234567890' is not a valid floating point "
                            "value")},
        {Hostile + "prepared_cost_decimals.txt", {phone + "1.1235"}, {}},
        {Hostile + "prepared_cost_overflow.txt", QStringList(12, phone + big), {}},
        {Hostile + "prepared_nul_bytes.txt",
         {QString::fromUtf8(QByteArray("9160\0"
                                       "00001|20140101120000|89\0"
                                       "161|89\0"
                                       "161|0|O||"
                                       "Ser\0"
                                       "vice|CALL||||LOCAL|1.5",
                                       71)),
          QStringLiteral("7916|20140101120000|||0|O|||CALL||||LOCAL|2")},
         {}},
        {Hostile + "prepared_bad_utf8_bom.txt",
         {QStringLiteral("916000\uFFFD\uFFFD01|20140101120000|\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD|"
                         "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD|0|O||Usl\uFFFD\uFFFD|CALL||||"
                         "LOCAL|1")},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const Load load = LoadFile(c.path);
        // Records and boxes are both compared in full, so a file that is read without complaint
        // must show no box at all.
        EXPECT_EQ(load.records, c.records);
        EXPECT_EQ(load.boxes, c.box.isEmpty() ? QStringList() : QStringList{c.box});
    }
}
