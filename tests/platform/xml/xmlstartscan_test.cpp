/*
 * Checks the start scan against the loaded document: StartScanRecorder and StartScanWalk turn what
 * each of them sees into the same list of strings, which the first test compares. The recorder
 * also cross-checks the ways of reading a tag's attributes while the tag is at hand. The second
 * test covers a handler that stops the scan or raises, and documents for which the scan and the
 * document must come to the same outcome.
 */
#include "platform/xml/xmldocument.h"
#include "platform/xml/xmlstartscan.h"
#include "testkit/xmlfiletest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>

using Platform::TXmlDocument;
using Platform::TXmlNode;
using Platform::TXmlNodeType;
using Platform::TXmlStartScan;
using Platform::TXmlStartTag;

namespace {

// Each element with its depth, qualified name and attributes as read by name and by index,
// each element end and each named content node.
class StartScanRecorder : public TXmlStartScan::IHandler {
public:
    QStringList Events;
    std::function<bool()> OnStart;

    bool Start(int depth, const TXmlStartTag &tag) override {
        QString e = QStringLiteral("S%1 %2").arg(depth).arg(QString::fromUtf8(tag.QualifiedName()));
        EXPECT_TRUE(tag.HasName(tag.QualifiedName()));
        for (int i = 0; i < tag.AttributeCount(); ++i) {
            const QByteArray name = tag.AttributeName(i);
            EXPECT_TRUE(tag.AttributeHasName(i, name));
            // A name longer by one letter must not match, which a comparison of only the leading
            // bytes would allow.
            EXPECT_FALSE(tag.AttributeHasName(i, name + 'x'));
            // By name and by index give one value because a well-formed tag has no attribute
            // twice.
            EXPECT_EQ(tag.Attribute(QLatin1String(name)), tag.AttributeValue(i));
            QByteArrayView plain;
            // The plain form may be refused; where it is given, it must equal the decoded value.
            if (tag.PlainAttributeValue(i, plain)) {
                EXPECT_EQ(QString::fromUtf8(plain), tag.AttributeValue(i));
            }
            e += QStringLiteral(" %1=%2").arg(QString::fromUtf8(name), tag.AttributeValue(i));
        }
        // An absent attribute is null, unlike b in the first document, which is present and empty.
        EXPECT_TRUE(tag.Attribute(QLatin1String("absent")).isNull());
        Events << e;
        return OnStart ? OnStart() : true;
    }
    bool End(int depth) override {
        Events << QStringLiteral("E%1").arg(depth);
        return true;
    }
    bool Named(int depth, QByteArrayView name) override {
        Events << QStringLiteral("N%1 %2").arg(depth).arg(QString::fromUtf8(name));
        return true;
    }
};

// The same from a loaded document.
void StartScanWalk(const TXmlNode &n, int depth, QStringList &events) {
    switch (n.NodeType()) {
    case TXmlNodeType::Element: {
        QString e = QStringLiteral("S%1 %2").arg(depth).arg(n.NodeName());
        // The value is read by name, not from a.Value, so the document's own lookup is tested with
        // it.
        for (const Platform::TXmlAttribute &a : n.Attributes())
            e += QStringLiteral(" %1=%2").arg(a.Name, n.Attribute(a.Name));
        events << e;
        for (TXmlNode c = n.FirstChild(); !c.IsNull(); c = c.NextSibling())
            StartScanWalk(c, depth + 1, events);
        events << QStringLiteral("E%1").arg(depth);
        break;
    }
    // An entity reference is one event, and the elements its content holds are not walked; text
    // and comments fall to the default and give nothing.
    case TXmlNodeType::ProcessingInstruction:
    case TXmlNodeType::EntityRef:
        events << QStringLiteral("N%1 %2").arg(depth).arg(n.NodeName());
        break;
    default:
        break;
    }
}

QStringList StartScanFromDocument(const QByteArray &xml) {
    TXmlDocument doc;
    doc.LoadFromBytes(xml);
    QStringList events;
    // The root element is depth 0, as in the scan; nodes beside it are not walked.
    StartScanWalk(doc.DocumentElement(), 0, events);
    return events;
}

class XmlStartScan : public TestKit::XmlFileTest {};

} // namespace

TEST_F(XmlStartScan, SeesWhatTheLoadedDocumentHolds) {
    const QList<QByteArray> documents = {
        "<r a=\"1\" b=\"\"><s><x k=\"v\">1</x><!--c--><y/></s>text<s/></r>",
        // references in values; an entity holding elements is one reference in the tree
        "<!DOCTYPE r [<!ENTITY e \"e&#38;#38;nt\"><!ENTITY m \"<x a='1'/><y/>\">]>"
        "<r v=\"a&amp;b &e; &#x416;\" w=\"&lt;&quot;\"><s>&m;<?pi data?>&e;&m;</s></r>",
        // attributes a declaration defaults are not in the tree; prefixed names
        "<!DOCTYPE r [<!ATTLIST s d CDATA \"def\">]>"
        "<r xmlns:p=\"urn:p\"><s a=\"1\"/><p:s p:a=\"2\" a=\"3\"/></r>",
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?><r \xc0=\"\xc1\xc2\"><s>\xc0</s></r>",
    };
    for (const QByteArray &xml : documents) {
        StartScanRecorder scan;
        EXPECT_TRUE(TXmlStartScan().ReadFile(Write(xml), scan));
        EXPECT_EQ(scan.Events, StartScanFromDocument(xml)) << xml.toStdString();
    }
}

TEST_F(XmlStartScan, StopsErrorsAndRaisesLikeTheDocument) {
    const QString doc = Write("<r><s/><s/><s/></r>");
    StartScanRecorder stop;
    // The start is recorded before the question: r makes the size 1 and goes on, the first s makes
    // it 2 and stops the scan before its end event.
    stop.OnStart = [&] { return stop.Events.size() < 2; };
    EXPECT_FALSE(TXmlStartScan().ReadFile(doc, stop));
    EXPECT_EQ(stop.Events.size(), 2);

    StartScanRecorder raise;
    raise.OnStart = []() -> bool { throw std::runtime_error("from the handler"); };
    EXPECT_THROW(TXmlStartScan().ReadFile(doc, raise), std::runtime_error);

    // e0 holds 1000 letters and each later entity 20 references to the one before it, so e4 would
    // expand to 20 * 20 * 20 * 20 * 1000 = 160,000,000 letters, once in the attribute and once in
    // the text.
    QString billion = QStringLiteral("<!DOCTYPE r [<!ENTITY e0 \"%1\">").arg(QString(1000, 'x'));
    for (int i = 1; i < 5; ++i)
        billion += QStringLiteral("<!ENTITY e%1 \"%2\">")
                       .arg(i)
                       .arg(QStringLiteral("&e%1;").arg(i - 1).repeated(20));
    billion += QStringLiteral("]><r a=\"&e4;\">&e4;</r>");
    const QList<QByteArray> bad = {
        "<r><s></r>",
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><r>&x;</r>",
        billion.toUtf8(),
    };
    for (const QByteArray &xml : bad) {
        // Empty means that the document loaded, and then the scan has to go through as well.
        QString expected;
        try {
            TXmlDocument d;
            d.LoadFromBytes(xml);
        } catch (const Platform::EXmlError &e) {
            expected = e.Message();
        }
        StartScanRecorder any;
        try {
            TXmlStartScan().ReadFile(Write(xml), any);
            EXPECT_TRUE(expected.isEmpty()) << xml.left(80).toStdString();
        } catch (const Platform::EXmlError &e) {
            EXPECT_EQ(e.Message(), expected) << xml.left(80).toStdString();
        }
    }
}
