/*
 * Hands out progress objects from a replaceable factory shared by the program and falls back to a
 * silent one, so callers can use the result without a null check.
 */
#include "core/iprogress.h"

namespace Korimo::Classes::Common {

namespace {

TProgressFactory &Factory() {
    static TProgressFactory factory;
    return factory;
}

} // namespace

TSilentProgress::TSilentProgress(bool *VarStop) : FVarStop(VarStop) {
    // Clears a stop request left over from earlier work. The flag belongs to the caller and must
    // outlive this object.
    if (FVarStop)
        *FVarStop = false;
}

std::unique_ptr<IProgress> BeginProgress(const TProgressStart &start) {
    // A factory may also return null to decline, and the silent progress then takes over.
    if (Factory())
        if (std::unique_ptr<IProgress> progress = Factory()(start))
            return progress;
    return std::make_unique<TSilentProgress>(start.VarStop);
}

std::unique_ptr<IProgress> BeginProgress(const QString &Caption, const QString &Message,
                                         bool *VarStop, const QString &StopMessage) {
    return BeginProgress(TProgressStart{Caption, Message, VarStop, StopMessage});
}

TProgressFactory SetProgressFactory(TProgressFactory factory) {
    TProgressFactory old = std::move(Factory());
    Factory() = std::move(factory);
    return old;
}

} // namespace Korimo::Classes::Common
