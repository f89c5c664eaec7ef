#pragma once

#include "platform/xml/saxreader.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QIODevice;

namespace Korimo::Classes::MySaxReader {

// Reads an XML document as a stream of events handed to one callable, so that large details
// never become a tree. Parser errors go to a second callable or, when it does not deal with
// them, to the "Ошибка парсинга" box.
class TMySaxReader {
public:
    // Event kinds; the record each one carries is named beside it (none for 0 and 1).
    enum TEventKind : int {
        ekStartDocument = 0,
        ekEndDocument = 1,
        ekStartPrefixMapping = 2,    // TStartPrefixMapping
        ekEndPrefixMapping = 3,      // TEndPrefixMapping
        ekStartElement = 4,          // TStartElement
        ekEndElement = 5,            // TEndElement
        ekCharacters = 6,            // TCharacters
        ekIgnorableWhitespace = 7,   // TCharacters
        ekProcessingInstruction = 8, // TProcessingInstruction
        ekSkippedEntity = 9,         // TSkippedEntity
    };
    // Error kinds handed to the error handler.
    enum TErrorKind : int { erError = 0, erFatalError = 1, erWarning = 2 };

    // Each record is filled for one event and valid only during the handler's call.
    struct TStartPrefixMapping {
        QString Prefix;
        QString Uri;
    };
    struct TEndPrefixMapping {
        QString Prefix;
    };
    // In views only, the names of start and end records are left empty: the handler reads
    // them from Element.
    struct TStartElement {
        QString NamespaceUri;
        QString LocalName;
        QString QName;
        // One "name=value" item per attribute in document order; name is the local name.
        // Empty when the reader was asked for views only.
        QStringList Attributes;
        // The parser's element: attributes by index, values made only when asked.
        const Platform::TSaxElement *Element = nullptr;
    };
    struct TEndElement {
        QString NamespaceUri;
        QString LocalName;
        QString QName;
        // The parser's element (no attributes).
        const Platform::TSaxElement *Element = nullptr;
    };
    struct TCharacters {
        QString Chars; // empty when the reader was asked for views only
        QByteArrayView Utf8;
    };
    struct TProcessingInstruction {
        QString Target;
        QString Data;
    };
    struct TSkippedEntity {
        QString name;
    };

    // True to go on, False to stop the parse (quietly: no box).
    using TEventsHandler = std::function<bool(int Kind, const void *Record)>;
    // True when the handler dealt with the error, False to let the standard box appear.
    using TErrorHandler =
        std::function<bool(int Kind, const QString &Message, int Line, int Column)>;

    TMySaxReader();
    virtual ~TMySaxReader();
    TMySaxReader(const TMySaxReader &) = delete;
    TMySaxReader &operator=(const TMySaxReader &) = delete;

    // Reads Stream from its position to its end; the caller keeps the stream and may read its
    // position from the handler. True when the document was read to its end without error or
    // stop. An exception thrown by EventsHandler ends the parse: ErrorHandler then gets a
    // fatal error with the line and column where it happened.
    bool parse(QIODevice &Stream, const TEventsHandler &EventsHandler,
               const TErrorHandler &ErrorHandler = TErrorHandler());

    // Views only: element records carry no name strings, start elements no "name=value" list
    // and text no string; the handler reads Element and TCharacters::Utf8 instead. Off unless
    // set.
    void SetViewsOnly(bool viewsOnly) { FViewsOnly = viewsOnly; }

    // The box text of an unhandled parser error.
    static QString ParseErrorText(int Line, int Column, const QString &Message);
    static const QString ParseErrorCaption; // "Ошибка парсинга"

private:
    std::unique_ptr<Platform::TSaxReader> SAXXMLReader;
    bool FViewsOnly = false;
};

// The content handler given to the parser: turns each callback into one call of the events
// handler; an answer False sets the parse's abort flag.
class TCustomMySaxHandler : public Platform::ISaxContentHandler {
public:
    TCustomMySaxHandler(TMySaxReader::TEventsHandler eventsHandler, bool *ParsingAborted,
                        bool viewsOnly = false);

    bool StartDocument() override;
    bool EndDocument() override;
    bool StartPrefixMapping(const QString &prefix, const QString &uri) override;
    bool EndPrefixMapping(const QString &prefix) override;
    bool StartElementView(const Platform::TSaxElement &element) override;
    bool EndElementView(const Platform::TSaxElement &element) override;
    bool CharactersView(QByteArrayView chars) override;
    bool IgnorableWhitespaceView(QByteArrayView chars) override;
    bool ProcessingInstruction(const QString &target, const QString &data) override;
    bool SkippedEntity(const QString &name) override;

private:
    bool Dispatch(int kind, const void *record, const char *guid);

    TMySaxReader::TEventsHandler FEventsHandler;
    bool *FParsingAborted;
    bool FViewsOnly;
    TMySaxReader::TStartElement FStartElement; // reused: its list keeps its capacity
};

// The error handler given to the parser: reports after a stop asked by the events handler are
// ignored; others go to the error handler, and to the box when it does not deal with them.
class TCustomMySaxErrorHandler : public Platform::ISaxErrorHandler {
public:
    TCustomMySaxErrorHandler(TMySaxReader::TErrorHandler errorHandler, bool *ParsingAborted);

    void Report(Platform::TSaxErrorKind kind, const QString &message, int line,
                int column) override;
    // A parser's error of the document: its message says first in Russian what is wrong (empty,
    // cut short, not XML) and where, then the parser's own text.
    void ReportFault(Platform::TSaxErrorKind kind, Platform::TXmlFault fault,
                     const QString &message, int line, int column) override;

private:
    TMySaxReader::TErrorHandler FErrorHandler;
    bool *FParsingAborted;
};

} // namespace Korimo::Classes::MySaxReader
