#include "platform/xml/xmldocument.h"
#include "platform/xml/xmlsubtrees.h"
#include "testkit/xmlfiletest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>

using Platform::TXmlDocument;
using Platform::TXmlNode;
using Platform::TXmlSubtreeReader;

namespace {

// Records what the reader hands over: each node at the depth as XML with its parent's name,
// and each ended element.
class Recorder : public TXmlSubtreeReader::IHandler {
public:
    QStringList Events;
    std::function<bool(const TXmlNode &)> OnNode;

    bool Node(const TXmlNode &node) override {
        Events << node.ParentNode().NodeName() + QStringLiteral(" > ") + node.Xml();
        return OnNode ? OnNode(node) : true;
    }
    bool End(const TXmlNode &element) override {
        Events << QStringLiteral("end ") + element.NodeName();
        return true;
    }
};

// The same from a loaded document: the children of every element at depth - 1, in order.
QStringList FromDocument(const QByteArray &xml) {
    TXmlDocument doc;
    doc.LoadFromBytes(xml);
    QStringList events;
    const TXmlNode root = doc.DocumentElement();
    for (TXmlNode block = root.FirstChild(); !block.IsNull(); block = block.NextSibling()) {
        for (TXmlNode n = block.FirstChild(); !n.IsNull(); n = n.NextSibling())
            events << block.NodeName() + QStringLiteral(" > ") + n.Xml();
        if (block.NodeType() == Platform::TXmlNodeType::Element)
            events << QStringLiteral("end ") + block.NodeName();
    }
    events << QStringLiteral("end ") + root.NodeName();
    return events;
}

class XmlSubtrees : public TestKit::XmlFileTest {};

} // namespace

TEST_F(XmlSubtrees, HandsOverWhatTheLoadedDocumentHolds) {
    const QByteArray blanks(700, ' ');
    const QList<QByteArray> documents = {
        "<r>\n <b a=\"1\">\n  <s><x>1</x>\n   <y> 2 </y></s>\n  <s/>\n </b>\n <b/>\n</r>",
        // text, comments, instructions, CDATA and entity references beside the elements
        "<!DOCTYPE r [<!ENTITY e \"ent\">]><r><b>lead<s>1</s>mid &e; tail<!--c--><?pi d?>"
        "<![CDATA[ cd ]]><![CDATA[x]]>&e;<s>2</s></b>text<c/></r>",
        // blank text is kept where xml:space asks for it, and long runs of blanks before text
        "<r><b xml:space=\"preserve\"> <s> </s> </b><b>" + blanks + "x" + blanks + "<s>" + blanks +
            "</s><s> \xd0\x96 </s>\n \xd0\x96</b></r>",
        // and below an element that preserves, whatever its descendants say
        "<r xml:space=\"preserve\"><b xml:space=\"default\"> <s> </s></b> <b> <s/> </b></r>",
        "<r><b xml:space=\"preserve\"><s xml:space=\"default\"> <x> </x> </s></b>"
        "<b><s xml:space=\"pr&#101;serve\"> </s><s xml:space=\"\"> </s></b></r>",
        "<!DOCTYPE r [<!ATTLIST s xml:space (default|preserve) \"preserve\">]>"
        "<r><b> <s> <x> </x></s><t> </t></b></r>",
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?><r><b><s>\xc0\xc1\xc2</s></b></r>",
    };
    for (const QByteArray &xml : documents) {
        Recorder full;
        EXPECT_TRUE(TXmlSubtreeReader(2, false).ReadFile(Write(xml), full));
        EXPECT_EQ(full.Events, FromDocument(xml)) << xml.toStdString();

        // Shallow: the same nodes at the depth, without what lies below them.
        Recorder shallow;
        int childless = 0;
        shallow.OnNode = [&](const TXmlNode &n) {
            childless += n.HasChildNodes() ? 0 : 1;
            return true;
        };
        EXPECT_TRUE(TXmlSubtreeReader(2, true).ReadFile(Write(xml), shallow));
        EXPECT_EQ(shallow.Events.size(), full.Events.size()) << xml.toStdString();
        qsizetype ends = 0;
        for (const QString &e : full.Events)
            ends += e.startsWith(QStringLiteral("end ")) ? 1 : 0;
        EXPECT_EQ(childless, shallow.Events.size() - ends) << xml.toStdString();
    }
}

TEST_F(XmlSubtrees, StopsErrorsAndRaisesLikeTheDocument) {
    const QString doc = Write("<r><b><s>1</s><s>2</s><s>3</s></b></r>");
    Recorder stop;
    stop.OnNode = [&](const TXmlNode &) { return stop.Events.size() < 2; };
    EXPECT_FALSE(TXmlSubtreeReader(2, false).ReadFile(doc, stop));
    EXPECT_EQ(stop.Events.size(), 2);

    Recorder raise;
    raise.OnNode = [](const TXmlNode &) -> bool { throw std::runtime_error("from the handler"); };
    EXPECT_THROW(TXmlSubtreeReader(2, false).ReadFile(doc, raise), std::runtime_error);

    const QByteArray bad = "<r><b><s>1</s></b><b></r>";
    QString expected;
    try {
        TXmlDocument d;
        d.LoadFromBytes(bad);
    } catch (const Platform::EXmlError &e) {
        expected = e.Message();
    }
    ASSERT_FALSE(expected.isEmpty());
    Recorder any;
    try {
        TXmlSubtreeReader(2, true).ReadFile(Write(bad), any);
        ADD_FAILURE() << "no error";
    } catch (const Platform::EXmlError &e) {
        EXPECT_EQ(e.Message(), expected);
    }
}
