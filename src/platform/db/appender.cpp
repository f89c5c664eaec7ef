#include "appender.h"

#include "connection.h"
#include "dberror.h"
#include "dialect.h"

#include <QSqlError>

#include <sqlite3.h>

namespace Platform {

TTableAppender::TTableAppender(TADOConnection *connection, const QString &table,
                               const QStringList &columns)
    : FConnection(connection), FTable(table), FColumns(columns) {
    if (columns.isEmpty())
        RaiseDbError(QStringLiteral("Не заданы столбцы для добавления в \"%1\"").arg(table));
    QStringList cols, marks;
    for (const QString &c : columns) {
        cols << TSqlDialect::Identifier(c);
        marks << QStringLiteral("?");
    }
    FSql = QStringLiteral("insert into %1 (%2) values (%3)")
               .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    connection->Prepare();
    if (!connection->InTransaction()) {
        connection->BeginTrans();
        FOwnTransaction = true;
    } else if (connection->Driver() == TDbDriver::PostgreSQL) {
        connection->BeginTrans();
        FSavepoint = true;
    }
    if (connection->Driver() == TDbDriver::SQLite) {
        sqlite3 *h = connection->SqliteHandle();
        const QByteArray sql = FSql.toUtf8();
        if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &FStmt, nullptr) != SQLITE_OK) {
            const QString detail = QString::fromUtf8(sqlite3_errmsg(h));
            FStmt = nullptr;
            Fail(detail);
        }
        FParams.resize(size_t(columns.size()));
    } else {
        FValues.resize(columns.size());
        FQuery = std::make_unique<QSqlQuery>(connection->Database());
        if (!FQuery->prepare(FSql))
            Fail(FQuery->lastError().text());
    }
}

TTableAppender::~TTableAppender() {
    if (FStmt)
        sqlite3_finalize(FStmt);
    // Rows appended in an outer transaction stay there, as they do on SQLite.
    if (FSavepoint && !FFinished) {
        try {
            Flush();
        } catch (...) {
        }
    }
    FQuery.reset();
    FBatchQuery.reset();
    try {
        if (FSavepoint)
            FConnection->CommitTrans();
        else if (FOwnTransaction && !FFinished)
            FConnection->RollbackTrans();
    } catch (...) {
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
    if (column < 0 || column >= FColumns.size())
        RaiseDbError(QStringLiteral("Столбец %1 вне диапазона").arg(column));
}

void TTableAppender::CheckBind(int rc) {
    if (rc != SQLITE_OK)
        Fail(QString::fromUtf8(sqlite3_errstr(rc)));
}

namespace {

// UTF-16 to UTF-8 into a buffer that keeps its capacity; a lone surrogate becomes U+FFFD.
void EncodeUtf8(QStringView value, QByteArray &out) {
    const qsizetype n = value.size();
    out.resize(n * 3);
    char *d = out.data();
    char *const start = d;
    const char16_t *p = value.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        if (u < 0x80) {
            *d++ = char(u);
        } else if (u < 0x800) {
            *d++ = char(0xC0 | (u >> 6));
            *d++ = char(0x80 | (u & 0x3F));
        } else if (u < 0xD800 || u >= 0xE000) {
            *d++ = char(0xE0 | (u >> 12));
            *d++ = char(0x80 | ((u >> 6) & 0x3F));
            *d++ = char(0x80 | (u & 0x3F));
        } else if (u < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000) {
            const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
            *d++ = char(0xF0 | (cp >> 18));
            *d++ = char(0x80 | ((cp >> 12) & 0x3F));
            *d++ = char(0x80 | ((cp >> 6) & 0x3F));
            *d++ = char(0x80 | (cp & 0x3F));
        } else {
            *d++ = char(0xEF);
            *d++ = char(0xBF);
            *d++ = char(0xBD);
        }
    }
    out.resize(d - start);
}

// The text as the SQLite path stores it: a null text is "" and a lone surrogate U+FFFD.
QString ServerText(const QString &value) {
    if (value.isNull())
        return QStringLiteral("");
    const qsizetype n = value.size();
    const char16_t *p = reinterpret_cast<const char16_t *>(value.utf16());
    QString out;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        if (u < 0xD800 || u >= 0xE000)
            continue;
        if (u < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000) {
            ++i;
            continue;
        }
        if (out.isNull())
            out = value;
        out[i] = QChar(0xFFFD);
    }
    return out.isNull() ? value : out;
}

} // namespace

void TTableAppender::SetNull(int column) {
    Check(column);
    if (FStmt) {
        CheckBind(sqlite3_bind_null(FStmt, column + 1));
        FParams[size_t(column)].Bound = TBound::Null;
        Mark(FParams[size_t(column)]);
    } else if (FQuery) {
        FValues[column] = QVariant();
    }
}

void TTableAppender::SetText(int column, const QString &value) {
    Check(column);
    if (FStmt) {
        TParam &p = FParams[size_t(column)];
        if (p.Bound == TBound::Text && p.HasText &&
            (value.isSharedWith(p.Text) || value == p.Text)) {
            Mark(p);
            return;
        }
        SetText(column, QStringView(value));
        p.Text = value;
        p.HasText = true;
    } else if (FQuery) {
        FValues[column] = ServerText(value);
    }
}

void TTableAppender::SetText(int column, QStringView value) {
    Check(column);
    if (FStmt) {
        // The buffer changes only here, so it is bound in place and outlives its binding.
        TParam &p = FParams[size_t(column)];
        Mark(p);
        EncodeUtf8(value, p.Spare);
        if (p.Bound == TBound::Text && p.Spare == p.Buffer)
            return;
        p.Bound = TBound::Null;
        p.HasText = false;
        std::swap(p.Buffer, p.Spare);
        CheckBind(sqlite3_bind_text(FStmt, column + 1, p.Buffer.constData(), int(p.Buffer.size()),
                                    SQLITE_STATIC));
        p.Bound = TBound::Text;
    } else if (FQuery) {
        FValues[column] = ServerText(value.toString());
    }
}

void TTableAppender::SetInt(int column, qint64 value) {
    Check(column);
    if (FStmt) {
        CheckBind(sqlite3_bind_int64(FStmt, column + 1, value));
        FParams[size_t(column)].Bound = TBound::Number;
        Mark(FParams[size_t(column)]);
    } else if (FQuery) {
        FValues[column] = value;
    }
}

void TTableAppender::SetFloat(int column, double value) {
    Check(column);
    if (FStmt) {
        CheckBind(sqlite3_bind_double(FStmt, column + 1, value));
        FParams[size_t(column)].Bound = TBound::Number;
        Mark(FParams[size_t(column)]);
    } else if (FQuery) {
        FValues[column] = value;
    }
}

void TTableAppender::SetValue(int column, const QVariant &value) {
    Check(column);
    if (!FStmt) {
        if (FQuery)
            FValues[column] = value.typeId() == QMetaType::QString && !value.isNull()
                                  ? QVariant(ServerText(value.toString()))
                                  : value;
        return;
    }
    if (value.isNull()) {
        SetNull(column);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        SetInt(column, value.toLongLong());
        break;
    case QMetaType::Double:
        SetFloat(column, value.toDouble());
        break;
    default:
        SetText(column, value.toString());
    }
}

void TTableAppender::Append() {
    if (FFinished)
        RaiseDbError(QStringLiteral("Добавление в \"%1\" уже завершено").arg(FTable));
    if (FStmt) {
        // Values not set for this row are NULL.
        if (FSetInRow < FParams.size()) {
            for (size_t i = 0; i < FParams.size(); ++i) {
                TParam &p = FParams[i];
                if (p.SetRow != FCount && p.Bound != TBound::Null) {
                    CheckBind(sqlite3_bind_null(FStmt, int(i) + 1));
                    p.Bound = TBound::Null;
                }
            }
        }
        FSetInRow = 0;
        const int rc = sqlite3_step(FStmt);
        if (rc != SQLITE_DONE) {
            sqlite3 *h = FConnection->SqliteHandle();
            const QString text = QString::fromUtf8(sqlite3_errmsg(h));
            Fail(text, ClassifyDbError(QString::number(sqlite3_extended_errcode(h)), text));
        }
        sqlite3_reset(FStmt);
    } else if (FBatchRows > 1) {
        FBatch.append(FValues);
        for (QVariant &v : FValues)
            v = QVariant();
        ++FCount;
        if (FBatch.size() >= FBatchRows)
            Flush();
        return;
    } else {
        SendRow(FValues);
        for (QVariant &v : FValues)
            v = QVariant();
    }
    ++FCount;
}

void TTableAppender::SendRow(const QVector<QVariant> &values) {
    if (!ExecRow(values)) {
        const QSqlError error = FQuery->lastError();
        QString text = error.text();
        if (FSavepoint) {
            // Only the failed row is undone: back to the savepoint, then the rows since.
            FSavepoint = false;
            try {
                FConnection->RollbackTrans();
                for (const QVector<QVariant> &row : std::as_const(FPending))
                    if (!ExecRow(row))
                        throw EDbError(FQuery->lastError().text());
            } catch (const std::exception &e) {
                text += QStringLiteral("\r\n") + QString::fromUtf8(e.what());
            }
            FPending.clear();
        }
        Fail(text, ClassifyDbError(error.nativeErrorCode(), error.text()));
    }
    if (FSavepoint) {
        FPending.append(values);
        MoveSavepoint();
    }
}

void TTableAppender::MoveSavepoint() {
    if (FPending.size() < 500)
        return;
    FSavepoint = false;
    FConnection->CommitTrans();
    FPending.clear();
    FConnection->BeginTrans();
    FSavepoint = true;
}

void TTableAppender::SetBatchRows(int rows) {
    FBatchRows = FQuery ? qMax(1, rows) : 1;
}

bool TTableAppender::ExecBatch(const QVector<QVector<QVariant>> &rows) {
    FConnection->FinishPendingResult();
    const int n = int(rows.size());
    if (!FBatchQuery || FBatchQuerySize != n) {
        QStringList cols, marks, tuple;
        for (const QString &c : FColumns) {
            cols << TSqlDialect::Identifier(c);
            tuple << QStringLiteral("?");
        }
        const QString one = QLatin1Char('(') + tuple.join(QStringLiteral(", ")) + QLatin1Char(')');
        for (int i = 0; i < n; ++i)
            marks << one;
        FBatchQuery = std::make_unique<QSqlQuery>(FConnection->Database());
        FBatchQuerySize = 0;
        if (!FBatchQuery->prepare(QStringLiteral("insert into %1 (%2) values %3")
                                      .arg(FTable, cols.join(QStringLiteral(", ")),
                                           marks.join(QStringLiteral(", ")))))
            return false;
        FBatchQuerySize = n;
    }
    const int width = int(FColumns.size());
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < width; ++c)
            FBatchQuery->bindValue(r * width + c, rows[r].at(c));
    return FBatchQuery->exec();
}

void TTableAppender::Flush() {
    if (FBatch.isEmpty() || FFinished)
        return;
    const QVector<QVector<QVariant>> rows = std::move(FBatch);
    FBatch.clear();
    if (ExecBatch(rows)) {
        if (FSavepoint) {
            FPending += rows;
            MoveSavepoint();
        }
        return;
    }
    const QSqlError error = FBatchQuery->lastError();
    if (!FSavepoint)
        Fail(error.text(), ClassifyDbError(error.nativeErrorCode(), error.text()));
    // In an outer transaction only the failing row is refused: back to the savepoint, the rows
    // since again, then this batch row by row.
    FSavepoint = false;
    try {
        FConnection->RollbackTrans();
        for (const QVector<QVariant> &row : std::as_const(FPending))
            if (!ExecRow(row))
                throw EDbError(FQuery->lastError().text());
        FPending.clear();
        FConnection->BeginTrans();
        FSavepoint = true;
    } catch (const std::exception &e) {
        FPending.clear();
        Fail(error.text() + QStringLiteral("\r\n") + QString::fromUtf8(e.what()),
             ClassifyDbError(error.nativeErrorCode(), error.text()));
    }
    for (const QVector<QVariant> &row : rows)
        SendRow(row);
}

bool TTableAppender::ExecRow(const QVector<QVariant> &values) {
    FConnection->FinishPendingResult();
    for (int i = 0; i < values.size(); ++i)
        FQuery->bindValue(i, values.at(i));
    return FQuery->exec();
}

void TTableAppender::Finish() {
    if (FFinished)
        return;
    Flush();
    if (FStmt) {
        sqlite3_finalize(FStmt);
        FStmt = nullptr;
    }
    FQuery.reset();
    FBatchQuery.reset();
    FFinished = true;
    FPending.clear();
    if (FSavepoint) {
        FSavepoint = false;
        FConnection->CommitTrans();
    }
    if (FOwnTransaction)
        FConnection->CommitTrans();
    if (FCount > 0)
        FConnection->NotifyCommand(FSql);
}

} // namespace Platform
