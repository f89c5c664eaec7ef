#pragma once

#include "platform/xml/xmlerror.h"

#include <QByteArray>
#include <QByteArrayView>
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

// An element of a start- or end-element event as the parser holds it: names as UTF-8 views
// and strings, attributes by index, nothing converted until asked. Valid during the call only.
class TSaxElement {
public:
    // The parser's own interned text: it stays valid until the parse ends.
    QByteArrayView LocalNameUtf8() const;
    // The strings of names are made once per parse and shared.
    QString LocalName() const;
    QString QName() const;
    QString NamespaceUri() const;

    // Attributes in document order (none in an end-element event).
    int AttributeCount() const { return FAttributeCount; }
    QByteArrayView AttributeLocalNameUtf8(int i) const;
    // The parser's interned text of that name: until the parse ends, one pointer stands for one
    // name, so a handler may match names by it.
    const void *AttributeLocalNameKey(int i) const { return FAttributes[5 * i]; }
    QString AttributeLocalName(int i) const;
    // The value with its character and entity references replaced.
    QString AttributeValue(int i) const;
    // The value as UTF-8 when it held no reference to replace (then it is AttributeValue's
    // text); false, with value untouched, when it did.
    bool PlainAttributeValue(int i, QByteArrayView &value) const {
        if (!FAllPlain)
            return CheckedPlainValue(i, value);
        const unsigned char *const *a = FAttributes + 5 * i;
        value = QByteArrayView(reinterpret_cast<const char *>(a[3]), a[4] - a[3]);
        return true;
    }
    // The first attribute whose local name equals name without regard to letter case; -1 when
    // there is none.
    int AttributeIndex(QLatin1String name) const;
    // Every attribute as strings, the list StartElement gets.
    const QList<TSaxAttribute> &Attributes() const;

private:
    friend struct TSaxElementAccess;
    bool CheckedPlainValue(int i, QByteArrayView &value) const;
    void *FState = nullptr;
    const unsigned char *FLocalName = nullptr;
    const unsigned char *FPrefix = nullptr;
    const unsigned char *FUri = nullptr;
    const unsigned char **FAttributes = nullptr; // five pointers an attribute
    int FAttributeCount = 0;
    bool FAllPlain = true; // no value held a reference
};

// The content events of one parse. Each answers True to go on, False to stop the parse.
// The attribute list is reused from event to event: copy what must outlive the call.
// The parser calls the *View forms; by default they make the strings and call the others, so a
// handler overrides whichever form it reads.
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
                              const QString &qName, const QList<TSaxAttribute> &attributes) {
        Q_UNUSED(namespaceUri);
        Q_UNUSED(localName);
        Q_UNUSED(qName);
        Q_UNUSED(attributes);
        return true;
    }
    virtual bool EndElement(const QString &namespaceUri, const QString &localName,
                            const QString &qName) {
        Q_UNUSED(namespaceUri);
        Q_UNUSED(localName);
        Q_UNUSED(qName);
        return true;
    }
    // Text, possibly in several pieces; CDATA sections arrive here too.
    virtual bool Characters(const QString &chars) {
        Q_UNUSED(chars);
        return true;
    }
    virtual bool IgnorableWhitespace(const QString &chars) {
        Q_UNUSED(chars);
        return true;
    }
    virtual bool StartElementView(const TSaxElement &element) {
        return StartElement(element.NamespaceUri(), element.LocalName(), element.QName(),
                            element.Attributes());
    }
    virtual bool EndElementView(const TSaxElement &element) {
        return EndElement(element.NamespaceUri(), element.LocalName(), element.QName());
    }
    // The text as UTF-8.
    virtual bool CharactersView(QByteArrayView chars) {
        return Characters(QString::fromUtf8(chars));
    }
    virtual bool IgnorableWhitespaceView(QByteArrayView chars) {
        return IgnorableWhitespace(QString::fromUtf8(chars));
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
    // The same with what a parser's error tells of the document (TXmlFault::Other for the
    // reader's own messages and a handler's exceptions); by default the message alone.
    virtual void ReportFault(TSaxErrorKind kind, TXmlFault fault, const QString &message, int line,
                             int column) {
        (void)fault;
        Report(kind, message, line, column);
    }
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
