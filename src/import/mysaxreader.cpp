/*
 * Runs one XML parse and turns the parser's callbacks into calls of two callables. Each content
 * callback packs its data into a record, which Dispatch hands to the events handler as an untyped
 * pointer beside its kind, so kind and record type must agree. The content and error handlers of a
 * parse share one abort flag: Dispatch sets it when the events handler answers false, and Report
 * then stays silent.
 */
#include "import/mysaxreader.h"

#include "platform/dialogs/dialogs.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/outsidetext.h"

#include <QIODevice>

namespace Korimo::Classes::MySaxReader {

const QString TMySaxReader::ParseErrorCaption = QStringLiteral("Ошибка парсинга");

TMySaxReader::TMySaxReader() : SAXXMLReader(std::make_unique<Platform::TSaxReader>()) {}

TMySaxReader::~TMySaxReader() = default;

QString TMySaxReader::ParseErrorText(int Line, int Column, const QString &Message) {
    // Only Message is bounded, since it is the one part whose length this code does not determine.
    return QStringLiteral("Ошибка обработки XML документа\r\n") + QStringLiteral("Строка: ") +
           QString::number(Line) + QStringLiteral("\r\n") + QStringLiteral("Столбец: ") +
           QString::number(Column) + QStringLiteral("\r\n") + QStringLiteral("Сообщение: \r\n") +
           Rtl::OutsideText(Message, 4 * Rtl::OutsideTextLimit);
}

bool TMySaxReader::parse(QIODevice &Stream, const TEventsHandler &EventsHandler,
                         const TErrorHandler &ErrorHandler) {
    // Both handlers keep the address of this flag, so it must outlive them. Being local, it starts
    // false for each parse, and an earlier stop cannot silence the errors of a later document.
    bool parsingAborted = false;
    // The mode is copied here, so a SetViewsOnly called from within the handler takes effect with
    // the next parse.
    TCustomMySaxHandler content(EventsHandler, &parsingAborted, FViewsOnly);
    TCustomMySaxErrorHandler errors(ErrorHandler, &parsingAborted);
    return SAXXMLReader->Parse(Stream, content, &errors);
}

// ---- TCustomMySaxHandler -------------------------------------------------------------------

TCustomMySaxHandler::TCustomMySaxHandler(TMySaxReader::TEventsHandler eventsHandler,
                                         bool *ParsingAborted, bool viewsOnly)
    : FEventsHandler(std::move(eventsHandler)), FParsingAborted(ParsingAborted),
      FViewsOnly(viewsOnly) {}

// The guid serves only the message about a missing handler, where it tells which event came first.
bool TCustomMySaxHandler::Dispatch(int kind, const void *record, const char *guid) {
    // Thrown exceptions are stopped at the parser's boundary and come back as a fatal error.
    if (!FEventsHandler)
        throw Rtl::Exception(QStringLiteral("Не назначен обработчик событий!: ") +
                             QLatin1String(guid));
    // On a false answer the flag is set before the parser regains control, so whatever it reports
    // about the stop is ignored. An exception from the handler skips that step, which is why it is
    // still reported as an error.
    if (FEventsHandler(kind, record))
        return true;
    *FParsingAborted = true;
    return false;
}

bool TCustomMySaxHandler::StartDocument() {
    return Dispatch(TMySaxReader::ekStartDocument, nullptr,
                    "{77AE5404-357D-4E17-BFBF-C354BEF5E7A3}");
}

bool TCustomMySaxHandler::EndDocument() {
    return Dispatch(TMySaxReader::ekEndDocument, nullptr, "{27BDA07F-5976-415B-B32C-47D2F213612A}");
}

bool TCustomMySaxHandler::StartPrefixMapping(const QString &prefix, const QString &uri) {
    const TMySaxReader::TStartPrefixMapping rec{prefix, uri};
    return Dispatch(TMySaxReader::ekStartPrefixMapping, &rec,
                    "{01C934ED-11C9-40D4-B9D4-537389B02CAE}");
}

bool TCustomMySaxHandler::EndPrefixMapping(const QString &prefix) {
    const TMySaxReader::TEndPrefixMapping rec{prefix};
    return Dispatch(TMySaxReader::ekEndPrefixMapping, &rec,
                    "{0CCB4E13-D441-42BB-B2A7-57882EA7D789}");
}

bool TCustomMySaxHandler::StartElementView(const Platform::TSaxElement &element) {
    TMySaxReader::TStartElement &rec = FStartElement;
    rec.Element = &element;
    // Emptied at the start as well as after the call, because a handler that throws skips the
    // clean-up below.
    rec.Attributes.clear();
    if (!FViewsOnly) {
        rec.NamespaceUri = element.NamespaceUri();
        rec.LocalName = element.LocalName();
        rec.QName = element.QName();
        // An attribute "a" with the value "x=y" becomes "a=x=y". A name cannot contain "=", so the
        // first one separates name and value.
        for (int i = 0; i < element.AttributeCount(); ++i)
            rec.Attributes.append(element.AttributeLocalName(i) + QLatin1Char('=') +
                                  element.AttributeValue(i));
    }
    // The answer is held back so that the record can be cleaned before returning.
    const bool result =
        Dispatch(TMySaxReader::ekStartElement, &rec, "{4BB73E47-74E5-457A-94C5-BD4A134703A6}");
    rec.Attributes.clear();
    // The record outlives this callback while the element is the parser's, so its address is not
    // kept between events.
    rec.Element = nullptr;
    return result;
}

bool TCustomMySaxHandler::EndElementView(const Platform::TSaxElement &element) {
    TMySaxReader::TEndElement rec;
    rec.Element = &element;
    // In views only the three names stay empty, as the record is new for each event; Element is
    // set in both modes.
    if (!FViewsOnly) {
        rec.NamespaceUri = element.NamespaceUri();
        rec.LocalName = element.LocalName();
        rec.QName = element.QName();
    }
    return Dispatch(TMySaxReader::ekEndElement, &rec, "{4C7CD19F-005F-47EC-AECA-DC4E37EB1DD0}");
}

bool TCustomMySaxHandler::CharactersView(QByteArrayView chars) {
    // Views only saves the decoding to QString; the UTF-8 view is passed in both modes.
    const TMySaxReader::TCharacters rec{FViewsOnly ? QString() : QString::fromUtf8(chars), chars};
    return Dispatch(TMySaxReader::ekCharacters, &rec, "{141DB45A-8EDB-47F8-AAED-B8A3B50FE8CF}");
}

bool TCustomMySaxHandler::IgnorableWhitespaceView(QByteArrayView chars) {
    const TMySaxReader::TCharacters rec{FViewsOnly ? QString() : QString::fromUtf8(chars), chars};
    return Dispatch(TMySaxReader::ekIgnorableWhitespace, &rec,
                    "{ADB4914F-B439-4C64-9D7C-30E028561427}");
}

bool TCustomMySaxHandler::ProcessingInstruction(const QString &target, const QString &data) {
    const TMySaxReader::TProcessingInstruction rec{target, data};
    return Dispatch(TMySaxReader::ekProcessingInstruction, &rec,
                    "{DC973BCE-880C-4D3A-84FE-D6EA16FB0464}");
}

bool TCustomMySaxHandler::SkippedEntity(const QString &name) {
    const TMySaxReader::TSkippedEntity rec{name};
    return Dispatch(TMySaxReader::ekSkippedEntity, &rec, "{4856C4F2-FD77-4757-8AC3-E05AFF553E54}");
}

// ---- TCustomMySaxErrorHandler --------------------------------------------------------------

TCustomMySaxErrorHandler::TCustomMySaxErrorHandler(TMySaxReader::TErrorHandler errorHandler,
                                                   bool *ParsingAborted)
    : FErrorHandler(std::move(errorHandler)), FParsingAborted(ParsingAborted) {}

void TCustomMySaxErrorHandler::Report(Platform::TSaxErrorKind kind, const QString &message,
                                      int line, int column) {
    // A stop asked for by the events handler is no error of the document, so neither the error
    // handler nor the box hears of it.
    if (*FParsingAborted)
        return;
    // The kind goes out as its plain number, so TSaxErrorKind has to keep the numbering of
    // TErrorKind. With no error handler, as by default in parse, the box appears.
    if (FErrorHandler && FErrorHandler(int(kind), message, line, column))
        return;
    Platform::Dialogs::Error(TMySaxReader::ParseErrorText(line, column, message),
                             TMySaxReader::ParseErrorCaption);
}

void TCustomMySaxErrorHandler::ReportFault(Platform::TSaxErrorKind kind, Platform::TXmlFault fault,
                                           const QString &message, int line, int column) {
    // Warnings and unclassified faults keep the parser's own text; the others are worded by
    // EXmlError first. Both ways end in Report, so the abort flag silences either.
    if (fault == Platform::TXmlFault::Other || kind == Platform::TSaxErrorKind::Warning) {
        Report(kind, message, line, column);
        return;
    }
    // The place stands in the box's own lines already.
    Report(kind, Platform::EXmlError::Text(fault, message, 0, 0), line, column);
}

} // namespace Korimo::Classes::MySaxReader
