#pragma once

#include <QApplication>

#include <exception>
#include <functional>

namespace Korimo {

// The application object: an exception that escapes an event handler or slot is shown in
// the error box and the event loop goes on.
class TxApplication : public QApplication {
    Q_OBJECT
public:
    TxApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Runs deliver; any exception it lets out goes to the error box for receiver and the
    // result is false.
    static bool GuardedDeliver(QObject *receiver, const std::function<bool()> &deliver);
};

} // namespace Korimo
