#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <exception>
#include <memory>

class QIODevice;

namespace Platform {

// One attribute of a start-element event.
struct TSaxAttribute {
    QString NamespaceUri;
    QString LocalName;
    QString QName;
    QString Value;
};

// The content events of one parse. Each answers True to go on, False to stop the parse.
// The attribute list is reused from event to event: copy what must outlive the call.
class ISaxContentHandler {
public:
    virtual ~ISaxContentHandler() = default;
    virtual bool StartDocument() { return true; }
    virtual bool EndDocument() { return true; }
    virtual bool StartPrefixMapping(const QString &prefix, const QString &uri) {
        Q_UNUSED(prefix);
        Q_UNUSED(uri);
        return true;
    }
    virtual bool EndPrefixMapping(const QString &prefix) {
        Q_UNUSED(prefix);
        return true;
    }
    // Attributes in document order; namespace declarations are not among them.
    virtual bool StartElement(const QString &namespaceUri, const QString &localName,
                              const QString &qName, const QList<TSaxAttribute> &attributes) = 0;
    virtual bool EndElement(const QString &namespaceUri, const QString &localName,
                            const QString &qName) = 0;
    // Text, possibly in several pieces; CDATA sections arrive here too.
    virtual bool Characters(const QString &chars) = 0;
    virtual bool IgnorableWhitespace(const QString &chars) {
        Q_UNUSED(chars);
        return true;
    }
    virtual bool ProcessingInstruction(const QString &target, const QString &data) {
        Q_UNUSED(target);
        Q_UNUSED(data);
        return true;
    }
    // A reference to an entity whose replacement is not read (external entities).
    virtual bool SkippedEntity(const QString &name) {
        Q_UNUSED(name);
        return true;
    }
};

enum class TSaxErrorKind { Error = 0, FatalError = 1, Warning = 2 };

// Parser reports with the 1-based line and column. An error or fatal error ends the parse
// (only the first is reported); a warning does not.
class ISaxErrorHandler {
public:
    virtual ~ISaxErrorHandler() = default;
    virtual void Report(TSaxErrorKind kind, const QString &message, int line, int column) = 0;
};

// Streams an XML document through the handlers in chunks, so memory depends on the depth of
// the document, not on its size. The encoding is the one the document declares (a byte-order
// mark, the XML declaration; UTF-8 by default; Windows-1251 included). No network access, no
// DTD loading, no external entities; internal entity expansion is bounded.
//
// A handler that answers False stops the parse: no error is reported. An exception thrown by a
// handler never crosses the parser: it stops the parse, is reported as a fatal error with its
// message and the position where it happened, and is kept in HandlerException().
class TSaxReader {
public:
    static constexpr int ChunkSize = 64 * 1024;

    TSaxReader();
    ~TSaxReader();
    TSaxReader(const TSaxReader &) = delete;
    TSaxReader &operator=(const TSaxReader &) = delete;

    // Reads the device from its position to its end; the caller keeps it and may read its
    // position from the handlers for progress. True when the whole document was read without
    // error, stop or exception. documentName names the input in messages.
    bool Parse(QIODevice &input, ISaxContentHandler &handler, ISaxErrorHandler *errors = nullptr,
               const QString &documentName = QString());
    // A file that cannot be opened is reported as a fatal error at line 0.
    bool ParseFile(const QString &path, ISaxContentHandler &handler,
                   ISaxErrorHandler *errors = nullptr);
    bool ParseBytes(const QByteArray &bytes, ISaxContentHandler &handler,
                    ISaxErrorHandler *errors = nullptr);

    // Of the last parse: whether a handler answered False, and the exception a handler threw.
    bool Stopped() const;
    std::exception_ptr HandlerException() const;
    // The parser's position in the document during an event (1-based; 0 outside a parse).
    int Line() const;
    int Column() const;

    struct State;

private:
    std::unique_ptr<State> FState;
};

} // namespace Platform
