#include "platform/xml/xmldocument.h"
#include "platform/xml/xmlplaintrees.h"
#include "platform/xml/xmlstartscan.h"
#include "platform/xml/xmlsubtrees.h"
#include "testkit/xmlfiletest.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using Platform::TXmlDocument;
using Platform::TXmlNode;
using Platform::TXmlNodeType;
using Platform::TXmlPlainNode;
using Platform::TXmlPlainReader;
using Platform::TXmlStartTag;

namespace {

QString Shown(const QString &s) {
    return s.isNull() ? QStringLiteral("<null>") : QLatin1Char('[') + s + QLatin1Char(']');
}

// Everything a reader asks of a node and of its descendants, one line a node.
template <class TNode> void Dump(const TNode &n, int indent, QStringList &out) {
    QString line = QString(indent, QLatin1Char(' ')) + QString::number(int(n.NodeType())) +
                   QLatin1Char(' ') + Shown(n.NodeName()) + QStringLiteral(" text=") +
                   Shown(n.Text()) + QStringLiteral(" value=") + Shown(n.NodeValue());
    QByteArrayView view;
    if (n.TextView(view))
        line += QStringLiteral(" view=") + Shown(QString::fromUtf8(view));
    for (const char *name : {"a", "b", "descr", "атр", "", "#text", "s", "имя"}) {
        const QString text = QString::fromUtf8(name);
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
class Recorder : public TXmlPlainReader::IHandler {
public:
    QStringList Events;
    bool Build = true;
    std::function<bool()> OnNode;

    bool Start(int depth, const TXmlStartTag &tag) override {
        QString e = QStringLiteral("S%1 %2").arg(depth).arg(QString::fromUtf8(tag.QualifiedName()));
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
        EXPECT_EQ(node.TextUtf8(), node.Text().toUtf8());
        Dump(node, 0, Events);
        return OnNode ? OnNode() : true;
    }
};

// The same from the loaded document.
void Walk(const TXmlNode &n, int depth, int at, QStringList &events) {
    if (depth == at) {
        Dump(n, 0, events);
        return;
    }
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
            Recorder plain;
            EXPECT_EQ(TXmlPlainReader(depth).ReadFile(Write(xml), plain),
                      TXmlPlainReader::TRead::Whole);
            EXPECT_EQ(plain.Events, FromDocument(xml, depth))
                << xml.left(200).toStdString() << " at depth " << depth;
        }
    }
}

// Not built, a node at the depth comes as the shallow subtree reader hands it over.
TEST_F(XmlPlainTrees, NodesNotBuiltComeWithoutChildren) {
    const QByteArray xml = "<r><b>t<s a=\"1\">x<y>z</y></s>  <s/></b></r>";
    Recorder plain;
    plain.Build = false;
    ASSERT_EQ(TXmlPlainReader(2).ReadFile(Write(xml), plain), TXmlPlainReader::TRead::Whole);
    QStringList nodes;
    for (const QString &e : plain.Events)
        if (!e.startsWith(QLatin1Char('S')) && !e.startsWith(QLatin1Char('E')))
            nodes << e.section(QLatin1Char(' '), 0, 3);
    EXPECT_EQ(nodes, QStringList({"2 [#text] text=[t] value=[t]", "1 [s] text=[] value=[]",
                                  "1 [s] text=[] value=[]"}));
}

// Whatever a plain document does not hold stops the read; a document that is not well-formed
// raises the subtree reader's error.
TEST_F(XmlPlainTrees, StopsAtWhatAPlainDocumentDoesNotHold) {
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
        Recorder plain;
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
            expected = e.what();
        }
        ASSERT_FALSE(expected.empty()) << xml.toStdString();
        Recorder plain;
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
    Recorder stopping;
    stopping.OnNode = [&] { return ++nodes < 2; };
    EXPECT_EQ(TXmlPlainReader(2).ReadFile(path, stopping), TXmlPlainReader::TRead::Stopped);
    EXPECT_EQ(nodes, 2);
    EXPECT_FALSE(stopping.Events.contains(QStringLiteral("E1")));

    nodes = 0;
    Recorder raising;
    raising.OnNode = [&]() -> bool {
        if (++nodes == 3)
            throw std::runtime_error("handler");
        return true;
    };
    EXPECT_THROW(TXmlPlainReader(2).ReadFile(path, raising), std::runtime_error);
    EXPECT_EQ(nodes, 3);
}
