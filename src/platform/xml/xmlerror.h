#pragma once

#include "platform/rtl/exception.h"

namespace Platform {

// What is wrong with a document that cannot be read.
enum class TXmlFault {
    Other,    // the message says it all (a file that cannot be opened or read, a limit)
    Empty,    // nothing but blanks
    CutShort, // the document ends before its elements are closed
    NotXml,   // no XML at its start
    Damaged,  // not well-formed on the way
};

// A document that is not well-formed, exceeds the parser's limits or cannot be read. The
// message says in Russian what is wrong, where (the line and the column, 1-based; 0 when
// unknown) and then the parser's own text. It is the program's own error, worded for the user.
class EXmlError : public Rtl::EOwnError {
public:
    // A message of our own.
    explicit EXmlError(const QString &message);
    // The parser's text (reason) of a fault at a place.
    EXmlError(TXmlFault fault, const QString &reason, int line, int column);
    QString ClassName() const override { return QStringLiteral("EXmlError"); }

    TXmlFault Fault() const { return FFault; }
    int Line() const { return FLine; }
    int Column() const { return FColumn; }
    // The parser's own text, without the position.
    const QString &Reason() const { return FReason; }

    // The message of a fault: what is wrong, the place, the parser's text.
    static QString Text(TXmlFault fault, const QString &reason, int line, int column);

private:
    TXmlFault FFault = TXmlFault::Other;
    QString FReason;
    int FLine = 0;
    int FColumn = 0;
};

} // namespace Platform
