/*
 * Exercises TSaxReader by feeding it documents and comparing the events and errors that come back
 * through the handlers. Most tests use a Recorder, which turns callbacks into lines of text, so an
 * expected parse is simply a list of strings. The cases cover encodings, reading from a device,
 * the ways a handler can end a parse, error positions, external and oversized entities, and
 * attribute values handed over without decoding. The result of a parse, Stopped() and
 * HandlerException() are read together, since a false result alone does not tell a refusal from a
 * failure.
 */
#include "platform/codepage/codepage.h"
#include "platform/rtl/exception.h"
#include "platform/xml/saxreader.h"
#include "xml_test_kit.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Platform::CodePage;
using Platform::TextEncoding;
using Platform::TSaxReader;
using XmlTestKit::Recorder;

namespace {

// A bill with Cyrillic in names, texts and attributes; "%ENC%" is the declared encoding.
const QString BillText =
    QStringLiteral("<?xml version=\"1.0\" encoding=\"%ENC%\"?>\n"
                   "<?тарифы режим=\"полный\"?>\n"
                   "<bill xmlns=\"urn:bill\" xmlns:ss=\"urn:ss\" ss:Номер=\"№ 17\">"
                   "<i d=\"01.02.2014\" n=\"x &amp; &lt;y&gt;\"/>"
                   "<абонент>Иванов &#1048;.&#x418;. <![CDATA[<без разметки>]]></абонент>"
                   "<ss:sum>12,50 руб\u0098</ss:sum>"
                   "</bill>\n");

// One Recorder is passed twice, as content handler and as error handler, so both lists belong to
// the same parse. The events are returned even when the parse fails, holding what arrived before
// the failure.
QStringList EventsOf(const QByteArray &bytes, QStringList *errors = nullptr, bool *ok = nullptr) {
    Recorder r;
    TSaxReader reader;
    const bool result = reader.ParseBytes(bytes, r, &r);
    if (errors)
        *errors = r.Errors;
    if (ok)
        *ok = result;
    return r.Events;
}

} // namespace

TEST(SaxReader, GivesTheSameEventsForEveryDeclaredEncoding) {
    // The default namespace has an empty prefix, hence "startPrefix =urn:bill", and the mappings
    // end in reverse order after the root's end tag. Plain text, both numeric references and the
    // CDATA section form a single "chars" line, because the Recorder joins neighbouring pieces.
    // Line breaks outside the root give no event.
    const QStringList expected = {
        "startDocument",
        "pi тарифы режим=\"полный\"",
        "startPrefix =urn:bill",
        "startPrefix ss=urn:ss",
        "start {urn:bill}bill bill ss:Номер(Номер)=№ 17",
        "start {urn:bill}i i d(d)=01.02.2014 n(n)=x & <y>",
        "end {urn:bill}i i",
        "start {urn:bill}абонент абонент",
        "chars Иванов И.И. <без разметки>",
        "end {urn:bill}абонент абонент",
        "start {urn:ss}sum ss:sum",
        "chars 12,50 руб\u0098",
        "end {urn:ss}sum ss:sum",
        "end {urn:bill}bill bill",
        "endPrefix ss",
        "endPrefix ",
        "endDocument",
    };
    struct Case {
        const char *declared;
        TextEncoding encoding;
        // The UTF-16 row needs the mark, as its declared name leaves the byte order open.
        bool bom;
    };
    const std::vector<Case> cases = {
        {"UTF-8", TextEncoding::Utf8, false},
        {"UTF-8", TextEncoding::Utf8, true},
        {"windows-1251", TextEncoding::Windows1251, false},
        {"WINDOWS-1251", TextEncoding::Windows1251, false},
        {"cp1251", TextEncoding::Windows1251, false},
        {"UTF-16", TextEncoding::Utf16LE, true},
    };
    for (const Case &c : cases) {
        // replace() edits in place, so it works on a copy and the template keeps its placeholder
        // for the next case.
        const QString text = QString(BillText).replace("%ENC%", c.declared);
        QByteArray bytes = CodePage::Encode(text, c.encoding);
        if (c.bom)
            bytes.prepend(CodePage::Bom(c.encoding));
        QStringList errors;
        bool ok = false;
        EXPECT_EQ(EventsOf(bytes, &errors, &ok), expected) << c.declared << " bom " << c.bom;
        EXPECT_TRUE(ok) << c.declared;
        EXPECT_EQ(errors, QStringList()) << c.declared;
    }
}

TEST(SaxReader, ReadsAFileInChunksWithTheDevicePositionForProgress) {
    QTemporaryDir dir;
    const QString path = dir.filePath("big.xml");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<r>\n");
    // At 20 to 24 bytes a row this makes a file of about 469 kB.
    const int rows = 20000;
    for (int i = 0; i < rows; ++i)
        f.write("<c n=\"" + QByteArray::number(i) + "\">\xc7\xe2\xee\xed\xee\xea</c>\n");
    f.write("</r>\n");
    f.close();

    struct Counter : Recorder {
        // Borrowed, and dereferenced at each start element, so it must be set before Parse is
        // called.
        QFile *File = nullptr;
        int Calls = 0;
        qint64 LastPos = 0;
        // Cleared when a row is out of order as well as when the position goes back.
        bool Monotonic = true;
        bool StartElement(const QString &, const QString &localName, const QString &,
                          const QList<Platform::TSaxAttribute> &attributes) override {
            if (localName == "c") {
                ++Calls;
                // The first row carries n="0" while Calls is already 1, hence the minus one.
                if (attributes.value(0).Value != QString::number(Calls - 1))
                    Monotonic = false;
            }
            // The position moves with the reads from the device and not with the elements, so
            // equal neighbours are accepted and only a step back fails.
            Monotonic = Monotonic && File->pos() >= LastPos;
            LastPos = File->pos();
            return true;
        }
    } counter;
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    counter.File = &in;
    TSaxReader reader;
    EXPECT_TRUE(reader.Parse(in, counter, &counter));
    EXPECT_EQ(counter.Calls, rows);
    EXPECT_TRUE(counter.Monotonic);
    EXPECT_GT(counter.LastPos, 0);
    EXPECT_TRUE(counter.Errors.isEmpty());

    Recorder missing;
    // The same reader is used again. A file that cannot be opened goes to the error handler, with
    // position 0:0 because there is no document line to name.
    EXPECT_FALSE(reader.ParseFile(dir.filePath("none.xml"), missing, &missing));
    ASSERT_EQ(missing.Errors.size(), 1);
    EXPECT_TRUE(missing.Errors[0].startsWith("1 0:0 ")) << missing.Errors[0].toStdString();
}

TEST(SaxReader, AHandlerThatAnswersFalseStopsWithoutAnError) {
    Recorder r;
    // Refuses the first i. The Recorder asks OnStart before it writes the event, so the log ends
    // with the start of r and has neither an end tag nor endDocument.
    r.OnStart = [](const QString &name) { return name != "i"; };
    TSaxReader reader;
    EXPECT_FALSE(reader.ParseBytes("<r><i d=\"1\"/><i/><j/></r>", r, &r));
    // Together with the empty error list, this tells a handler's refusal from a failed parse,
    // which also returns false.
    EXPECT_TRUE(reader.Stopped());
    EXPECT_EQ(r.Events, QStringList({"startDocument", "start {}r r"}));
    EXPECT_EQ(r.Errors, QStringList());
    EXPECT_EQ(reader.HandlerException(), nullptr);
}

TEST(SaxReader, AnExceptionInAHandlerStopsAndIsReportedWithItsPosition) {
    Recorder r;
    // The throw leaves StartElement before the event is written, so "bad" is missing from the log
    // although the blanks in front of it are there.
    r.OnStart = [](const QString &name) -> bool {
        if (name == "bad")
            throw Rtl::EConvertError(QStringLiteral("'x' is not a valid integer value"));
        return true;
    };
    TSaxReader reader;
    EXPECT_FALSE(reader.ParseBytes("<r>\n <ok/>\n  <bad/>\n <after/>\n</r>", r, &r));
    // An exception counts as a failure, not as a stop asked for by the handler.
    EXPECT_FALSE(reader.Stopped());
    EXPECT_EQ(r.Events, QStringList({"startDocument", "start {}r r", "chars \n ", "start {}ok ok",
                                     "end {}ok ok", "chars \n  "}));
    ASSERT_EQ(r.Errors.size(), 1);
    EXPECT_TRUE(r.Errors[0].startsWith("1 3:")) << r.Errors[0].toStdString();
    EXPECT_TRUE(r.Errors[0].endsWith("'x' is not a valid integer value"));
    ASSERT_NE(reader.HandlerException(), nullptr);
    // The stored exception keeps its own type, so a caller can rethrow it and catch EConvertError.
    EXPECT_THROW(std::rethrow_exception(reader.HandlerException()), Rtl::EConvertError);

    // The reader is reusable and forgets the exception.
    Recorder again;
    EXPECT_TRUE(reader.ParseBytes("<r/>", again, &again));
    EXPECT_EQ(reader.HandlerException(), nullptr);
}

TEST(SaxReader, MalformedDocumentsReportTheirLineAndColumn) {
    struct Case {
        const char *what;
        QByteArray bytes;
        QString position; // "kind line:column"
    };
    // The undefined prefix is reported with kind 0 and the others with kind 1, yet the parse
    // returns false for both. Input cut short is reported on its last line, and an empty document
    // at 1:1.
    const std::vector<Case> cases = {
        {"truncated inside text", "<?xml version=\"1.0\"?>\n<r>\n  <c>abc", "1 3:"},
        {"truncated inside a tag", "<r>\n<c a=\"1", "1 2:"},
        {"mismatched end tag", "<r>\n\n  <c></d>\n</r>", "1 3:"},
        {"undefined prefix", "<r>\n<x:c/></r>", "0 2:"},
        {"no root", "", "1 1:"},
    };
    for (const Case &c : cases) {
        QStringList errors;
        bool ok = true;
        EventsOf(c.bytes, &errors, &ok);
        EXPECT_FALSE(ok) << c.what;
        // Asserted rather than expected, because errors[0] is read next.
        ASSERT_EQ(errors.size(), 1) << c.what << ": " << errors.join(" | ").toStdString();
        EXPECT_TRUE(errors[0].startsWith(c.position)) << c.what << ": " << errors[0].toStdString();
        // From "1 3:9 message" the first section keeps what follows the first colon, "9 message",
        // and the second keeps "9". Further colons in the message do no harm.
        const int column = errors[0].section(':', 1).section(' ', 0, 0).toInt();
        EXPECT_GT(column, 0) << c.what;
    }
}

TEST(SaxReader, ExternalEntitiesAndDtdsAreNeverRead) {
    QTemporaryDir dir;
    // A FIFO shows whether anything opened the file: its writer waits for a reader.
    const QString fifo = dir.filePath("secret");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    std::atomic<bool> opened{false};
    // Opening a FIFO for writing blocks until someone opens it for reading, so the flag stays
    // false as long as nobody touches the file.
    std::thread writer([&] {
        const int fd = open(fifo.toLocal8Bit().constData(), O_WRONLY);
        opened = true;
        if (fd >= 0) {
            (void)!write(fd, "TOPSECRET", 9);
            close(fd);
        }
    });
    const QByteArray url = "file://" + fifo.toUtf8();
    struct Case {
        QByteArray doc;
        bool skipped; // the reference arrives as a skipped entity
    };
    const std::vector<Case> cases = {
        {"<!DOCTYPE r [<!ENTITY x SYSTEM \"" + url + "\">]><r>&x;</r>", true},
        {"<!DOCTYPE r [<!ENTITY x SYSTEM \"" + fifo.toUtf8() + "\">]><r a=\"1\">&x;</r>", true},
        {"<!DOCTYPE r SYSTEM \"" + url + "\"><r>&x;</r>", false}, // undeclared: an error
        {"<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + url + "\"> %p;]><r/>", false},
        {"<!DOCTYPE r [<!ENTITY x SYSTEM \"http://127.0.0.1:9/x\">]><r>&x;</r>", true},
    };
    for (const Case &c : cases) {
        const QStringList events = EventsOf(c.doc);
        EXPECT_FALSE(events.join("|").contains("TOPSECRET")) << c.doc.constData();
        // A declared external entity is reported by name in place of its content, and an
        // undeclared one must not show up as skipped.
        EXPECT_EQ(events.contains("skipped x"), c.skipped) << c.doc.constData();
    }
    // This has to be checked before the writer is released, since the open below lets the writer
    // go on and set the flag.
    EXPECT_FALSE(opened) << "the parser opened the external file";
    // Release the writer.
    const int fd = open(fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
    // The non-blocking read end opens at once even with no writer present. It stays open until the
    // join, so the writer's open succeeds and its write still has a reader.
    writer.join();
    if (fd >= 0)
        close(fd);
}

TEST(SaxReader, EntityExpansionIsBoundedWithAClearError) {
    struct Case {
        const char *what;
        QByteArray doc;
    };
    const std::vector<Case> cases = {
        {"billion laughs", XmlTestKit::BillionLaughs()},
        {"quadratic blowup", XmlTestKit::QuadraticBlowup()},
    };
    for (const Case &c : cases) {
        Recorder r;
        qint64 chars = 0;
        // Overriding Characters counts the text without storing it, so the handler's memory stays
        // small however much is expanded.
        struct Counting : Recorder {
            qint64 *Chars;
            bool Characters(const QString &s) override {
                *Chars += s.size();
                return true;
            }
        } counting;
        counting.Chars = &chars;
        TSaxReader reader;
        EXPECT_FALSE(reader.ParseBytes(c.doc, counting, &counting)) << c.what;
        ASSERT_EQ(counting.Errors.size(), 1) << c.what;
        EXPECT_TRUE(counting.Errors[0].contains("entity", Qt::CaseInsensitive))
            << c.what << ": " << counting.Errors[0].toStdString();
        // Full expansion would give 3 billion and 50 million characters, so staying under this
        // limit shows that the parse was cut off early.
        EXPECT_LE(chars, 11'000'000) << c.what;
    }

    // Small internal entities are expanded as text.
    EXPECT_EQ(EventsOf("<!DOCTYPE r [<!ENTITY op \"МТС\">]><r a=\"&op;!\">&op; и &op;</r>"),
              QStringList({"startDocument", "start {}r r a(a)=МТС!", "chars МТС и МТС", "end {}r r",
                           "endDocument"}));
}

// Values holding a reference ('&') are decoded, the others handed over as the document's
// bytes: the test for '&' is the one a search of the value's bytes gives, for values of up to
// twenty characters with the reference in many places, among bytes near '&' (in ASCII and in
// the trailing bytes of UTF-8).
TEST(SaxReader, OnlyValuesWithAReferenceAreDecoded) {
    // "%" and "'" are the bytes 0x25 and 0x27 on either side of "&" (0x26). "Ц" and "¦" end in the
    // UTF-8 byte 0xA6, which is 0x26 with the top bit set, so a search that mishandles that bit
    // would take them for a reference.
    const QStringList fill = {"a", "%", "'", "f", "Ц", "¦", "7"};
    struct Value {
        // Written is the text put into the document, Read the value expected back.
        QString Written, Read;
    };
    QList<Value> values;
    for (int length = 0; length <= 20; ++length)
        for (int at : {-1, 0, 1, 6, 7, 8, 15, length - 1}) {
            if (at >= length)
                continue;
            Value v;
            for (int k = 0; k < length; ++k) {
                const bool ref = k == at;
                // The filler starts at a different place for each length. With length 3 and the
                // reference at 1, Written is "f&amp;¦" and Read is "f&¦".
                v.Written += ref ? QStringLiteral("&amp;") : fill[(k + length) % fill.size()];
                v.Read += ref ? QStringLiteral("&") : fill[(k + length) % fill.size()];
            }
            values << v;
        }
    values << Value{QStringLiteral("x&#38;"), QStringLiteral("x&")};
    QByteArray xml = "<r>";
    // Each value is written twice, alone and between two other attributes. The reference in b must
    // not make its neighbour v count as decoded.
    for (const Value &v : values)
        xml += "<i v=\"" + v.Written.toUtf8() + "\"/><i a=\"1\" v=\"" + v.Written.toUtf8() +
               "\" b=\"&amp;\"/>";
    xml += "</r>";

    struct Values : Platform::ISaxContentHandler {
        QList<std::pair<bool, QString>> Seen; // plain, the value read
        QStringList Bytes;                    // the plain ones' bytes
        bool StartElementView(const Platform::TSaxElement &e) override {
            const int i = e.AttributeIndex(QLatin1String("v"));
            // The root has no v and is passed over, which keeps Seen at exactly two entries a
            // value.
            if (i < 0)
                return true;
            QByteArrayView plain;
            const bool isPlain = e.PlainAttributeValue(i, plain);
            Seen.append({isPlain, e.AttributeValue(i)});
            // The bytes are copied during the callback instead of keeping the view. An empty
            // string is added for decoded values so that Bytes and Seen share their indexes.
            Bytes << (isPlain ? QString::fromUtf8(plain) : QString());
            return true;
        }
    } h;
    TSaxReader reader;
    ASSERT_TRUE(reader.ParseBytes(xml, h));
    ASSERT_EQ(h.Seen.size(), 2 * values.size());
    for (int k = 0; k < h.Seen.size(); ++k) {
        // Entries 2n and 2n+1 both come from values[n].
        const Value &v = values[k / 2];
        const QByteArray written = v.Written.toUtf8();
        // An empty value holds no "&", so it is expected to be plain.
        const bool plain = !memchr(written.constData(), '&', size_t(written.size()));
        EXPECT_EQ(h.Seen[k].first, plain) << v.Written.toStdString();
        EXPECT_EQ(h.Seen[k].second, v.Read) << v.Written.toStdString();
        if (plain) {
            EXPECT_EQ(h.Bytes[k], v.Read) << v.Written.toStdString();
        }
    }
}
