#include "platform/xml/xmlsubtrees.h"

#include "platform/xml/xmlparser_p.h"
#include "platform/xml/xmlstartscan.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <QFile>

#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace Platform {

using namespace XmlInternal;

struct TXmlSubtreeReader::State : XmlInternal::TParseGuard {
    xmlParserCtxtPtr Ctxt = nullptr;
    IHandler *Handler = nullptr;
    int Depth = 1;
    bool Shallow = false;
    int Open = 0; // elements open at the parser's position
    std::shared_ptr<_xmlDoc> Doc;
    bool Stopped = false;
    std::exception_ptr Raised;
    // Blank characters not yet built: dropped unless more characters of the same text follow.
    std::string PendingBlank;
    // Elements open in the document (not in an entity's text), and the depth among them of the
    // outermost whose blank text is kept, as a loaded document keeps it (it preserves, and so
    // everything below it), or -1.
    int MainOpen = 0;
    int KeepDepth = -1;
};

namespace {

using State = TXmlSubtreeReader::State;

State *StateOf(void *ctx) {
    return static_cast<State *>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

// What xml:space says in the parser's attributes of a start tag (those the document wrote):
// 1 preserve, 0 default, -1 neither, -2 when only the library can tell (a value with
// references).
int OwnSpace(int count, const xmlChar **attributes) {
    for (int i = 0; i < count; ++i) {
        const xmlChar **a = attributes + 5 * i;
        if (!a[2] || !xmlStrEqual(a[0], BAD_CAST "space") || !xmlStrEqual(a[2], XML_XML_NAMESPACE))
            continue;
        const auto len = size_t(a[4] - a[3]);
        if (memchr(a[3], '&', len))
            return -2;
        if (len == 8 && memcmp(a[3], "preserve", 8) == 0)
            return 1;
        return len == 7 && memcmp(a[3], "default", 7) == 0 ? 0 : -1;
    }
    return -1;
}

// Whether the element open at the parser's position keeps its blank text.
bool OpenKeeps(const State *s) {
    return s->KeepDepth >= 0;
}

bool Active(const State *s) {
    return !s->Stopped && !s->Raised;
}

void Stop(State *s) {
    s->Stopped = true;
    xmlStopParser(s->Ctxt);
}

std::shared_ptr<_xmlDoc> &DocOf(State *s) {
    if (!s->Doc && s->Ctxt->myDoc) // freed by the read itself
        s->Doc = std::shared_ptr<_xmlDoc>(s->Ctxt->myDoc, [](xmlDocPtr) {});
    return s->Doc;
}

// Asks the handler while the reader is active: false from it stops the reader; what it
// raises stops the parser and is raised again after the parse.
template <class F> void Tell(State *s, F f) {
    if (!Active(s))
        return;
    try {
        if (!f())
            Stop(s);
    } catch (...) {
        s->Raised = std::current_exception();
        xmlStopParser(s->Ctxt);
    }
}

// Hands over and frees every child of parent: all of them are complete. A child handed over
// is out of its parent's list but keeps its parent, so that its ancestors can be read.
void Flush(State *s, xmlNodePtr parent) {
    if (!parent)
        return;
    const bool preserve = OpenKeeps(s);
    while (xmlNodePtr c = parent->children) {
        parent->children = c->next;
        if (c->next)
            c->next->prev = nullptr;
        else
            parent->last = nullptr;
        c->next = nullptr;
        c->prev = nullptr;
        // Below c no blank text was built that a loaded document drops (see OnCharacters).
        const bool dropped = !preserve && IsBlankText(c);
        if (!dropped)
            Tell(s, [&] { return s->Handler->Node(TXmlSubtreeReader::Wrap(DocOf(s), c)); });
        c->parent = nullptr;
        xmlFreeNode(c);
    }
}

void CallEnd(State *s, xmlNodePtr element) {
    if (element)
        Tell(s, [&] { return s->Handler->End(TXmlSubtreeReader::Wrap(DocOf(s), element)); });
}

// True when a node made at the parser's position is not built.
bool Skipped(const State *s) {
    return s->Shallow && s->Open > s->Depth;
}

// Tells the handler of a node not built, in the document's own content.
template <class F> void CallBelow(void *ctx, State *s, F f) {
    if (ctx == s->Ctxt)
        Tell(s, f);
}

void OnStartElement(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *URI,
                    int nb_namespaces, const xmlChar **namespaces, int nb_attributes,
                    int nb_defaulted, const xmlChar **attributes) {
    State *s = StateOf(ctx);
    s->PendingBlank.clear();
    if (s->Open == s->Depth)
        Flush(s, s->Ctxt->node);
    const bool built = !Skipped(s);
    if (built)
        xmlSAX2StartElementNs(ctx, localname, prefix, URI, nb_namespaces, namespaces, nb_attributes,
                              nb_defaulted, attributes);
    else
        CallBelow(ctx, s, [&] {
            return s->Handler->StartBelow(s->Open, StartTag(s->Ctxt, localname, prefix, attributes,
                                                            nb_attributes, nb_defaulted));
        });
    ++s->Open;
    if (ctx != s->Ctxt)
        return;
    ++s->MainOpen;
    // Known from the tag itself, unless a DTD or a reference leaves it to the library.
    const xmlNodePtr made = built ? s->Ctxt->node : nullptr;
    if (made && !OpenKeeps(s)) {
        const int own = HasDtd(made) ? -2 : OwnSpace(nb_attributes - nb_defaulted, attributes);
        if (own == -2 ? xmlNodeGetSpacePreserve(made) == 1 : own == 1)
            s->KeepDepth = s->MainOpen;
    }
}

// An element open in the document has ended.
void EndMain(State *s) {
    if (s->KeepDepth == s->MainOpen)
        s->KeepDepth = -1;
    --s->MainOpen;
}

void OnEndElement(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *URI) {
    State *s = StateOf(ctx);
    s->PendingBlank.clear();
    --s->Open;
    const bool main = ctx == s->Ctxt;
    if (Skipped(s)) {
        if (main)
            EndMain(s);
        return;
    }
    if (s->Open < s->Depth) {
        if (s->Open == s->Depth - 1)
            Flush(s, s->Ctxt->node);
        CallEnd(s, s->Ctxt->node);
    }
    if (main)
        EndMain(s);
    xmlSAX2EndElementNs(ctx, localname, prefix, URI);
}

// Blank text between elements is never built: a loaded document drops it. Blanks are held
// back until it is known whether other characters of the same text follow them.
void OnCharacters(void *ctx, const xmlChar *ch, int len) {
    State *s = StateOf(ctx);
    if (Skipped(s))
        return;
    const xmlNodePtr parent = s->Ctxt->node;
    if (parent && IsBlank(ch, len) && !(parent->last && parent->last->type == XML_TEXT_NODE) &&
        !(ctx == s->Ctxt ? OpenKeeps(s) : xmlNodeGetSpacePreserve(parent) == 1)) {
        s->PendingBlank.append(reinterpret_cast<const char *>(ch), size_t(len));
        return;
    }
    if (!s->PendingBlank.empty()) {
        const std::string blank = std::move(s->PendingBlank);
        s->PendingBlank.clear();
        xmlSAX2Characters(ctx, reinterpret_cast<const xmlChar *>(blank.data()), int(blank.size()));
    }
    xmlSAX2Characters(ctx, ch, len);
}

void OnCData(void *ctx, const xmlChar *value, int len) {
    State *s = StateOf(ctx);
    s->PendingBlank.clear();
    if (!Skipped(s))
        xmlSAX2CDataBlock(ctx, value, len);
}

// A node that is complete as soon as it is made: the siblings before it are too.
void BeforeWholeNode(State *s) {
    s->PendingBlank.clear();
    if (s->Open == s->Depth)
        Flush(s, s->Ctxt->node);
}

void OnComment(void *ctx, const xmlChar *value) {
    State *s = StateOf(ctx);
    BeforeWholeNode(s);
    if (!Skipped(s))
        xmlSAX2Comment(ctx, value);
}

void OnProcessingInstruction(void *ctx, const xmlChar *target, const xmlChar *data) {
    State *s = StateOf(ctx);
    BeforeWholeNode(s);
    if (!Skipped(s))
        xmlSAX2ProcessingInstruction(ctx, target, data);
    else
        CallBelow(ctx, s, [&] {
            return s->Handler->NamedBelow(s->Open, reinterpret_cast<const char *>(target));
        });
}

void OnReference(void *ctx, const xmlChar *name) {
    State *s = StateOf(ctx);
    BeforeWholeNode(s);
    if (!Skipped(s))
        xmlSAX2Reference(ctx, name);
    else
        CallBelow(ctx, s, [&] {
            return s->Handler->NamedBelow(s->Open, reinterpret_cast<const char *>(name));
        });
}

void OnError(void *ctx, xmlErrorPtr error) {
    if (State *s = StateOf(ctx))
        GuardError(*s, error);
}

xmlEntityPtr OnGetEntity(void *ctx, const xmlChar *name) {
    return GuardedEntity(ctx, *StateOf(ctx), name);
}

} // namespace

TXmlNode TXmlSubtreeReader::Wrap(const std::shared_ptr<_xmlDoc> &doc, _xmlNode *node) {
    return TXmlNode(doc, node);
}

TXmlSubtreeReader::TXmlSubtreeReader(int depth, bool shallow)
    : FDepth(depth < 1 ? 1 : depth), FShallow(shallow) {}

bool TXmlSubtreeReader::ReadFile(const QString &path, IHandler &handler) {
    QFile input;
    QString readError;
    xmlParserCtxtPtr ctxt = XmlInternal::OpenPushParser(input, path, readError);
    State state;
    state.Handler = &handler;
    state.Depth = FDepth;
    state.Shallow = FShallow;
    state.Ctxt = ctxt;
    ctxt->_private = &state;
    xmlSAXHandlerPtr sax = ctxt->sax;
    sax->serror = OnError;
    sax->getEntity = OnGetEntity;
    sax->resolveEntity = RefuseExternal;
    sax->externalSubset = nullptr;
    sax->startElementNs = OnStartElement;
    sax->endElementNs = OnEndElement;
    sax->characters = OnCharacters;
    sax->ignorableWhitespace = OnCharacters;
    sax->cdataBlock = OnCData;
    sax->comment = OnComment;
    sax->processingInstruction = OnProcessingInstruction;
    sax->reference = OnReference;
    xmlCtxtUseOptions(ctxt, TreeOptions);

    const auto going = [&] {
        return readError.isNull() && state.FirstError.isNull() && !state.EntityLimit &&
               Active(&state);
    };
    if (!Platform::XmlInternal::FeedPushParser(input, ctxt, going))
        readError = input.errorString();

    state.Doc.reset(); // a view of the parser's document
    return Platform::XmlInternal::EndPushParser(ctxt, state.Raised, state.Stopped, readError,
                                                state);
}

} // namespace Platform
