/*
 * Exposes a regular expression object to Pascal scripts. One function declares the class with
 * placeholder routines, the other looks it up by the same name and binds each member to a TRegExp
 * call, so the declaration has to come first. The pattern and the state of the last match live in
 * the object between calls.
 */
#include "scripting/upsi_tregexp.h"

#include "scripting/scriptbinding.h"
#include "scripting/tregexp.h"

#include "platform/pascal/engine.h"

namespace Korimo::Classes::Plugins::uPSI_TRegExp {

using namespace Platform::Pascal;
using Korimo::Classes::Plugins::TRegExp::TRegExp;

namespace {
const QString ClassName = QStringLiteral("TRegExp");
}

void SIRegister_TRegExp(Engine &CL) {
    // The parent is looked up by name; no import registers it, so scripts see only these.
    HostClass &c = CL.registerClass(ClassName, QStringLiteral("TRegExpr"));
    // Each placeholder is built from the class and member name, and stands until the binding step
    // replaces it.
    const auto unbound = [](const char *member) {
        return UnboundRoutine(ClassName, QLatin1String(member));
    };
    c.constructor(QStringLiteral("Constructor Create"), unbound("Create"));
    c.method(QStringLiteral("Procedure Free"), unbound("Free"));
    c.property(QStringLiteral("property Expression: string;"), unbound("Expression"),
               unbound("Expression"));
    c.property(QStringLiteral("property Match[Index: integer]: string;"), unbound("Match"));
    c.method(QStringLiteral("Function Exec( const AInputString : string) : boolean"),
             unbound("Exec"));
    c.method(QStringLiteral("Function ExecNext : boolean"), unbound("ExecNext"));
}

void RIRegister_TRegExp(Engine &CL) {
    HostClass &c = DeclaredClass(CL, ClassName);
    const HostClass *cls = &c;
    // Unwraps the native object behind the script's self; the member bindings below go through it,
    // except Create and Free.
    const auto R = [](CallArgs &a) { return a.selfAs<TRegExp>(); };
    c.bind(QStringLiteral("Create"),
           [cls](CallArgs &) { return OwnObject(cls, std::make_shared<TRegExp>()); });
    // Releases what Create handed over through OwnObject.
    c.bind(QStringLiteral("Free"), [](CallArgs &a) {
        FreeScriptObject(a.self());
        return Value();
    });
    c.bind(
        QStringLiteral("Expression"), [R](CallArgs &a) { return Value::Str(R(a)->Expression()); },
        [R](CallArgs &a) {
            R(a)->SetExpression(a.str(0));
            return Value();
        });
    c.bind(QStringLiteral("Match"), [R](CallArgs &a) {
        const qint64 i = a.integer(0);
        // An index outside 0 to MaxSubExpr gives an empty string. The test is made on the 64-bit
        // value, before narrowing, so 4294967296 is not mistaken for 0.
        return Value::Str(i < 0 || i > TRegExp::MaxSubExpr ? QString() : R(a)->Match(int(i)));
    });
    c.bind(QStringLiteral("Exec"), [R](CallArgs &a) { return Value::Bool(R(a)->Exec(a.str(0))); });
    c.bind(QStringLiteral("ExecNext"), [R](CallArgs &a) { return Value::Bool(R(a)->ExecNext()); });
}

} // namespace Korimo::Classes::Plugins::uPSI_TRegExp
