/*
 * Checks the plain-document reader against the loaded document by turning both into lists of
 * strings and comparing them. PlainRecorder writes down the reader's events, Walk writes the same
 * lines from a TXmlDocument, and both use the Dump template for a node at the chosen depth, so the
 * two node types must answer alike. Other tests pin how a read ends: whole, stopped by the
 * handler, not plain, or with the same error text as the subtree reader. The string formats of
 * PlainRecorder and Walk have to change together.
 */
#include "platform/xml/xmldocument.h"
#include "platform/xml/xmlplaintrees.h"
#include "platform/xml/xmlstartscan.h"
#include "platform/xml/xmlsubtrees.h"
#include "testkit/xmlfiletest.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>

using Platform::TXmlDocument;
using Platform::TXmlNode;
using Platform::TXmlNodeType;
using Platform::TXmlPlainNode;
using Platform::TXmlPlainReader;
using Platform::TXmlStartTag;

namespace {

// Keeps a null string apart from an empty one, which shows as []. Without this the two trees could
// differ there unnoticed.
QString Shown(const QString &s) {
    return s.isNull() ? QStringLiteral("<null>") : QLatin1Char('[') + s + QLatin1Char(']');
}

// Everything a reader asks of a node and of its descendants, one line a node.
template <class TNode> void Dump(const TNode &n, int indent, QStringList &out) {
    QString line = QString(indent, QLatin1Char(' ')) + QString::number(int(n.NodeType())) +
                   QLatin1Char(' ') + Shown(n.NodeName()) + QStringLiteral(" text=") +
                   Shown(n.Text()) + QStringLiteral(" value=") + Shown(n.NodeValue());
    // The view is optional: it is written only when the node offers one, so the two trees must
    // also agree on when they do.
    QByteArrayView view;
    if (n.TextView(view))
        line += QStringLiteral(" view=") + Shown(QString::fromUtf8(view));
    // Probes for names that are present in some documents and absent in others, among them an
    // empty name, a text node's name and non-ASCII ones. An absent attribute or child has to look
    // the same in both trees too.
    for (const char *name : {"a", "b", "descr", "атр", "", "#text", "s", "имя"}) {
        const QString text = QString::fromUtf8(name);
        // Name and value go in by one arg call, which does not rescan what it inserted; a percent
        // sign in a value stays as it is.
        line += QStringLiteral(" @%1=%2").arg(text, Shown(n.Attribute(text)));
        if (n.NameIs(QLatin1String(name)))
            line += QStringLiteral(" is:") + text;
        const TNode child = n.ChildNode(text);
        if (!child.IsNull())
            line += QStringLiteral(" child:") + text + QLatin1Char('=') + Shown(child.Text());
    }
    if (n.NameIs(QLatin1String("\xe9")))
        line += QStringLiteral(" is:e-acute");
    out << line;
    for (TNode c = n.FirstChild(); !c.IsNull(); c = c.NextSibling())
        Dump(c, indent + 1, out);
}

// The reader's events: the elements above the depth with their attributes, and each node at
// the depth dumped.
class PlainRecorder : public TXmlPlainReader::IHandler {
public:
    QStringList Events;
    // The answer to Builds(): false asks for nodes at the depth without their children.
    bool Build = true;
    bool Dumps = true;
    std::function<bool()> OnNode;

    bool Start(int depth, const TXmlStartTag &tag) override {
        QString e = QStringLiteral("S%1 %2").arg(depth).arg(QString::fromUtf8(tag.QualifiedName()));
        // Attributes are taken in index order, and Walk lists them in the order of Attributes(),
        // so the comparison covers their order as well.
        for (int i = 0; i < tag.AttributeCount(); ++i)
            e += QStringLiteral(" %1=%2").arg(QString::fromUtf8(tag.AttributeName(i)),
                                              tag.AttributeValue(i));
        Events << e;
        return true;
    }
    bool End(int depth) override {
        Events << QStringLiteral("E%1").arg(depth);
        return true;
    }
    bool Builds() override { return Build; }
    bool Node(const TXmlPlainNode &node) override {
        if (Dumps) {
            EXPECT_EQ(node.TextUtf8(), node.Text().toUtf8());
            // Indent 0 makes the node's line begin with its type number, which tells it from the
            // lines beginning with S and E.
            Dump(node, 0, Events);
        }
        return OnNode ? OnNode() : true;
    }
};

// The same from the loaded document.
void Walk(const TXmlNode &n, int depth, int at, QStringList &events) {
    // Tested before the node type, so text at the depth is dumped like an element; such a node
    // gets no S or E line.
    if (depth == at) {
        Dump(n, 0, events);
        return;
    }
    // Above the depth only elements give events; text there is passed over, as the reader passes
    // over it.
    if (n.NodeType() != TXmlNodeType::Element)
        return;
    QString e = QStringLiteral("S%1 %2").arg(depth).arg(n.NodeName());
    for (const Platform::TXmlAttribute &a : n.Attributes())
        e += QStringLiteral(" %1=%2").arg(a.Name, a.Value);
    events << e;
    for (TXmlNode c = n.FirstChild(); !c.IsNull(); c = c.NextSibling())
        Walk(c, depth + 1, at, events);
    events << QStringLiteral("E%1").arg(depth);
}

QStringList FromDocument(const QByteArray &xml, int depth) {
    TXmlDocument doc;
    doc.LoadFromBytes(xml);
    QStringList events;
    Walk(doc.DocumentElement(), 0, depth, events);
    return events;
}

class XmlPlainTrees : public TestKit::XmlFileTest {};

} // namespace

TEST_F(XmlPlainTrees, NodesReadAsTheLoadedDocumentsNodes) {
    const QByteArray blanks(700, ' ');
    QByteArray large = "<r><b>";
    // The three remainders vary text length, trailing blanks and line feeds independently: k =
    // 1000 gives 3 letters, the reference, 12 blanks and, after the element, 6 line feeds. So
    // elements and texts begin at many different offsets in the file.
    for (int k = 0; large.size() < 600 * 1024; ++k)
        large += "<s a=\"" + QByteArray::number(k) + "\">" + QByteArray(k % 997, 'x') + "&#1046;" +
                 QByteArray(k % 13, ' ') + "</s>" + QByteArray(k % 7, '\n');
    large += "</b></r>";
    const QList<QByteArray> documents = {
        "<r>\n <b a=\"1\">\n  <s><x>1</x>\n   <y> 2 </y></s>\n  <s/>\n </b>\n <b/>\n</r>",
        // mixed content, references in text and in values, normalized values
        "<r><b>lead<s>1<t>2</t>3</s>mid &amp; &#1046;&#x416; tail<s a='&lt;&amp;&#65;' "
        "b=\"x\ny\t\">"
        "  </s>text<c/><s b=\"\" a=\"&#10;\"></s></b>text<c/></r>",
        // long blanks, and texts the parser hands over in pieces
        "<r><b>" + blanks + "x" + blanks + "<s>" + blanks + "</s><s> \xd0\x96 </s>\n \xd0\x96" +
            QByteArray(5000, 'y') + "<s>" + blanks + "&amp;" + blanks + "</s></b></r>",
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?><r><b><s \xe0\xf2\xf0=\"\xc0\">"
        "\xc0\xc1\xc2</s><\xe8\xec\xff>\xe9</\xe8\xec\xff></b></r>",
        "<r><b><имя атр=\"знач\" a=\"1\">т<s>у</s></имя><s>1</s><s>2</s></b></r>",
        // comments and instructions outside the root element
        "<?pi x?><!--c--><r><b><s>1</s></b></r><!--after--><?pi y?>",
        "<r><b>only text</b><b> </b><b>a<s/>b</b><b><s><s><s>deep</s></s>x</s></b></r>",
        large,
    };
    for (const QByteArray &xml : documents) {
        for (const int depth : {1, 2, 3}) {
            PlainRecorder plain;
            EXPECT_EQ(TXmlPlainReader(depth).ReadFile(Write(xml), plain),
                      TXmlPlainReader::TRead::Whole);
            EXPECT_EQ(plain.Events, FromDocument(xml, depth))
                << xml.left(200).toStdString() << " at depth " << depth;
        }
    }
}

// Not built, a node at the depth comes as the shallow subtree reader hands it over.
TEST_F(XmlPlainTrees, NodesNotBuiltComeWithoutChildren) {
    // Four nodes lie at depth 2: the text t, an element, two blanks and an empty element. Three
    // are expected, as the blanks alone make no node.
    const QByteArray xml = "<r><b>t<s a=\"1\">x<y>z</y></s>  <s/></b></r>";
    PlainRecorder plain;
    plain.Build = false;
    ASSERT_EQ(TXmlPlainReader(2).ReadFile(Write(xml), plain), TXmlPlainReader::TRead::Whole);
    QStringList nodes;
    // What remains are the dump lines. A child would come as a further line, indented, and break
    // the comparison.
    for (const QString &e : plain.Events)
        if (!e.startsWith(QLatin1Char('S')) && !e.startsWith(QLatin1Char('E')))
            nodes << e.section(QLatin1Char(' '), 0, 3);
    // Only the first four fields of each line are left: type, name, text and value. The first s
    // reads as empty, like the second, although the file holds x and y below it.
    EXPECT_EQ(nodes, QStringList({"2 [#text] text=[t] value=[t]", "1 [s] text=[] value=[]",
                                  "1 [s] text=[] value=[]"}));
}

// Whatever a plain document does not hold stops the read; a document that is not well-formed
// raises the subtree reader's error.
TEST_F(XmlPlainTrees, StopsAtWhatAPlainDocumentDoesNotHold) {
    // Where the construct stands does not matter: in the root's tag, above the depth, at it or
    // below it, the answer is the same. The xml: prefix counts too, though it needs no
    // declaration.
    const QList<QByteArray> notPlain = {
        "<!DOCTYPE r><r/>",
        "<!DOCTYPE r [<!ENTITY e \"x\">]><r><b>&e;</b></r>",
        "<r><!--c--></r>",
        "<r><b><s><!--c--></s></b></r>",
        "<r><?pi?></r>",
        "<r><b><![CDATA[x]]></b></r>",
        "<r xmlns=\"urn:x\"/>",
        "<r><b xmlns:p=\"urn:x\"><p:s/></b></r>",
        "<r><b xml:space=\"preserve\"> </b></r>",
        "<r><b><s xml:lang=\"ru\">1</s></b></r>",
        "<r><b>&undefined;</b></r>",
    };
    for (const QByteArray &xml : notPlain) {
        PlainRecorder plain;
        EXPECT_EQ(TXmlPlainReader(2).ReadFile(Write(xml), plain), TXmlPlainReader::TRead::NotPlain)
            << xml.toStdString();
    }

    for (const QByteArray &xml :
         {QByteArray("<r><b><s>1</s></b>"), QByteArray("<r><b a=\"1\" a=\"2\"/></r>"),
          QByteArray("<r><b>\x01</b></r>"), QByteArray("")}) {
        const QString path = Write(xml);
        std::string expected;
        try {
            struct Nothing : Platform::TXmlSubtreeReader::IHandler {
                bool Node(const TXmlNode &) override { return true; }
                bool End(const TXmlNode &) override { return true; }
            } nothing;
            Platform::TXmlSubtreeReader(2, false).ReadFile(path, nothing);
        } catch (const Platform::EXmlError &e) {
            // Copied into a string, because what() points into the exception, which is gone after
            // the handler.
            expected = e.what();
        }
        ASSERT_FALSE(expected.empty()) << xml.toStdString();
        PlainRecorder plain;
        try {
            TXmlPlainReader(2).ReadFile(path, plain);
            ADD_FAILURE() << xml.toStdString();
        } catch (const Platform::EXmlError &e) {
            EXPECT_EQ(e.what(), expected);
        }
    }
}

TEST_F(XmlPlainTrees, TheHandlerStopsTheReadOrRaises) {
    const QString path = Write("<r><b><s>1</s><s>2</s></b><b><s>3</s></b></r>");
    int nodes = 0;
    PlainRecorder stopping;
    // The first node answers true and the second false, so the third s, in the second b, is never
    // handed over.
    stopping.OnNode = [&] { return ++nodes < 2; };
    EXPECT_EQ(TXmlPlainReader(2).ReadFile(path, stopping), TXmlPlainReader::TRead::Stopped);
    EXPECT_EQ(nodes, 2);
    // The read ends inside the first b, before its end tag, so not even that element's end is
    // reported.
    EXPECT_FALSE(stopping.Events.contains(QStringLiteral("E1")));

    nodes = 0;
    PlainRecorder raising;
    raising.OnNode = [&]() -> bool {
        if (++nodes == 3)
            throw std::runtime_error("handler");
        return true;
    };
    EXPECT_THROW(TXmlPlainReader(2).ReadFile(path, raising), std::runtime_error);
    EXPECT_EQ(nodes, 3);
}

namespace {

// The loaded document's events at the depth (with dumps), or its error.
struct Loaded {
    QStringList Events;
    QString Error; // null when it loaded
};
Loaded Load(const QByteArray &xml, int depth, bool dumps) {
    Loaded loaded;
    try {
        // Without dumps the document is still parsed, since the caller needs to know whether it
        // loads.
        if (dumps)
            loaded.Events = FromDocument(xml, depth);
        else
            TXmlDocument().LoadFromBytes(xml);
    } catch (const Platform::EXmlError &e) {
        loaded.Error = QString::fromUtf8(e.what());
    }
    return loaded;
}

// Nested(2, "x") gives two a elements, one in the other, around x. The cases put this inside r, so
// Nested(256, "x") makes 257 nested elements, which still load, and Nested(257, "x") makes 258.
QByteArray Nested(int elements, const QByteArray &inner) {
    QByteArray xml;
    for (int k = 0; k < elements; ++k)
        xml += "<a>";
    xml += inner;
    for (int k = 0; k < elements; ++k)
        xml += "</a>";
    return xml;
}

} // namespace

// Over malformed documents, references, encodings, namespaces, CDATA, empty elements, deep
// nesting and long texts: a read that goes through gives the loaded document's nodes, and a
// document the library does not load is never read through, built or not.
TEST_F(XmlPlainTrees, ReadsAsTheLoadedDocumentOrNotAtAll) {
    using TRead = TXmlPlainReader::TRead;
    // Just past the library's limits on nesting and on a text: a loaded document raises there.
    const int deepest = 257;
    // The limit is on one text, counted in UTF-8 bytes: 9,999,999 letters and the character 1046,
    // two bytes long, make 10,000,001 and go past it. Two full texts with an element between them
    // do not add up.
    const qsizetype longest = 10'000'000;
    const QByteArray text(longest, 'x');
    const struct {
        const char *name;
        // The UTF-16 document gives its length, as a literal alone would end at its first NUL: 2
        // bytes of byte order mark and 15 characters of 2 bytes make 32.
        QByteArray xml;
        std::optional<TRead> read; // none: it raises
    } cases[] = {
        {"unclosed root", "<r><b><s>1</s></b>", {}},
        {"tags crossed", "<r><b><s>1</b></s></r>", {}},
        {"two roots", "<r/><r/>", {}},
        {"text after the root", "<r><b/></r>x", {}},
        {"no root", "<?xml version=\"1.0\"?>", {}},
        {"empty file", "", {}},
        {"declaration not first", " <?xml version=\"1.0\"?><r/>", {}},
        {"attribute unquoted", "<r><b a=1/></r>", {}},
        {"less-than in a value", "<r><b a=\"<\"/></r>", {}},
        {"attribute twice", "<r><b a=\"1\" a=\"2\"/></r>", {}},
        {"control character", "<r><b>\x01</b></r>", {}},
        {"character reference to NUL", "<r><b>&#0;</b></r>", {}},
        {"reference to a surrogate", "<r><b>&#xD800;</b></r>", {}},
        {"bare ampersand", "<r><b>a & b</b></r>", {}},
        {"broken after the depth", "<r><b><s>1</s></b><c></d></r>", {}},
        {"predefined entities and references",
         "<r><b a=\"&quot;&apos;&#x41;\">&lt;&gt;&amp;&#65;&#x10348;</b></r>", TRead::Whole},
        {"undefined entity", "<r><b>&e;</b></r>", TRead::NotPlain},
        {"entity of the internal subset", "<!DOCTYPE r [<!ENTITY e \"x\">]><r><b a=\"&e;\"/></r>",
         TRead::NotPlain},
        {"utf-8 with a byte order mark", "\xef\xbb\xbf<r><b>\xd0\x96</b></r>", TRead::Whole},
        {"utf-8 declared, not utf-8",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><r><b>\xff</b></r>",
         {}},
        {"utf-8 cut in a character", "<r><b>\xd0</b></r>", {}},
        {"windows-1251 of every high byte",
         "<?xml version=\"1.0\" encoding=\"windows-1251\"?><r><b a=\"\x80\x98\xff\">"
         "\x88\x98\xb9\xc0\xff</b></r>",
         TRead::Whole},
        {"koi8-r", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><r><b>\xe1\xc2</b></r>",
         TRead::Whole},
        {"latin-1", "<?xml version='1.0' encoding='ISO-8859-1'?><r><b>\xe9</b></r>", TRead::Whole},
        {"utf-16", QByteArray("\xff\xfe<\0r\0>\0<\0b\0>\0\x16\x04<\0/\0b\0>\0<\0/\0r\0>\0", 32),
         TRead::Whole},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"x-none\"?><r/>", {}},
        {"default namespace", "<r><b xmlns=\"urn:x\"><s/></b></r>", TRead::NotPlain},
        {"prefixed", "<r xmlns:p=\"urn:x\"><b><p:s/></b></r>", TRead::NotPlain},
        {"prefixed attribute", "<r xmlns:p=\"urn:x\"><b p:a=\"1\"/></r>", TRead::NotPlain},
        {"undeclared prefix", "<r><b><p:s/></b></r>", TRead::NotPlain},
        {"cdata", "<r><b><s><![CDATA[<x>]]></s></b></r>", TRead::NotPlain},
        {"blank cdata", "<r><b><![CDATA[ ]]></b></r>", TRead::NotPlain},
        {"empty elements", "<r/>", TRead::Whole},
        {"empty elements below", "<r><b/><b></b><b><s/><s></s></b></r>", TRead::Whole},
        {"nested to the limit", "<r>" + Nested(deepest - 1, "x") + "</r>", TRead::Whole},
        {"nested past the limit", "<r>" + Nested(deepest, "x") + "</r>", TRead::NotPlain},
        {"text at the limit", "<r><b><s>" + text + "</s></b></r>", TRead::Whole},
        {"text past the limit", "<r><b><s>" + text + "y</s></b></r>", TRead::NotPlain},
        {"text past the limit by a reference",
         "<r><b><s>" + text.left(longest - 1) + "&#1046;</s></b></r>", TRead::NotPlain},
        {"blank text past the limit", "<r><b><s>" + QByteArray(longest + 1, ' ') + "</s></b></r>",
         TRead::NotPlain},
        {"text past the limit at the depth", "<r><b>" + text + "y<s/></b></r>", TRead::NotPlain},
        {"text past the limit above the depth", "<r>" + text + "y<b/></r>", TRead::NotPlain},
        {"texts at the limit around an element",
         "<r><b><s>" + text + "<t/>" + text + "</s></b></r>", TRead::Whole},
    };
    for (const auto &c : cases) {
        // A document of a long text at one depth only, and without its nodes dumped: the first
        // test compares long texts.
        const bool large = c.xml.size() > 1024 * 1024;
        for (const int depth : {1, 2, 3}) {
            if (large && depth != 2)
                continue;
            const Loaded loaded = Load(c.xml, depth, !large);
            // A case said to raise must fail in the document too. NotPlain says nothing of that:
            // an undefined entity fails to load, while CDATA loads.
            if (!c.read) {
                EXPECT_FALSE(loaded.Error.isNull()) << c.name;
            }
            const QString path = Write(c.xml);
            for (const bool build : {true, false}) {
                const std::string where = std::string(c.name) + " at depth " +
                                          std::to_string(depth) + (build ? "" : ", not built");
                PlainRecorder plain;
                plain.Build = build;
                plain.Dumps = !large;
                // Keeps no value when the reader raises EXmlError, which is how the table writes
                // that outcome.
                std::optional<TRead> read;
                try {
                    read = TXmlPlainReader(depth).ReadFile(path, plain);
                } catch (const Platform::EXmlError &) {
                }
                EXPECT_EQ(read, c.read) << where;
                // Holds whatever the table says: a document that does not load must not be read as
                // Whole, not even with nodes left unbuilt, where a reader could skip over the
                // damage.
                if (!loaded.Error.isNull()) {
                    EXPECT_NE(read, TRead::Whole) << where << ": " << loaded.Error.toStdString();
                } else if (read == TRead::Whole && build && !large) {
                    // Unbuilt nodes lack the children that the loaded ones dump, and the large
                    // cases dump nothing, so neither is compared here.
                    EXPECT_EQ(plain.Events, loaded.Events) << where;
                }
            }
        }
    }
}
