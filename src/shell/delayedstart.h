#pragma once

#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <functional>

class QObject;
class QTimer;

namespace Korimo::Classes::Common {

// Calls a method once, some milliseconds later, from the event loop. The object frees itself:
// the caller keeps no reference. When a receiver is given and destroyed before the tick, the
// method is not called.
class DelayedStart {
public:
    // TxException for 0 ms.
    static void Execute(quint32 Milliseconds, QObject *Receiver, std::function<void()> Method);

    DelayedStart(const DelayedStart &) = delete;
    DelayedStart &operator=(const DelayedStart &) = delete;

private:
    DelayedStart(quint32 Milliseconds, QObject *Receiver, std::function<void()> Method);
    ~DelayedStart();
    void DelayTimerTimer();

    QTimer *FDelayTimer = nullptr;
    QPointer<QObject> FReceiver;
    bool FHasReceiver = false;
    std::function<void()> FDelayedMethod;
    QMetaObject::Connection FReceiverGone;
    bool FFiring = false;
};

} // namespace Korimo::Classes::Common
