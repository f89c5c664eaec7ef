/*
 * Keeps one named Qt SQL connection to a SQLite file or a PostgreSQL server and runs commands,
 * nested transactions and catalogue queries on it. The setters only store where the database is;
 * it is opened by Open, directly or on first use. Work on the connection starts with Prepare,
 * which lets a pending result finish, opens the database and brings the attached SQLite files in
 * line with the wanted list. FTransLevel ties the parts together: it chooses between a real
 * transaction and a savepoint, turns on the guard around PostgreSQL statements and holds back
 * attachment changes until the outermost transaction has ended.
 */
#include "connection.h"

#include "appender.h"

#include "dberror.h"
#include "sqlitefunctions.h"
#include "sqlscript.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

namespace Platform {

namespace {

// A text as the SQLite driver binds it: in UTF-16, from which SQLite takes a first U+FEFF
// (or U+FFFE) as a byte-order mark and drops it. Such a text gets one U+FEFF in front for
// SQLite to drop, so that it is stored as it stands.
QVariant SqliteBound(const QVariant &value) {
    // Numbers, blobs and other types carry no byte-order mark and pass through as they are.
    if (value.typeId() != QMetaType::QString)
        return value;
    const QString text = value.toString();
    // A null string also reads as empty here and is returned as the original variant, so it is
    // still bound as NULL. A text U+FEFF "abc" goes on as U+FEFF U+FEFF "abc"; SQLite drops the
    // first and stores the other four characters.
    if (text.isEmpty() || (text.front() != QChar(0xFEFF) && text.front() != QChar(0xFFFE)))
        return value;
    return QVariant(QChar(0xFEFF) + text);
}

} // namespace

// Splits "key=value" pairs separated by blanks or semicolons, in order and with duplicates kept.
// Keys come out in lower case, so callers compare them with lower-case names. For example,
// Host=db1 password='a\'b' gives (host, db1) and (password, a'b).
QList<QPair<QString, QString>> ParseConnectionString(const QString &s) {
    QList<QPair<QString, QString>> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        while (i < n && (s.at(i).isSpace() || s.at(i) == QLatin1Char(';')))
            ++i;
        qsizetype eq = s.indexOf(QLatin1Char('='), i);
        // A tail without "=" is dropped, which also ends the loop on trailing blanks.
        if (eq < 0)
            break;
        const QString key = s.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        while (i < n && s.at(i).isSpace())
            ++i;
        QString value;
        // A quote opens a quoted value only as its first character; further on in an unquoted
        // value it is an ordinary character. Within quotes a backslash makes the next character
        // literal.
        if (i < n && s.at(i) == QLatin1Char('\'')) {
            ++i;
            while (i < n && s.at(i) != QLatin1Char('\'')) {
                if (s.at(i) == QLatin1Char('\\') && i + 1 < n)
                    ++i;
                value += s.at(i++);
            }
            // Steps over the closing quote. When the quote was never closed the value is the rest
            // of the string and i ends up past n, which the "i < n" tests allow for.
            ++i;
        } else {
            while (i < n && !s.at(i).isSpace() && s.at(i) != QLatin1Char(';'))
                value += s.at(i++);
        }
        out.append({key, value});
    }
    return out;
}

// Writes pairs so that ParseConnectionString reads the same values back.
QString ComposeConnectionString(const QList<QPair<QString, QString>> &pairs) {
    QStringList parts;
    for (const auto &[key, value] : pairs) {
        // An empty value has to be quoted: the parser skips blanks after "=", so "a= b=c" would
        // read as the single pair a with the value "b=c".
        bool plain = !value.isEmpty();
        for (const QChar c : value)
            if (c.isSpace() || c == QLatin1Char('\'') || c == QLatin1Char('\\') ||
                c == QLatin1Char(';'))
                plain = false;
        if (plain) {
            parts << key + QLatin1Char('=') + value;
            continue;
        }
        QString quoted = value;
        // Backslashes are doubled before quotes are escaped; the other way round, the backslashes
        // added for the quotes would be doubled too. The value a'b\c becomes 'a\'b\\c'.
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        quoted.replace(QLatin1Char('\''), QStringLiteral("\\'"));
        parts << key + QStringLiteral("='") + quoted + QLatin1Char('\'');
    }
    return parts.join(QLatin1Char(' '));
}

// Removes every password pair and hands the value out through the optional pointer (empty when
// there was none).
QString ConnectionStringWithoutPassword(const QString &connectionString, QString *password) {
    QList<QPair<QString, QString>> pairs = ParseConnectionString(connectionString);
    QString found;
    bool had = false;
    // Walking from the end lets pairs be removed without shifting those still to be visited, and
    // makes the last password of several the one returned.
    for (qsizetype i = pairs.size() - 1; i >= 0; --i)
        if (pairs[i].first == QLatin1String("password")) {
            if (!had)
                found = pairs[i].second;
            had = true;
            pairs.removeAt(i);
        }
    if (password)
        *password = found;
    // Without a password the string goes back exactly as written, not recomposed with other
    // quoting and key case.
    return had ? ComposeConnectionString(pairs) : connectionString;
}

QString ConnectionStringWithPassword(const QString &connectionString, const QString &password) {
    // Old passwords are stripped first, so the result holds at most one; an empty new password
    // leaves none.
    QList<QPair<QString, QString>> pairs =
        ParseConnectionString(ConnectionStringWithoutPassword(connectionString));
    if (!password.isEmpty())
        pairs.append({QStringLiteral("password"), password});
    return ComposeConnectionString(pairs);
}

// FName is the key under which Qt keeps the connection for the whole process, so two live objects
// must not share a name.
TADOConnection::TADOConnection(const QString &name, QObject *parent)
    : QObject(parent), FName(name) {}

// Appenders may outlive the connection, so their pointer to it is cleared once Close has ended
// their work. The Qt connection is removed last, when Close's own QSqlDatabase copy has gone; Qt
// warns when a connection is removed while still in use.
TADOConnection::~TADOConnection() {
    Close();
    for (TTableAppender *a : FAppenders)
        a->FConnection = nullptr;
    FAppenders.clear();
    if (QSqlDatabase::contains(FName))
        QSqlDatabase::removeDatabase(FName);
}

void TADOConnection::SetDatabaseFile(const QString &fileName, bool createIfMissing) {
    // The old database is closed while FDriver still names its driver, because Close decides by
    // FDriver how to end an open transaction.
    Close();
    FDriver = TDbDriver::SQLite;
    FFileName = fileName;
    FServerString.clear();
    FCreateIfMissing = createIfMissing;
}

void TADOConnection::SetServerConnectionString(const QString &connectionString) {
    Close();
    FDriver = TDbDriver::PostgreSQL;
    FServerString = connectionString;
    FFileName.clear();
}

QString TADOConnection::ConnectionString() const {
    return FDriver == TDbDriver::SQLite ? FFileName : FServerString;
}

QString TADOConnection::Describe() const {
    if (FDriver == TDbDriver::SQLite)
        return QStringLiteral("База данных \"%1\"").arg(QDir::toNativeSeparators(FFileName));
    // Only host and dbname go into the text, so the user name and password of the connection
    // string do not show up in messages. "host=db1 port=5432 dbname=shop" is described as
    // "db1/shop".
    QString where;
    for (const auto &[key, value] : ParseConnectionString(FServerString))
        if (key == QLatin1String("host") || key == QLatin1String("dbname"))
            where += (where.isEmpty() ? QString() : QStringLiteral("/")) + value;
    return where.isEmpty() ? QStringLiteral("Сервер базы данных")
                           : QStringLiteral("Сервер базы данных \"%1\"").arg(where);
}

void TADOConnection::RaiseError(const QString &what, const QString &detail, int kind) const {
    QString msg = Describe() + QStringLiteral(": ") + what;
    if (!detail.isEmpty())
        msg += QStringLiteral("\r\n") + detail;
    RaiseDbError(msg, TDbErrorKind(kind));
}

bool TADOConnection::Connected() const {
    // The false argument keeps Qt from opening the connection just because it was asked about.
    return QSqlDatabase::contains(FName) && QSqlDatabase::database(FName, false).isOpen();
}

void TADOConnection::Open() {
    if (Connected())
        return;
    if (FDriver == TDbDriver::SQLite) {
        if (FFileName.isEmpty())
            RaiseDbError(QStringLiteral("Не задан файл базы данных"));
        const QFileInfo fi(FFileName);
        // SQLite would create an empty database for a missing file, so a mistyped path has to be
        // caught before the open unless creation is wanted.
        if (!fi.exists() && !FCreateIfMissing)
            RaiseError(QStringLiteral("файл не найден"), QString());
        if (fi.exists() && !fi.isFile())
            RaiseError(QStringLiteral("это не файл"), QString());
    }
    QSqlDatabase db =
        QSqlDatabase::contains(FName)
            ? QSqlDatabase::database(FName, false)
            : QSqlDatabase::addDatabase(FDriver == TDbDriver::SQLite ? QStringLiteral("QSQLITE")
                                                                     : QStringLiteral("QPSQL"),
                                        FName);
    if (!db.isValid())
        RaiseError(QStringLiteral("драйвер базы данных недоступен"), QString());
    if (FDriver == TDbDriver::SQLite) {
        db.setDatabaseName(FFileName);
        // A statement that meets another connection's lock waits up to 5000 milliseconds before it
        // fails as busy.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    } else {
        // Keys with a setter of their own in QSqlDatabase go there; the others are passed on as
        // quoted connect options, so sslmode=require becomes sslmode='require'.
        QStringList options;
        for (const auto &[key, value] : ParseConnectionString(FServerString)) {
            if (key == QLatin1String("host"))
                db.setHostName(value);
            else if (key == QLatin1String("port"))
                db.setPort(value.toInt());
            else if (key == QLatin1String("dbname"))
                db.setDatabaseName(value);
            else if (key == QLatin1String("user"))
                db.setUserName(value);
            else if (key == QLatin1String("password"))
                db.setPassword(value);
            else
                options << key + QStringLiteral("='") +
                               QString(value)
                                   .replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                                   .replace(QLatin1Char('\''), QStringLiteral("\\'")) +
                               QLatin1Char('\'');
        }
        db.setConnectOptions(options.join(QLatin1Char(';')));
    }
    if (!db.open())
        RaiseError(QStringLiteral("не удалось открыть"), db.lastError().text());
    // A new session has no transaction and no attached databases, whatever the one before it had.
    FTransLevel = 0;
    FAttached.clear();
    if (FDriver == TDbDriver::SQLite) {
        // SQL functions belong to one SQLite handle, so they are registered again at each open,
        // before other statements can need them.
        sqlite3 *h = SqliteHandle();
        if (!h || !RegisterUnicodeFunctions(h)) {
            db.close();
            RaiseError(QStringLiteral("не удалось зарегистрировать функции"), QString());
        }
        // A file that is not a database fails on its first read.
        char *err = nullptr;
        if (sqlite3_exec(h, "select count(*) from sqlite_master", nullptr, nullptr, &err) !=
            SQLITE_OK) {
            const QString detail = QString::fromUtf8(err ? err : "");
            sqlite3_free(err);
            db.close();
            RaiseError(QStringLiteral("файл повреждён или не является базой данных"), detail);
        }
        // SQLite keeps this setting per connection and ignores a change inside a transaction, so
        // it is made here, before one can begin.
        sqlite3_exec(h, "pragma foreign_keys=on", nullptr, nullptr, nullptr);
    }
    ApplyAttachments();
}

// Ends the session without raising errors. A pending result is dropped rather than read, and
// uncommitted work is lost.
void TADOConnection::Close() {
    FPendingOwner = nullptr;
    FPendingRead = nullptr;
    // Appenders end their statements and copies while the connection still exists; this has to
    // come before db.close().
    for (TTableAppender *a : FAppenders)
        a->ConnectionClosing();
    if (!QSqlDatabase::contains(FName))
        return;
    QSqlDatabase db = QSqlDatabase::database(FName, false);
    if (db.isOpen()) {
        // A PostgreSQL server rolls back by itself when the session ends, so only SQLite is sent a
        // command.
        if (FTransLevel > 0 && FDriver == TDbDriver::SQLite)
            sqlite3_exec(SqliteHandle(), "rollback", nullptr, nullptr, nullptr);
        db.close();
    }
    FTransLevel = 0;
    FAttached.clear();
}

// Opens on demand but neither finishes a pending result nor updates attachments; code that runs
// statements calls Prepare first.
QSqlDatabase TADOConnection::Database() {
    Open();
    return QSqlDatabase::database(FName, false);
}

// Returns null for a server or a closed connection and does not open one. The handle belongs to
// the Qt driver: callers must not close it or keep it beyond Close.
sqlite3 *TADOConnection::SqliteHandle() {
    if (FDriver != TDbDriver::SQLite || !QSqlDatabase::contains(FName))
        return nullptr;
    QSqlDatabase db = QSqlDatabase::database(FName, false);
    if (!db.isOpen())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The variant holds the pointer itself, so constData() points to a pointer and is dereferenced
    // once.
    return *static_cast<sqlite3 *const *>(v.constData());
}

void TADOConnection::SetAttachments(const QList<TDbAttachment> &attachments) {
    FWanted = attachments;
    // SQLite refuses to detach a database inside a transaction. A list set during one is only
    // stored, and is applied when the outermost level ends.
    if (Connected() && FTransLevel == 0)
        ApplyAttachments();
}

void TADOConnection::ApplyAttachments() {
    if (FDriver != TDbDriver::SQLite || FAttached == FWanted)
        return;
    sqlite3 *h = SqliteHandle();
    // Detach everything that differs, then attach what is missing, in the wanted order.
    qsizetype keep = 0;
    // Keeps the longest common beginning of both lists. With A, B, C attached and A, C wanted,
    // keep is 1: C and B are detached, then C is attached again, so the order matches the wanted
    // one.
    while (keep < FAttached.size() && keep < FWanted.size() && FAttached[keep] == FWanted[keep])
        ++keep;
    while (FAttached.size() > keep) {
        const TDbAttachment a = FAttached.takeLast();
        const QByteArray sql = ("detach database " + QuoteIdentifier(a.Schema)).toUtf8();
        char *err = nullptr;
        if (sqlite3_exec(h, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString detail = QString::fromUtf8(err ? err : "");
            sqlite3_free(err);
            // The database is still attached, so its entry goes back; FAttached must list what
            // SQLite really has.
            FAttached.append(a);
            RaiseError(QStringLiteral("не удалось отключить базу \"%1\"").arg(a.Schema), detail);
        }
    }
    for (qsizetype i = keep; i < FWanted.size(); ++i) {
        const TDbAttachment &a = FWanted[i];
        const QString error = AttachOne(a);
        if (error.isEmpty())
            continue;
        // Stopping at an optional database that fails keeps FAttached a beginning of FWanted. As
        // the lists still differ, the next call tries again from this entry.
        if (!a.Required)
            return;
        RaiseDbError(error);
    }
}

// Attaches one database and records it in FAttached. Failures come back as text, empty on success,
// so that the caller can decide by Required whether to raise them.
QString TADOConnection::AttachOne(const TDbAttachment &a) {
    sqlite3 *h = SqliteHandle();
    const QString file = QDir::toNativeSeparators(a.FileName);
    // Checked first because attaching a missing file can create an empty database instead of
    // failing.
    if (!QFileInfo(a.FileName).isFile())
        return QStringLiteral("База данных \"%1\": файл не найден").arg(file);
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = ("attach database ? as " + QuoteIdentifier(a.Schema)).toUtf8();
    int rc = sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray name = a.FileName.toUtf8();
        // The path is bound, so quotes in it need no escaping. SQLITE_TRANSIENT makes SQLite copy
        // the bytes, because name dies at the end of this block, before the statement is
        // finalized.
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(st);
    }
    // The message is fetched before later calls on the handle can replace it. Finalizing is
    // harmless when the prepare failed and st is null.
    const QString detail = QString::fromUtf8(sqlite3_errmsg(h));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return QStringLiteral("База данных \"%1\": не удалось подключить\r\n%2").arg(file, detail);
    // A corrupt file fails here rather than in the middle of a report.
    const QByteArray probe =
        ("select count(*) from " + QuoteIdentifier(a.Schema) + ".sqlite_master").toUtf8();
    char *err = nullptr;
    if (sqlite3_exec(h, probe.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString why = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        // The attach itself had worked, so it is undone; otherwise the schema name would stay
        // taken while FAttached does not list it.
        const QByteArray detach = ("detach database " + QuoteIdentifier(a.Schema)).toUtf8();
        sqlite3_exec(h, detach.constData(), nullptr, nullptr, nullptr);
        return QStringLiteral(
                   "База данных \"%1\": файл повреждён или не является базой данных\r\n%2")
            .arg(file, why);
    }
    FAttached.append(a);
    return QString();
}

void TADOConnection::SetPendingResult(const void *owner, std::function<void()> readRest) {
    // There is one slot, so an earlier owner's work is completed before its callback is replaced.
    FinishPendingResult();
    FPendingOwner = owner;
    FPendingRead = std::move(readRest);
}

void TADOConnection::ClearPendingResult(const void *owner) {
    // The owner is only compared, never used as an object. An owner whose result was already
    // finished or replaced thus cannot drop the callback of another.
    if (FPendingOwner == owner) {
        FPendingOwner = nullptr;
        FPendingRead = nullptr;
    }
}

void TADOConnection::FinishPendingResult() {
    if (!FPendingRead)
        return;
    // The slot is emptied before the callback runs, so a callback that itself comes back here
    // through Prepare finds nothing pending instead of recursing. The explicit null is needed
    // because a moved-from std::function has no specified content.
    const std::function<void()> read = std::move(FPendingRead);
    FPendingRead = nullptr;
    FPendingOwner = nullptr;
    read();
}

void TADOConnection::Prepare() {
    // Pending work comes first, so that a new statement sees, for example, the rows a background
    // appender had accepted before it.
    FinishPendingResult();
    Open();
    if (FTransLevel == 0)
        ApplyAttachments();
}

// Doubles inner quotes, so a"b becomes "a""b". A quoted name is taken with its exact case by
// PostgreSQL.
QString TADOConnection::QuoteIdentifier(const QString &name) const {
    QString s = name;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

void TADOConnection::NotifyCommand(const QString &sql) {
    if (FHook)
        FHook(sql);
}

int TADOConnection::Execute(const QString &sql, const QVariantList &params) {
    Prepare();
    QSqlQuery q(Database());
    TBindings bindings;
    // An empty name marks a value bound by position.
    for (const QVariant &v : params)
        bindings.append({QString(), v});
    switch (ExecStatement(q, sql, bindings)) {
    case TExecResult::PrepareFailed:
        RaiseError(QStringLiteral("ошибка в команде"), q.lastError().text() + "\r\n" + sql);
    case TExecResult::ExecFailed:
        RaiseError(QStringLiteral("ошибка выполнения команды"), q.lastError().text() + "\r\n" + sql,
                   int(ClassifyDbError(q.lastError().nativeErrorCode(), q.lastError().text())));
    case TExecResult::Ok:
        break;
    }
    // Read before finish(), after which the query is inactive and no longer reports a count.
    const int rows = q.numRowsAffected();
    q.finish();
    // The hook hears of a command only after it succeeded, as failures have been raised above.
    NotifyCommand(sql);
    return rows;
}

// Runs one statement and reports failure as a result, leaving the error text in q for the caller
// to phrase. It raises only when the guarding savepoint itself fails. Callers run Prepare
// beforehand.
TADOConnection::TExecResult TADOConnection::ExecStatement(QSqlQuery &q, const QString &sql,
                                                          const TBindings &params) {
    const bool server = FDriver == TDbDriver::PostgreSQL;
    // In PostgreSQL a failed statement aborts the whole transaction. The savepoint confines the
    // failure to this statement, so the caller can go on in the same transaction.
    const bool guarded = server && FTransLevel > 0;
    // The savepoint commands use a query of their own, since q must keep its result and its last
    // error for the caller.
    QSqlQuery guard(Database());
    if (guarded && !guard.exec(QStringLiteral("savepoint tx_statement")))
        RaiseError(QStringLiteral("не удалось начать команду"), guard.lastError().text());
    TExecResult result = TExecResult::Ok;
    // PostgreSQL can prepare only a few kinds of statement, not "create table" for example, so a
    // command without parameters is sent directly. This also keeps Qt from reading a "?" in it as
    // a placeholder.
    if (server && params.isEmpty()) {
        if (!q.exec(sql))
            result = TExecResult::ExecFailed;
    } else if (!q.prepare(sql)) {
        result = TExecResult::PrepareFailed;
    } else {
        for (const auto &[name, value] : params) {
            const QVariant bound = server ? value : SqliteBound(value);
            if (name.isEmpty())
                q.addBindValue(bound);
            else
                q.bindValue(name, bound);
        }
        if (!q.exec())
            result = TExecResult::ExecFailed;
    }
    if (guarded) {
        // Rolling back to a savepoint leaves it in place, so it is released after a failure as
        // well as after success; otherwise one more would pile up with each failed statement.
        const bool ok = result == TExecResult::Ok ||
                        guard.exec(QStringLiteral("rollback to savepoint tx_statement"));
        if (!ok || !guard.exec(QStringLiteral("release savepoint tx_statement")))
            RaiseError(QStringLiteral("не удалось завершить команду"), guard.lastError().text());
    }
    return result;
}

// The statements run one by one without a transaction around them. When one fails, those before it
// stay done unless the caller opened a transaction.
void TADOConnection::ExecuteScript(const QString &script) {
    const QStringList statements = SplitSqlScript(script);
    for (const QString &s : statements)
        Execute(s);
}

void TADOConnection::BeginTrans() {
    Prepare();
    // Level 0 issues "begin"; a call at level 1 sets savepoint tx_level_1 and leads to level 2.
    // Commit and rollback therefore use FTransLevel - 1 to name the savepoint of the innermost
    // level.
    const QString sql = FTransLevel == 0 ? QStringLiteral("begin")
                                         : QStringLiteral("savepoint tx_level_%1").arg(FTransLevel);
    QSqlQuery q(Database());
    if (!q.exec(sql))
        RaiseError(QStringLiteral("не удалось начать транзакцию"), q.lastError().text());
    ++FTransLevel;
}

void TADOConnection::CommitTrans() {
    if (FTransLevel == 0)
        RaiseError(QStringLiteral("нет активной транзакции"), QString());
    // Work still pending belongs to this transaction and has to be completed before it ends.
    FinishPendingResult();
    const QString sql = FTransLevel == 1
                            ? QStringLiteral("commit")
                            : QStringLiteral("release savepoint tx_level_%1").arg(FTransLevel - 1);
    QSqlQuery q(Database());
    if (!q.exec(sql))
        RaiseError(QStringLiteral("не удалось завершить транзакцию"), q.lastError().text());
    // Lowered only after the command succeeded, so after a failed commit the level is still open
    // and can be rolled back.
    --FTransLevel;
    if (FTransLevel == 0)
        ApplyAttachments();
}

void TADOConnection::RollbackTrans() {
    if (FTransLevel == 0)
        RaiseError(QStringLiteral("нет активной транзакции"), QString());
    FinishPendingResult();
    QSqlQuery q(Database());
    bool ok;
    if (FTransLevel == 1) {
        ok = q.exec(QStringLiteral("rollback"));
    } else {
        const QString sp = QStringLiteral("tx_level_%1").arg(FTransLevel - 1);
        // The savepoint survives "rollback to" and must be released as well, or it would remain on
        // the stack of the enclosing transaction.
        ok = q.exec(QStringLiteral("rollback to savepoint ") + sp) &&
             q.exec(QStringLiteral("release savepoint ") + sp);
    }
    if (!ok)
        RaiseError(QStringLiteral("не удалось отменить транзакцию"), q.lastError().text());
    --FTransLevel;
    if (FTransLevel == 0)
        ApplyAttachments();
}

QStringList TADOConnection::TableNames() {
    Prepare();
    QSqlQuery q(Database());
    // "_" matches any character in a like pattern, hence the escape: only names that begin with
    // "sqlite_" are left out, while "sqlitedata" is listed. On the server, views and tables of
    // other schemas are left out.
    const QString sql =
        FDriver == TDbDriver::SQLite
            ? QStringLiteral("select name from sqlite_master where type='table' and name not "
                             "like 'sqlite\\_%' escape '\\' order by name")
            : QStringLiteral("select table_name from information_schema.tables where "
                             "table_schema=current_schema() and table_type='BASE TABLE' "
                             "order by table_name");
    if (!q.exec(sql))
        RaiseError(QStringLiteral("не удалось прочитать список таблиц"), q.lastError().text());
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Returns the columns in table order and raises an error when there are none. The schema is used
// only for SQLite; the server query reads the current schema.
QList<TDbColumnInfo> TADOConnection::ColumnInfo(const QString &table, const QString &schema) {
    Prepare();
    QList<TDbColumnInfo> out;
    QSqlQuery q(Database());
    static const QRegularExpression sizeRe(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
    if (FDriver == TDbDriver::SQLite) {
        const QString prefix = schema.isEmpty() ? QString() : QuoteIdentifier(schema) + ".";
        if (!q.exec(QStringLiteral("pragma %1table_info(%2)").arg(prefix, QuoteIdentifier(table))))
            RaiseError(QStringLiteral("не удалось прочитать столбцы таблицы \"%1\"").arg(table),
                       q.lastError().text());
        while (q.next()) {
            TDbColumnInfo c;
            c.Name = q.value(1).toString();
            c.Type = q.value(2).toString();
            c.NotNull = q.value(3).toInt() != 0;
            c.PrimaryKey = q.value(5).toInt() != 0;
            // Only a single number in brackets counts as a size: "varchar(40)" gives 40, while
            // "numeric(10,2)" does not match and leaves Size untouched.
            const auto m = sizeRe.match(c.Type);
            if (m.hasMatch())
                c.Size = m.captured(1).toInt();
            out << c;
        }
    } else {
        // The table as written, else as an unquoted name folds (ASCII letters to lower case).
        // A text column of the domain citext_<n> is case-insensitive text of at most n
        // characters (TSqlDialect::NoCaseText); its type reads as "citext(n)".
        q.prepare(QStringLiteral(
            "select c.column_name, case when c.data_type = 'USER-DEFINED' then c.udt_name else "
            "c.data_type end, coalesce(c.character_maximum_length, 0), "
            "c.is_nullable, coalesce(c.domain_name, ''), "
            "exists (select 1 from information_schema.table_constraints k join "
            "information_schema.key_column_usage u on u.constraint_name = k.constraint_name and "
            "u.constraint_schema = k.constraint_schema and u.table_name = k.table_name where "
            "k.constraint_type = 'PRIMARY KEY' and k.table_schema = c.table_schema and "
            "k.table_name = c.table_name and u.column_name = c.column_name), c.table_name "
            "from information_schema.columns c where c.table_schema = current_schema() and "
            "c.table_name in (?, ?) order by c.table_name = ? desc, c.ordinal_position"));
        QString folded = table;
        for (QChar &ch : folded)
            if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
                ch = QChar(ch.unicode() + 32);
        // Bound in the order of the placeholders: the two names searched for, then the exact name,
        // which the sort puts first.
        q.addBindValue(table);
        q.addBindValue(folded);
        q.addBindValue(table);
        if (!q.exec())
            RaiseError(QStringLiteral("не удалось прочитать столбцы таблицы \"%1\"").arg(table),
                       q.lastError().text());
        static const QRegularExpression domainRe(QStringLiteral("^citext_(\\d+)$"));
        QString found;
        while (q.next()) {
            // The query may return two tables, for example "Orders" and "orders" when asked for
            // Orders. The exact match comes first, and reading stops at the first row of another
            // table so that their columns are not mixed.
            if (found.isEmpty())
                found = q.value(6).toString();
            else if (q.value(6).toString() != found)
                break;
            TDbColumnInfo c;
            c.Name = q.value(0).toString();
            c.Type = q.value(1).toString();
            c.Size = q.value(2).toInt();
            c.NotNull = q.value(3).toString() == QLatin1String("NO");
            // A column without a domain gives an empty text here and does not match. The domain
            // citext_20 yields Size 20 and the type "citext(20)".
            const auto m = domainRe.match(q.value(4).toString());
            if (m.hasMatch()) {
                c.Size = m.captured(1).toInt();
                c.Type = QStringLiteral("citext(%1)").arg(c.Size);
            } else if (c.Size > 0) {
                // The length is put back into the type name, so "character varying" with length 40
                // reads "character varying(40)", much as SQLite reports a declared type.
                c.Type += QStringLiteral("(%1)").arg(c.Size);
            }
            c.PrimaryKey = q.value(5).toBool();
            out << c;
        }
    }
    if (out.isEmpty())
        RaiseError(QStringLiteral("таблица \"%1\" не найдена").arg(table), QString());
    return out;
}

} // namespace Platform
