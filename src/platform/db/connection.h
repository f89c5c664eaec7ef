#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

struct sqlite3;

namespace Platform {

enum class TDbDriver { SQLite, PostgreSQL };

// One database file attached to a SQLite connection under its own schema name. When an
// optional file cannot be attached, it and the ones after it are left out without an error.
struct TDbAttachment {
    QString Schema;
    QString FileName;
    bool Required = true;
    bool operator==(const TDbAttachment &) const = default;
};

// One column as the database declares it; Size is the n of "TEXT(n)", 0 when none.
struct TDbColumnInfo {
    QString Name;
    QString Type;
    int Size = 0;
    bool NotNull = false;
    bool PrimaryKey = false;
};

// The pairs of a libpq-style "key=value ..." connection string, keys in lower case, in order.
QList<QPair<QString, QString>> ParseConnectionString(const QString &connectionString);
// The string of the pairs; an empty value, or one holding blanks, quotes or backslashes, is
// quoted as libpq reads it.
QString ComposeConnectionString(const QList<QPair<QString, QString>> &pairs);
// The string without its password (the other pairs as they were), and the password.
QString ConnectionStringWithoutPassword(const QString &connectionString,
                                        QString *password = nullptr);
// The string with the password (replacing one it holds); an empty password removes it.
QString ConnectionStringWithPassword(const QString &connectionString, const QString &password);

// A database connection: a SQLite file (local mode) or a server connection string
// (PostgreSQL, server mode). Each object has a QSqlDatabase of its own name. The connection
// opens lazily: every statement opens it when closed.
class TTableAppender;

class TADOConnection : public QObject {
    Q_OBJECT
public:
    explicit TADOConnection(const QString &name, QObject *parent = nullptr);
    ~TADOConnection() override;

    // Local mode: the SQLite file; it must exist unless CreateIfMissing is set.
    void SetDatabaseFile(const QString &fileName, bool createIfMissing = false);
    // Server mode: a libpq-style "key=value ..." connection string.
    void SetServerConnectionString(const QString &connectionString);
    QString DatabaseFile() const { return FFileName; }
    QString ConnectionString() const;
    TDbDriver Driver() const { return FDriver; }
    QString Name() const { return FName; }
    // The detail this connection works on when its database holds several (server mode): the
    // key of the rows of one detail in tables they share; empty otherwise.
    void SetDetailName(const QString &name) { FDetailName = name; }
    QString DetailName() const { return FDetailName; }

    // Schemas attached after opening (SQLite only). Applied at once when the connection is
    // open and no transaction runs, else before the next statement.
    void SetAttachments(const QList<TDbAttachment> &attachments);
    QList<TDbAttachment> Attachments() const { return FWanted; }
    // The schemas attached now (a missing one that is not required is left out).
    QList<TDbAttachment> AttachedNow() const { return FAttached; }

    void Open();
    void Close();
    bool Connected() const;

    // Runs one statement with bound values ("?" or ":name" in order); returns the rows changed.
    int Execute(const QString &sql, const QVariantList &params = {});
    // Runs a script of several statements separated by ";" (no values bound).
    void ExecuteScript(const QString &script);

    // Transactions nest: the outer level is BEGIN/COMMIT, inner levels are savepoints.
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const { return FTransLevel > 0; }
    int TransactionLevel() const { return FTransLevel; }

    // Table names of the main schema, without system tables.
    QStringList TableNames();
    QList<TDbColumnInfo> ColumnInfo(const QString &table, const QString &schema = QString());

    // Called after every statement that ran without error, with its text.
    using TCommandHook = std::function<void(const QString &sql)>;
    void SetCommandHook(TCommandHook hook) { FHook = std::move(hook); }
    void NotifyCommand(const QString &sql);

    // The open QSqlDatabase (opens the connection first).
    QSqlDatabase Database();
    // The driver's sqlite3 handle (SQLite only; opens the connection first).
    sqlite3 *SqliteHandle();

    // Prepares the connection for a statement: opens it and applies pending attachments.
    void Prepare();

    // Values bound to a statement: empty names are positional ("?", in order), others ":name".
    using TBindings = QList<QPair<QString, QVariant>>;
    enum class TExecResult { Ok, PrepareFailed, ExecFailed };
    // Runs one statement on q (a query of this connection). On PostgreSQL a statement without
    // values runs unprepared (the server prepares only queries and data changes, not DDL), and
    // inside a transaction each statement runs under a savepoint: a failed statement undoes only
    // itself and the transaction goes on, as on SQLite. q's last error tells what failed.
    TExecResult ExecStatement(QSqlQuery &q, const QString &sql, const TBindings &params);

    // A quoted identifier of this connection's dialect.
    QString QuoteIdentifier(const QString &name) const;

    // A result still being fetched row by row (PostgreSQL): the server drops its rest when
    // another statement runs, so before the next statement of the connection readRest is
    // called once to read it into memory. One at a time: a new one finishes the previous.
    void SetPendingResult(const void *owner, std::function<void()> readRest);
    // The owner's result is complete or gone.
    void ClearPendingResult(const void *owner);
    // Reads the pending result to its end now (Prepare and the transaction commands do).
    void FinishPendingResult();

private:
    friend class TTableAppender;
    // Appenders hold statements of the connection: Close ends them first, so the driver's
    // handle can close.
    void AddAppender(TTableAppender *a) { FAppenders.push_back(a); }
    void RemoveAppender(TTableAppender *a) { std::erase(FAppenders, a); }

    void ApplyAttachments();
    // Attaches one file; the error text, or empty on success.
    QString AttachOne(const TDbAttachment &a);
    [[noreturn]] void RaiseError(const QString &what, const QString &detail, int kind = 0) const;
    QString Describe() const;

    QString FName;
    TDbDriver FDriver = TDbDriver::SQLite;
    QString FFileName;
    QString FServerString;
    QString FDetailName;
    bool FCreateIfMissing = false;
    QList<TDbAttachment> FWanted;
    QList<TDbAttachment> FAttached;
    int FTransLevel = 0;
    TCommandHook FHook;
    const void *FPendingOwner = nullptr;
    std::function<void()> FPendingRead;
    std::vector<TTableAppender *> FAppenders;
};

} // namespace Platform
