#pragma once

#include "platform/xml/xmldocument.h"
#include "platform/xml/xmlerror.h"

#include <QByteArrayView>
#include <QString>

#include <memory>

namespace Platform {

class TXmlStartTag;

// A document read in one pass while its tree stays small: the nodes at one depth (the root
// element is depth 0, its children depth 1) are handed over one at a time, each complete
// with its subtree, and freed once handled. Their ancestors stay in the tree with their names
// and attributes, but without the children already handed over. Blank text and the parser's
// safety (no network, no DTD loading, no external entities, bounded entity expansion) are as
// TXmlDocument has them, and so are its errors (EXmlError).
//
// A node handed over, and every node reached from it, is valid only during the call.
class TXmlSubtreeReader {
public:
    class IHandler {
    public:
        virtual ~IHandler() = default;
        // A node at the chosen depth. False stops the read.
        virtual bool Node(const TXmlNode &node) = 0;
        // An element above that depth has ended; its children at the chosen depth were handed
        // over before. False stops the read.
        virtual bool End(const TXmlNode &element) = 0;
        // With shallow set, what is not built below the chosen depth is still told, with its
        // depth (not what an entity's content holds, as for TXmlStartScan): the start tag of an
        // element, and a processing instruction (its target) or an entity reference (its name).
        // They come before the node at the chosen depth that holds them. False stops the read.
        virtual bool StartBelow(int depth, const TXmlStartTag &tag) {
            (void)depth;
            (void)tag;
            return true;
        }
        virtual bool NamedBelow(int depth, QByteArrayView name) {
            (void)depth;
            (void)name;
            return true;
        }
    };

    // Depth 1 or more. With shallow set, nothing below the chosen depth is built: the nodes
    // handed over have no children.
    TXmlSubtreeReader(int depth, bool shallow);

    // Reads the file through the handler. An exception the handler throws stops the read and
    // is raised again here. True when the whole document was read, false when the handler
    // stopped it.
    bool ReadFile(const QString &path, IHandler &handler);

    struct State;

    // A node of the document being read, for the read's callbacks.
    static TXmlNode Wrap(const std::shared_ptr<_xmlDoc> &doc, _xmlNode *node);

private:
    int FDepth;
    bool FShallow;
};

} // namespace Platform
