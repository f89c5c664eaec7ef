#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <thread>

namespace Platform {

class TADOConnection;

// One value read beside a SQLite connection: the statement runs on a thread of its own over a
// read-only connection to the same database files, with the same attachments and functions,
// while the connection itself goes on working. It starts only on a SQLite file connection
// with no transaction open (a second connection would not see what the transaction changed);
// elsewhere nothing starts and the caller reads on the connection.
class TSideRead {
public:
    TSideRead(TADOConnection *connection, const QString &sql);
    // Stops the statement where it is and waits for the thread.
    ~TSideRead();
    TSideRead(const TSideRead &) = delete;
    TSideRead &operator=(const TSideRead &) = delete;

    bool Started() const { return FThread.joinable(); }
    // Waits for the statement: the first column of its first row as bytes (NULL, or no row,
    // as empty); nothing when it could not be read beside (not started, or any failure), for
    // the caller to read it on the connection and so get its errors as usual.
    std::optional<QByteArray> Take();

    struct TState; // shared with the reading thread

private:
    std::shared_ptr<TState> FState;
    std::thread FThread;
};

} // namespace Platform
