/*
 * Passes Qt's event delivery through a guard, so a delivery that throws counts as not handled.
 */
#include "forms/txapplication.h"

#include "core/txexception.h"

#include <cxxabi.h>

namespace Korimo {

TxApplication::TxApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TxApplication::notify(QObject *receiver, QEvent *event) {
    return GuardedDeliver(receiver, [&] { return QApplication::notify(receiver, event); });
}

bool TxApplication::GuardedDeliver(QObject *receiver, const std::function<bool()> &deliver) {
    try {
        return deliver();
    } catch (abi::__forced_unwind &) {
        // Thread cancellation unwinds as this exception; ending it in the catch-all below would
        // abort the process.
        throw;
    } catch (...) {
        Classes::Exceptions::TxException::ApplicationException(receiver, std::current_exception());
        return false;
    }
}

} // namespace Korimo
