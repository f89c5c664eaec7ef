/*
 * Gives scripts an Application object with an event pump and a title. SIRegister_TApplication
 * declares the class for the compiler, RIRegister_TApplication then binds its routines, and
 * ApplicationObject supplies the value for the script's variable; the last two need the class
 * declared first.
 */
#include "scripting/upsi_application.h"

#include "scripting/scriptbinding.h"

#include "platform/dialogs/dialogs.h"
#include "platform/pascal/engine.h"

#include <QCoreApplication>

namespace Korimo::Classes::Plugins::uPSI_Application {

using namespace Platform::Pascal;

namespace {
const QString ClassName = QStringLiteral("TApplication");
// The object behind Application: the application's state lives in Qt, so any address does.
int ApplicationToken = 0;
} // namespace

void SIRegister_TApplication(Engine &CL) {
    HostClass &c = CL.registerClass(ClassName);
    c.method(QStringLiteral("procedure ProcessMessages;"),
             UnboundRoutine(ClassName, QStringLiteral("ProcessMessages")));
    // Only a read routine is given, so the title cannot be assigned.
    c.property(QStringLiteral("property Title: string;"),
               UnboundRoutine(ClassName, QStringLiteral("Title")));
}

void RIRegister_TApplication(Engine &CL) {
    HostClass &c = DeclaredClass(CL, ClassName);
    c.bind(QStringLiteral("ProcessMessages"), [](CallArgs &a) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        // The events just processed may have included the press of a stop button, so the stop is
        // polled straight after them.
        a.engine().pollStop();
        return Value();
    });
    c.bind(QStringLiteral("Title"),
           [](CallArgs &) { return Value::Str(Platform::Dialogs::ApplicationTitle()); });
}

Value ApplicationObject(Engine &CL) {
    // Borrowed and not owned: the token is a static variable that a script's Free must not delete.
    return BorrowObject(&DeclaredClass(CL, ClassName), &ApplicationToken);
}

} // namespace Korimo::Classes::Plugins::uPSI_Application
