#pragma once

#include "dberror.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

struct sqlite3_stmt;

namespace Platform {

class TADOConnection;

// Appends many rows to one table: one prepared insert inside one transaction (its own unless
// the connection is already in one). On SQLite it binds through the sqlite3 C API on the
// driver's handle. Rows not yet committed are rolled back when the object dies unfinished.
class TTableAppender {
public:
    TTableAppender(TADOConnection *connection, const QString &table, const QStringList &columns);
    ~TTableAppender();
    TTableAppender(const TTableAppender &) = delete;
    TTableAppender &operator=(const TTableAppender &) = delete;

    int ColumnCount() const { return int(FColumns.size()); }
    // Values of the next row, by column index; unset values are NULL.
    void SetNull(int column);
    void SetText(int column, const QString &value);
    void SetInt(int column, qint64 value);
    void SetFloat(int column, double value);
    void SetValue(int column, const QVariant &value);
    // Inserts the row and clears the values.
    void Append();
    // Commits the appender's own transaction.
    void Finish();
    int Count() const { return FCount; }

private:
    void Check(int column) const;
    [[noreturn]] void Fail(const QString &detail, TDbErrorKind kind = TDbErrorKind::Other);

    TADOConnection *FConnection;
    QString FTable;
    QStringList FColumns;
    QString FSql;
    bool FOwnTransaction = false;
    bool FFinished = false;
    int FCount = 0;
    sqlite3_stmt *FStmt = nullptr;
    std::unique_ptr<QSqlQuery> FQuery;
    QVector<QVariant> FValues;
};

} // namespace Platform
