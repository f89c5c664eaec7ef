/*
 * Runs the libxml2 SAX wrapper over small documents written to disk and checks the state left when
 * a run ends. Counting hooks the parser's start and text callbacks; Write supplies a path, Read
 * parses it, and the tests compare the counters with the parser object's own error state. The
 * endings covered include a full read, a requested stop, a parse error and an exception from a
 * callback.
 */
#include "platform/xml/saxparse.h"
#include "testkit/xmlfiletest.h"
#include "xml_test_kit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

using Platform::TXmlSaxParse;

namespace {

// Counts the elements and the text bytes it is given; a start named "stop" stops the parse,
// one named "raise" throws.
struct Counting : TXmlSaxParse {
    int Elements = 0;
    qint64 TextBytes = 0;
    bool DoneCalled = false;

    // libxml2 takes plain C function pointers, so the inner lambdas capture nothing and find their
    // object again through Of(ctx).
    bool Read(const QString &path) {
        return Run(path, [](xmlSAXHandlerPtr sax) {
            sax->startElementNs = [](void *ctx, const xmlChar *localname, const xmlChar *,
                                     const xmlChar *, int, const xmlChar **, int, int,
                                     const xmlChar **) {
                auto *s = static_cast<Counting *>(Of(ctx));
                const QByteArray name(reinterpret_cast<const char *>(localname));
                if (name == "stop")
                    return s->Stop();
                if (name == "raise") {
                    // An exception must not unwind through libxml2's C frames, so it is parked in
                    // Raised while the parser is told to stop; Read throws it again afterwards.
                    s->Raised = std::make_exception_ptr(std::runtime_error("from the handler"));
                    return xmlStopParser(s->Ctxt);
                }
                ++s->Elements;
            };
            sax->characters = [](void *ctx, const xmlChar *, int len) {
                static_cast<Counting *>(Of(ctx))->TextBytes += len;
            };
        });
    }

protected:
    // Records whether the context still exists when the hook runs.
    void Done() override { DoneCalled = Ctxt != nullptr; }
};

class XmlSaxParse : public TestKit::XmlFileTest {};

} // namespace

TEST_F(XmlSaxParse, ReadsStopsAndKeepsTheFirstError) {
    struct Case {
        const char *name;
        QByteArray xml;
        bool read;
        // For "stopped" this is 2, r and a: stop returns ahead of the counter and b is never
        // reached.
        int elements;
        bool error;
    };
    // Windows-1251 text arrives as UTF-8: two bytes a letter.
    const Case cases[] = {
        {"whole", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><r><a>\xcc\xee</a><b/></r>",
         true, 3, false},
        {"stopped", "<r><a/><stop/><b/></r>", false, 2, false},
        {"not well-formed", "<r><a/>\n<b></r>", false, 3, true},
        {"entity budget", XmlTestKit::BillionLaughs(), false, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Counting p;
        EXPECT_EQ(p.Read(Write(c.xml)), c.read);
        EXPECT_EQ(p.Elements, c.elements);
        EXPECT_TRUE(p.DoneCalled);
        EXPECT_EQ(!p.FirstError().isNull(), c.error) << p.FirstError().toStdString();
        if (c.read) {
            EXPECT_EQ(p.TextBytes, 4);
        }
        if (c.error) {
            EXPECT_GT(p.Line(), 0);
        }
    }
}

TEST_F(XmlSaxParse, RaisesTheHandlersExceptionAndRefusesAMissingFile) {
    Counting p;
    EXPECT_THROW(p.Read(Write("<r><a/><raise/></r>")), std::runtime_error);
    EXPECT_EQ(p.Ctxt, nullptr);
    // The object reads again after a failed run.
    EXPECT_TRUE(p.Read(Write("<r/>")));
    EXPECT_FALSE(p.Read(QStringLiteral("/nonexistent/dir/doc.xml")));
    // A missing file gives false with a null FirstError, just as a requested stop does.
    EXPECT_TRUE(p.FirstError().isNull());
}
