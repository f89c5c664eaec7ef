#include "platform/xml/xmldocument.h"
#include "platform/xml/xmlstartscan.h"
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
class SubtreeRecorder : public TXmlSubtreeReader::IHandler {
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
QStringList SubtreesFromDocument(const QByteArray &xml) {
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
        SubtreeRecorder full;
        EXPECT_TRUE(TXmlSubtreeReader(2, false).ReadFile(Write(xml), full));
        EXPECT_EQ(full.Events, SubtreesFromDocument(xml)) << xml.toStdString();

        // Shallow: the same nodes at the depth, without what lies below them.
        SubtreeRecorder shallow;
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
    SubtreeRecorder stop;
    stop.OnNode = [&](const TXmlNode &) { return stop.Events.size() < 2; };
    EXPECT_FALSE(TXmlSubtreeReader(2, false).ReadFile(doc, stop));
    EXPECT_EQ(stop.Events.size(), 2);

    SubtreeRecorder raise;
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
    SubtreeRecorder any;
    try {
        TXmlSubtreeReader(2, true).ReadFile(Write(bad), any);
        ADD_FAILURE() << "no error";
    } catch (const Platform::EXmlError &e) {
        EXPECT_EQ(e.Message(), expected);
    }
}

namespace {

// The start tags and named nodes below the depth, each with its depth and attributes, and
// each element at the depth when it is handed over.
QString StartText(int depth, const Platform::TXmlStartTag &tag) {
    QString e = QStringLiteral("S%1 %2").arg(depth).arg(QString::fromUtf8(tag.QualifiedName()));
    for (int i = 0; i < tag.AttributeCount(); ++i)
        e += QStringLiteral(" %1=%2").arg(QString::fromUtf8(tag.AttributeName(i)),
                                          tag.AttributeValue(i));
    return e;
}
QString NamedText(int depth, QByteArrayView name) {
    return QStringLiteral("N%1 %2").arg(depth).arg(QString::fromUtf8(name));
}

class BelowRecorder : public TXmlSubtreeReader::IHandler {
public:
    QStringList Events;
    bool Node(const TXmlNode &node) override {
        if (node.NodeType() == Platform::TXmlNodeType::Element)
            Events << QStringLiteral("node ") + node.NodeName();
        return true;
    }
    bool End(const TXmlNode &) override { return true; }
    bool StartBelow(int depth, const Platform::TXmlStartTag &tag) override {
        Events << StartText(depth, tag);
        return true;
    }
    bool NamedBelow(int depth, QByteArrayView name) override {
        Events << NamedText(depth, name);
        return true;
    }
};

// The same from the start scan: what lies below the depth, and the end of each element at it.
class ScanRecorder : public Platform::TXmlStartScan::IHandler {
public:
    explicit ScanRecorder(int depth) : FDepth(depth) {}
    QStringList Events;
    bool Start(int depth, const Platform::TXmlStartTag &tag) override {
        if (depth == FDepth)
            FName = QString::fromUtf8(tag.QualifiedName());
        else if (depth > FDepth)
            Events << StartText(depth, tag);
        return true;
    }
    bool End(int depth) override {
        if (depth == FDepth)
            Events << QStringLiteral("node ") + FName;
        return true;
    }
    bool Named(int depth, QByteArrayView name) override {
        if (depth > FDepth)
            Events << NamedText(depth, name);
        return true;
    }

private:
    int FDepth;
    QString FName;
};

} // namespace

// Shallow, what is not built below the depth is still told as the start scan tells it, each
// before the node at the depth that holds it; what an entity's content holds is not.
TEST_F(XmlSubtrees, ShallowTellsWhatLiesBelowItsDepth) {
    const QList<QByteArray> documents = {
        "<r><b><s a=\"1\" b=\"x&amp;y\"><x c=\"2\"/><?pi d?></s>text<s/><!--c--><s><y/></s></b>"
        "<b/><?top?></r>",
        "<!DOCTYPE r [<!ENTITY e \"<z q='1'/>\"><!ENTITY t \"v\"><!ATTLIST x d CDATA \"def\">]>"
        "<r><b><s>&e;<x a=\"&t;\"/>&e;</s>&e;</b></r>",
        "<r xmlns:p=\"u\"><b><p:s p:a=\"1\"><p:x><deep/></p:x></p:s></b></r>",
    };
    for (const QByteArray &xml : documents)
        for (const int depth : {1, 2}) {
            const QString file = Write(xml);
            ScanRecorder scan(depth);
            ASSERT_TRUE(Platform::TXmlStartScan().ReadFile(file, scan));
            BelowRecorder below;
            EXPECT_TRUE(TXmlSubtreeReader(depth, true).ReadFile(file, below));
            EXPECT_EQ(below.Events, scan.Events) << depth << " " << xml.toStdString();
        }
}
