#pragma once

#include "platform/xml/xmlerror.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;
struct _xmlDoc;
struct _xmlNode;

namespace Platform {

class TXmlNodeList;

struct TXmlAttribute {
    QString Name; // qualified: "ss:Name"
    QString Value;
};

enum class TXmlNodeType {
    Null,
    Element,
    Text,
    CData,
    Comment,
    ProcessingInstruction,
    EntityRef,
    Other
};

// A node of a loaded document. A node keeps its document alive. The null node stands for a
// node that does not exist (a missing child): every read of it gives an empty text, an empty
// list or another null node.
class TXmlNode {
public:
    TXmlNode() = default;

    bool IsNull() const { return FNode == nullptr; }
    TXmlNodeType NodeType() const;
    // The qualified name of an element ("ss:Worksheet"), "#text", "#cdata-section",
    // "#comment", the target of a processing instruction, the name of an entity reference.
    QString NodeName() const;
    QString LocalName() const;
    // NodeName() == name, without building the name.
    bool NameIs(QLatin1String name) const;
    // The text content: the node's text and that of all its descendants, in order.
    QString Text() const;
    // Text, CDATA, comment and processing instruction: their content. Element: its text when
    // it holds nothing but text (or nothing at all), else empty.
    QString NodeValue() const;
    // A text or CDATA node, or an element holding one and nothing else: true, with its text
    // (as Text() gives it) in UTF-8, valid while the node is. Else false.
    bool TextView(QByteArrayView &utf8) const;
    // The node written as XML (UTF-8 characters, no indentation added).
    QString Xml() const;

    // An attribute by its qualified name; empty when absent.
    QString Attribute(const QString &name) const;
    bool HasAttribute(const QString &name) const;
    // In document order; namespace declarations are not among them.
    QList<TXmlAttribute> Attributes() const;

    TXmlNodeList ChildNodes() const;
    bool HasChildNodes() const;
    // The first child named name, or the null node.
    TXmlNode ChildNode(const QString &name) const;
    TXmlNode FirstChild() const;
    TXmlNode NextSibling() const;
    TXmlNode ParentNode() const;

    bool operator==(const TXmlNode &o) const { return FNode == o.FNode; }

private:
    friend class TXmlDocument;
    friend class TXmlNodeList;
    friend class TXmlSubtreeReader;
    TXmlNode(std::shared_ptr<_xmlDoc> doc, _xmlNode *node);

    std::shared_ptr<_xmlDoc> FDoc;
    _xmlNode *FNode = nullptr;
};

// The child nodes of a node, taken when the list is made.
class TXmlNodeList {
public:
    TXmlNodeList() = default;

    int Count() const { return int(FNodes.size()); }
    // The node at index (from 0), the null node outside the list.
    TXmlNode Node(int index) const;
    TXmlNode operator[](int index) const { return Node(index); }
    // The first node named name, or the null node; IndexOf gives its index or -1.
    TXmlNode FindNode(const QString &name) const;
    int IndexOf(const QString &name) const;
    TXmlNode First() const { return Node(0); }
    TXmlNode Last() const { return Node(Count() - 1); }

private:
    friend class TXmlNode;
    std::shared_ptr<_xmlDoc> FDoc;
    std::vector<_xmlNode *> FNodes;
};

// A document tree read whole from a file, a device or bytes, in the encoding the document
// declares. Whitespace-only text between elements is dropped unless xml:space="preserve"
// applies. No network access, no DTD loading, no external entities; entity expansion is
// bounded. A document that cannot be read raises EXmlError with the line and column.
// Loading may run on any thread; the tree is then used by one thread at a time.
class TXmlDocument {
public:
    TXmlDocument();
    ~TXmlDocument();
    TXmlDocument(const TXmlDocument &) = delete;
    TXmlDocument &operator=(const TXmlDocument &) = delete;

    void LoadFromFile(const QString &path);
    // Reads the device from its position to its end.
    void LoadFromStream(QIODevice &input, const QString &documentName = QString());
    void LoadFromBytes(const QByteArray &bytes);
    // Drops the tree; nodes taken from it stay valid until they are gone too.
    void Clear();

    bool IsLoaded() const { return FDoc != nullptr; }
    // The root element, or the null node before loading.
    TXmlNode DocumentElement() const;

private:
    std::shared_ptr<_xmlDoc> FDoc;
};

} // namespace Platform
