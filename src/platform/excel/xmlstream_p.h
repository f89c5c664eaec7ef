#pragma once

// A forward XML reader over libxml2's text reader, for the parts of a workbook.

#include <QByteArray>
#include <QString>

#include <libxml/xmlreader.h>

namespace Platform {

class TXmlStream {
public:
    // data must outlive the stream. No network, no external entities.
    TXmlStream(const QByteArray &data, const QString &fileName);
    ~TXmlStream();
    TXmlStream(const TXmlStream &) = delete;
    TXmlStream &operator=(const TXmlStream &) = delete;

    // The next node; false at the end. A malformed document raises EExcelError (corrupt).
    bool Next();
    // Skips the subtree of the current element.
    void SkipSubtree();

    bool IsStart() const { return FType == XML_READER_TYPE_ELEMENT; }
    bool IsEnd() const { return FType == XML_READER_TYPE_END_ELEMENT; }
    bool IsEmptyElement() const;
    bool IsText() const;
    int Depth() const;
    // Local name of the current node (prefix removed).
    QByteArray Name() const;
    QByteArray NamespaceUri() const;
    // An attribute by local name, whatever its prefix; null when absent.
    QString Attr(const char *localName) const;
    QString Value() const;
    // The text of the current element and its descendants; leaves the stream on its end.
    QString ReadElementText();

private:
    xmlTextReaderPtr FReader = nullptr;
    QString FFileName;
    int FType = 0;
};

} // namespace Platform
