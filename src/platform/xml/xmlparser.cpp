/*
 * Groundwork for reading XML with libxml2: error diagnosis, a Windows-1251 decoder, an entity
 * budget, whitespace rules and the steps of a push parse. A read runs OpenPushParser,
 * FeedPushParser and EndPushParser in that order, the caller installing its handlers after the
 * first. While chunks are parsed, GuardError and GuardedEntity record the first failure in the
 * caller's TParseGuard, and EndPushParser turns it into an EXmlError once the parser is freed.
 * DropBlankText stands apart from that path and works on a tree already built.
 */
#include "platform/codepage/codepage.h"
#include "platform/xml/xmlerror.h"
#include "platform/xml/xmlparser_p.h"

#include <libxml/SAX2.h>
#include <libxml/encoding.h>
#include <libxml/tree.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include <QFile>
#include <QIODevice>

namespace Platform {

EXmlError::EXmlError(const QString &message) : Rtl::EOwnError(message), FReason(message) {}

// The base class is built before the fields, so Text works from the arguments and not from FFault
// or FReason.
EXmlError::EXmlError(TXmlFault fault, const QString &reason, int line, int column)
    : Rtl::EOwnError(Text(fault, reason, line, column)), FFault(fault), FReason(reason),
      FLine(line), FColumn(column) {}

QString EXmlError::Text(TXmlFault fault, const QString &reason, int line, int column) {
    QString what;
    switch (fault) {
    case TXmlFault::Empty:
        what = QStringLiteral("Файл пуст: в нём нет документа XML");
        break;
    case TXmlFault::CutShort:
        what = QStringLiteral("Файл обрывается: документ XML не закончен");
        break;
    case TXmlFault::NotXml:
        what = QStringLiteral("Файл не является документом XML");
        break;
    case TXmlFault::Damaged:
        what = QStringLiteral("Ошибка в документе XML");
        break;
    case TXmlFault::Other:
        what = QStringLiteral("Документ XML не прочитан");
        break;
    }
    if (line > 0)
        what += QStringLiteral(" (строка %1, столбец %2)").arg(line).arg(column);
    return reason.isEmpty() ? what : what + QStringLiteral(": ") + reason;
}

namespace XmlInternal {

namespace {

// Three bytes are enough: Windows-1251 maps into the Basic Multilingual Plane, where the euro sign
// U+20AC, for one, takes three.
struct Utf8Char {
    unsigned char bytes[3];
    int size;
};

// UTF-8 of every Windows-1251 byte.
std::array<Utf8Char, 256> Cp1251Table;

// On entry the two lengths give the room; on return they give the bytes consumed and written.
// Running out of output is no error: the loop stops before the character that does not fit, and
// the rest of the input stays unconsumed.
int Cp1251ToUtf8(unsigned char *out, int *outlen, const unsigned char *in, int *inlen) {
    int o = 0;
    int i = 0;
    const int inSize = *inlen;
    const int outSize = *outlen;
    for (; i < inSize; ++i) {
        // Eight ASCII bytes at a time while they fit.
        while (i + 8 <= inSize && o + 8 <= outSize) {
            std::uint64_t w;
            // memcpy reads eight bytes at any alignment, which a cast pointer could not do
            // portably.
            std::memcpy(&w, in + i, 8);
            // A set high bit in any of the eight bytes means a character outside ASCII, so the
            // block goes to the byte-wise code below.
            if (w & 0x8080808080808080ull)
                break;
            std::memcpy(out + o, &w, 8);
            i += 8;
            o += 8;
        }
        // The eight-byte loop may have used up the input exactly, and in[i] would then lie past
        // its end.
        if (i >= inSize)
            break;
        const unsigned char b = in[i];
        if (b < 0x80) { // ASCII stands for itself
            if (o >= outSize)
                break;
            out[o++] = b;
            continue;
        }
        const Utf8Char &c = Cp1251Table[b];
        // A character is written whole or not at all: with two bytes of room left, a three-byte
        // character waits for the next call.
        if (o + c.size > outSize)
            break;
        out[o++] = c.bytes[0];
        if (c.size > 1)
            out[o++] = c.bytes[1];
        if (c.size > 2)
            out[o++] = c.bytes[2];
    }
    *inlen = i;
    *outlen = o;
    return o;
}

// Runs once, under EnsureInitialised; the table is filled before the handler that reads it is
// registered, and is not written again.
void Initialise() {
    xmlInitParser();
    for (int b = 0; b < 256; ++b) {
        const QByteArray u = QString(CodePage::AnsiChar(uchar(b))).toUtf8();
        Utf8Char &c = Cp1251Table[b];
        c.size = int(u.size());
        for (int k = 0; k < c.size; ++k)
            c.bytes[k] = uchar(u[k]);
    }
    // Documents are only read, so the handler needs no encoder. iconv would reject 0x98,
    // which Windows maps to U+0098.
    xmlNewCharEncodingHandler("WINDOWS-1251", Cp1251ToUtf8, nullptr);
    xmlAddEncodingAlias("WINDOWS-1251", "CP1251");
    xmlAddEncodingAlias("WINDOWS-1251", "WIN-1251");
}

} // namespace

QString OpenErrorMessage(const QString &Path, const QString &Reason) {
    return QStringLiteral("Не удается открыть файл \"%1\": %2").arg(Path, Reason);
}

QString ReadErrorMessage(const QString &Reason) {
    return QStringLiteral("Не удается прочитать файл: %1").arg(Reason);
}

void EnsureInitialised() {
    static std::once_flag once;
    std::call_once(once, Initialise);
}

// A null input tells the parser there is nothing to load, so no file or address is opened.
xmlParserInputPtr RefuseExternal(void *, const xmlChar *, const xmlChar *) {
    return nullptr;
}

QString MessageText(const char *message) {
    QString s = QString::fromUtf8(message ? message : "");
    while (s.endsWith(QLatin1Char('\n')) || s.endsWith(QLatin1Char('\r')))
        s.chop(1);
    return s;
}

QString EntityLimitMessage() {
    return QStringLiteral("Entity expansion exceeds %1 characters").arg(MaxEntityExpansion);
}

// Judges by the parser's state at the moment of the error, so it must be called from the error
// callback, before the context moves on or is freed.
TXmlFault FaultOf(xmlErrorPtr Error) {
    auto *ctxt = static_cast<xmlParserCtxtPtr>(Error->ctxt);
    if (Error->domain != XML_FROM_PARSER || !ctxt || !ctxt->input)
        return TXmlFault::Damaged;
    const xmlParserInputPtr in = ctxt->input;
    // Everything given to the parser has been read (the end of the file, for a push parser
    // that is ending the document).
    const bool atEnd = !in->cur || !in->end || in->cur >= in->end;
    // With consumed at 0 the buffer still starts at the document's first byte, so scanning from
    // base to cur shows whether only whitespace came before the error.
    bool blank = in->consumed == 0 && in->base && in->cur;
    for (const xmlChar *p = in->base; blank && p < in->cur; ++p)
        blank = *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r';
    const bool inside = ctxt->nameNr > 0;
    switch (Error->code) {
    case XML_ERR_DOCUMENT_EMPTY:
        return atEnd && blank ? TXmlFault::Empty : TXmlFault::NotXml;
    case XML_ERR_DOCUMENT_END:
        // What a push parser says of a document that ends too soon, and of text after the
        // root element.
        if (inside || (atEnd && ctxt->instate != XML_PARSER_EPILOG &&
                       ctxt->instate != XML_PARSER_EOF && ctxt->instate != XML_PARSER_START &&
                       ctxt->instate != XML_PARSER_MISC && ctxt->instate != XML_PARSER_PROLOG))
            return TXmlFault::CutShort;
        if (ctxt->instate == XML_PARSER_START || ctxt->instate == XML_PARSER_MISC ||
            ctxt->instate == XML_PARSER_PROLOG)
            return blank ? TXmlFault::Empty : TXmlFault::NotXml;
        return TXmlFault::Damaged;
    // Kept apart from the default case, which would call a mismatched tag at the end of the input
    // a cut-off document.
    case XML_ERR_TAG_NAME_MISMATCH:
        return TXmlFault::Damaged;
    default:
        // An error with an element still open and no input left reads as CutShort; the same error
        // with bytes still to come is Damaged.
        return atEnd && (inside || ctxt->instate != XML_PARSER_EPILOG) ? TXmlFault::CutShort
                                                                       : TXmlFault::Damaged;
    }
}

void GuardError(TParseGuard &Guard, xmlErrorPtr Error) {
    // Later errors are often consequences of the first, so only the first is kept.
    if (!Error || Error->level == XML_ERR_WARNING || !Guard.FirstError.isNull())
        return;
    Guard.FirstError = MessageText(Error->message);
    Guard.Line = Error->line;
    // libxml2 passes the column of a parser error in int2.
    Guard.Column = Error->int2;
    Guard.Fault = FaultOf(Error);
}

EXmlError GuardException(const TParseGuard &Guard) {
    return EXmlError(Guard.Fault, Guard.FirstError, Guard.Line, Guard.Column);
}

xmlEntityPtr GuardedEntity(void *Ctx, TParseGuard &Guard, const xmlChar *Name) {
    auto *ctxt = static_cast<xmlParserCtxtPtr>(Ctx);
    xmlEntityPtr ent = xmlSAX2GetEntity(Ctx, Name);
    if (!ent || Guard.EntityLimit)
        return Guard.EntityLimit ? nullptr : ent;
    // Each lookup adds the full length again: with an entity of 1,000 characters, 10,000 lookups
    // just reach the limit and the next one stops the parse.
    Guard.EntityChars += ent->length;
    if (Guard.EntityChars > MaxEntityExpansion) {
        Guard.EntityLimit = true;
        // An error kept earlier stays the one reported, though the parse is stopped either way.
        if (Guard.FirstError.isNull()) {
            Guard.FirstError = EntityLimitMessage();
            Guard.Line = xmlSAX2GetLineNumber(ctxt);
            Guard.Column = xmlSAX2GetColumnNumber(ctxt);
            Guard.Fault = TXmlFault::Damaged;
        }
        xmlStopParser(ctxt);
        return nullptr;
    }
    return ent;
}

int OwnSpace(const xmlNode *n) {
    for (const xmlAttr *a = n->properties; a; a = a->next) {
        if (!a->ns || !xmlStrEqual(a->name, BAD_CAST "space") ||
            !xmlStrEqual(a->ns->href, XML_XML_NAMESPACE))
            continue;
        const xmlNode *c = a->children;
        // An empty value, several child nodes or an entity reference cannot be judged from one
        // text node, so the library is asked.
        if (!c || c->next || c->type != XML_TEXT_NODE)
            return -2;
        if (xmlStrEqual(c->content, BAD_CAST "preserve"))
            return 1;
        return xmlStrEqual(c->content, BAD_CAST "default") ? 0 : -1;
    }
    return -1;
}

bool HasDtd(const xmlNode *n) {
    return n->doc && (n->doc->intSubset || n->doc->extSubset);
}

bool Preserves(const xmlNode *n, int parentSpace) {
    const int own = HasDtd(n) ? -2 : OwnSpace(n);
    if (own == -2)
        return xmlNodeGetSpacePreserve(n) == 1;
    // The element's own value wins; -1 inherits. With parentSpace 1, an own "default" gives false
    // and no attribute gives true.
    return (own == -1 ? parentSpace : own) == 1;
}

// Below an element that preserves, nothing is dropped.
void DropBlankText(xmlNodePtr root, int parentSpace) {
    if (Preserves(root, parentSpace))
        return;
    // An explicit stack instead of recursion keeps deep nesting off the call stack.
    std::vector<xmlNodePtr> stack{root};
    while (!stack.empty()) {
        xmlNodePtr n = stack.back();
        stack.pop_back();
        for (xmlNodePtr c = n->children; c;) {
            // Taken first, because c may be freed below.
            xmlNodePtr next = c->next;
            if (IsBlankText(c)) {
                // xmlFreeNode does not detach the node, so without this its parent and siblings
                // would keep pointers to freed memory.
                xmlUnlinkNode(c);
                xmlFreeNode(c);
            } else if (c->type == XML_ELEMENT_NODE && !Preserves(c, 0)) {
                // Only elements that do not preserve get onto the stack, which is why 0 is the
                // right parent value for their children.
                stack.push_back(c);
            }
            c = next;
        }
    }
}

xmlParserCtxtPtr OpenPushParser(QFile &Input, const QString &Path, QString &ReadError) {
    Input.setFileName(Path);
    if (!Input.open(QIODevice::ReadOnly))
        throw EXmlError(OpenErrorMessage(Path, Input.errorString()));
    EnsureInitialised();
    const QByteArray name = Path.toUtf8();
    // Four bytes let the library detect the encoding from a byte order mark or the first
    // characters.
    char head[4];
    const qint64 headLen = Input.read(head, sizeof head);
    // Not thrown here: the parser is still created, with no bytes, and EndPushParser raises the
    // error after freeing it.
    if (headLen < 0)
        ReadError = Input.errorString();
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(
        nullptr, nullptr, head, int(qMax<qint64>(headLen, 0)), name.constData());
    if (!ctxt)
        throw EXmlError(QStringLiteral("Не удается начать разбор документа XML"));
    return ctxt;
}

bool EndPushParser(xmlParserCtxtPtr Ctxt, std::exception_ptr Raised, bool Stopped,
                   const QString &ReadError, const TParseGuard &Guard) {
    const bool wellFormed = Ctxt->wellFormed;
    xmlDocPtr doc = Ctxt->myDoc;
    // Freeing the context does not free its document, so the document is detached and freed
    // separately.
    Ctxt->myDoc = nullptr;
    xmlFreeParserCtxt(Ctxt);
    if (doc)
        xmlFreeDoc(doc);
    // Everything is freed by now, so none of the throws below leaks the parser.
    if (Raised)
        std::rethrow_exception(Raised);
    if (Stopped)
        return false;
    if (!ReadError.isNull())
        throw EXmlError(ReadErrorMessage(ReadError));
    if (!Guard.FirstError.isNull())
        throw GuardException(Guard);
    // Catches a document the parser rejected without any error reaching the guard.
    if (!wellFormed)
        throw EXmlError(QStringLiteral("Ошибка в документе XML: документ составлен неверно"));
    return true;
}

bool FeedPushParser(QIODevice &Input, xmlParserCtxtPtr Ctxt, const std::function<bool()> &Going) {
    std::vector<char> buf(256 * 1024);
    while (Going()) {
        const qint64 n = Input.read(buf.data(), qint64(buf.size()));
        if (n < 0)
            return false;
        if (n == 0)
            break;
        // The result is ignored: errors arrive through the handler, and Going is asked again
        // before the next read.
        xmlParseChunk(Ctxt, buf.data(), int(n), 0);
    }
    // The closing call makes the parser report an unfinished document; it is skipped once Going
    // fails, so a stopped read adds no false error.
    if (Going())
        xmlParseChunk(Ctxt, nullptr, 0, 1);
    return true;
}

} // namespace XmlInternal

} // namespace Platform
