/*
 * Gives each test a database of its own and removes it afterwards. TBackendTest builds a
 * TTestDatabase for the test's parameter: for SQLite that only settles a path in a temporary
 * folder, for PostgreSQL it creates a database over a separate maintenance connection. The
 * constructor stores a skip reason or an error when the backend cannot be used, and SetUp turns
 * these into a skip or a failure.
 */
#include "backends.h"

#include "platform/db/connection.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace TestKit {

QString TestServerConnectionString() {
    return qEnvironmentVariable("TARVEXA_TEST_PG").trimmed();
}

// Cuts out an existing dbname and appends the new one: "host=h dbname=a user=u" with b becomes
// "host=h user=u dbname=b". The old value is matched up to the next space.
QString WithDatabase(const QString &connectionString, const QString &dbname) {
    static const QRegularExpression re(QStringLiteral("(^|\\s)dbname\\s*=\\s*(\\S+)"));
    QString s = connectionString;
    s.replace(re, QString());
    return s.trimmed() + QStringLiteral(" dbname=") + dbname;
}

namespace {

// Shared by maintenance connection names and database names, so neither series need be
// consecutive.
QAtomicInt Counter;

// Runs one statement on the maintenance database of the server.
void Maintain(const QString &serverString, const QString &sql) {
    Platform::TADOConnection c(
        QStringLiteral("tx_test_maintenance_%1").arg(Counter.fetchAndAddRelaxed(1)));
    c.SetServerConnectionString(serverString);
    c.Execute(sql);
    c.Close();
}

} // namespace

TTestDatabase::TTestDatabase(TBackend backend) : FBackend(backend) {
    if (!FDir.isValid()) {
        FError = QStringLiteral("no temporary folder");
        return;
    }
    if (backend == TBackend::SQLite) {
        FFileName = QDir(FDir.path()).filePath(QStringLiteral("test.sqlite"));
        return;
    }
    const QString server = TestServerConnectionString();
    if (server.isEmpty()) {
        FSkipReason = QStringLiteral("no PostgreSQL test server: TARVEXA_TEST_PG is not set "
                                     "(scripts/test starts one when PostgreSQL is installed)");
        return;
    }
    // The process id separates test processes running at once and the counter the databases within
    // one. Lowercase letters, digits and underscores need no quoting in the SQL below.
    FDatabaseName = QStringLiteral("tx_test_%1_%2_%3")
                        .arg(QCoreApplication::applicationPid())
                        .arg(Counter.fetchAndAddRelaxed(1))
                        .arg(QRandomGenerator::global()->bounded(1000000));
    try {
        Maintain(server, QStringLiteral("create database ") + FDatabaseName);
        FConnectionString = WithDatabase(server, FDatabaseName);
    } catch (const std::exception &e) {
        // An empty name tells the destructor that there is nothing to drop.
        FDatabaseName.clear();
        FError = QStringLiteral("cannot create a test database on the server named by "
                                "TARVEXA_TEST_PG: ") +
                 QString::fromUtf8(e.what());
    }
}

TTestDatabase::~TTestDatabase() {
    if (FDatabaseName.isEmpty())
        return;
    try {
        // Runs over the server's own connection string, since PostgreSQL refuses to drop the
        // database a session is connected to; force ends other sessions still open on it.
        Maintain(TestServerConnectionString(),
                 QStringLiteral("drop database if exists %1 with (force)").arg(FDatabaseName));
    } catch (...) {
        // A database left behind dies with the throwaway cluster.
    }
}

void TTestDatabase::Connect(Platform::TADOConnection &c) const {
    if (FBackend == TBackend::SQLite)
        c.SetDatabaseFile(FFileName, true);
    else
        c.SetServerConnectionString(FConnectionString);
}

std::string BackendName(const ::testing::TestParamInfo<TBackend> &info) {
    return info.param == TBackend::SQLite ? "SQLite" : "PostgreSQL";
}

void TBackendTest::SetUp() {
    Db = std::make_unique<TTestDatabase>(GetParam());
    if (!Db->SkipReason().isEmpty())
        GTEST_SKIP() << Db->SkipReason().toStdString();
    ASSERT_FALSE(Db->Failed()) << Db->Error().toStdString();
}

void TBackendTest::TearDown() {
    Db.reset();
}

} // namespace TestKit
