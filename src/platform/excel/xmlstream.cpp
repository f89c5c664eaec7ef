/*
 * Wraps libxml2's pull reader so that callers walk a document node by node with Next and ask about
 * the current node. Next stores the node type that IsStart, IsEnd and IsText test, and turns a
 * parse error into an exception. SkipSubtree and ReadElementText are built on it: both note the
 * depth of the start tag and read until an end tag at that depth, where they leave the stream.
 */
#include "platform/excel/excelsources_p.h"
#include "platform/excel/xmlstream_p.h"

namespace Platform {

namespace {

// Drops the message only. The failure itself still reaches the caller through the negative result
// that Next checks.
void SilentErrors(void *, const char *, xmlParserSeverities, xmlTextReaderLocatorPtr) {}

} // namespace

TXmlStream::TXmlStream(const QByteArray &data, const QString &fileName) : FFileName(fileName) {
    FReader = xmlReaderForMemory(data.constData(), int(data.size()), nullptr, nullptr,
                                 XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!FReader)
        ThrowCorrupt(fileName);
    xmlTextReaderSetErrorHandler(FReader, SilentErrors, nullptr);
}

TXmlStream::~TXmlStream() {
    if (FReader)
        xmlFreeTextReader(FReader);
}

bool TXmlStream::Next() {
    const int rc = xmlTextReaderRead(FReader);
    if (rc < 0)
        ThrowCorrupt(FFileName);
    // At the end of the document the type becomes 0, so IsStart, IsEnd and IsText are all false.
    FType = rc == 1 ? xmlTextReaderNodeType(FReader) : 0;
    return rc == 1;
}

void TXmlStream::SkipSubtree() {
    if (!IsStart() || IsEmptyElement())
        return;
    const int depth = Depth();
    // Comparing depths rather than names keeps a nested element of the same name from ending the
    // skip early.
    while (Next())
        if (IsEnd() && Depth() == depth)
            return;
}

bool TXmlStream::IsEmptyElement() const {
    return xmlTextReaderIsEmptyElement(FReader) == 1;
}

bool TXmlStream::IsText() const {
    return FType == XML_READER_TYPE_TEXT || FType == XML_READER_TYPE_CDATA ||
           FType == XML_READER_TYPE_SIGNIFICANT_WHITESPACE || FType == XML_READER_TYPE_WHITESPACE;
}

int TXmlStream::Depth() const {
    return xmlTextReaderDepth(FReader);
}

QByteArray TXmlStream::Name() const {
    const xmlChar *n = xmlTextReaderConstLocalName(FReader);
    return n ? QByteArray(reinterpret_cast<const char *>(n)) : QByteArray();
}

QByteArray TXmlStream::NamespaceUri() const {
    const xmlChar *n = xmlTextReaderConstNamespaceUri(FReader);
    return n ? QByteArray(reinterpret_cast<const char *>(n)) : QByteArray();
}

QString TXmlStream::Attr(const char *localName) const {
    QString result;
    if (xmlTextReaderMoveToFirstAttribute(FReader) != 1)
        return result;
    // This moves the reader itself from the element to its attributes, although the method is
    // const.
    do {
        const xmlChar *n = xmlTextReaderConstLocalName(FReader);
        if (n && strcmp(reinterpret_cast<const char *>(n), localName) == 0) {
            const xmlChar *v = xmlTextReaderConstValue(FReader);
            result = QString::fromUtf8(v ? reinterpret_cast<const char *>(v) : "");
            // Keeps an empty attribute apart from an absent one, which callers recognise by a null
            // string.
            if (result.isNull())
                result = QLatin1String("");
            break;
        }
    } while (xmlTextReaderMoveToNextAttribute(FReader) == 1);
    // Without this step back, Name, Depth and IsEmptyElement would answer for the attribute
    // instead of the element.
    xmlTextReaderMoveToElement(FReader);
    return result;
}

QString TXmlStream::Value() const {
    const xmlChar *v = xmlTextReaderConstValue(FReader);
    return QString::fromUtf8(v ? reinterpret_cast<const char *>(v) : "");
}

QString TXmlStream::ReadElementText() {
    QString text;
    if (!IsStart() || IsEmptyElement())
        return text;
    const int depth = Depth();
    while (Next()) {
        if (IsEnd() && Depth() == depth)
            break;
        // Text at any depth is joined in document order: "ab<B>cd</B>" inside the element gives
        // "abcd".
        if (IsText())
            text += Value();
    }
    return text;
}

} // namespace Platform
