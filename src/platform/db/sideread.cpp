/*
 * Reads one value over a second, read-only SQLite connection on a separate thread. The constructor
 * copies the file names, attachments and statement out of the TADOConnection on the caller's
 * thread, so the reading thread does not touch that object. Run opens the database, publishes its
 * handle in the shared TState, reads the value and stores it there; Take joins the thread and
 * moves the value out, while the destructor interrupts the statement first. A failure on the way
 * leaves Result without a value.
 */
#include "platform/db/sideread.h"

#include "platform/db/connection.h"
#include "platform/db/sqlitefunctions.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <sqlite3.h>

#include <mutex>
#include <utility>

namespace Platform {

struct TSideRead::TState {
    // Guards the fields below, which the owner and the reading thread both use.
    std::mutex Lock;
    sqlite3 *Db = nullptr; // while the thread has it open
    bool Stopping = false;
    std::optional<QByteArray> Result;
};

namespace {

struct TSideSource {
    QByteArray File;
    QList<std::pair<QByteArray, QByteArray>> Attached; // quoted schema, file
    QByteArray Sql;
};

bool Exec(sqlite3 *db, const QByteArray &sql, const QByteArray *bound = nullptr) {
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr);
    // The bound text goes to parameter 1. The statement is stepped once, and a returned row counts
    // as success as well as completion.
    if (rc == SQLITE_OK && bound)
        rc = sqlite3_bind_text(st, 1, bound->constData(), int(bound->size()), SQLITE_TRANSIENT);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

std::optional<QByteArray> ReadValue(sqlite3 *db, const TSideSource &src) {
    // Lets a statement wait up to 1000 ms for another connection's lock before it fails as busy.
    sqlite3_busy_timeout(db, 1000);
    // Must come before the statement is prepared, since its text may use these functions or the
    // NOCASE collation.
    if (!RegisterUnicodeFunctions(db))
        return std::nullopt;
    // A file name can be bound as a value but a schema name cannot, so the schema is joined into
    // the text, already quoted by the constructor.
    for (const auto &[schema, file] : src.Attached)
        if (!Exec(db, "attach database ? as " + schema, &file))
            return std::nullopt;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, src.Sql.constData(), int(src.Sql.size()), &st, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(st);
        return std::nullopt;
    }
    std::optional<QByteArray> value;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        // The pointer is null for NULL and for a zero-length value; both become an empty array,
        // which is still a value and differs from nullopt.
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(st, 0));
        value = QByteArray(bytes, bytes ? sqlite3_column_bytes(st, 0) : 0);
    } else if (rc == SQLITE_DONE) {
        value = QByteArray();
    }
    sqlite3_finalize(st);
    return value;
}

void Run(const std::shared_ptr<TSideRead::TState> &state, const TSideSource &src) {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(src.File.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it has to be closed too.
        sqlite3_close(db);
        return;
    }
    {
        // Testing Stopping and publishing Db under one lock leaves no gap: the destructor either
        // finds the handle and interrupts it, or has set Stopping before this test.
        const std::lock_guard<std::mutex> hold(state->Lock);
        if (state->Stopping) {
            sqlite3_close(db);
            return;
        }
        state->Db = db;
    }
    // Runs without the lock, so that the destructor can take it and interrupt a long statement.
    std::optional<QByteArray> value = ReadValue(db, src);
    const std::lock_guard<std::mutex> hold(state->Lock);
    // The handle is withdrawn and closed under the lock, so sqlite3_interrupt is never called on a
    // closed connection.
    state->Db = nullptr;
    sqlite3_close(db);
    if (!state->Stopping)
        state->Result = std::move(value);
}

} // namespace

TSideRead::TSideRead(TADOConnection *connection, const QString &sql) {
    if (!connection || connection->Driver() != TDbDriver::SQLite || !connection->Connected() ||
        connection->InTransaction() || !QFileInfo(connection->DatabaseFile()).isFile())
        return;
    TSideSource src;
    src.File = QFile::encodeName(connection->DatabaseFile());
    for (const TDbAttachment &a : connection->AttachedNow())
        src.Attached.append({connection->QuoteIdentifier(a.Schema).toUtf8(), a.FileName.toUtf8()});
    src.Sql = sql.toUtf8();
    FState = std::make_shared<TState>();
    FThread = std::thread(Run, FState, std::move(src));
}

TSideRead::~TSideRead() {
    // True when nothing was started, where FState is null, and also after Take has joined the
    // thread.
    if (!FThread.joinable())
        return;
    {
        // The lock is released before join: Run needs it to finish, and holding it here would
        // block both threads for good.
        const std::lock_guard<std::mutex> hold(FState->Lock);
        FState->Stopping = true;
        if (FState->Db)
            sqlite3_interrupt(FState->Db);
    }
    FThread.join();
}

std::optional<QByteArray> TSideRead::Take() {
    if (!FThread.joinable())
        return std::nullopt;
    // After this the thread is no longer joinable, so a second Take returns nothing.
    FThread.join();
    const std::lock_guard<std::mutex> hold(FState->Lock);
    return std::exchange(FState->Result, std::nullopt);
}

} // namespace Platform
