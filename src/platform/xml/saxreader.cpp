/*
 * Turns libxml2's SAX2 push events into calls on a content handler, with one State per reader as
 * the context of the callbacks. Parse feeds the device in chunks; handler calls go through
 * State::Call, which turns a false return or an exception into a halt, and errors go through
 * Report, which halts on anything but a warning. Elements reach the handler as views over the
 * parser's own memory and become strings on request, through name caches. The outcome stays in
 * State until the next parse.
 */
#include "platform/xml/saxreader.h"

#include "platform/rtl/exception.h"
#include "platform/xml/xmlparser_p.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>

#include <QBuffer>
#include <QFile>
#include <QHash>

#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

namespace Platform {

using namespace XmlInternal;

struct TSaxReader::State {
    // Set only while Parse runs; Line, Column and Halt test it for null.
    xmlParserCtxtPtr Ctxt = nullptr;
    ISaxContentHandler *Handler = nullptr;
    ISaxErrorHandler *Errors = nullptr;
    // Set once the parse must deliver nothing more: a stop, an exception or the first error.
    bool Halted = false;
    // A handler returned false. An exception or an error sets Failed instead, so the two endings
    // can be told apart.
    bool Stopped = false;
    bool Failed = false;
    std::exception_ptr Exception;
    // Replacement text counted so far in this document, checked against MaxEntityExpansion in
    // OnGetEntity.
    qint64 EntityChars = 0;
    QList<TSaxAttribute> Attributes;
    // Values of the current element's attributes that held references, by index.
    QList<std::optional<QString>> Decoded;
    // Prefixes declared by each open element, for their end-prefix-mapping events.
    std::vector<QString> Prefixes;
    // One entry per open element, 0 included, so that each end tag pops exactly what its start tag
    // pushed.
    std::vector<int> PrefixCounts;
    // Names are interned by the parser: one QString per name pointer.
    QHash<const void *, QString> Names;
    // A slot of the direct-mapped cache in front of Names; a null Key marks it empty.
    struct TRecent {
        const void *Key = nullptr;
        QString Text;
    };
    TRecent Recent[16];
    QHash<QPair<const void *, const void *>, QString> QNames;

    void Reset() {
        Halted = Stopped = Failed = false;
        Exception = nullptr;
        EntityChars = 0;
        Prefixes.clear();
        PrefixCounts.clear();
        Names.clear();
        QNames.clear();
        ClearRecent();
    }

    void ClearRecent() {
        for (TRecent &r : Recent)
            r = TRecent();
    }

    // By value: a later insertion may move the stored strings.
    QString Name(const xmlChar *n) {
        if (!n)
            return QString();
        // The few names of a document recur: a small table before the hash.
        TRecent &r = Recent[(quintptr(n) >> 3) % std::size(Recent)];
        // Names that share a slot only evict each other: addresses 0x1008 and 0x1088 give 513 and
        // 529 after the shift, both slot 1 of 16, and the loser is found again in the hash.
        if (r.Key == n)
            return r.Text;
        auto it = Names.constFind(n);
        if (it == Names.constEnd())
            it = Names.insert(n, QString::fromUtf8(reinterpret_cast<const char *>(n)));
        r.Key = n;
        r.Text = it.value();
        return r.Text;
    }

    // Joined names are cached by the pair of interned pointers, so "p:item" is built once per
    // document however often the element occurs.
    QString QName(const xmlChar *prefix, const xmlChar *local) {
        if (!prefix)
            return Name(local);
        const QPair<const void *, const void *> key(prefix, local);
        auto it = QNames.constFind(key);
        if (it == QNames.constEnd())
            it = QNames.insert(key, prefix ? Name(prefix) + QLatin1Char(':') + Name(local)
                                           : Name(local));
        return it.value();
    }

    int Line() const { return Ctxt ? xmlSAX2GetLineNumber(Ctxt) : 0; }
    int Column() const { return Ctxt ? xmlSAX2GetColumnNumber(Ctxt) : 0; }

    // The flag is what the callbacks and the loop in Parse test; stopping the parser ends its own
    // work. There is no parser yet when a file could not be opened.
    void Halt() {
        Halted = true;
        if (Ctxt)
            xmlStopParser(Ctxt);
    }

    // Anything worse than a warning ends the parse before the error handler hears of it, so at
    // most one such error comes from the parser. Callers pass the position in because it has to be
    // read before the halt.
    void Report(TSaxErrorKind kind, const QString &message, int line, int column,
                TXmlFault fault = TXmlFault::Other) {
        if (kind != TSaxErrorKind::Warning) {
            Failed = true;
            Halt();
        }
        if (!Errors)
            return;
        try {
            Errors->ReportFault(kind, fault, message, line, column);
        } catch (...) {
            // An exception already kept from the content handler is the cause and is not replaced
            // by one from the error handler.
            if (!Exception)
                Exception = std::current_exception();
            Failed = true;
            Halt();
        }
    }

    // Runs one handler call; False or an exception ends the parse.
    template <class F> void Call(F f) {
        // Handler calls that come after a halt are dropped here, so the callbacks need no check of
        // their own before using Call.
        if (Halted)
            return;
        try {
            if (!f()) {
                Stopped = true;
                Halt();
            }
        } catch (const std::exception &e) {
            // The exception is kept rather than let through, as it must not cross libxml2's C
            // frames. The position is read before Halt, because stopping makes the parser drop its
            // current input.
            Exception = std::current_exception();
            const int line = Line();
            const int column = Column();
            Halt();
            Report(TSaxErrorKind::FatalError, Rtl::ExceptionMessage(e), line, column);
        } catch (...) {
            Exception = std::current_exception();
            const int line = Line();
            const int column = Column();
            Halt();
            Report(TSaxErrorKind::FatalError, QStringLiteral("Unknown exception in an XML handler"),
                   line, column);
        }
    }
};

namespace {

using State = TSaxReader::State;

State *S(void *ctx) {
    return static_cast<State *>(ctx);
}

QString Text(const xmlChar *ch, int len) {
    return QString::fromUtf8(reinterpret_cast<const char *>(ch), len);
}

void OnStartDocument(void *ctx) {
    State *s = S(ctx);
    xmlSAX2StartDocument(s->Ctxt); // keeps the parser's own document bookkeeping
    s->Call([s] { return s->Handler->StartDocument(); });
}

void OnEndDocument(void *ctx) {
    State *s = S(ctx);
    s->Call([s] { return s->Handler->EndDocument(); });
}

// Whether the bytes hold an '&': eight at a time, the last eight overlapping (values are
// mostly a few bytes long, too short for a call to pay).
bool HasAmpersand(const xmlChar *p, size_t n) {
    constexpr quint64 ones = 0x0101010101010101ull;
    const auto any = [](quint64 w) {
        const quint64 x = w ^ (ones * '&'); // a zero byte where the '&' was
        // The classic zero-byte test: for '&' x is 0x00, and 0x00 - 0x01 borrows to 0xFF, whose
        // top bit survives the masks; for the neighbouring 0x27 x is 0x01 and the difference is 0.
        // A borrow can mark a byte above a real match too, but never without one, so the yes or no
        // is exact.
        return ((x - ones) & ~x & (ones * 0x80)) != 0;
    };
    if (n < 8) {
        for (size_t i = 0; i < n; ++i)
            if (p[i] == '&')
                return true;
        return false;
    }
    quint64 w;
    for (size_t i = 0; i + 8 <= n; i += 8) {
        memcpy(&w, p + i, 8);
        if (any(w))
            return true;
    }
    // Covers the rest without a byte loop: with n = 10 the loop reads bytes 0 to 7 and this reads
    // 2 to 9. It needs n >= 8, which the short case above ensures.
    memcpy(&w, p + n - 8, 8);
    return any(w);
}

// Without substitution the parser leaves references in values ("&#38;" for "&"): they are
// replaced before the element is delivered, so that the entity budget is kept as ever.
// The value of attribute i of nbAttributes with its references replaced, into s->Decoded.
Q_NEVER_INLINE void DecodeValue(State *s, int nbAttributes, int i, const xmlChar **a) {
    // The value runs from a[3] up to a[4] and is not null-terminated. Entities in it are looked up
    // through OnGetEntity, so this call can halt the parse.
    xmlChar *decoded =
        xmlStringLenDecodeEntities(s->Ctxt, a[3], int(a[4] - a[3]), XML_SUBSTITUTE_REF, 0, 0, 0);
    // Sized only when the first reference is met, so an empty list means that no value of the
    // element needed decoding.
    if (s->Decoded.isEmpty())
        s->Decoded.resize(nbAttributes);
    // A failed decoding stores an empty string rather than nothing, so the raw text with its
    // references is not taken for the value.
    s->Decoded[i] =
        decoded ? QString::fromUtf8(reinterpret_cast<const char *>(decoded)) : QString();
    xmlFree(decoded);
}

void DecodeReferences(State *s, int nbAttributes, const xmlChar **attributes) {
    s->Decoded.clear();
    for (int i = 0; i < nbAttributes && !s->Halted; ++i) {
        // libxml2 passes five pointers per attribute: local name, prefix, namespace URI, value
        // start and value end. Attribute 2 thus starts at index 10.
        const xmlChar **a = attributes + 5 * i;
        if (HasAmpersand(a[3], size_t(a[4] - a[3])))
            DecodeValue(s, nbAttributes, i, a);
    }
}

bool IsPlain(const State *s, int i) {
    return s->Decoded.isEmpty() || !s->Decoded.at(i);
}

QString AttributeText(State *s, const xmlChar **attributes, int i) {
    if (!s->Decoded.isEmpty() && s->Decoded.at(i))
        return *s->Decoded.at(i);
    const xmlChar **a = attributes + 5 * i;
    return Text(a[3], int(a[4] - a[3]));
}

QByteArrayView View(const xmlChar *text) {
    return text ? QByteArrayView(reinterpret_cast<const char *>(text)) : QByteArrayView();
}

} // namespace

// Builds the element view handed to the handler. It copies only pointers, and these belong to the
// parser and to State, so a view and the byte views taken from it hold only during the handler
// call.
struct TSaxElementAccess {
    static TSaxElement Make(State *s, const xmlChar *localname, const xmlChar *prefix,
                            const xmlChar *uri, int nbAttributes, const xmlChar **attributes) {
        TSaxElement e;
        e.FState = s;
        e.FLocalName = localname;
        e.FPrefix = prefix;
        e.FUri = uri;
        e.FAttributes = attributes;
        // End tags pass no attributes; the count of 0 keeps the attribute loops from touching the
        // null array.
        e.FAttributeCount = attributes ? nbAttributes : 0;
        e.FAllPlain = s->Decoded.isEmpty();
        return e;
    }
    static State *S(const TSaxElement &e) { return static_cast<State *>(e.FState); }
    static const xmlChar **Attribute(const TSaxElement &e, int i) { return e.FAttributes + 5 * i; }
};

QByteArrayView TSaxElement::LocalNameUtf8() const {
    return View(FLocalName);
}

QString TSaxElement::LocalName() const {
    return TSaxElementAccess::S(*this)->Name(FLocalName);
}

QString TSaxElement::QName() const {
    return TSaxElementAccess::S(*this)->QName(FPrefix, FLocalName);
}

QString TSaxElement::NamespaceUri() const {
    return TSaxElementAccess::S(*this)->Name(FUri);
}

QByteArrayView TSaxElement::AttributeLocalNameUtf8(int i) const {
    return View(TSaxElementAccess::Attribute(*this, i)[0]);
}

QString TSaxElement::AttributeLocalName(int i) const {
    return TSaxElementAccess::S(*this)->Name(TSaxElementAccess::Attribute(*this, i)[0]);
}

QString TSaxElement::AttributeValue(int i) const {
    return AttributeText(TSaxElementAccess::S(*this), FAttributes, i);
}

// Gives the raw bytes without a copy, but only for a value that held no references. On false the
// output is left as it was and AttributeValue has the decoded text. The bytes are not
// null-terminated.
bool TSaxElement::CheckedPlainValue(int i, QByteArrayView &value) const {
    if (!IsPlain(TSaxElementAccess::S(*this), i))
        return false;
    const xmlChar **a = TSaxElementAccess::Attribute(*this, i);
    value = QByteArrayView(reinterpret_cast<const char *>(a[3]), a[4] - a[3]);
    return true;
}

// Finds an attribute by local name, ignoring letter case and prefix; with a:id and b:ID on one
// element, "id" gives whichever comes first. The result is -1 when there is none.
int TSaxElement::AttributeIndex(QLatin1String name) const {
    for (int i = 0; i < FAttributeCount; ++i) {
        const QByteArrayView n = AttributeLocalNameUtf8(i);
        bool ascii = true;
        for (char c : n)
            ascii = ascii && uchar(c) < 0x80;
        if (!ascii) { // letter case beyond ASCII is the string comparison's
            if (QString::fromUtf8(n).compare(name, Qt::CaseInsensitive) == 0)
                return i;
            continue;
        }
        // For an ASCII name bytes and characters are the same in number, so differing sizes rule
        // out a match before the comparison.
        if (n.size() == name.size() && qstrnicmp(n.data(), n.size(), name.data(), name.size()) == 0)
            return i;
    }
    return -1;
}

// The list lives in State and is refilled by each call to reuse its storage. The reference is
// therefore good only until the next call, even one on another element; copy what must last.
const QList<TSaxAttribute> &TSaxElement::Attributes() const {
    State *s = TSaxElementAccess::S(*this);
    QList<TSaxAttribute> &attrs = s->Attributes;
    attrs.resize(FAttributeCount);
    for (int i = 0; i < FAttributeCount; ++i) {
        const xmlChar **a = TSaxElementAccess::Attribute(*this, i);
        TSaxAttribute &t = attrs[i];
        t.LocalName = s->Name(a[0]);
        t.QName = s->QName(a[1], a[0]);
        t.NamespaceUri = s->Name(a[2]);
        t.Value = AttributeText(s, FAttributes, i);
    }
    return attrs;
}

namespace {

// The prefix mappings an element declares (its namespaces, two names each), begun; out of
// line, as the elements of most documents declare none.
Q_NEVER_INLINE void StartPrefixes(State *s, int nbNamespaces, const xmlChar **namespaces) {
    // The array holds prefix and URI in turn. A default namespace has a null prefix, which Name
    // turns into a null string.
    for (int i = 0; i < nbNamespaces && !s->Halted; ++i) {
        const QString p = s->Name(namespaces[2 * i]);
        const QString u = s->Name(namespaces[2 * i + 1]);
        s->Prefixes.push_back(p);
        s->Call([&] { return s->Handler->StartPrefixMapping(p, u); });
    }
}

// The n prefix mappings of the element ending, ended.
Q_NEVER_INLINE void EndPrefixes(State *s, int n) {
    // Taken from the back of the stack, so mappings end in the reverse of their order: a then b
    // begun, b then a ended.
    for (; n > 0; --n) {
        const QString p = s->Prefixes.back();
        s->Prefixes.pop_back();
        s->Call([&] { return s->Handler->EndPrefixMapping(p); });
    }
}

// Delivers the prefix mappings first, then the element, so the handler knows the namespaces when
// the element arrives. OnEndElement mirrors this: the element first, then its mappings.
void OnStartElement(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *uri,
                    int nbNamespaces, const xmlChar **namespaces, int nbAttributes, int,
                    const xmlChar **attributes) {
    State *s = S(ctx);
    if (s->Halted)
        return;
    s->PrefixCounts.push_back(nbNamespaces);
    if (nbNamespaces > 0)
        StartPrefixes(s, nbNamespaces, namespaces);
    DecodeReferences(s, nbAttributes, attributes);
    // Decoding may have run over the entity budget; an element with missing values is then not
    // delivered.
    if (s->Halted)
        return;
    const TSaxElement element =
        TSaxElementAccess::Make(s, localname, prefix, uri, nbAttributes, attributes);
    s->Call([&] { return s->Handler->StartElementView(element); });
}

void OnEndElement(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *uri) {
    State *s = S(ctx);
    const TSaxElement element = TSaxElementAccess::Make(s, localname, prefix, uri, 0, nullptr);
    s->Call([&] { return s->Handler->EndElementView(element); });
    if (s->PrefixCounts.empty())
        return;
    if (s->PrefixCounts.back() > 0)
        EndPrefixes(s, s->PrefixCounts.back());
    s->PrefixCounts.pop_back();
}

// Serves CDATA sections as well. One stretch of text may arrive in several calls, so a handler has
// to join the pieces itself.
void OnCharacters(void *ctx, const xmlChar *ch, int len) {
    State *s = S(ctx);
    s->Call([&] {
        return s->Handler->CharactersView(QByteArrayView(reinterpret_cast<const char *>(ch), len));
    });
}

void OnIgnorableWhitespace(void *ctx, const xmlChar *ch, int len) {
    State *s = S(ctx);
    s->Call([&] {
        return s->Handler->IgnorableWhitespaceView(
            QByteArrayView(reinterpret_cast<const char *>(ch), len));
    });
}

void OnProcessingInstruction(void *ctx, const xmlChar *target, const xmlChar *data) {
    State *s = S(ctx);
    s->Call([&] {
        // The parser gives null data for an instruction that has only a target; the handler gets
        // an empty text then.
        return s->Handler->ProcessingInstruction(
            QString::fromUtf8(reinterpret_cast<const char *>(target)),
            QString::fromUtf8(reinterpret_cast<const char *>(data ? data : BAD_CAST "")));
    });
}

// The parser notes every general entity reference here, after it delivered the replacement
// text of an internal one: only the others are skipped entities.
void OnReference(void *ctx, const xmlChar *name) {
    State *s = S(ctx);
    // Asks libxml2 directly rather than through OnGetEntity, so this lookup adds nothing to the
    // budget. An undeclared name gives null and is reported as skipped.
    const xmlEntityPtr ent = s->Ctxt ? xmlSAX2GetEntity(s->Ctxt, name) : nullptr;
    if (ent && ent->etype == XML_INTERNAL_GENERAL_ENTITY)
        return;
    s->Call([&] {
        return s->Handler->SkippedEntity(QString::fromUtf8(reinterpret_cast<const char *>(name)));
    });
}

// Every entity reference, also those met while replacement text is read, adds its
// replacement's length to the document's budget.
xmlEntityPtr OnGetEntity(void *ctx, const xmlChar *name) {
    State *s = S(ctx);
    xmlEntityPtr ent = xmlSAX2GetEntity(s->Ctxt, name);
    if (ent && !s->Halted) {
        // Nested references add up as each is looked up: a 6-byte entity holding two references to
        // a 10-byte one adds 6 for itself and 10 at each nested lookup. This bounds documents
        // whose small entities multiply.
        s->EntityChars += ent->length;
        if (s->EntityChars > MaxEntityExpansion) {
            const int line = s->Line();
            const int column = s->Column();
            s->Halt();
            s->Report(TSaxErrorKind::FatalError, EntityLimitMessage(), line, column,
                      TXmlFault::Damaged);
        }
    }
    // Null after a halt keeps the replacement text from being used, also for the reference that
    // just crossed the limit.
    return s->Halted ? nullptr : ent;
}

// The callbacks' context is State, while libxml2's default functions expect the parser, so this
// and the next two pass s->Ctxt on. Without them the declarations would not be stored and
// OnGetEntity would find no declared entity.
void OnInternalSubset(void *ctx, const xmlChar *name, const xmlChar *externalId,
                      const xmlChar *systemId) {
    xmlSAX2InternalSubset(S(ctx)->Ctxt, name, externalId, systemId);
}

void OnEntityDecl(void *ctx, const xmlChar *name, int type, const xmlChar *publicId,
                  const xmlChar *systemId, xmlChar *content) {
    xmlSAX2EntityDecl(S(ctx)->Ctxt, name, type, publicId, systemId, content);
}

xmlEntityPtr OnGetParameterEntity(void *ctx, const xmlChar *name) {
    return xmlSAX2GetParameterEntity(S(ctx)->Ctxt, name);
}

void OnStructuredError(void *ctx, xmlErrorPtr error) {
    State *s = S(ctx);
    // Once halted, further errors are mere consequences and are dropped; the first one stands.
    if (s->Halted || !error)
        return;
    const TSaxErrorKind kind = error->level == XML_ERR_WARNING ? TSaxErrorKind::Warning
                               : error->level == XML_ERR_ERROR ? TSaxErrorKind::Error
                                                               : TSaxErrorKind::FatalError;
    // For parser errors libxml2 keeps the column in int2.
    s->Report(kind, MessageText(error->message), error->line, error->int2,
              kind == TSaxErrorKind::Warning ? TXmlFault::Other : FaultOf(error));
}

xmlSAXHandler MakeHandler() {
    xmlSAXHandler h;
    // Callbacks left at null are simply not called, so events not listed below are ignored.
    memset(&h, 0, sizeof h);
    // Without this mark libxml2 would not use the namespace-aware element callbacks or the
    // structured error callback.
    h.initialized = XML_SAX2_MAGIC;
    h.startDocument = OnStartDocument;
    h.endDocument = OnEndDocument;
    h.startElementNs = OnStartElement;
    h.endElementNs = OnEndElement;
    h.characters = OnCharacters;
    h.cdataBlock = OnCharacters;
    h.ignorableWhitespace = OnIgnorableWhitespace;
    h.processingInstruction = OnProcessingInstruction;
    h.reference = OnReference;
    h.getEntity = OnGetEntity;
    h.getParameterEntity = OnGetParameterEntity;
    h.internalSubset = OnInternalSubset;
    h.entityDecl = OnEntityDecl;
    h.resolveEntity = RefuseExternal;
    h.serror = OnStructuredError;
    return h;
}

} // namespace

TSaxReader::TSaxReader() : FState(std::make_unique<State>()) {
    EnsureInitialised();
}

TSaxReader::~TSaxReader() = default;

// Returns true only for a well-formed document read to its end; a handler's stop gives false too,
// which Stopped tells from a failure. A handler's exception is not raised here but kept for
// HandlerException.
bool TSaxReader::Parse(QIODevice &input, ISaxContentHandler &handler, ISaxErrorHandler *errors,
                       const QString &documentName) {
    State &s = *FState;
    s.Reset();
    s.Handler = &handler;
    s.Errors = errors;

    xmlSAXHandler sax = MakeHandler();
    const QByteArray name = documentName.toUtf8();
    // Four bytes are enough for the parser to see a byte-order mark or UTF-16.
    char head[4];
    const qint64 headLen = input.read(head, sizeof head);
    // The head bytes become the start of the document, so the loop below goes on from the fifth. A
    // failed read passes none and is reported after the loop.
    s.Ctxt = xmlCreatePushParserCtxt(&sax, &s, head, int(qMax<qint64>(headLen, 0)),
                                     name.isEmpty() ? nullptr : name.constData());
    if (!s.Ctxt) {
        s.Report(TSaxErrorKind::FatalError,
                 QStringLiteral("Не удается начать разбор документа XML"), 0, 0);
        return false;
    }
    xmlCtxtUseOptions(s.Ctxt, SafeOptions);

    std::vector<char> buf(ChunkSize);
    bool readError = headLen < 0;
    while (!s.Halted && !readError) {
        const qint64 n = input.read(buf.data(), ChunkSize);
        if (n < 0) {
            readError = true;
            break;
        }
        if (n == 0)
            break;
        // The return value is not needed: errors arrive through OnStructuredError, which sets
        // Halted and ends the loop.
        xmlParseChunk(s.Ctxt, buf.data(), int(n), 0);
    }
    if (readError && !s.Halted)
        s.Report(TSaxErrorKind::FatalError, ReadErrorMessage(input.errorString()), s.Line(),
                 s.Column());
    // The closing call lets the parser finish: a document cut off after "<a>" is found incomplete
    // only here, and the end-of-document event may come from it. The result must be taken after
    // it.
    if (!s.Halted)
        xmlParseChunk(s.Ctxt, nullptr, 0, 1);

    const bool ok = !s.Halted && !s.Failed && s.Ctxt->wellFormed;
    // Freeing the parser does not free its document, so this has to come first, while the pointer
    // is still reachable.
    if (s.Ctxt->myDoc) // the declarations an internal subset brought
        xmlFreeDoc(s.Ctxt->myDoc);
    s.Ctxt->myDoc = nullptr;
    xmlFreeParserCtxt(s.Ctxt);
    s.Ctxt = nullptr;
    // The keys are pointers into the parser's dictionary, now freed; a later parse could get the
    // same address for another name and would find the wrong text.
    s.Names.clear();
    s.QNames.clear();
    s.ClearRecent();
    return ok;
}

bool TSaxReader::ParseFile(const QString &path, ISaxContentHandler &handler,
                           ISaxErrorHandler *errors) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // Parse is not reached here, so the last run's stop or exception is cleared by hand before
        // the error is reported.
        FState->Reset();
        FState->Errors = errors;
        FState->Report(TSaxErrorKind::FatalError, OpenErrorMessage(path, f.errorString()), 0, 0);
        return false;
    }
    return Parse(f, handler, errors, path);
}

bool TSaxReader::ParseBytes(const QByteArray &bytes, ISaxContentHandler &handler,
                            ISaxErrorHandler *errors) {
    // QBuffer wants a pointer to a non-const array; the copy shares its data with the original.
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    return Parse(b, handler, errors);
}

bool TSaxReader::Stopped() const {
    return FState->Stopped;
}

// The exception that ended the last parse, null when there was none; a caller wanting it to go on
// must rethrow it.
std::exception_ptr TSaxReader::HandlerException() const {
    return FState->Exception;
}

// Useful from within a handler call; once Parse has returned there is no parser and this and
// Column give 0.
int TSaxReader::Line() const {
    return FState->Line();
}

int TSaxReader::Column() const {
    return FState->Column();
}

} // namespace Platform
