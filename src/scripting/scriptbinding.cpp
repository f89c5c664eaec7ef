#include "scripting/scriptbinding.h"

#include "platform/rtl/exception.h"

#include <stdexcept>

namespace Korimo::Classes::Plugins {

using namespace Platform::Pascal;

HostFunction UnboundRoutine(const QString &className, const QString &member) {
    return [className, member](CallArgs &) -> Value {
        throw Rtl::Exception(
            QStringLiteral("%1.%2 has no run-time routine").arg(className, member));
    };
}

HostClass &DeclaredClass(Engine &CL, const QString &name) {
    HostClass *c = CL.findClass(name);
    if (!c)
        throw std::logic_error(("class not declared for scripts: " + name).toStdString());
    return *c;
}

void FreeScriptObject(const Value &self) {
    if (ObjectBox *b = self.object(); b && b->owned && !b->freed) {
        b->freed = true;
        b->ptr.reset();
    }
}

} // namespace Korimo::Classes::Plugins
