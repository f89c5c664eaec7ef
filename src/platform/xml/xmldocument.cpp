/*
 * Reads XML from a device into a libxml2 tree and answers queries on it through light node
 * handles. The load methods all end in LoadFromStream, which calls Parse; that pushes the input to
 * the parser in chunks and returns the finished tree under a shared pointer, or throws EXmlError.
 * A handle pairs a raw node pointer with a share of that tree, so the pointer stays valid after
 * the document is cleared or reloaded. Names are mostly compared as UTF-8 in place, and strings
 * are built for results.
 */
#include "platform/xml/xmldocument.h"

#include "platform/xml/xmlname_p.h"
#include "platform/xml/xmlparser_p.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <QBuffer>
#include <QFile>

namespace Platform {

using namespace XmlInternal;

namespace {

QString FromXml(const xmlChar *s) {
    return s ? QString::fromUtf8(reinterpret_cast<const char *>(s)) : QString();
}

// Takes ownership of a string the library allocated.
QString TakeXml(xmlChar *s) {
    const QString out = FromXml(s);
    xmlFree(s);
    return out;
}

// Also takes an attribute cast to xmlNode: libxml2 lays out both structures alike up to and
// including ns, the last field read here.
QByteArray QualifiedName(const xmlNode *n) {
    const char *local = reinterpret_cast<const char *>(n->name);
    if (n->ns && n->ns->prefix)
        return QByteArray(reinterpret_cast<const char *>(n->ns->prefix)) + ':' + local;
    return QByteArray(local ? local : "");
}

// True when the qualified name of the node (as QualifiedName gives it) is name; nothing is
// allocated.
bool HasName(const xmlNode *n, QByteArrayView name) {
    const char *local = n->name ? reinterpret_cast<const char *>(n->name) : "";
    if (!n->ns || !n->ns->prefix)
        return name == local;
    const qsizetype plen = qstrlen(reinterpret_cast<const char *>(n->ns->prefix));
    // For "ss:Name" and prefix "ss", plen is 2: name[2] is the colon, the start matches and "Name"
    // is left to compare. The size test comes first because it keeps name[plen] in range.
    return name.size() > plen && name[plen] == ':' &&
           name.startsWith(reinterpret_cast<const char *>(n->ns->prefix)) &&
           name.sliced(plen + 1) == QByteArrayView(local);
}

// A name in UTF-8; a short ASCII one is written into the caller's buffer.
QByteArrayView Utf8Name(const QString &name, char (&buffer)[64], QByteArray &longer) {
    // Takes names of up to 63 characters. At the first non-ASCII character the loop stops short,
    // the bytes written so far are ignored and the whole name is converted into longer. The view
    // points into one of the caller's two variables, so both must outlive it.
    if (name.size() < qsizetype(sizeof buffer)) {
        qsizetype i = 0;
        for (; i < name.size() && name[i].unicode() < 0x80; ++i)
            buffer[i] = char(name[i].unicode());
        if (i == name.size())
            return QByteArrayView(buffer, i);
    }
    longer = name.toUtf8();
    return longer;
}

// An attribute's value; a plain one is read without a copy of the library's.
QString AttributeValue(xmlAttrPtr a) {
    const xmlNode *c = a->children;
    // A value with no child, or with several (text mixed with entity references), has no single
    // text to point at, so the library assembles it.
    if (c && !c->next && c->type == XML_TEXT_NODE && c->content)
        return FromXml(c->content);
    return TakeXml(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a)));
}

// Name test behind ChildNode and IndexOf. The type check matters because libxml2 itself names text
// nodes "text": without it, looking for a child element called "text" could return a piece of
// text.
bool IsNamed(const xmlNode *n, const QByteArray &name) {
    if (n->type != XML_ELEMENT_NODE && n->type != XML_ENTITY_REF_NODE && n->type != XML_PI_NODE)
        return false;
    const char *local = reinterpret_cast<const char *>(n->name);
    if (!n->ns || !n->ns->prefix)
        return local && name == local;
    const qsizetype plen = qstrlen(reinterpret_cast<const char *>(n->ns->prefix));
    return name.size() > plen && name[plen] == ':' &&
           name.startsWith(reinterpret_cast<const char *>(n->ns->prefix)) &&
           name.mid(plen + 1) == local;
}

using LoadState = TParseGuard;

// The cast holds because Parse creates the context without SAX handlers or user data of its own,
// in which case libxml2 passes the context itself to the callbacks.
LoadState *StateOf(void *ctx) {
    return static_cast<LoadState *>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

void OnError(void *ctx, xmlErrorPtr error) {
    if (LoadState *s = StateOf(ctx))
        GuardError(*s, error);
}

xmlEntityPtr OnGetEntity(void *ctx, const xmlChar *name) {
    LoadState *s = StateOf(ctx);
    return s ? GuardedEntity(ctx, *s, name) : xmlSAX2GetEntity(ctx, name);
}

// Frees the whole tree at once, so a raw node pointer is good only while some copy of the shared
// pointer exists.
struct DocDeleter {
    void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};

std::shared_ptr<_xmlDoc> Parse(QIODevice &input, const QString &documentName) {
    EnsureInitialised();
    LoadState state;
    const QByteArray name = documentName.toUtf8();
    char head[4];
    // The first four bytes go in at creation so that libxml2 can detect the encoding from them. A
    // failed read gives -1, which is passed on as length 0 and turned into readError below.
    const qint64 headLen = input.read(head, sizeof head);
    xmlParserCtxtPtr ctxt =
        xmlCreatePushParserCtxt(nullptr, nullptr, head, int(qMax<qint64>(headLen, 0)),
                                name.isEmpty() ? nullptr : name.constData());
    if (!ctxt)
        throw EXmlError(QStringLiteral("Не удается начать разбор документа XML"));
    // The state and the callbacks must be in place before the first xmlParseChunk, or early errors
    // would miss OnError. With externalSubset null, libxml2 has no handler to call for an external
    // DTD.
    ctxt->_private = &state;
    ctxt->sax->serror = OnError;
    ctxt->sax->getEntity = OnGetEntity;
    ctxt->sax->resolveEntity = RefuseExternal;
    ctxt->sax->externalSubset = nullptr;
    xmlCtxtUseOptions(ctxt, TreeOptions);

    // Null means that no read has failed; the loop, the final call and the result all test for
    // that.
    QString readError;
    if (headLen < 0)
        readError = input.errorString();
    std::vector<char> buf(64 * 1024);
    // If the device fills each read, 100000 bytes arrive as 4, 65536 and 34460. The loop ends at
    // the end of the input or as soon as a read error, a parse error or the entity limit is
    // recorded.
    while (readError.isNull() && state.FirstError.isNull() && !state.EntityLimit) {
        const qint64 n = input.read(buf.data(), qint64(buf.size()));
        if (n < 0)
            readError = input.errorString();
        if (n <= 0)
            break;
        xmlParseChunk(ctxt, buf.data(), int(n), 0);
    }
    // The last argument tells the parser that the input is over; only then can it report elements
    // left open, as in "<a><b>". After a failure the call is skipped, so the cause already
    // recorded stands.
    if (readError.isNull() && state.FirstError.isNull() && !state.EntityLimit)
        xmlParseChunk(ctxt, nullptr, 0, 1);

    // xmlFreeParserCtxt does not free the tree, so from here this function owns doc: it must be
    // freed on failure or handed to the shared pointer. wellFormed has to be read before the
    // context goes.
    xmlDocPtr doc = ctxt->myDoc;
    ctxt->myDoc = nullptr;
    const bool ok = ctxt->wellFormed && state.FirstError.isNull() && readError.isNull() && doc &&
                    xmlDocGetRootElement(doc);
    xmlFreeParserCtxt(ctxt);
    if (!ok) {
        if (doc)
            xmlFreeDoc(doc);
        if (!readError.isNull())
            throw EXmlError(ReadErrorMessage(readError));
        if (state.FirstError.isNull())
            throw EXmlError(QStringLiteral("В документе XML нет корневого элемента"));
        throw GuardException(state);
    }
    // Done before any handle exists, so no TXmlNode can be left pointing at a text node removed
    // here.
    DropBlankText(xmlDocGetRootElement(doc), -1);
    return std::shared_ptr<_xmlDoc>(doc, DocDeleter());
}

} // namespace

// ---- TXmlNode

TXmlNode::TXmlNode(std::shared_ptr<_xmlDoc> doc, _xmlNode *node)
    : FDoc(node ? std::move(doc) : nullptr), FNode(node) {}

TXmlNodeType TXmlNode::NodeType() const {
    if (!FNode)
        return TXmlNodeType::Null;
    switch (FNode->type) {
    case XML_ELEMENT_NODE:
        return TXmlNodeType::Element;
    case XML_TEXT_NODE:
        return TXmlNodeType::Text;
    case XML_CDATA_SECTION_NODE:
        return TXmlNodeType::CData;
    case XML_COMMENT_NODE:
        return TXmlNodeType::Comment;
    case XML_PI_NODE:
        return TXmlNodeType::ProcessingInstruction;
    case XML_ENTITY_REF_NODE:
        return TXmlNodeType::EntityRef;
    default:
        return TXmlNodeType::Other;
    }
}

QString TXmlNode::NodeName() const {
    if (!FNode)
        return QString();
    // These three are answered by type because the library's own names differ: "text", "comment",
    // and none at all for CDATA.
    switch (FNode->type) {
    case XML_TEXT_NODE:
        return QStringLiteral("#text");
    case XML_CDATA_SECTION_NODE:
        return QStringLiteral("#cdata-section");
    case XML_COMMENT_NODE:
        return QStringLiteral("#comment");
    default:
        return QString::fromUtf8(QualifiedName(FNode));
    }
}

bool TXmlNode::NameIs(QLatin1String name) const {
    if (FNode && FNode->type == XML_ELEMENT_NODE && FNode->name &&
        !(FNode->ns && FNode->ns->prefix)) {
        // A negative answer means that the quick comparison could not decide, and the full string
        // comparison does; 1 means equal.
        const int same = XmlInternal::SameAsciiName(
            reinterpret_cast<const char *>(FNode->name), name);
        return same < 0 ? NodeName() == name : same == 1;
    }
    // A Latin-1 letter such as "é" is one byte in name but two in the tree, so a byte comparison
    // would miss it.
    if (!QtPrivate::isAscii(name)) // not the same bytes in UTF-8
        return NodeName() == name;
    // NodeName() of the null node is an empty string, hence the match with an empty name.
    if (!FNode)
        return name.isEmpty();
    switch (FNode->type) {
    case XML_TEXT_NODE:
        return name == QLatin1String("#text");
    case XML_CDATA_SECTION_NODE:
        return name == QLatin1String("#cdata-section");
    case XML_COMMENT_NODE:
        return name == QLatin1String("#comment");
    default:
        return HasName(FNode, QByteArrayView(name.data(), name.size()));
    }
}

QString TXmlNode::LocalName() const {
    // For an element "ss:Row" the result is "Row"; other nodes have no separate local name here
    // and give NodeName().
    if (!FNode || FNode->type != XML_ELEMENT_NODE)
        return NodeName();
    return FromXml(FNode->name);
}

QString TXmlNode::Text() const {
    return FNode ? TakeXml(xmlNodeGetContent(FNode)) : QString();
}

QString TXmlNode::NodeValue() const {
    if (!FNode)
        return QString();
    // An entity reference goes through Text(), which has the library resolve it; the other kinds
    // hold their text in content.
    if (FNode->type != XML_ELEMENT_NODE)
        return FNode->type == XML_ENTITY_REF_NODE ? Text() : FromXml(FNode->content);
    // One child of another kind is enough for an empty result: "<a>x<b/></a>" gives nothing, while
    // text "x" followed by a CDATA section "y" gives "xy". A comment or an entity reference among
    // the children counts as another kind too.
    for (xmlNodePtr c = FNode->children; c; c = c->next)
        if (c->type != XML_TEXT_NODE && c->type != XML_CDATA_SECTION_NODE)
            return QString();
    return Text();
}

bool TXmlNode::TextView(QByteArrayView &utf8) const {
    const xmlNode *n = FNode;
    if (n && n->type == XML_ELEMENT_NODE) {
        n = n->children;
        // Exactly one child is required. An empty element therefore answers false, although
        // NodeValue() gives it an empty text, and so does text followed by CDATA, since there is
        // no single run to view.
        if (!n || n->next)
            return false;
    }
    if (!n || (n->type != XML_TEXT_NODE && n->type != XML_CDATA_SECTION_NODE))
        return false;
    utf8 = n->content ? QByteArrayView(reinterpret_cast<const char *>(n->content))
                      : QByteArrayView("");
    return true;
}

QString TXmlNode::Xml() const {
    if (!FNode)
        return QString();
    xmlOutputBufferPtr out = xmlAllocOutputBuffer(nullptr);
    if (!out)
        return QString();
    xmlNodeDumpOutput(out, FNode->doc, FNode, 0, 0, "UTF-8");
    xmlOutputBufferFlush(out);
    // The content belongs to the output buffer: it is complete only after the flush and must be
    // converted before the close frees it.
    const xmlChar *content = xmlOutputBufferGetContent(out);
    const QString s = QString::fromUtf8(reinterpret_cast<const char *>(content),
                                        qsizetype(xmlOutputBufferGetSize(out)));
    xmlOutputBufferClose(out);
    return s;
}

QString TXmlNode::Attribute(const QString &name) const {
    if (!FNode || FNode->type != XML_ELEMENT_NODE)
        return QString();
    char buffer[64];
    QByteArray longer;
    const QByteArrayView n = Utf8Name(name, buffer, longer);
    for (xmlAttrPtr a = FNode->properties; a; a = a->next)
        if (HasName(reinterpret_cast<xmlNodePtr>(a), n))
            return AttributeValue(a);
    // A null string, which compares equal to the value of an attribute present but empty;
    // HasAttribute tells the two apart.
    return QString();
}

bool TXmlNode::HasAttribute(const QString &name) const {
    if (!FNode || FNode->type != XML_ELEMENT_NODE)
        return false;
    char buffer[64];
    QByteArray longer;
    const QByteArrayView n = Utf8Name(name, buffer, longer);
    for (xmlAttrPtr a = FNode->properties; a; a = a->next)
        if (HasName(reinterpret_cast<xmlNodePtr>(a), n))
            return true;
    return false;
}

QList<TXmlAttribute> TXmlNode::Attributes() const {
    QList<TXmlAttribute> out;
    if (!FNode || FNode->type != XML_ELEMENT_NODE)
        return out;
    // libxml2 keeps namespace declarations in a separate list (nsDef), so walking properties does
    // not meet them.
    for (xmlAttrPtr a = FNode->properties; a; a = a->next) {
        auto *n = reinterpret_cast<xmlNodePtr>(a);
        out.append({QString::fromUtf8(QualifiedName(n)), TakeXml(xmlNodeGetContent(n))});
    }
    return out;
}

TXmlNodeList TXmlNode::ChildNodes() const {
    TXmlNodeList list;
    // The children pointer of an entity reference leads to the entity's declaration, not to
    // content of its own, so the navigation methods treat such a node as childless.
    if (!FNode || FNode->type == XML_ENTITY_REF_NODE)
        return list;
    // The list shares the tree because FNodes holds bare pointers into it.
    list.FDoc = FDoc;
    for (xmlNodePtr c = FNode->children; c; c = c->next)
        list.FNodes.push_back(c);
    return list;
}

bool TXmlNode::HasChildNodes() const {
    return FNode && FNode->type != XML_ENTITY_REF_NODE && FNode->children;
}

TXmlNode TXmlNode::ChildNode(const QString &name) const {
    if (!FNode || FNode->type == XML_ENTITY_REF_NODE)
        return TXmlNode();
    const QByteArray n = name.toUtf8();
    for (xmlNodePtr c = FNode->children; c; c = c->next)
        if (IsNamed(c, n))
            return TXmlNode(FDoc, c);
    return TXmlNode();
}

TXmlNode TXmlNode::FirstChild() const {
    if (!FNode || FNode->type == XML_ENTITY_REF_NODE)
        return TXmlNode();
    // Without children the constructor gets a null pointer and drops the document too, so a null
    // node does not keep a tree in memory.
    return TXmlNode(FDoc, FNode->children);
}

TXmlNode TXmlNode::NextSibling() const {
    return FNode ? TXmlNode(FDoc, FNode->next) : TXmlNode();
}

TXmlNode TXmlNode::ParentNode() const {
    // The parent of the root element is the document node, which is not an element, so climbing
    // ends there with the null node.
    if (!FNode || !FNode->parent || FNode->parent->type != XML_ELEMENT_NODE)
        return TXmlNode();
    return TXmlNode(FDoc, FNode->parent);
}

// ---- TXmlNodeList

TXmlNode TXmlNodeList::Node(int index) const {
    // Callers rely on this check: FindNode passes -1 when nothing matches, and Last() does so on
    // an empty list.
    if (index < 0 || index >= Count())
        return TXmlNode();
    return TXmlNode(FDoc, FNodes[size_t(index)]);
}

int TXmlNodeList::IndexOf(const QString &name) const {
    const QByteArray n = name.toUtf8();
    for (size_t i = 0; i < FNodes.size(); ++i)
        if (IsNamed(FNodes[i], n))
            return int(i);
    return -1;
}

TXmlNode TXmlNodeList::FindNode(const QString &name) const {
    return Node(IndexOf(name));
}

// ---- TXmlDocument

TXmlDocument::TXmlDocument() = default;
TXmlDocument::~TXmlDocument() = default;

void TXmlDocument::LoadFromFile(const QString &path) {
    QFile f(path);
    // Throws before LoadFromStream is reached, so a file that does not open leaves the tree loaded
    // earlier in place.
    if (!f.open(QIODevice::ReadOnly))
        throw EXmlError(OpenErrorMessage(path, f.errorString()));
    LoadFromStream(f, path);
}

void TXmlDocument::LoadFromStream(QIODevice &input, const QString &documentName) {
    // The old tree is let go before parsing, so the two need not be in memory together unless
    // nodes still hold the old one. If Parse then throws, the document stays unloaded.
    FDoc.reset();
    FDoc = Parse(input, documentName);
}

void TXmlDocument::LoadFromBytes(const QByteArray &bytes) {
    // QBuffer needs a non-const array. The copy shares its data with bytes, and is declared before
    // the buffer so that it outlives it.
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    LoadFromStream(b);
}

void TXmlDocument::Clear() {
    FDoc.reset();
}

TXmlNode TXmlDocument::DocumentElement() const {
    // Comments and processing instructions ahead of the root element are passed over by the
    // library.
    return FDoc ? TXmlNode(FDoc, xmlDocGetRootElement(FDoc.get())) : TXmlNode();
}

} // namespace Platform
