#pragma once

#include "platform/xml/xmlerror.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1String>
#include <QString>

struct _xmlParserCtxt;

namespace Platform {

// The start tag of an element as the parser holds it; valid during the call only.
class TXmlStartTag {
public:
    // Whether the element's qualified name ("ss:Row") is name.
    bool HasName(QByteArrayView name) const;
    QByteArray QualifiedName() const;
    // An attribute by its qualified name with its references replaced, as TXmlNode::Attribute
    // reads it from a loaded document; empty when absent.
    QString Attribute(QLatin1String name) const;

    // Attributes by index, in document order.
    int AttributeCount() const { return FAttributeCount; }
    QByteArray AttributeName(int i) const; // qualified
    bool AttributeHasName(int i, QByteArrayView name) const {
        const unsigned char *const *a = FAttributes + 5 * i;
        if (a[1])
            return PrefixedNameIs(a[1], a[0], name);
        const char *local = reinterpret_cast<const char *>(a[0]);
        for (qsizetype k = 0; k < name.size(); ++k)
            if (local[k] != name[k]) // a name holds no NUL: the end of local stops here
                return false;
        return local[name.size()] == 0;
    }
    QString AttributeValue(int i) const;
    // The value as UTF-8 when it holds no reference to replace (then it is AttributeValue's
    // text); false, with value untouched, when it does.
    bool PlainAttributeValue(int i, QByteArrayView &value) const;

private:
    friend class TXmlStartScanAccess;
    static bool PrefixedNameIs(const unsigned char *prefix, const unsigned char *localName,
                               QByteArrayView name);
    _xmlParserCtxt *FCtxt = nullptr;
    const unsigned char *FLocalName = nullptr;
    const unsigned char *FPrefix = nullptr;
    const unsigned char **FAttributes = nullptr; // five pointers an attribute
    int FAttributeCount = 0;
};

// A document read once with nothing built: the start and end of each element and the named
// nodes of the content (processing instructions, entity references), each with its depth (the
// root element is depth 0, its children depth 1). What the content of an entity holds is not
// handed over, as a loaded document keeps it out of the tree. The parser's safety and errors
// are those of TXmlSubtreeReader (EXmlError); an exception a handler throws stops the read and
// is raised again.
class TXmlStartScan {
public:
    class IHandler {
    public:
        virtual ~IHandler() = default;
        // False stops the read, in each of them.
        virtual bool Start(int depth, const TXmlStartTag &tag) = 0;
        virtual bool End(int depth) = 0;
        // A processing instruction (its target) or an entity reference (its name).
        virtual bool Named(int depth, QByteArrayView name) = 0;
    };

    // True when the whole document was read, false when the handler stopped it.
    bool ReadFile(const QString &path, IHandler &handler);

    struct State;
};

} // namespace Platform
