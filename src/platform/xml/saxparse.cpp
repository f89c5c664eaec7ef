/*
 * Runs a push parse in which the caller's own callbacks see the events, while a guard shared by
 * the preset error and entity callbacks holds the first error and the entity budget. Each Run
 * resets that state, feeds chunks while nothing has ended the parse, frees the parser and its
 * document, and only then raises a callback's exception.
 */
#include "platform/xml/saxparse.h"

#include "platform/xml/xmlparser_p.h"

#include <QFile>

namespace Platform {

using namespace XmlInternal;

TXmlSaxParse::TXmlSaxParse() : FGuard(std::make_unique<TParseGuard>()) {}

TXmlSaxParse::~TXmlSaxParse() = default;

const QString &TXmlSaxParse::FirstError() const {
    return FGuard->FirstError;
}

EXmlError TXmlSaxParse::FirstErrorException() const {
    return GuardException(*FGuard);
}

int TXmlSaxParse::Line() const {
    return FGuard->Line;
}

int TXmlSaxParse::Column() const {
    return FGuard->Column;
}

void TXmlSaxParse::Stop() {
    Stopped = true;
    if (Ctxt)
        xmlStopParser(Ctxt);
}

bool TXmlSaxParse::Run(const QString &path, TSetUp setUp) {
    Stopped = false;
    Raised = nullptr;
    *FGuard = TParseGuard();
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly))
        return false;
    EnsureInitialised();
    const QByteArray name = path.toUtf8();
    char head[4];
    const qint64 headLen = input.read(head, sizeof head);
    if (headLen < 0)
        return false;
    Ctxt = xmlCreatePushParserCtxt(nullptr, nullptr, head, int(headLen), name.constData());
    if (!Ctxt)
        return false;
    Ctxt->_private = this;
    xmlSAXHandlerPtr sax = Ctxt->sax;
    sax->serror = [](void *ctx, xmlErrorPtr error) { GuardError(*Of(ctx)->FGuard, error); };
    sax->getEntity = [](void *ctx, const xmlChar *name) {
        return GuardedEntity(ctx, *Of(ctx)->FGuard, name);
    };
    sax->resolveEntity = RefuseExternal;
    sax->externalSubset = nullptr;
    // Comes after the defaults so that the caller's callbacks win over them.
    setUp(sax);
    xmlCtxtUseOptions(Ctxt, SafeOptions);
    bool readError = false;
    const auto going = [&] {
        return !readError && FGuard->FirstError.isNull() && !FGuard->EntityLimit && !Stopped &&
               !Raised;
    };
    if (!FeedPushParser(input, Ctxt, going))
        readError = true;
    const bool wellFormed = Ctxt->wellFormed;
    xmlDocPtr doc = Ctxt->myDoc;
    // xmlFreeParserCtxt does not free the document, so it is detached here and freed separately
    // below.
    Ctxt->myDoc = nullptr;
    Done();
    xmlFreeParserCtxt(Ctxt);
    Ctxt = nullptr;
    if (doc)
        xmlFreeDoc(doc);
    // Waits until the parser and document are freed, since an exception must not unwind through
    // libxml2's C frames.
    if (Raised)
        std::rethrow_exception(Raised);
    return going() && wellFormed;
}

} // namespace Platform
