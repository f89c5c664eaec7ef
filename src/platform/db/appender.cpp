#include "appender.h"

#include "connection.h"
#include "dberror.h"

#include <QSqlError>

#include <sqlite3.h>

namespace Platform {

TTableAppender::TTableAppender(TADOConnection *connection, const QString &table,
                               const QStringList &columns)
    : FConnection(connection), FTable(table), FColumns(columns), FValues(columns.size()) {
    if (columns.isEmpty())
        RaiseDbError(QStringLiteral("Не заданы столбцы для добавления в \"%1\"").arg(table));
    QStringList cols, marks;
    for (const QString &c : columns) {
        cols << connection->QuoteIdentifier(c);
        marks << QStringLiteral("?");
    }
    FSql = QStringLiteral("insert into %1 (%2) values (%3)")
               .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    connection->Prepare();
    if (!connection->InTransaction()) {
        connection->BeginTrans();
        FOwnTransaction = true;
    }
    if (connection->Driver() == TDbDriver::SQLite) {
        sqlite3 *h = connection->SqliteHandle();
        const QByteArray sql = FSql.toUtf8();
        if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &FStmt, nullptr) != SQLITE_OK) {
            const QString detail = QString::fromUtf8(sqlite3_errmsg(h));
            FStmt = nullptr;
            Fail(detail);
        }
    } else {
        FQuery = std::make_unique<QSqlQuery>(connection->Database());
        if (!FQuery->prepare(FSql))
            Fail(FQuery->lastError().text());
    }
}

TTableAppender::~TTableAppender() {
    if (FStmt)
        sqlite3_finalize(FStmt);
    FQuery.reset();
    if (FOwnTransaction && !FFinished) {
        try {
            FConnection->RollbackTrans();
        } catch (...) {
        }
    }
}

void TTableAppender::Fail(const QString &detail, TDbErrorKind kind) {
    if (FStmt) {
        sqlite3_finalize(FStmt);
        FStmt = nullptr;
    }
    // A failed appender takes no more rows: its statement is gone.
    const bool rollback = FOwnTransaction && !FFinished;
    FFinished = true;
    if (rollback) {
        try {
            FConnection->RollbackTrans();
        } catch (...) {
        }
    }
    RaiseDbError(
        QStringLiteral("Ошибка добавления записи в \"%1\": %2\r\n%3").arg(FTable, detail, FSql),
        kind);
}

void TTableAppender::Check(int column) const {
    if (column < 0 || column >= FValues.size())
        RaiseDbError(QStringLiteral("Столбец %1 вне диапазона").arg(column));
}

void TTableAppender::SetNull(int column) {
    Check(column);
    FValues[column] = QVariant();
}

void TTableAppender::SetText(int column, const QString &value) {
    Check(column);
    FValues[column] = value;
}

void TTableAppender::SetInt(int column, qint64 value) {
    Check(column);
    FValues[column] = value;
}

void TTableAppender::SetFloat(int column, double value) {
    Check(column);
    FValues[column] = value;
}

void TTableAppender::SetValue(int column, const QVariant &value) {
    Check(column);
    FValues[column] = value;
}

void TTableAppender::Append() {
    if (FFinished)
        RaiseDbError(QStringLiteral("Добавление в \"%1\" уже завершено").arg(FTable));
    if (FStmt) {
        for (int i = 0; i < FValues.size(); ++i) {
            const QVariant &v = FValues.at(i);
            int rc;
            if (v.isNull()) {
                rc = sqlite3_bind_null(FStmt, i + 1);
            } else {
                switch (v.typeId()) {
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::LongLong:
                case QMetaType::ULongLong:
                case QMetaType::Bool:
                    rc = sqlite3_bind_int64(FStmt, i + 1, v.toLongLong());
                    break;
                case QMetaType::Double:
                    rc = sqlite3_bind_double(FStmt, i + 1, v.toDouble());
                    break;
                default: {
                    const QString s = v.toString();
                    rc = sqlite3_bind_text16(FStmt, i + 1, s.utf16(), int(s.size() * 2),
                                             SQLITE_TRANSIENT);
                }
                }
            }
            if (rc != SQLITE_OK)
                Fail(QString::fromUtf8(sqlite3_errstr(rc)));
        }
        const int rc = sqlite3_step(FStmt);
        if (rc != SQLITE_DONE) {
            sqlite3 *h = FConnection->SqliteHandle();
            const QString text = QString::fromUtf8(sqlite3_errmsg(h));
            Fail(text, ClassifyDbError(QString::number(sqlite3_extended_errcode(h)), text));
        }
        sqlite3_reset(FStmt);
        sqlite3_clear_bindings(FStmt);
    } else {
        for (int i = 0; i < FValues.size(); ++i)
            FQuery->bindValue(i, FValues.at(i));
        if (!FQuery->exec())
            Fail(FQuery->lastError().text(), ClassifyDbError(FQuery->lastError().nativeErrorCode(),
                                                             FQuery->lastError().text()));
    }
    ++FCount;
    for (QVariant &v : FValues)
        v = QVariant();
}

void TTableAppender::Finish() {
    if (FFinished)
        return;
    if (FStmt) {
        sqlite3_finalize(FStmt);
        FStmt = nullptr;
    }
    FQuery.reset();
    FFinished = true;
    if (FOwnTransaction)
        FConnection->CommitTrans();
    if (FCount > 0)
        FConnection->NotifyCommand(FSql);
}

} // namespace Platform
