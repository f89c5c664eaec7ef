#include "platform/xml/xmlplaintrees.h"

#include "platform/xml/xmlparser_p.h"
#include "platform/xml/xmlstartscan.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>

#include <QAnyStringView>
#include <QFile>

#include <cstring>
#include <exception>

namespace Platform {

using namespace XmlInternal;
using TTree = TXmlPlainNode::TTree;

// ---- TXmlPlainNode

QString TXmlPlainNode::NodeName() const {
    if (!FTree)
        return QString();
    return Name() ? QString::fromUtf8(Name()) : QStringLiteral("#text");
}

QString TXmlPlainNode::Text() const {
    return FTree ? QString::fromUtf8(TextUtf8()) : QString();
}

QString TXmlPlainNode::NodeValue() const {
    if (!FTree || (!IsSoleText() && !Node().AllText))
        return QString();
    return Text();
}

QString TXmlPlainNode::Attribute(const QString &name) const {
    if (!FTree || IsSoleText())
        return QString();
    const TTree::TNode &n = Node();
    for (int i = n.AttributesBegin; i < n.AttributesEnd; ++i) {
        const TTree::TAttribute &a = FTree->Attributes[size_t(i)];
        if (QAnyStringView::equal(name, QUtf8StringView(a.Name)))
            return QString::fromUtf8(
                QByteArrayView(FTree->Values.data() + a.ValueBegin, a.ValueEnd - a.ValueBegin));
    }
    return QString();
}

TXmlPlainNode TXmlPlainNode::ChildNode(const QString &name) const {
    for (TXmlPlainNode c = FirstChild(); !c.IsNull(); c = c.NextSibling())
        if (c.Name() && QAnyStringView::equal(name, QUtf8StringView(c.Name())))
            return c;
    return TXmlPlainNode();
}

// ---- TXmlPlainReader

struct TXmlPlainReader::State : XmlInternal::TParseGuard {
    xmlParserCtxtPtr Ctxt = nullptr;
    IHandler *Handler = nullptr;
    TTree *Tree = nullptr;
    int Depth = 1;
    int Open = 0;          // elements open at the parser's position
    bool Building = false; // the node at the depth being read is built
    bool NotPlain = false;
    bool Stopped = false;
    std::exception_ptr Raised;
    bool Halted = false;    // any of the three
    std::vector<int> Stack; // the elements of the subtree open at the parser's position
    qsizetype RunStart = 0; // where the text since the last tag begins in the tree's texts
    qsizetype RunBytes = 0; // bytes of the text since the last tag, kept or not
};

namespace {

using State = TXmlPlainReader::State;

void Halt(State *s) {
    s->Halted = true;
    xmlStopParser(s->Ctxt);
}

void NotPlain(State *s) {
    s->NotPlain = true;
    Halt(s);
}

// The read of the document's own content while it goes on, else null. Content parsed on a
// context of its own (an entity's text) is not plain.
State *Going(void *ctx) {
    auto *s = static_cast<State *>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
    if (!s || s->Halted)
        return nullptr;
    if (ctx != s->Ctxt) {
        NotPlain(s);
        return nullptr;
    }
    return s;
}

// The library's tree refuses deeper nesting and longer texts than these (unless the parse is
// told to allow them): a loaded document raises where a plain read would go on.
bool BeyondTree(const State *s, qsizetype depth, qsizetype textBytes) {
    return (depth > qsizetype(xmlParserMaxDepth) || textBytes > XML_MAX_TEXT_LENGTH) &&
           !(s->Ctxt->options & XML_PARSE_HUGE);
}

// Counts len more bytes of the text since the last tag: false when the read stops.
bool CountText(State *s, int len) {
    s->RunBytes += len;
    if (BeyondTree(s, 0, s->RunBytes))
        NotPlain(s);
    return !s->Halted;
}

// Runs f where the parser called: what it raises (the handler's exception, no room for the
// tree) stops the parser and is raised again after the parse.
template <class F> void Guarded(State *s, F f) {
    try {
        f();
    } catch (...) {
        s->Raised = std::current_exception();
        Halt(s);
    }
}

// Asks the handler: false from it stops the read.
template <class F> void Tell(State *s, F f) {
    Guarded(s, [&] {
        if (!f()) {
            s->Stopped = true;
            Halt(s);
        }
    });
}

// A node of the subtree, the last child of the element open in it (if any).
int Add(State *s, const char *name, qsizetype textBegin, qsizetype textEnd) {
    TTree &t = *s->Tree;
    const int index = int(t.Nodes.size());
    const int attributes = int(t.Attributes.size());
    t.Nodes.push_back(
        {name, -1, -1, -1, 0, true, false, textBegin, textEnd, attributes, attributes});
    if (!s->Stack.empty()) {
        TTree::TNode &parent = t.Nodes[size_t(s->Stack.back())];
        if (parent.LastChild >= 0)
            t.Nodes[size_t(parent.LastChild)].Next = index;
        else
            parent.FirstChild = index;
        parent.LastChild = index;
        ++parent.Children;
        parent.AllText = parent.AllText && !name;
    }
    return index;
}

void HandOver(State *s, int index) {
    Tell(s, [&] { return s->Handler->Node(TXmlPlainReader::NodeOf(*s->Tree, index)); });
    s->Tree->Clear();
    s->RunStart = 0;
}

bool BlankByte(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// IsBlank, eight bytes at a time: a byte is blank when it is one of 0x20, 0x09, 0x0A, 0x0D.
bool Blank(const char *p, qsizetype n) {
    constexpr quint64 ones = 0x0101010101010101ull;
    constexpr quint64 lows = 0x7f7f7f7f7f7f7f7full;
    constexpr quint64 highs = 0x8080808080808080ull;
    // The high bit of each byte of w that is b; no carry crosses from one byte to the next.
    const auto has = [](quint64 w, unsigned char b) {
        const quint64 x = w ^ (ones * b);
        return ~(((x & lows) + lows) | x) & highs;
    };
    for (; n >= 8; p += 8, n -= 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        // Exactly: every byte is one of the four, as each byte matches at most one of them.
        const quint64 blanks = has(w, ' ') | has(w, '\t') | has(w, '\n') | has(w, '\r');
        if (blanks != highs)
            return false;
    }
    for (; n > 0; ++p, --n)
        if (!BlankByte(*p))
            return false;
    return true;
}

// The text since the last tag, at a tag (ending the open element of the subtree, if any):
// dropped when blank, else a text of the subtree, or a node at the depth of its own.
void EndText(State *s, bool ending) {
    TTree &t = *s->Tree;
    const auto end = qsizetype(t.Texts.size());
    const char *text = t.Texts.data() + s->RunStart;
    if (BlankByte(*text) && Blank(text, end - s->RunStart)) {
        t.Texts.resize(size_t(s->RunStart));
        return;
    }
    if (ending && !s->Stack.empty()) {
        TTree::TNode &open = t.Nodes[size_t(s->Stack.back())];
        if (open.Children == 0) {
            open.SoleText = true;
            open.Children = 1;
            s->RunStart = end;
            return;
        }
    }
    const int index = Add(s, nullptr, s->RunStart, end);
    s->RunStart = end;
    if (s->Stack.empty())
        HandOver(s, index);
}

void EndRun(State *s, bool ending) {
    if (qsizetype(s->Tree->Texts.size()) != s->RunStart)
        EndText(s, ending);
}

void OnCharacters(void *ctx, const xmlChar *ch, int len);

// Below a node not built only the length of a text is kept.
void OnCountCharacters(void *ctx, const xmlChar *, int len) {
    if (State *s = Going(ctx))
        CountText(s, len);
}

void TellCharacters(State *s, bool tell) {
    s->Ctxt->sax->characters = tell ? OnCharacters : OnCountCharacters;
    s->Ctxt->sax->ignorableWhitespace = s->Ctxt->sax->characters;
}

void AddAttributes(State *s, int index, const TXmlStartTag &tag, const xmlChar **attributes) {
    TTree &t = *s->Tree;
    for (int i = 0; i < tag.AttributeCount(); ++i) {
        const auto begin = qsizetype(t.Values.size());
        QByteArrayView value;
        if (tag.PlainAttributeValue(i, value)) {
            t.Values.append(value.data(), size_t(value.size()));
        } else {
            const QByteArray replaced = tag.AttributeValue(i).toUtf8();
            t.Values.append(replaced.constData(), size_t(replaced.size()));
        }
        t.Attributes.push_back(
            {reinterpret_cast<const char *>(attributes[5 * i]), begin, qsizetype(t.Values.size())});
    }
    t.Nodes[size_t(index)].AttributesEnd = int(t.Attributes.size());
}

// An element at depth, at the depth or above it, or below it in a node built.
void StartElement(State *s, int depth, const xmlChar *localname, const xmlChar *prefix,
                  int nb_attributes, int nb_defaulted, const xmlChar **attributes) {
    EndRun(s, false);
    if (s->Halted)
        return;
    if (depth < s->Depth) {
        const TXmlStartTag tag =
            StartTag(s->Ctxt, localname, prefix, attributes, nb_attributes, nb_defaulted);
        return Tell(s, [&] { return s->Handler->Start(depth, tag); });
    }
    if (depth == s->Depth) {
        s->Building = true;
        Tell(s, [&] {
            s->Building = s->Handler->Builds();
            return true;
        });
        if (!s->Building)
            TellCharacters(s, false);
    }
    TTree &t = *s->Tree;
    const auto text = qsizetype(t.Texts.size());
    const int index = Add(s, reinterpret_cast<const char *>(localname), text, text);
    if (nb_attributes > 0)
        AddAttributes(s, index,
                      StartTag(s->Ctxt, localname, prefix, attributes, nb_attributes, nb_defaulted),
                      attributes);
    s->Stack.push_back(index);
    s->RunStart = text;
}

void OnStartElement(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *,
                    int nb_namespaces, const xmlChar **, int nb_attributes, int nb_defaulted,
                    const xmlChar **attributes) {
    State *s = Going(ctx);
    if (!s)
        return;
    if (prefix || nb_namespaces != 0 || nb_defaulted != 0)
        return NotPlain(s);
    for (int i = 0; i < nb_attributes; ++i)
        if (attributes[5 * i + 1])
            return NotPlain(s);
    s->RunBytes = 0;
    const int depth = s->Open++;
    if (BeyondTree(s, depth, 0))
        return NotPlain(s);
    // Below a node not built nothing is kept.
    if (depth > s->Depth && !s->Building)
        return;
    Guarded(s, [&] {
        StartElement(s, depth, localname, prefix, nb_attributes, nb_defaulted, attributes);
    });
}

void EndElement(State *s, int depth) {
    EndRun(s, true);
    if (s->Halted)
        return;
    if (depth < s->Depth)
        return Tell(s, [&] { return s->Handler->End(depth); });
    TTree &t = *s->Tree;
    const int index = s->Stack.back();
    s->Stack.pop_back();
    t.Nodes[size_t(index)].TextEnd = qsizetype(t.Texts.size());
    s->RunStart = qsizetype(t.Texts.size());
    if (depth == s->Depth) {
        if (!s->Building)
            TellCharacters(s, true);
        HandOver(s, index);
    }
}

void OnEndElement(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *) {
    State *s = Going(ctx);
    if (!s)
        return;
    s->RunBytes = 0;
    const int depth = --s->Open;
    if (depth > s->Depth && !s->Building)
        return;
    Guarded(s, [&] { EndElement(s, depth); });
}

// Text at the depth or below it, unless below a node not built.
void OnCharacters(void *ctx, const xmlChar *ch, int len) {
    State *s = Going(ctx);
    if (!s || !CountText(s, len) || s->Open < s->Depth || (s->Open > s->Depth && !s->Building))
        return;
    std::string &texts = s->Tree->Texts;
    // Blank characters that begin a text and lie in the input just before the next markup are
    // the whole text: they are dropped at once.
    const xmlParserInputPtr in = s->Ctxt->input;
    if (qsizetype(texts.size()) == s->RunStart && ch >= in->base && ch + len == in->cur &&
        *in->cur == '<' && BlankByte(char(*ch)) && Blank(reinterpret_cast<const char *>(ch), len))
        return;
    Guarded(s, [&] { texts.append(reinterpret_cast<const char *>(ch), size_t(len)); });
}

// Outside the root element a comment or an instruction is not in the trees.
void OnComment(void *ctx, const xmlChar *) {
    if (State *s = Going(ctx); s && s->Open > 0)
        NotPlain(s);
}

void OnProcessingInstruction(void *ctx, const xmlChar *, const xmlChar *) {
    if (State *s = Going(ctx); s && s->Open > 0)
        NotPlain(s);
}

void OnNotPlain(void *ctx) {
    if (State *s = Going(ctx))
        NotPlain(s);
}

void OnError(void *ctx, xmlErrorPtr error) {
    if (auto *s = static_cast<State *>(static_cast<xmlParserCtxtPtr>(ctx)->_private))
        GuardError(*s, error);
}

} // namespace

TXmlPlainReader::TXmlPlainReader(int depth) : FDepth(depth < 1 ? 1 : depth) {}

TXmlPlainReader::TRead TXmlPlainReader::ReadFile(const QString &path, IHandler &handler) {
    QFile input;
    QString readError;
    xmlParserCtxtPtr ctxt = XmlInternal::OpenPushParser(input, path, readError);
    State state;
    state.Handler = &handler;
    state.Depth = FDepth;
    state.Ctxt = ctxt;
    state.Tree = &FTree;
    FTree.Clear();
    ctxt->_private = &state;
    // The library's own handlers begin and end the document; a document type, an entity of
    // its own or content other than elements and text ends the read.
    xmlSAXHandlerPtr sax = ctxt->sax;
    sax->serror = OnError;
    sax->getEntity = [](void *ctx, const xmlChar *) -> xmlEntityPtr {
        OnNotPlain(ctx);
        return nullptr;
    };
    sax->resolveEntity = RefuseExternal;
    sax->externalSubset = nullptr;
    sax->internalSubset = [](void *ctx, const xmlChar *, const xmlChar *, const xmlChar *) {
        OnNotPlain(ctx);
    };
    sax->startElementNs = OnStartElement;
    sax->endElementNs = OnEndElement;
    sax->startElement = nullptr;
    sax->endElement = nullptr;
    sax->characters = OnCharacters;
    sax->ignorableWhitespace = OnCharacters;
    sax->cdataBlock = [](void *ctx, const xmlChar *, int) { OnNotPlain(ctx); };
    sax->comment = OnComment;
    sax->processingInstruction = OnProcessingInstruction;
    sax->reference = [](void *ctx, const xmlChar *) { OnNotPlain(ctx); };
    xmlCtxtUseOptions(ctxt, SafeOptions);

    const auto going = [&] {
        return readError.isNull() && state.FirstError.isNull() && !state.EntityLimit &&
               !state.Halted;
    };
    if (!XmlInternal::FeedPushParser(input, ctxt, going))
        readError = input.errorString();
    FTree.Clear();
    const bool whole = XmlInternal::EndPushParser(
        ctxt, state.Raised, state.Stopped || state.NotPlain, readError, state);
    if (whole)
        return TRead::Whole;
    return state.NotPlain ? TRead::NotPlain : TRead::Stopped;
}

} // namespace Platform
