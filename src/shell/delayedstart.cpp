/*
 * Runs one call later through an object that owns itself: Execute creates it, and either the
 * timer's tick or the receiver's destruction deletes it. The destructor cuts both connections, so
 * whichever comes first shuts out the other.
 */
#include "shell/delayedstart.h"

#include "core/txexception.h"

#include <QTimer>

#include <climits>

namespace Korimo::Classes::Common {

using Exceptions::TxException;

void DelayedStart::Execute(quint32 Milliseconds, QObject *Receiver, std::function<void()> Method) {
    if (Milliseconds == 0)
        throw TxException(QStringLiteral("Нельзя задавать задержку меньше или равную 0 ms"),
                          {QStringLiteral("{471A0082-5928-40A1-8E25-BC14DC4AA346}")});
    new DelayedStart(Milliseconds, Receiver, std::move(Method));
}

DelayedStart::DelayedStart(quint32 Milliseconds, QObject *Receiver, std::function<void()> Method)
    : FReceiver(Receiver), FHasReceiver(Receiver != nullptr), FDelayedMethod(std::move(Method)) {
    FDelayTimer = new QTimer();
    FDelayTimer->setSingleShot(true);
    // QTimer takes an int, so a longer delay is cut to 2147483647 ms, about 24.8 days.
    FDelayTimer->setInterval(int(qMin<quint32>(Milliseconds, quint32(INT_MAX))));
    QObject::connect(FDelayTimer, &QTimer::timeout, FDelayTimer, [this] { DelayTimerTimer(); });
    // A receiver gone before the tick takes the call with it.
    if (Receiver)
        FReceiverGone = QObject::connect(Receiver, &QObject::destroyed, [this] { delete this; });
    FDelayTimer->start();
}

DelayedStart::~DelayedStart() {
    QObject::disconnect(FReceiverGone);
    FDelayTimer->stop();
    FDelayTimer->disconnect();
    // Inside its own signal the timer goes when the event loop next runs.
    if (FFiring)
        FDelayTimer->deleteLater();
    else
        delete FDelayTimer;
}

void DelayedStart::DelayTimerTimer() {
    FFiring = true;
    // The method and the receiver's state are taken into locals because the members are gone after
    // the delete. The call comes last, so it may destroy the receiver.
    const std::function<void()> method = FDelayedMethod;
    const bool receiverAlive = !FHasReceiver || !FReceiver.isNull();
    delete this;
    if (receiverAlive && method)
        method();
}

} // namespace Korimo::Classes::Common
