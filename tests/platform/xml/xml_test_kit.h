/*
 * Supplies the handler and the entity bombs that the XML tests have in common. Recorder turns
 * parser callbacks into text lines in the order they arrive, so a test can compare a whole parse
 * with a list of strings, and one object can serve as content and error handler together. The two
 * document builders produce small inputs with a huge expansion, for checking that a parser gives
 * up in time.
 */
#pragma once

// Recording handlers and hostile documents shared by the XML tests.

#include "platform/xml/saxreader.h"
#include "testkit/printers.h"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <ostream>

namespace XmlTestKit {

// Writes every event as one line of text.
class Recorder : public Platform::ISaxContentHandler, public Platform::ISaxErrorHandler {
public:
    QStringList Events;
    QStringList Errors;
    // Called before each start element is recorded; its answer goes to the parser.
    std::function<bool(const QString &localName)> OnStart;

    bool StartDocument() override {
        Events << "startDocument";
        return true;
    }
    bool EndDocument() override {
        Events << "endDocument";
        return true;
    }
    bool StartPrefixMapping(const QString &prefix, const QString &uri) override {
        Events << "startPrefix " + prefix + "=" + uri;
        return true;
    }
    bool EndPrefixMapping(const QString &prefix) override {
        Events << "endPrefix " + prefix;
        return true;
    }
    bool StartElement(const QString &uri, const QString &localName, const QString &qName,
                      const QList<Platform::TSaxAttribute> &attributes) override {
        // A refused element leaves no line in Events. With OnStart unset, every element is
        // accepted.
        if (OnStart && !OnStart(localName))
            return false;
        QString line = "start {" + uri + "}" + localName + " " + qName;
        // An attribute is written as " ss:sum(sum)=1", the qualified name first and the local name
        // in brackets.
        for (const auto &a : attributes)
            line += " " + a.QName + "(" + a.LocalName + ")=" + a.Value;
        Events << line;
        return true;
    }
    bool EndElement(const QString &uri, const QString &localName, const QString &qName) override {
        Events << "end {" + uri + "}" + localName + " " + qName;
        return true;
    }
    // Pieces "a" and "b" in a row become "chars ab", while an event in between starts a new line.
    // Tests therefore do not depend on how the parser splits its text.
    bool Characters(const QString &chars) override {
        // Text may come in pieces: join neighbours.
        if (!Events.isEmpty() && Events.last().startsWith("chars "))
            Events.last() += chars;
        else
            Events << "chars " + chars;
        return true;
    }
    bool IgnorableWhitespace(const QString &chars) override {
        Events << "blank " + chars;
        return true;
    }
    bool ProcessingInstruction(const QString &target, const QString &data) override {
        Events << "pi " + target + " " + data;
        return true;
    }
    bool SkippedEntity(const QString &name) override {
        Events << "skipped " + name;
        return true;
    }
    void Report(Platform::TSaxErrorKind kind, const QString &message, int line,
                int column) override {
        // Gives "1 3:9 message". The message goes in last, because a "%1" inside it would
        // otherwise be filled by a later arg().
        Errors << QString("%1 %2:%3 %4").arg(int(kind)).arg(line).arg(column).arg(message);
    }
};

// Ten levels of ten references each: 10^9 copies of "lol".
inline QByteArray BillionLaughs() {
    QByteArray d = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol0 \"lol\">\n";
    // Each round multiplies by ten: lol1 expands to 30 characters, lol2 to 300 and lol9 to 3
    // billion, all from less than 1 kB of document.
    for (int i = 1; i <= 9; ++i) {
        d += "<!ENTITY lol" + QByteArray::number(i) + " \"";
        for (int k = 0; k < 10; ++k)
            d += "&lol" + QByteArray::number(i - 1) + ";";
        d += "\">\n";
    }
    d += "]>\n<lolz>&lol9;</lolz>\n";
    return d;
}

// One entity of 100,000 characters referenced 500 times: 50 million characters, linear.
inline QByteArray QuadraticBlowup() {
    // No entity refers to another one here, so a limit on nesting depth alone would not catch it.
    // The document itself is only about 102 kB.
    QByteArray d = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY big \"" +
                   QByteArray(100000, 'x') + "\">\n]>\n<r>";
    for (int k = 0; k < 500; ++k)
        d += "&big;";
    d += "</r>\n";
    return d;
}

} // namespace XmlTestKit
