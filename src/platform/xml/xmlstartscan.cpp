/*
 * Runs libxml2's push parser over an XML file and passes element starts and ends, processing
 * instructions and entity references to a handler, building no content tree. ReadFile keeps a
 * State on its stack, reachable from the SAX callbacks through the context's _private field. The
 * callbacks filter events by that State and count the open elements. What the handler answers or
 * throws is recorded there too, and both the feeding loop and the final EndPushParser call go by
 * it.
 */
#include "platform/xml/xmlstartscan.h"

#include "platform/xml/xmlparser_p.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <QFile>

#include <cstring>
#include <exception>
#include <vector>

namespace Platform {

using namespace XmlInternal;

struct TXmlStartScan::State : XmlInternal::TParseGuard {
    xmlParserCtxtPtr Ctxt = nullptr;
    IHandler *Handler = nullptr;
    int Open = 0; // elements open at the parser's position
    // Set when the handler returned false. Kept apart from Raised because EndPushParser is told of
    // the two separately.
    bool Stopped = false;
    // Holds the handler's exception while the parser returns, since it must not unwind through
    // libxml2's C frames.
    std::exception_ptr Raised;
};

namespace {

using State = TXmlStartScan::State;

// Relies on libxml2 passing the parser context itself as the callback argument.
State *StateOf(void *ctx) {
    return static_cast<State *>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

// The state of the document's own parse; null for the parse of an entity's content, which the
// library runs on a context of its own.
State *MainState(void *ctx) {
    State *s = StateOf(ctx);
    // Also null after a stop or an exception, so an event still delivered while the parser winds
    // down does not reach the handler.
    return s && ctx == s->Ctxt && !s->Stopped && !s->Raised ? s : nullptr;
}

// Runs one handler call. False and an exception both stop the parser, but leave different marks in
// the State for the end of the read.
template <class F> void Call(State *s, F f) {
    try {
        if (!f()) {
            s->Stopped = true;
            xmlStopParser(s->Ctxt);
        }
    } catch (...) {
        s->Raised = std::current_exception();
        xmlStopParser(s->Ctxt);
    }
}

// The text must end in NUL, as its length is measured here. Null gives an empty view.
QByteArrayView View(const xmlChar *text) {
    return text ? QByteArrayView(reinterpret_cast<const char *>(text)) : QByteArrayView();
}

} // namespace

// TXmlStartTag names this class as its friend, which lets code in this file fill the private
// fields.
class TXmlStartScanAccess {
public:
    static TXmlStartTag Make(xmlParserCtxtPtr ctxt, const xmlChar *localname, const xmlChar *prefix,
                             const xmlChar **attributes, int count) {
        TXmlStartTag t;
        t.FCtxt = ctxt;
        t.FLocalName = localname;
        t.FPrefix = prefix;
        t.FAttributes = attributes;
        t.FAttributeCount = attributes ? count : 0;
        return t;
    }
};

// The count includes defaulted attributes, which libxml2 puts last in the array, so lowering it is
// enough to hide them: 3 attributes with 1 defaulted leave indexes 0 and 1.
TXmlStartTag XmlInternal::StartTag(xmlParserCtxtPtr Ctxt, const xmlChar *LocalName,
                                   const xmlChar *Prefix, const xmlChar **Attributes,
                                   int AttributeCount, int Defaulted) {
    // Attributes defaulted by the internal subset are not in a loaded document's tree.
    const int count =
        (Ctxt->loadsubset & XML_COMPLETE_ATTRS) ? AttributeCount : AttributeCount - Defaulted;
    return TXmlStartScanAccess::Make(Ctxt, LocalName, Prefix, Attributes, count);
}

namespace {

// Compares without building the joined name: "ss:Row" has 6 bytes, 2 for the prefix, 1 for the
// colon and 3 for the local name.
bool IsQualifiedName(QByteArrayView name, const xmlChar *prefix, const xmlChar *localName) {
    const QByteArrayView local = View(localName);
    if (!prefix)
        return name == local;
    const QByteArrayView p = View(prefix);
    // The size test must come first: it keeps the index and the slice after it within name.
    return name.size() == p.size() + 1 + local.size() && name.startsWith(p) &&
           name[p.size()] == ':' && name.sliced(p.size() + 1) == local;
}

QByteArray Qualified(const xmlChar *prefix, const xmlChar *localName) {
    const QByteArray local = View(localName).toByteArray();
    return prefix ? View(prefix).toByteArray() + ':' + local : local;
}

} // namespace

QByteArray TXmlStartTag::QualifiedName() const {
    return Qualified(FPrefix, FLocalName);
}

// An attribute takes five pointers: local name, prefix, namespace URI, value start and value end.
// Index 2 thus starts at pointer 10. The index is not checked, so it must be below
// AttributeCount().
QByteArray TXmlStartTag::AttributeName(int i) const {
    const xmlChar **a = FAttributes + 5 * i;
    return Qualified(a[1], a[0]);
}

bool TXmlStartTag::HasName(QByteArrayView name) const {
    return IsQualifiedName(name, FPrefix, FLocalName);
}

bool TXmlStartTag::PrefixedNameIs(const unsigned char *prefix, const unsigned char *localName,
                                  QByteArrayView name) {
    return IsQualifiedName(name, prefix, localName);
}

bool TXmlStartTag::PlainAttributeValue(int i, QByteArrayView &value) const {
    const xmlChar **a = FAttributes + 5 * i;
    // The value has no NUL of its own; a[4] points just past its last byte. The view borrows the
    // parser's memory.
    const QByteArrayView v(reinterpret_cast<const char *>(a[3]), a[4] - a[3]);
    if (v.contains('&'))
        return false;
    value = v;
    return true;
}

QString TXmlStartTag::AttributeValue(int i) const {
    QByteArrayView plain;
    if (PlainAttributeValue(i, plain))
        return QString::fromUtf8(plain);
    // References left in the value are replaced as a loaded document's attribute node has
    // them: its node list, read back as text.
    const xmlChar **a = FAttributes + 5 * i;
    // The document holds the entity declarations that the references are looked up in.
    xmlDocPtr doc = FCtxt ? FCtxt->myDoc : nullptr;
    xmlNodePtr list = xmlStringLenGetNodeList(doc, a[3], int(a[4] - a[3]));
    // The last argument asks for entity references to be replaced by their text: with b declared
    // as "x", "a&b;c" reads "axc".
    xmlChar *text = xmlNodeListGetString(doc, list, 1);
    const QString out = text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString();
    // Both the text and the node list belong to this method, and out already has its own copy.
    xmlFree(text);
    xmlFreeNodeList(list);
    return out;
}

QString TXmlStartTag::Attribute(QLatin1String name) const {
    const QByteArrayView wanted(name.data(), name.size());
    for (int i = 0; i < FAttributeCount; ++i)
        if (AttributeHasName(i, wanted))
            return AttributeValue(i);
    return QString();
}

namespace {

void OnStartElement(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *,
                    int, const xmlChar **, int nb_attributes, int nb_defaulted,
                    const xmlChar **attributes) {
    State *s = MainState(ctx);
    if (!s)
        return;
    const TXmlStartTag tag =
        XmlInternal::StartTag(s->Ctxt, localname, prefix, attributes, nb_attributes, nb_defaulted);
    // The count before the increment is the element's own depth: 0 for the root, then 1 for its
    // child. OnEndElement decrements first and so reports the same number.
    const int depth = s->Open++;
    Call(s, [&] { return s->Handler->Start(depth, tag); });
}

void OnEndElement(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *) {
    State *s = MainState(ctx);
    if (!s)
        return;
    const int depth = --s->Open;
    Call(s, [&] { return s->Handler->End(depth); });
}

void OnProcessingInstruction(void *ctx, const xmlChar *target, const xmlChar *) {
    // Open is the depth a child element would have here: 0 outside the root, 1 directly inside it.
    if (State *s = MainState(ctx))
        Call(s, [&] { return s->Handler->Named(s->Open, View(target)); });
}

void OnReference(void *ctx, const xmlChar *name) {
    if (State *s = MainState(ctx))
        Call(s, [&] { return s->Handler->Named(s->Open, View(name)); });
}

void OnError(void *ctx, xmlErrorPtr error) {
    // Uses StateOf, not MainState, so that errors in an entity's content or after a stop still
    // reach the guard.
    if (State *s = StateOf(ctx))
        GuardError(*s, error);
}

xmlEntityPtr OnGetEntity(void *ctx, const xmlChar *name) {
    return GuardedEntity(ctx, *StateOf(ctx), name);
}

} // namespace

bool TXmlStartScan::ReadFile(const QString &path, IHandler &handler) {
    QFile input;
    QString readError;
    xmlParserCtxtPtr ctxt = XmlInternal::OpenPushParser(input, path, readError);
    State state;
    state.Handler = &handler;
    state.Ctxt = ctxt;
    // Must be set before any data is fed, because the callbacks find the State only through this
    // pointer.
    ctxt->_private = &state;
    // The library's own handlers keep the document's declarations (entities for the
    // references in values); the content builds nothing.
    xmlSAXHandlerPtr sax = ctxt->sax;
    sax->serror = OnError;
    sax->getEntity = OnGetEntity;
    sax->resolveEntity = RefuseExternal;
    sax->externalSubset = nullptr;
    sax->startElementNs = OnStartElement;
    sax->endElementNs = OnEndElement;
    // The callbacks without namespaces are cleared, leaving the two Ns ones above to report
    // elements.
    sax->startElement = nullptr;
    sax->endElement = nullptr;
    sax->characters = nullptr;
    sax->ignorableWhitespace = nullptr;
    sax->cdataBlock = nullptr;
    sax->comment = nullptr;
    sax->processingInstruction = OnProcessingInstruction;
    sax->reference = OnReference;
    xmlCtxtUseOptions(ctxt, SafeOptions);

    // Asked by the feeding loop whether to go on. A null readError means no error, so a failure
    // already reported by OpenPushParser makes this false from the start.
    const auto going = [&] {
        return readError.isNull() && state.FirstError.isNull() && !state.EntityLimit &&
               !state.Stopped && !state.Raised;
    };
    if (!Platform::XmlInternal::FeedPushParser(input, ctxt, going))
        readError = input.errorString();

    return Platform::XmlInternal::EndPushParser(ctxt, state.Raised, state.Stopped, readError,
                                                state);
}

} // namespace Platform
