#pragma once

// Storage tests run on both backends: SQLite files (local mode) and PostgreSQL (server mode).
// The server is the one named by TARVEXA_TEST_PG (scripts/test starts a throwaway cluster);
// without it the PostgreSQL cases skip.

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Platform {
class TADOConnection;
}

namespace TestKit {

enum class TBackend { SQLite, PostgreSQL };

// The test server's connection string from TARVEXA_TEST_PG; empty when none.
QString TestServerConnectionString();
// The connection string with its dbname replaced.
QString WithDatabase(const QString &connectionString, const QString &dbname);

// An empty database of its own: a file in a temporary folder, or a database created on the test
// server and dropped at destruction (its sessions ended).
class TTestDatabase {
public:
    explicit TTestDatabase(TBackend backend);
    ~TTestDatabase();
    TTestDatabase(const TTestDatabase &) = delete;
    TTestDatabase &operator=(const TTestDatabase &) = delete;

    TBackend Backend() const { return FBackend; }
    bool IsServer() const { return FBackend == TBackend::PostgreSQL; }
    // Empty when usable; else why not (no server named, or it could not be used).
    QString SkipReason() const { return FSkipReason; }
    bool Failed() const { return !FError.isEmpty(); }
    QString Error() const { return FError; }

    // A folder that lives as long as the database (files of local mode and of the test).
    QString Dir() const { return FDir.path(); }
    // SQLite: the database file (created by the first connection). PostgreSQL: empty.
    QString FileName() const { return FFileName; }
    // PostgreSQL: the connection string of the database. SQLite: empty.
    QString ConnectionString() const { return FConnectionString; }
    // Points a connection at the database.
    void Connect(Platform::TADOConnection &c) const;

private:
    TBackend FBackend;
    QTemporaryDir FDir;
    QString FFileName;
    QString FConnectionString;
    QString FDatabaseName;
    QString FSkipReason;
    QString FError;
};

std::string BackendName(const ::testing::TestParamInfo<TBackend> &info);

// A fixture over both backends: Db is a fresh empty database of the test's backend. A test of
// a subclass whose SetUp calls this one first returns at once when it skipped.
class TBackendTest : public ::testing::TestWithParam<TBackend> {
protected:
    void SetUp() override;
    void TearDown() override;
    bool IsServer() const { return GetParam() == TBackend::PostgreSQL; }

    std::unique_ptr<TTestDatabase> Db;
};

} // namespace TestKit

// Instantiates a TBackendTest subclass over both backends.
#define TARVEXA_BACKENDS(Fixture)                                                                  \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        Backends, Fixture,                                                                         \
        ::testing::Values(::TestKit::TBackend::SQLite, ::TestKit::TBackend::PostgreSQL),           \
        ::TestKit::BackendName)
