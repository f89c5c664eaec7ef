// What the XML readers say of a document they cannot read: in Russian what is wrong, where,
// and then the parser's own text.

#include "platform/xml/saxreader.h"
#include "platform/xml/xmldocument.h"
#include "platform/xml/xmlerror.h"
#include "platform/xml/xmlsubtrees.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Platform::EXmlError;
using Platform::TXmlFault;

// One unreadable document with the fault that all three readers below must name; what only labels
// a failing case through SCOPED_TRACE.
struct Case {
    const char *what;
    // A literal converts to QByteArray only up to its first NUL, so the zip case passes its length
    // of 8 itself.
    QByteArray bytes;
    TXmlFault fault;
    const char *head; // the message's start
};

const std::vector<Case> &Cases() {
    // Built on the first call and kept, so the returned reference stays valid for each test.
    static const std::vector<Case> cases = {
        {"empty file", "", TXmlFault::Empty, "Файл пуст: в нём нет документа XML (строка 1"},
        {"only blanks", "  \r\n\t\n", TXmlFault::Empty, "Файл пуст: в нём нет документа XML"},
        {"cut inside an element", "<?xml version=\"1.0\"?>\n<bill>\n <subs>\n  <msisdn>7916",
         TXmlFault::CutShort, "Файл обрывается: документ XML не закончен (строка 4"},
        {"cut inside a tag", "<bill>\n<subs a=\"1", TXmlFault::CutShort,
         "Файл обрывается: документ XML не закончен (строка 2"},
        {"text", "Номер;Дата\r\n9161234567;01.01.2024\r\n", TXmlFault::NotXml,
         "Файл не является документом XML (строка 1"},
        {"a zip archive", QByteArray("PK\x03\x04\x14\x00\x06\x00", 8), TXmlFault::NotXml,
         "Файл не является документом XML (строка 1"},
        {"mismatched end tag", "<bill>\n<a></b>\n</bill>", TXmlFault::Damaged,
         "Ошибка в документе XML (строка 2"},
        {"text after the root", "<bill/>\n\njunk", TXmlFault::Damaged,
         "Ошибка в документе XML (строка 3"},
    };
    return cases;
}

// The message holds what is wrong, the place and then the parser's text.
void ExpectWorded(const EXmlError &e, const Case &c) {
    EXPECT_EQ(e.Fault(), c.fault) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.head))) << e.Message().toStdString();
    EXPECT_FALSE(e.Reason().isEmpty());
    // Message() must close with the same text that Reason() gives alone; a change to the separator
    // has to be made here too.
    EXPECT_TRUE(e.Message().endsWith(QStringLiteral(": ") + e.Reason()))
        << e.Message().toStdString();
    // Lines count from 1, even for the empty file.
    EXPECT_GT(e.Line(), 0);
    // The program's own error, not a foreign one.
    EXPECT_NE(dynamic_cast<const Rtl::EOwnError *>(&e), nullptr);
}

TEST(XmlFaults, TheDocumentTreeSaysWhatIsWrong) {
    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.what);
        Platform::TXmlDocument doc;
        try {
            doc.LoadFromBytes(c.bytes);
            // Records the failure without throwing, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const EXmlError &e) {
            ExpectWorded(e, c);
        }
    }
}

TEST(XmlFaults, TheSubtreeReaderSaysWhatIsWrong) {
    // Both callbacks answer true, so it is the document and not the handler that ends the read.
    struct Nothing : Platform::TXmlSubtreeReader::IHandler {
        bool Node(const Platform::TXmlNode &) override { return true; }
        bool End(const Platform::TXmlNode &) override { return true; }
    };
    QTemporaryDir dir;
    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("bill.xml"));
        QFile f(path);
        // Each case overwrites the same file; truncation keeps the tail of a longer earlier
        // document out of it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        // Closing flushes the bytes before the reader opens the path.
        f.close();
        Nothing handler;
        try {
            Platform::TXmlSubtreeReader(2, true).ReadFile(path, handler);
            ADD_FAILURE() << "no error";
        } catch (const EXmlError &e) {
            ExpectWorded(e, c);
        }
    }
}

TEST(XmlFaults, TheEventReaderTellsItsHandlerWhatIsWrong) {
    struct Faults : Platform::ISaxContentHandler, Platform::ISaxErrorHandler {
        QList<TXmlFault> Seen;
        void Report(Platform::TSaxErrorKind, const QString &, int, int) override {
            // No case expects Other, so a reader that went through this call first would fail the
            // comparison.
            Seen << TXmlFault::Other;
        }
        void ReportFault(Platform::TSaxErrorKind kind, TXmlFault fault, const QString &, int,
                         int) override {
            if (kind != Platform::TSaxErrorKind::Warning)
                Seen << fault;
        }
    };
    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.what);
        Faults f;
        Platform::TSaxReader reader;
        EXPECT_FALSE(reader.ParseBytes(c.bytes, f, &f));
        // first() needs a non-empty list, hence an assertion that leaves the test.
        ASSERT_FALSE(f.Seen.isEmpty());
        EXPECT_EQ(f.Seen.first(), c.fault);
    }
}

} // namespace
