#pragma once

#include "platform/rtl/exception.h"

namespace Platform {

// A document that is not well-formed, exceeds the parser's limits or cannot be read; the
// message carries the parser's text, the line and the column (1-based; 0 when unknown).
class EXmlError : public Rtl::Exception {
public:
    EXmlError(const QString &message, int line = 0, int column = 0);
    QString ClassName() const override { return QStringLiteral("EXmlError"); }

    int Line() const { return FLine; }
    int Column() const { return FColumn; }
    // The parser's own text, without the position.
    const QString &Reason() const { return FReason; }

private:
    QString FReason;
    int FLine;
    int FColumn;
};

} // namespace Platform
