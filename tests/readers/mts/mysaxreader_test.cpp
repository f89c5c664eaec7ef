/*
 * Checks how the SAX reader turns XML bytes into events, error reports and message boxes. Tests
 * build a SaxRun over a document, pass handlers to its Parse, usually the run's own Recorder and
 * Errors, and compare the collected Events and Reports with what they expect. Where boxes matter,
 * a DialogRecorder is created before the parse. The run's handlers point back into it, so it must
 * outlive their use.
 */
#include "import/mysaxreader.h"

#include "platform/codepage/codepage.h"
#include "platform/rtl/exception.h"
#include "testkit/dialogrecorder.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

using Korimo::Classes::MySaxReader::TMySaxReader;

namespace {

// One call of the error handler. Errors fills it by brace initialisation, so the fields must keep
// the order of the handler's arguments.
struct Reported {
    int kind;
    QString message;
    int line;
    int column;
};

// Parses bytes with a handler that writes each event as one line of text.
class SaxRun {
public:
    explicit SaxRun(const QByteArray &bytes) : FBytes(bytes) {}

    // Start elements count from 1, and an event is written down before the count is checked, so
    // the element that stops the parse is still in Events. The default of -1 matches no count and
    // lets the whole document through.
    std::function<bool(int, const void *)> Recorder(int stopAtStartElement = -1) {
        return [this, stopAtStartElement](int kind, const void *record) {
            Events.append(Describe(kind, record));
            if (kind == TMySaxReader::ekStartElement && ++FStarts == stopAtStartElement)
                return false;
            return true;
        };
    }

    // The answer tells the reader whether the error was dealt with: true keeps the standard box
    // away, false brings it up as well. It does not decide whether parsing goes on, since a
    // warning answered with false is still read past.
    TMySaxReader::TErrorHandler Errors(bool answer) {
        return [this, answer](int kind, const QString &message, int line, int column) {
            Reports.append({kind, message, line, column});
            return answer;
        };
    }

    bool Parse(const TMySaxReader::TEventsHandler &events,
               const TMySaxReader::TErrorHandler &errors = {}) {
        QBuffer b(&FBytes);
        b.open(QIODevice::ReadOnly);
        TMySaxReader reader;
        return reader.parse(b, events, errors);
    }

    // The record is an untyped pointer whose real type follows from kind, so each case must cast
    // to the struct that belongs to it. The leading digits are written by hand, not taken from the
    // enumerators, and the expected lists rely on them.
    static QString Describe(int kind, const void *record) {
        using R = TMySaxReader;
        switch (kind) {
        case R::ekStartDocument:
            return QStringLiteral("0");
        case R::ekEndDocument:
            return QStringLiteral("1");
        case R::ekStartPrefixMapping: {
            const auto *r = static_cast<const R::TStartPrefixMapping *>(record);
            return QStringLiteral("2 %1=%2").arg(r->Prefix, r->Uri);
        }
        case R::ekEndPrefixMapping:
            return QStringLiteral("3 ") + static_cast<const R::TEndPrefixMapping *>(record)->Prefix;
        case R::ekStartElement: {
            const auto *r = static_cast<const R::TStartElement *>(record);
            return QStringLiteral("4 %1|%2|%3 [%4]")
                .arg(r->NamespaceUri, r->LocalName, r->QName, r->Attributes.join(u','));
        }
        case R::ekEndElement: {
            const auto *r = static_cast<const R::TEndElement *>(record);
            return QStringLiteral("5 %1|%2|%3").arg(r->NamespaceUri, r->LocalName, r->QName);
        }
        case R::ekCharacters:
            return QStringLiteral("6 ") + static_cast<const R::TCharacters *>(record)->Chars;
        case R::ekIgnorableWhitespace:
            return QStringLiteral("7 ") + static_cast<const R::TCharacters *>(record)->Chars;
        case R::ekProcessingInstruction: {
            const auto *r = static_cast<const R::TProcessingInstruction *>(record);
            return QStringLiteral("8 %1|%2").arg(r->Target, r->Data);
        }
        case R::ekSkippedEntity:
            return QStringLiteral("9 ") + static_cast<const R::TSkippedEntity *>(record)->name;
        }
        // A kind without a case still leaves a trace, so it breaks a comparison instead of
        // vanishing.
        return QStringLiteral("?");
    }

    QStringList Events;
    QList<Reported> Reports;

private:
    QByteArray FBytes;
    int FStarts = 0;
};

// The XML declaration gives no event. The mapping of p opens before the element that declares it
// and closes after that element's end, and the declaration is not among the attributes. The
// escaped ampersand splits the text into three character events, so a handler that needs the whole
// text must join them.
TEST(MySaxReader, HandsEveryEventKindWithItsRecord) {
    SaxRun run("<?xml version=\"1.0\"?>\n<?note keep it?>"
               "<r xmlns:p=\"urn:p\"><i d=\"01.02.2014\" p:n=\"x\"/>a&amp;b</r>");
    TestKit::DialogRecorder dialogs;
    EXPECT_TRUE(run.Parse(run.Recorder()));
    EXPECT_EQ(run.Events, (QStringList{
                              "0",
                              "8 note|keep it",
                              "2 p=urn:p",
                              "4 |r|r []",
                              // Attribute items carry the local name without its prefix.
                              "4 |i|i [d=01.02.2014,n=x]",
                              "5 |i|i",
                              "6 a",
                              "6 &",
                              "6 b",
                              "5 |r|r",
                              "3 p",
                              "1",
                          }));
    EXPECT_TRUE(dialogs.Boxes().isEmpty());
}

TEST(MySaxReader, DeclaredWindows1251TextArrivesDecoded) {
    // The value is encoded to match the declaration, so the text comes back right only if the
    // declared encoding is followed. Event 0 is the document start, which puts the root at index
    // 1.
    SaxRun run(QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?><r s=\"") +
               Platform::CodePage::EncodeAnsi(u"Телеф.") + "\"/>");
    EXPECT_TRUE(run.Parse(run.Recorder()));
    EXPECT_EQ(run.Events.at(1), QStringLiteral("4 |r|r [s=Телеф.]"));
}

TEST(MySaxReader, AnswerFalseStopsTheParseWithoutABox) {
    SaxRun run("<r><i/><i/></r>");
    TestKit::DialogRecorder dialogs;
    // The stop comes at r, the first start element, so no i element and no end event follows. A
    // call to Errors(false) would bring up a box, so the empty lists show that a stop is not an
    // error.
    EXPECT_FALSE(run.Parse(run.Recorder(1), run.Errors(false)));
    EXPECT_EQ(run.Events, (QStringList{"0", "4 |r|r []"}));
    EXPECT_TRUE(run.Reports.isEmpty());
    EXPECT_TRUE(dialogs.Boxes().isEmpty());
}

TEST(MySaxReader, ParserErrorsGoToTheHandlerOrTheStandardBox) {
    const QByteArray bad = "<r>\n  <i a=\"1\">\n</r>";
    {
        // No error handler: the box.
        SaxRun run(bad);
        TestKit::DialogRecorder dialogs;
        EXPECT_FALSE(run.Parse(run.Recorder()));
        ASSERT_EQ(dialogs.Boxes().size(), 1);
        const TestKit::DialogRecorder::Box &box = dialogs.Boxes().at(0);
        EXPECT_EQ(box.caption, QStringLiteral("Ошибка парсинга"));
        EXPECT_EQ(box.icon, Platform::MsgIcon::Error);
        EXPECT_TRUE(box.text.startsWith(
            QStringLiteral("Ошибка обработки XML документа\r\nСтрока: 3\r\nСтолбец: ")))
            << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QStringLiteral("\r\nСообщение: \r\n")));
    }
    {
        // A handler that deals with it: no box.
        SaxRun run(bad);
        TestKit::DialogRecorder dialogs;
        EXPECT_FALSE(run.Parse(run.Recorder(), run.Errors(true)));
        ASSERT_EQ(run.Reports.size(), 1);
        EXPECT_EQ(run.Reports[0].kind, TMySaxReader::erFatalError);
        EXPECT_EQ(run.Reports[0].line, 3);
        EXPECT_FALSE(run.Reports[0].message.isEmpty());
        EXPECT_TRUE(dialogs.Boxes().isEmpty());
    }
    {
        // A handler that answers False: the box as well.
        SaxRun run(bad);
        TestKit::DialogRecorder dialogs;
        EXPECT_FALSE(run.Parse(run.Recorder(), run.Errors(false)));
        EXPECT_EQ(run.Reports.size(), 1);
        EXPECT_EQ(dialogs.Boxes().size(), 1);
    }
}

// The exception is thrown at bad, on the third line, and must not leave Parse. It becomes a fatal
// report instead, and the i after it is never seen.
TEST(MySaxReader, AHandlerExceptionEndsTheParseAsAFatalErrorWithItsPosition) {
    SaxRun run("<r>\n <i/>\n   <bad/>\n <i/>\n</r>");
    QStringList seen;
    const auto events = [&](int kind, const void *record) -> bool {
        if (kind == TMySaxReader::ekStartElement) {
            const auto *r = static_cast<const TMySaxReader::TStartElement *>(record);
            seen.append(r->LocalName);
            if (r->LocalName == QStringLiteral("bad"))
                throw Rtl::EConvertError(QStringLiteral("не число"));
        }
        return true;
    };
    TestKit::DialogRecorder dialogs;
    bool result = true;
    EXPECT_NO_THROW(result = run.Parse(events, run.Errors(true)));
    EXPECT_FALSE(result);
    EXPECT_EQ(seen, (QStringList{"r", "i", "bad"}));
    ASSERT_EQ(run.Reports.size(), 1);
    EXPECT_EQ(run.Reports[0].kind, TMySaxReader::erFatalError);
    EXPECT_EQ(run.Reports[0].line, 3);
    EXPECT_GT(run.Reports[0].column, 0);
    EXPECT_TRUE(dialogs.Boxes().isEmpty());
}

TEST(MySaxReader, WithoutAnEventsHandlerTheFirstCallbackFailsWithItsSite) {
    // The document is well formed, so the failure comes from the empty handler alone.
    SaxRun run("<r/>");
    TestKit::DialogRecorder dialogs;
    EXPECT_FALSE(run.Parse(TMySaxReader::TEventsHandler(), run.Errors(true)));
    ASSERT_EQ(run.Reports.size(), 1);
    EXPECT_EQ(run.Reports[0].kind, TMySaxReader::erFatalError);
    EXPECT_EQ(
        run.Reports[0].message,
        QStringLiteral("Не назначен обработчик событий!: {77AE5404-357D-4E17-BFBF-C354BEF5E7A3}"));
}

TEST(MySaxReader, AWarningReachesTheHandlerAndParsingGoesOn) {
    // The relative namespace URI raises the warning. Parse still returns true and the last event
    // is the document end, unlike after a fatal error.
    SaxRun run("<r xmlns=\"relative/uri\"><i/></r>");
    TestKit::DialogRecorder dialogs;
    EXPECT_TRUE(run.Parse(run.Recorder(), run.Errors(false)));
    ASSERT_EQ(run.Reports.size(), 1);
    EXPECT_EQ(run.Reports[0].kind, TMySaxReader::erWarning);
    EXPECT_EQ(run.Events.last(), QStringLiteral("1"));
    // Not dealt with by the handler: the warning shows the standard box too.
    EXPECT_EQ(dialogs.Boxes().size(), 1);
}

TEST(MySaxReader, AnExternalEntityIsSkippedNotRead) {
    TestKit::FixtureDir dir;
    // The entity names a file that exists, so reading it would add a leak element to the events. A
    // single skipped-entity event with the name s comes in its place.
    const QString secret = dir.WriteBytes(QStringLiteral("secret.xml"), "<leak>geheim</leak>");
    SaxRun run("<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY s SYSTEM \"" +
               QFile::encodeName(secret) + "\">]>\n<r>&s;</r>");
    EXPECT_TRUE(run.Parse(run.Recorder(), run.Errors(false)));
    EXPECT_EQ(run.Events, (QStringList{"0", "4 |r|r []", "9 s", "5 |r|r", "1"}));
}

} // namespace
