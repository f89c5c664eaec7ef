#pragma once

// A push parse of a file through libxml2's own SAX callbacks, for a reader that works on the
// parser's events and nodes itself: the safe options, no external entities, the first error
// and the file fed in chunks.

#include "platform/xml/xmlerror.h"

#include <libxml/parser.h>

#include <QString>

#include <exception>
#include <memory>

namespace Platform {

namespace XmlInternal {
struct TParseGuard;
}

class TXmlSaxParse {
public:
    TXmlSaxParse();
    virtual ~TXmlSaxParse();
    TXmlSaxParse(const TXmlSaxParse &) = delete;
    TXmlSaxParse &operator=(const TXmlSaxParse &) = delete;

    // The callbacks a read sets on the parser's handler. The error, external entity and entity
    // callbacks are already set (the last keeps the entity expansion budget); a set-up that
    // replaces getEntity gives that up.
    using TSetUp = void (*)(xmlSAXHandlerPtr sax);

    // Reads the file with the callbacks of setUp; their context is the parser, whose
    // _private is this object (see Of). False when the file cannot be opened or read, has an
    // error, is not well-formed, or the parse was stopped; Raised is raised again.
    bool Run(const QString &path, TSetUp setUp);

    // Stops the parse from a callback.
    void Stop();

    // The parse of a callback's context.
    static TXmlSaxParse *Of(void *ctx) {
        return static_cast<TXmlSaxParse *>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
    }

    // The parser while Run reads (null outside).
    xmlParserCtxtPtr Ctxt = nullptr;
    bool Stopped = false;
    // A callback's exception, kept to be raised by Run.
    std::exception_ptr Raised;
    // Of the last Run: the parser's first error (null when there was none) and where it
    // stood.
    const QString &FirstError() const;
    int Line() const;
    int Column() const;
    // The error of the first error, as the other readers raise it.
    EXmlError FirstErrorException() const;

protected:
    // Called before the parser and the document it built are freed.
    virtual void Done() {}

private:
    std::unique_ptr<XmlInternal::TParseGuard> FGuard;
};

} // namespace Platform
