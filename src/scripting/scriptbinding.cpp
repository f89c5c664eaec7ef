/*
 * Holds the helpers that the script bindings share. A binding declares its members with
 * UnboundRoutine as a placeholder, and later fetches the class with DeclaredClass to bind the real
 * routines. The rest serves running scripts: pumping events, freeing objects and asking the user
 * for values.
 */
#include "scripting/scriptbinding.h"

#include "platform/dialogs/dialogs.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"

#include <QCoreApplication>

#include <stdexcept>

namespace Korimo::Classes::Plugins {

using namespace Platform::Pascal;

HostFunction UnboundRoutine(const QString &className, const QString &member) {
    // Both names are captured by value, since the function outlives this call. The exception comes
    // only when a script uses the member, e.g. "TField.Value has no run-time routine".
    return [className, member](CallArgs &) -> Value {
        throw Rtl::Exception(
            QStringLiteral("%1.%2 has no run-time routine").arg(className, member));
    };
}

HostClass &DeclaredClass(Engine &CL, const QString &name) {
    HostClass *c = CL.findClass(name);
    // A missing class means that the registrations ran in the wrong order, which is a mistake of
    // the program and not of the script.
    if (!c)
        throw std::logic_error(("class not declared for scripts: " + name).toStdString());
    return *c;
}

void PumpScriptEvents() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void FreeScriptObject(const Value &self) {
    // Borrowed objects and those freed before are left alone, so a second Free does nothing. The
    // mark is set before the reset, so code run by the destructor already sees the object as
    // freed.
    if (ObjectBox *b = self.object(); b && b->owned && !b->freed) {
        b->freed = true;
        b->ptr.reset();
    }
}

void RegisterInputQueries(Engine &CL, QWidget *Parent) {
    // The part common to the three boxes, copied into each function. Parent is kept as a plain
    // pointer, so a non-null one must live as long as scripts may call them.
    auto request = [Parent](CallArgs &a) {
        Platform::InputRequest r;
        r.parent = Parent;
        r.caption = a.str(0);
        r.prompt = a.str(1);
        return r;
    };
    CL.registerFunction(
        QStringLiteral(
            "function InputQueryStr(ACaption, APrompt: string; var Value: string): boolean;"),
        [request](CallArgs &a) {
            Platform::InputRequest r = request(a);
            r.value = a.str(2);
            const std::optional<QString> v = Platform::Dialogs::Input(r);
            // After a cancel the script's variable keeps its value; an empty text that was entered
            // still counts as an answer.
            if (v)
                a[2] = Value::Str(*v);
            return Value::Bool(v.has_value());
        });
    CL.registerFunction(
        QStringLiteral(
            "function InputQueryDbl(ACaption, APrompt: string; var Value: double): boolean;"),
        [request](CallArgs &a) {
            Platform::InputRequest r = request(a);
            r.format = Platform::InputFormat::Decimal;
            // A copy of the format with a point as separator serves both for showing the start
            // value and for reading the answer, whatever the process-wide format is. An entered
            // "3,75" becomes "3.75" and is read as 3.75.
            Rtl::TFormatSettings fs = Rtl::FormatSettings();
            fs.DecimalSeparator = QLatin1Char('.');
            r.value = Rtl::FloatToStr(a.real(2), fs);
            const std::optional<QString> v = Platform::Dialogs::Input(r);
            if (!v)
                return Value::Bool(false);
            QString t = *v;
            t.replace(QLatin1Char(','), QLatin1Char('.'));
            double d = 0;
            if (!Rtl::TryStrToFloat(t, d, fs))
                return Value::Bool(false);
            a[2] = Value::Float(d);
            return Value::Bool(true);
        });
    CL.registerFunction(
        QStringLiteral(
            "function InputQueryInt(ACaption, APrompt: string; var Value: integer): boolean;"),
        [request](CallArgs &a) {
            Platform::InputRequest r = request(a);
            r.format = Platform::InputFormat::Integer;
            r.value = QString::number(a.integer(2));
            const std::optional<QString> v = Platform::Dialogs::Input(r);
            int n = 0;
            // Spaces around the number are dropped, so " 42 " gives 42. After a cancel or a text
            // such as "4x" the variable is left unchanged.
            if (!v || !Rtl::TryStrToInt(v->trimmed(), n))
                return Value::Bool(false);
            a[2] = Value::Int(n);
            return Value::Bool(true);
        });
}

} // namespace Korimo::Classes::Plugins
