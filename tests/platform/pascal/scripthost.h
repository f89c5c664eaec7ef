/*
 * Gives tests a script engine whose WriteLn fills a list, and turns a whole compile and run into
 * one string to compare.
 */
#pragma once

#include "platform/pascal/engine.h"
#include "testkit/printers.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <ostream>

namespace PascalTest {

// An engine with WriteLn collecting the output lines.
struct ScriptHost {
    std::unique_ptr<Platform::Pascal::Engine> engine = std::make_unique<Platform::Pascal::Engine>();
    QStringList output;

    ScriptHost() {
        // The callback holds this, so a host must stay where it was built; moving it would leave
        // the callback writing to the old object.
        engine->registerFunction(QStringLiteral("procedure WriteLn(const S: string);"),
                                 [this](Platform::Pascal::CallArgs &a) {
                                     output << a.str(0);
                                     return Platform::Pascal::Value();
                                 });
    }

    QString compileErrors() const {
        QStringList l;
        for (const auto &m : engine->messages())
            if (m.isError())
                l << m.toString();
        return l.join(QLatin1Char('\n'));
    }

    // The output joined by "|", or "COMPILE: ..." / "RUNTIME: ..." on failure.
    QString run(const QString &source) {
        output.clear();
        if (!engine->compile(source))
            return QStringLiteral("COMPILE: ") + compileErrors();
        // Lines written before the failure are kept, so a run that fails without output returns
        // text starting with "|".
        if (!engine->execute())
            return output.join(QLatin1Char('|')) + QStringLiteral("|RUNTIME: ") +
                   engine->runtimeError().message;
        return output.join(QLatin1Char('|'));
    }
};

} // namespace PascalTest
