// Opening the Rostelecom XML bill: small files on the calling thread, large ones on a worker
// while this thread keeps processing events.

#include "core/iprogress.h"
#include "platform/rtl/exception.h"
#include "platform/xml/xmldocument.h"
#include "platform/xml/xmlerror.h"
#include "readers/rostelecom/xml.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTimer>

using Korimo::Classes::Common::IProgress;
using Korimo::Classes::Common::TProgressStart;
namespace XML = Korimo::Loaders::Rostelecom::XML;

namespace {

// Checks how the XML bill is opened on either side of DirectLoadLimit, and what happens when the
// file is malformed or missing. OpenxmlBill repeats this call and pads the document to an exact
// size, which decides the path taken. ProgressScope puts a logging factory in place of the current
// one, so whether a progress was begun tells which path ran; it must therefore be set up before
// the load. Some tests go through the loader and compare the records received, others call
// OpenXmlDocument directly.
const QByteArray Call = QByteArrayLiteral(
    "<MTRDATA Phonea=\"4951234567\" Codetown=\"495\" Phoneb=\"7654321\" "
    "Talkdate=\"01.02.2013 10:20:30\" Realdlit=\"3\" Zname=\"z\" Townname=\"t\" Summ=\"1.5\"/>");

// A bill of exactly size bytes: calls calls, padded with a comment.
QByteArray OpenxmlBill(qint64 size, int calls = 1, bool wellFormed = true) {
    QByteArray head =
        QByteArrayLiteral("<?xml version=\"1.0\"?><BILL><MDLBILL_ID><USER_ID><VENDORS>");
    head += Call.repeated(calls);
    // The malformed tail closes USER_ID while VENDORS is still open, so the error comes after all
    // the calls. Both tails hold one empty comment for the padding.
    const QByteArray tail = wellFormed ? QByteArrayLiteral("</VENDORS></USER_ID></MDLBILL_ID>"
                                                           "<!---->\n</BILL>")
                                       : QByteArrayLiteral("</USER_ID><!---->\n");
    QByteArray doc = head + tail;
    // The padding goes between the comment's opening and its end; being all x, it cannot close the
    // comment early. The size asked for must be no less than the unpadded document's: with 500
    // bytes and a size of 4096, 3596 are added.
    const qsizetype at = doc.indexOf("<!--") + 4;
    doc.insert(at, QByteArray(size - doc.size(), 'x'));
    return doc;
}

// Records every progress begun and every position shown.
struct ProgressLog {
    QList<TProgressStart> starts;
    QList<std::pair<int, int>> positions;
    int ended = 0;
};

// Writes into a log it does not own, because the test reads the entries after the progress itself
// is gone.
class LoggedProgress final : public IProgress {
public:
    explicit LoggedProgress(ProgressLog &log) : FLog(log) {}
    void Progress(int Pos, int Max, const QString &, const QString &) override {
        FLog.positions.append({Pos, Max});
    }
    void Progress2(int, int) override {}
    void End() override { ++FLog.ended; }
    bool *StopFlag() const override { return nullptr; }

private:
    ProgressLog &FLog;
};

// The factory captures this object's address, so the scope must stay where it was made until the
// load is over. Its destructor puts the earlier factory back, also when a test ends early.
struct ProgressScope {
    ProgressLog log;
    Korimo::Classes::Common::TProgressFactory old;
    ProgressScope() {
        old = Korimo::Classes::Common::SetProgressFactory([this](const TProgressStart &s) {
            log.starts.append(s);
            return std::make_unique<LoggedProgress>(log);
        });
    }
    ~ProgressScope() { Korimo::Classes::Common::SetProgressFactory(old); }
};

} // namespace

TEST(RostelecomOpenXml, FilesAboveOneMebibyteLoadOnTheWorkerWithTheMemoryProgress) {
    struct Case {
        qint64 size;
        bool worker;
    };
    // The limit itself still loads directly; one byte more goes to the worker.
    for (const Case &c :
         {Case{XML::DirectLoadLimit, false}, Case{XML::DirectLoadLimit + 1, true}}) {
        TestKit::FixtureDir dir;
        const QString file = dir.WriteBytes(QStringLiteral("bill.xml"), OpenxmlBill(c.size, 2));
        ASSERT_EQ(QFileInfo(file).size(), c.size);
        ProgressScope progress;
        XML::TLoader loader;
        TestKit::RecordingReceiver rx;
        rx.Attach(loader);
        loader.LoadDetail(file);
        // Both paths must give the same two records. In each, Realdlit 3 becomes 180 (3 * 60), and
        // Codetown and Phoneb join into 4957654321.
        EXPECT_EQ(rx.RecordTexts(),
                  QStringList(2, QStringLiteral("4951234567|20130201102030|4957654321|4957654321|"
                                                "180|O|||CALL|||z: t||1.5")))
            << c.size;
        if (!c.worker) {
            EXPECT_TRUE(progress.log.starts.isEmpty()) << c.size;
            continue;
        }
        ASSERT_EQ(progress.log.starts.size(), 1);
        const TProgressStart &s = progress.log.starts[0];
        EXPECT_EQ(s.Caption, QStringLiteral("Открытие файла. Может занять несколько минут!"));
        EXPECT_EQ(s.Message, QStringLiteral("Потребление памяти программой (Мб): "));
        EXPECT_EQ(s.VarStop, nullptr);
        ASSERT_FALSE(progress.log.positions.isEmpty());
        // The machine's whole memory in megabytes, the program's use below it.
        const auto [used, total] = progress.log.positions.first();
        EXPECT_GT(total, 0);
        EXPECT_GT(used, 0);
        EXPECT_LE(used, total);
        EXPECT_EQ(progress.log.ended, 1);
    }
}

TEST(RostelecomOpenXml, WindowTimersRunWhileALargeFileLoads) {
    TestKit::FixtureDir dir;
    const int calls = 30000; // about 4 MB
    // The 200 bytes leave room for the markup around the calls, which takes 105; the other 95
    // become padding.
    const QString file =
        dir.WriteBytes(QStringLiteral("big.xml"), OpenxmlBill(calls * Call.size() + 200, calls));
    int ticks = 0;
    QTimer timer;
    // A timer with interval 0 fires whenever events are processed, and between start and stop that
    // can happen only inside OpenXmlDocument.
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();
    Platform::TXmlDocument doc;
    XML::OpenXmlDocument(file, doc);
    timer.stop();
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(doc.DocumentElement().NodeName(), QStringLiteral("BILL"));
    EXPECT_EQ(doc.DocumentElement()
                  .ChildNode(QStringLiteral("MDLBILL_ID"))
                  .ChildNode(QStringLiteral("USER_ID"))
                  .ChildNode(QStringLiteral("VENDORS"))
                  .ChildNodes()
                  .Count(),
              calls);
}

TEST(RostelecomOpenXml, AMalformedFileRaisesTheParserErrorOnEitherPath) {
    for (const qint64 size : {qint64(4096), XML::DirectLoadLimit + 100000}) {
        TestKit::FixtureDir dir;
        const QString file = dir.WriteBytes(QStringLiteral("bad.xml"), OpenxmlBill(size, 3, false));
        ProgressScope progress;
        XML::TLoader loader;
        TestKit::RecordingReceiver rx;
        rx.Attach(loader);
        EXPECT_THROW(loader.LoadDetail(file), Platform::EXmlError) << size;
        // Three sound calls stand before the fault, yet none may reach the receiver: the whole
        // file is parsed before records are handed out.
        EXPECT_TRUE(rx.Records().isEmpty());
        // A progress that was begun must also be ended when the load throws; on the direct path
        // both counts are 0.
        EXPECT_EQ(progress.log.ended, progress.log.starts.size());
    }
}

TEST(RostelecomOpenXml, AMissingFileRaises) {
    Platform::TXmlDocument doc;
    EXPECT_THROW(XML::OpenXmlDocument(QStringLiteral("/nonexistent/bill.xml"), doc),
                 Rtl::EFOpenError);
}
