#pragma once

// Set-up shared by the event reader and the document tree: one-time library initialisation,
// the safe parser options and the entity expansion budget.

#include "platform/xml/xmlerror.h"

#include <libxml/parser.h>

#include <QString>

#include <exception>
#include <functional>

class QFile;
class QIODevice;

namespace Platform {
class TXmlStartTag;
} // namespace Platform

namespace Platform::XmlInternal {

// Initialises the library once per process (safe from any thread; call before parsing) and
// registers the Windows-1251 decoder of our own code page tables.
void EnsureInitialised();

// No network, no DTD loading, no entity substitution, no raised size limits.
constexpr int SafeOptions = XML_PARSE_NONET;
// The trees built are only read: short texts are kept inside their nodes.
constexpr int TreeOptions = SafeOptions | XML_PARSE_COMPACT;

// Characters of entity replacement text a document may bring in, in all.
constexpr qint64 MaxEntityExpansion = 10'000'000;

// Refuses every external DTD and entity.
xmlParserInputPtr RefuseExternal(void *ctx, const xmlChar *publicId, const xmlChar *systemId);

// The text of a library message: UTF-8, trailing line break removed.
QString MessageText(const char *message);

QString EntityLimitMessage();

// What a parse keeps of the library's first error and of the entity budget.
struct TParseGuard {
    QString FirstError;
    int Line = 0;
    int Column = 0;
    TXmlFault Fault = TXmlFault::Other;
    qint64 EntityChars = 0;
    bool EntityLimit = false;
};

// Keeps the library's first error (warnings aside) and what it tells of the document.
void GuardError(TParseGuard &Guard, xmlErrorPtr Error);

// What a library error tells of the document: empty, cut short, not XML or damaged.
TXmlFault FaultOf(xmlErrorPtr Error);

// The error of the first error a guard kept.
EXmlError GuardException(const TParseGuard &Guard);

// The messages of a file that could not be opened or read.
QString OpenErrorMessage(const QString &Path, const QString &Reason);
QString ReadErrorMessage(const QString &Reason);

// The entity a document names, within the budget: past it the parse stops with the limit's
// message at the parser's position.
xmlEntityPtr GuardedEntity(void *Ctx, TParseGuard &Guard, const xmlChar *Name);

// Only space, tab, line feed and carriage return (or nothing).
inline bool IsBlank(const xmlChar *s) {
    for (; s && *s; ++s)
        if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r')
            return false;
    return true;
}
inline bool IsBlank(const xmlChar *s, int len) {
    for (int i = 0; i < len; ++i)
        if (s[i] != ' ' && s[i] != '\t' && s[i] != '\n' && s[i] != '\r')
            return false;
    return true;
}
inline bool IsBlankText(const xmlNode *n) {
    return n->type == XML_TEXT_NODE && IsBlank(n->content);
}

// What the element's own xml:space attribute says (1 preserve, 0 default), or -1 when it has
// none of those; -2 when only the library can tell (a value with references).
int OwnSpace(const xmlNode *n);

// A document with a DTD may give xml:space a default: only the library tells then.
bool HasDtd(const xmlNode *n);

// True when xmlNodeGetSpacePreserve(n) == 1, n's parent giving parentSpace (as that function
// gives it for the parent, or 0 for anything but 1).
bool Preserves(const xmlNode *n, int parentSpace);

// Drops whitespace-only text nodes below root outside xml:space="preserve", as a loaded
// document has; root's parent gives parentSpace.
void DropBlankText(xmlNodePtr root, int parentSpace);

// Opens the file at Path and a push parser over its first bytes, for FeedPushParser to go on
// with; raises EXmlError when either cannot be had. ReadError receives the file's error when
// its first bytes could not be read.
xmlParserCtxtPtr OpenPushParser(QFile &Input, const QString &Path, QString &ReadError);

// Feeds the rest of Input to a push parser in chunks while Going() holds, and ends the
// document when it still holds at the end of the input. False when the input could not be
// read (the document is not ended then).
bool FeedPushParser(QIODevice &Input, xmlParserCtxtPtr Ctxt, const std::function<bool()> &Going);

// Frees a push parser with the document it built, then raises what the parse met: the
// handler's exception first; false when the handler stopped; then the input's read error, the
// first parse error, a document that is not well-formed.
bool EndPushParser(xmlParserCtxtPtr Ctxt, std::exception_ptr Raised, bool Stopped,
                   const QString &ReadError, const TParseGuard &Guard);

// The start tag the parser hands over, as TXmlStartScan gives it (attributes defaulted by the
// internal subset left out as a loaded document has them).
TXmlStartTag StartTag(xmlParserCtxtPtr Ctxt, const xmlChar *LocalName, const xmlChar *Prefix,
                      const xmlChar **Attributes, int AttributeCount, int Defaulted);

} // namespace Platform::XmlInternal
