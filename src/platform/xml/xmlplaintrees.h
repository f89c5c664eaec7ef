#pragma once

#include "platform/xml/xmldocument.h"
#include "platform/xml/xmlerror.h"
#include "platform/xml/xmlname_p.h"

#include <QByteArrayView>
#include <QLatin1String>
#include <QString>

#include <string>
#include <vector>

namespace Platform {

class TXmlStartTag;
class TXmlPlainReader;

// A node of a subtree TXmlPlainReader hands over. It reads as TXmlNode reads the same node of
// the loaded document; valid during the call only.
class TXmlPlainNode {
public:
    TXmlPlainNode() = default;

    bool IsNull() const { return FTree == nullptr; }
    TXmlNodeType NodeType() const {
        return !FTree ? TXmlNodeType::Null : Name() ? TXmlNodeType::Element : TXmlNodeType::Text;
    }
    QString NodeName() const;
    inline bool NameIs(QLatin1String name) const;
    QString Text() const;
    // Text() in UTF-8 without a copy (empty for the null node): the texts of a subtree lie
    // one after the other.
    inline QByteArrayView TextUtf8() const;
    QString NodeValue() const;
    inline bool TextView(QByteArrayView &utf8) const;
    QString Attribute(const QString &name) const;
    TXmlPlainNode ChildNode(const QString &name) const;
    inline TXmlPlainNode FirstChild() const;
    inline TXmlPlainNode NextSibling() const;
    // An element's name as the parser holds it: during one read, nodes with the same pointer
    // have the same name. Null for a text or the null node.
    const void *NameKey() const { return FTree ? Name() : nullptr; }

    // What the reader builds a subtree in.
    struct TTree {
        struct TNode {
            const char *Name = nullptr; // an element's name, the parser's own; null: a text
            int Next = -1;
            int FirstChild = -1;
            int LastChild = -1;
            int Children = 0;
            bool AllText = true; // every child is a text
            // An element holding one text and nothing else keeps it as its own, without a
            // node of the text.
            bool SoleText = false;
            // An element: the text of its descendants; a text: its own.
            qsizetype TextBegin = 0;
            qsizetype TextEnd = 0;
            int AttributesBegin = 0;
            int AttributesEnd = 0;
        };
        struct TAttribute {
            const char *Name; // the parser's own
            qsizetype ValueBegin;
            qsizetype ValueEnd;
        };
        std::vector<TNode> Nodes; // in document order
        std::vector<TAttribute> Attributes;
        std::string Texts; // in document order
        std::string Values;

        void Clear() {
            Nodes.clear();
            Attributes.clear();
            Texts.clear();
            Values.clear();
        }
    };

private:
    friend class TXmlPlainReader;
    // Index ~i stands for the sole text of element i.
    TXmlPlainNode(const TTree *tree, int index) : FTree(tree), FIndex(index) {}
    static TXmlPlainNode Of(const TTree *tree, int index) {
        return index >= 0 ? TXmlPlainNode(tree, index) : TXmlPlainNode();
    }
    bool IsSoleText() const { return FIndex < 0; }
    // The node, or for a sole text the element holding it.
    const TTree::TNode &Node() const { return FTree->Nodes[size_t(FIndex < 0 ? ~FIndex : FIndex)]; }
    const char *Name() const { return IsSoleText() ? nullptr : Node().Name; }

    const TTree *FTree = nullptr;
    int FIndex = -1;
};

// A plain document read by its events as TXmlSubtreeReader reads it, into smaller trees of its
// own: the nodes at one depth (the root element is depth 0) are handed over one at a time, each
// complete with its subtree, and the elements above them are told by their tags. A plain
// document holds elements, attributes and text only: no document type, no namespace
// declaration or prefixed name, no reference but to characters and the predefined entities,
// and no comment, processing instruction or CDATA section inside the root element. Blank text
// between tags is dropped, as a loaded document without xml:space drops it. The read stops at
// the first thing a plain document does not hold, and where the library's tree refuses what a
// plain read could go on with (nesting or a text past its limits), as not plain either: the
// caller reads such a document the loaded way. The parser's safety and errors are those of
// TXmlSubtreeReader (EXmlError); an exception the handler throws stops the read and is raised
// again.
class TXmlPlainReader {
public:
    class IHandler {
    public:
        virtual ~IHandler() = default;
        // An element above the chosen depth starts, or ends. False stops the read.
        virtual bool Start(int depth, const TXmlStartTag &tag) = 0;
        virtual bool End(int depth) = 0;
        // Asked as an element at the chosen depth starts: false hands it over without children.
        virtual bool Builds() { return true; }
        // A node at the chosen depth, an element or a text. False stops the read.
        virtual bool Node(const TXmlPlainNode &node) = 0;
    };

    enum class TRead { Whole, Stopped, NotPlain };

    // Depth 1 or more.
    explicit TXmlPlainReader(int depth);

    TRead ReadFile(const QString &path, IHandler &handler);

    struct State;

    // A node of the tree being built, for the read's callbacks.
    static TXmlPlainNode NodeOf(const TXmlPlainNode::TTree &tree, int index) {
        return TXmlPlainNode::Of(&tree, index);
    }

private:
    int FDepth;
    // The room of the subtrees, kept from one node to the next.
    TXmlPlainNode::TTree FTree;
};

inline bool TXmlPlainNode::NameIs(QLatin1String name) const {
    const char *local = FTree ? Name() : nullptr;
    if (!local)
        return NodeName() == name;
    const int same = XmlInternal::SameAsciiName(local, name);
    return same < 0 ? NodeName() == name : same == 1;
}

inline QByteArrayView TXmlPlainNode::TextUtf8() const {
    if (!FTree)
        return QByteArrayView("");
    const TTree::TNode &n = Node();
    return QByteArrayView(FTree->Texts.data() + n.TextBegin, n.TextEnd - n.TextBegin);
}

inline bool TXmlPlainNode::TextView(QByteArrayView &utf8) const {
    if (!FTree)
        return false;
    const TTree::TNode *n = &Node();
    if (Name() && !n->SoleText) {
        if (n->Children != 1 || !n->AllText)
            return false;
        n = &FTree->Nodes[size_t(n->FirstChild)];
    }
    utf8 = QByteArrayView(FTree->Texts.data() + n->TextBegin, n->TextEnd - n->TextBegin);
    return true;
}

inline TXmlPlainNode TXmlPlainNode::FirstChild() const {
    if (!FTree || IsSoleText())
        return TXmlPlainNode();
    const TTree::TNode &n = Node();
    return n.SoleText ? TXmlPlainNode(FTree, ~FIndex) : Of(FTree, n.FirstChild);
}

inline TXmlPlainNode TXmlPlainNode::NextSibling() const {
    return FTree && !IsSoleText() ? Of(FTree, Node().Next) : TXmlPlainNode();
}

} // namespace Platform
