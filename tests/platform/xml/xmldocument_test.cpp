/*
 * Checks the node tree that TXmlDocument builds, from loading bytes or a file to walking it
 * through TXmlNode handles. A load either gives a tree or raises EXmlError with a position, and a
 * lookup that finds nothing gives a null node whose readers return empty values, so chains of
 * calls need no checks in between. The tests also fix which blank text is kept, when text can be
 * viewed without joining nodes, that handles outlive the document object, and how hostile entities
 * are handled.
 */
#include "platform/codepage/codepage.h"
#include "platform/xml/xmldocument.h"
#include "xml_test_kit.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

using Platform::CodePage;
using Platform::EXmlError;
using Platform::TXmlDocument;
using Platform::TXmlNode;
using Platform::TXmlNodeType;

namespace {

// A workbook in the XML spreadsheet layout, indented as the office suite writes it.
const QString Workbook = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"%ENC%\"?>\n"
    "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
    "          xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
    "  <Styles/>\n"
    "  <Worksheet ss:Name=\" Сводная страница \">\n"
    "    <Table>\n"
    "      <Row><Cell><Data ss:Type=\"String\">Абонентский номер</Data></Cell>\n"
    "           <Cell><Data ss:Type=\"Number\">9161234567</Data></Cell></Row>\n"
    "      <Row><Cell/><Cell><Data ss:Type=\"String\">a &amp; b</Data></Cell></Row>\n"
    "    </Table>\n"
    "  </Worksheet>\n"
    "  <Worksheet ss:Name=\"Детализация\"><Table/></Worksheet>\n"
    "  <!-- конец -->\n"
    "</Workbook>\n");

// The name written into the declaration and the encoding of the bytes have to agree, so callers
// pass them as a pair. The template is copied because replace() edits in place.
QByteArray WorkbookBytes(const char *encoding, Platform::TextEncoding e) {
    return CodePage::Encode(QString(Workbook).replace("%ENC%", encoding), e);
}

} // namespace

TEST(XmlDocument, WalksChildrenSiblingsNamesTextsAndAttributes) {
    for (auto [name, enc] : {std::pair{"UTF-8", Platform::TextEncoding::Utf8},
                             std::pair{"windows-1251", Platform::TextEncoding::Windows1251}}) {
        SCOPED_TRACE(name);
        TXmlDocument doc;
        doc.LoadFromBytes(WorkbookBytes(name, enc));
        const TXmlNode root = doc.DocumentElement();
        EXPECT_EQ(root.NodeName(), "Workbook");

        // Blank text between elements is dropped; the comment stays.
        const auto children = root.ChildNodes();
        // Styles, two worksheets and the comment; the indentation around them adds no nodes.
        ASSERT_EQ(children.Count(), 4);
        EXPECT_EQ(children[0].NodeName(), "Styles");
        EXPECT_EQ(children[3].NodeName(), "#comment");
        EXPECT_EQ(children[3].NodeType(), TXmlNodeType::Comment);
        EXPECT_EQ(children[3].NodeValue(), QStringLiteral(" конец "));
        // There are worksheets at 1 and 2, and the first match is the one returned.
        EXPECT_EQ(children.IndexOf("Worksheet"), 1);

        const TXmlNode sheet = children.FindNode("Worksheet");
        // The blanks at both ends of the attribute value are kept, unlike blank text between
        // elements.
        EXPECT_EQ(sheet.Attribute("ss:Name"), QStringLiteral(" Сводная страница "));
        EXPECT_TRUE(sheet.HasAttribute("ss:Name"));
        EXPECT_EQ(sheet.Attribute("Name"), QString()); // names are qualified
        EXPECT_EQ(sheet.NextSibling().Attribute("ss:Name"), QStringLiteral("Детализация"));
        EXPECT_EQ(sheet.NextSibling().NextSibling().NodeName(), "#comment");
        // The line break after the comment was dropped too, so stepping past the last child gives
        // a null node.
        EXPECT_TRUE(sheet.NextSibling().NextSibling().NextSibling().IsNull());

        const TXmlNode row = sheet.ChildNode("Table").ChildNode("Row");
        ASSERT_EQ(row.ChildNodes().Count(), 2);
        const TXmlNode data = row.FirstChild().ChildNode("Data");
        EXPECT_EQ(data.Text(), QStringLiteral("Абонентский номер"));
        EXPECT_EQ(data.NodeValue(), QStringLiteral("Абонентский номер"));
        EXPECT_EQ(data.FirstChild().NodeName(), "#text");
        EXPECT_EQ(data.FirstChild().NodeValue(), QStringLiteral("Абонентский номер"));
        EXPECT_EQ(data.Attributes().size(), 1);
        EXPECT_EQ(data.Attributes().value(0).Name, "ss:Type");
        EXPECT_EQ(data.Attributes().value(0).Value, "String");
        // Two handles reached by different routes compare equal when they stand for the same node.
        EXPECT_EQ(data.ParentNode().ParentNode(), row);
        // Text() runs the texts of all descendants together without a separator, here a name from
        // one cell and a number from the next.
        EXPECT_EQ(row.Text(), QStringLiteral("Абонентский номер9161234567"));
        EXPECT_EQ(row.NodeValue(), QString()); // not a text-only element
        // The row's first cell is empty, so index 1 is the cell with the text, and its reference
        // reads back decoded.
        EXPECT_EQ(row.NextSibling().ChildNodes()[1].Text(), "a & b");
        EXPECT_FALSE(row.NextSibling().FirstChild().HasChildNodes());

        // The written form keeps prefixes and the characters themselves.
        const QString xml = sheet.Xml();
        EXPECT_TRUE(xml.startsWith(QStringLiteral("<Worksheet ss:Name=\" Сводная страница \">")))
            << xml.toStdString();
        // The source has a line break and blanks between these two cells, so finding the tags side
        // by side shows that the blank text was not stored.
        EXPECT_TRUE(xml.contains(
            QStringLiteral("<Data ss:Type=\"String\">Абонентский номер</Data></Cell><Cell>")))
            << xml.toStdString();
        EXPECT_TRUE(xml.contains("a &amp; b"));
    }
}

TEST(XmlDocument, NameTestsAndTextViewsAgreeWithNamesAndTexts) {
    TXmlDocument doc;
    // Gives each child a different content: plain text, mixed content, CDATA, references, an
    // entity, nothing at all, a prefixed name, a comment beside text, and a name outside ASCII.
    doc.LoadFromBytes("<!DOCTYPE r [<!ENTITY e \"ent\">]>"
                      "<r xmlns:ss=\"urn:s\"><a>one</a><b>x<i>y</i>z</b><c><![CDATA[ <cd> ]]></c>"
                      "<d>a &amp; &#1046;</d><e>&e;</e><f/><ss:g>pre</ss:g><!--note--><?pi data?>"
                      "<h><!--c-->t</h><j>&#1046;</j><ab/><\xc3\xa9/></r>");
    const TXmlNode root = doc.DocumentElement();
    // The list opens with a null node, so the comparisons below also cover a node with an empty
    // name.
    std::vector<TXmlNode> nodes{TXmlNode()};
    // Collects the root's children and grandchildren; the root itself is left out, so the
    // candidate "r" matches none of them.
    for (TXmlNode n = root.FirstChild(); !n.IsNull(); n = n.NextSibling()) {
        nodes.push_back(n);
        for (TXmlNode c = n.FirstChild(); !c.IsNull(); c = c.NextSibling())
            nodes.push_back(c);
    }
    // Holds real names along with near misses such as "#tex", "abc" and the bare prefix. As
    // Latin-1, "\xe9" is the one-letter name that the document writes as the UTF-8 bytes C3 A9,
    // while "\xc3\xa9" is two characters and must not match it.
    const char *const names[] = {
        "",  "a", "b",   "#text", "#cdata-section", "#comment", "ss:g", "g",   "ss",  "pi", "e",
        "r", "A", "ss:", ":g",    "\xe9",           "\xc3\xa9", "ab",   "abc", "#tex"};
    for (const TXmlNode &n : nodes) {
        const QString name = n.NodeName();
        SCOPED_TRACE(name.toStdString());
        for (const char *candidate : names)
            EXPECT_EQ(n.NameIs(QLatin1String(candidate)), name == QLatin1String(candidate))
                << candidate;
        EXPECT_TRUE(n.NameIs(QLatin1String(name.toLatin1())));
        QByteArrayView view;
        // A node may decline to give a view, but a view that is given must hold the same text as
        // Text().
        if (n.TextView(view)) {
            EXPECT_EQ(QString::fromUtf8(view), n.Text());
        }
    }
    // The view is had only where one node holds the whole text.
    const auto viewed = [&](const char *child) {
        QByteArrayView view;
        // "-" stands for no view, which keeps that answer apart from a view of empty text.
        return root.ChildNode(QLatin1String(child)).TextView(view) ? view.toByteArray()
                                                                   : QByteArray("-");
    };
    // References to single characters stay within one text node, so d has a view, while the entity
    // reference in e prevents one. In h the comment beside the text is enough to rule it out, and
    // x is not in the document, so it tests a null node.
    const std::pair<const char *, QByteArray> views[] = {
        {"a", "one"}, {"b", "-"},      {"c", " <cd> "}, {"d", "a & \xd0\x96"}, {"e", "-"},
        {"f", "-"},   {"ss:g", "pre"}, {"h", "-"},      {"j", "\xd0\x96"},     {"x", "-"}};
    for (const auto &[child, text] : views)
        EXPECT_EQ(viewed(child), text) << child;
    QByteArrayView view;
    // The only child of i is its text, so the next sibling is a null node.
    EXPECT_FALSE(root.ChildNode("b").ChildNode("i").FirstChild().NextSibling().TextView(view));
    // A text node has a view of its own even when its parent, with several children, has none.
    ASSERT_TRUE(root.ChildNode("b").FirstChild().TextView(view));
    EXPECT_EQ(view, "x");
}

TEST(XmlDocument, BlankTextIsKeptBelowAnElementThatPreservesIt) {
    // Below an element with xml:space="preserve" (written, with a reference, or a DTD's
    // default) every blank text stays, whatever its descendants say; elsewhere it goes.
    const std::pair<const char *, const char *> cases[] = {
        {"<r> <a xml:space=\"preserve\"> <b xml:space=\"default\"> <c/> </b> </a> <d> </d></r>",
         "<r><a xml:space=\"preserve\"> <b xml:space=\"default\"> <c/> </b> </a><d/></r>"},
        {"<r><a xml:space=\"pr&#101;serve\"> <i> </i></a><b xml:space=\"\"> </b>"
         "<c xml:space=\"other\"><i> </i></c></r>",
         "<r><a xml:space=\"preserve\"> <i> </i></a><b xml:space=\"\"/>"
         "<c xml:space=\"other\"><i/></c></r>"},
        {"<!DOCTYPE r [<!ATTLIST a xml:space (default|preserve) \"preserve\">]>"
         "<r><a> <i> </i></a><b> </b></r>",
         "<r><a> <i> </i></a><b/></r>"},
        {"<r xml:space=\"preserve\"><a xml:space=\"default\"> <i> </i></a> </r>",
         "<r xml:space=\"preserve\"><a xml:space=\"default\"> <i> </i></a> </r>"},
        {"<r>\n\t<a>\r\n <i>x </i> </a> \n</r>", "<r><a><i>x </i></a></r>"},
    };
    for (const auto &[xml, expected] : cases) {
        TXmlDocument doc;
        doc.LoadFromBytes(xml);
        EXPECT_EQ(doc.DocumentElement().Xml(), QString::fromUtf8(expected)) << xml;
    }
}

TEST(XmlDocument, AMissingNodeReadsAsEmpty) {
    TXmlDocument doc;
    // Before a load there is no tree, and the root reads as a null node.
    EXPECT_TRUE(doc.DocumentElement().IsNull());
    doc.LoadFromBytes("<querys><subs><msisdn>79161234567</msisdn></subs></querys>");
    const TXmlNode missing = doc.DocumentElement().ChildNode("dtb");
    EXPECT_TRUE(missing.IsNull());
    EXPECT_EQ(missing.NodeType(), TXmlNodeType::Null);
    EXPECT_EQ(missing.Text(), QString());
    EXPECT_EQ(missing.NodeValue(), QString());
    EXPECT_EQ(missing.NodeName(), QString());
    EXPECT_EQ(missing.Attribute("descr"), QString());
    EXPECT_EQ(missing.ChildNodes().Count(), 0);
    // Looking below a null node gives another null node, so a path can be followed to its end and
    // tested once.
    EXPECT_TRUE(missing.ChildNode("d").ChildNode("x").IsNull());
    EXPECT_TRUE(missing.NextSibling().IsNull());
    EXPECT_TRUE(missing.ChildNodes()[0].IsNull());
    const auto subs = doc.DocumentElement().ChildNodes();
    // The root has one child, so 1 is past the end and -1 before the start; both give a null node
    // instead of failing.
    EXPECT_TRUE(subs[1].IsNull());
    EXPECT_TRUE(subs[-1].IsNull());
    EXPECT_TRUE(subs.FindNode("crgs").IsNull());
    EXPECT_EQ(subs[0].ChildNode("msisdn").Text(), "79161234567");
    // An absent attribute on a real node reads the same as any attribute of a missing node, so an
    // empty string alone does not tell them apart.
    EXPECT_EQ(subs[0].Attribute("descr"), QString());
}

TEST(XmlDocument, NodesOutliveTheDocumentObject) {
    // Declared outside the block so that it is still in use after doc has been destroyed; the
    // handle itself has to keep the tree alive.
    TXmlNode node;
    {
        TXmlDocument doc;
        doc.LoadFromBytes("<r><MTRDATA Phonea=\"4951234567\" Summ=\"1.5\"/></r>");
        node = doc.DocumentElement().FirstChild();
    }
    EXPECT_EQ(node.Attribute("Phonea"), "4951234567");
    EXPECT_EQ(node.Attribute("Codetown"), QString());
}

TEST(XmlDocument, LoadsFromAFileOnAWorkerThread) {
    QTemporaryDir dir;
    // The file name has letters outside ASCII, so path conversion is tested along with the load.
    const QString path = dir.filePath(QStringLiteral("счёт.xml"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(WorkbookBytes("windows-1251", Platform::TextEncoding::Windows1251));
    f.close();

    TXmlDocument doc;
    std::exception_ptr error;
    std::thread t([&] {
        // An exception leaving a thread's function would end the program through std::terminate,
        // so it is caught here and carried to the test's thread.
        try {
            doc.LoadFromFile(path);
        } catch (...) {
            error = std::current_exception();
        }
    });
    // The join must come before error and doc are read, as it is what orders the worker's writes
    // ahead of those reads.
    t.join();
    ASSERT_EQ(error, nullptr);
    // The tree was built on the worker and is read on this thread.
    EXPECT_EQ(doc.DocumentElement().ChildNodes().Count(), 4);

    EXPECT_THROW(doc.LoadFromFile(dir.filePath("none.xml")), EXmlError);
}

TEST(XmlDocument, MalformedDocumentsRaiseWithLineAndColumn) {
    struct Case {
        const char *what;
        QByteArray bytes;
        int line;
    };
    const std::vector<Case> cases = {
        {"truncated", "<?xml version=\"1.0\"?>\n<r>\n <subs>\n  <msisdn>7916", 4},
        {"bad character in a name", "<r>\n<a =\"1\"/></r>", 2},
        {"second root", "<r/>\n\n<r/>", 3},
        {"empty", "", 1},
    };
    for (const Case &c : cases) {
        TXmlDocument doc;
        try {
            doc.LoadFromBytes(c.bytes);
            // Reached only if the load did not raise.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EXmlError &e) {
            EXPECT_EQ(e.Line(), c.line) << c.what << ": " << e.Message().toStdString();
            EXPECT_GT(e.Column(), 0) << c.what;
            // The message is in Russian and names the line and column itself, so it can be shown
            // without adding Line() or Column().
            EXPECT_TRUE(e.Message().contains(QString("строка %1, столбец").arg(c.line)))
                << e.Message().toStdString();
            EXPECT_FALSE(e.Reason().isEmpty());
        }
        // A failed load must not leave the document looking loaded.
        EXPECT_FALSE(doc.IsLoaded()) << c.what;
    }
}

TEST(XmlDocument, HostileDocumentsAreRefused) {
    QTemporaryDir dir;
    // A real, readable file, so its text would turn up in the tree if the parser followed the
    // reference.
    const QString secret = dir.filePath("secret.txt");
    QFile f(secret);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("TOPSECRET");
    f.close();
    const QByteArray url = "file://" + secret.toUtf8();

    // External entities stay unread: the document loads without their text.
    for (const QByteArray &d : {"<!DOCTYPE r [<!ENTITY x SYSTEM \"" + url + "\">]><r>a&x;b</r>",
                                "<!DOCTYPE r SYSTEM \"" + url + "\"><r>ab</r>"}) {
        TXmlDocument doc;
        // Both outcomes are accepted, a load without the file's text or an EXmlError; a tree that
        // contains the text fails.
        try {
            doc.LoadFromBytes(d);
            EXPECT_FALSE(doc.DocumentElement().Text().contains("TOPSECRET"));
            EXPECT_FALSE(doc.DocumentElement().Xml().contains("TOPSECRET"));
        } catch (const EXmlError &) {
        }
    }

    // Unlike the external entities above, these must raise; loading them is a failure even if the
    // tree is usable.
    for (const QByteArray &d : {XmlTestKit::BillionLaughs(), XmlTestKit::QuadraticBlowup()}) {
        TXmlDocument doc;
        try {
            doc.LoadFromBytes(d);
            // Reports the size and not the text, which could run to millions of characters.
            ADD_FAILURE() << "expanded: " << doc.DocumentElement().Text().size();
        } catch (const EXmlError &e) {
            EXPECT_TRUE(e.Message().contains("entity", Qt::CaseInsensitive))
                << e.Message().toStdString();
        }
    }
}
