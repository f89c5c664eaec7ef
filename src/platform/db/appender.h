#pragma once

#include "dberror.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

struct sqlite3_stmt;

namespace Platform {

class TADOConnection;
class TPgCopy;

// Appends many rows to one table (written as a statement writes it; columns are plain or quoted
// names): one prepared insert inside one transaction (its own unless the connection is already
// in one). On SQLite each value is bound on the driver's handle as it is set (texts as UTF-8
// from buffers kept per column; a text repeated from the row before is not bound again; a value
// not set for a row is NULL); on PostgreSQL the values are bound through QtSql, or streamed
// with copy (SetBatchRows). Rows of its own
// transaction are rolled back when the object dies unfinished; after a failed row the appender
// takes no more rows. In an outer transaction a failed row undoes only itself on both backends:
// PostgreSQL, which would abort the whole transaction, inserts under a savepoint that moves on
// every few hundred rows, and after a failure returns to it and inserts the rows since again.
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
    // A part of a text, bound without making a string of it.
    void SetText(int column, QStringView value);
    void SetInt(int column, qint64 value);
    void SetFloat(int column, double value);
    void SetValue(int column, const QVariant &value);
    // Inserts the row and clears the values.
    void Append();
    // Commits the appender's own transaction (sending the rows not yet sent first).
    void Finish();
    // PostgreSQL: rows are streamed with "copy ... from stdin" (text format), one copy of at
    // most this many rows at a time (1, the default: each row is inserted at its Append). A
    // failing row then raises at the Append that ends its copy, or at Flush or Finish, naming
    // the row (from 1, in the order appended) and the server's reason; in an outer transaction
    // the rows before it stay and those after it in its copy are not stored (all rows of that
    // copy when the server names no row). A statement run on the connection while a copy is
    // open ends the copy first (a failure is then raised at the next Append, Flush or Finish);
    // the rows before it and its own work stay when a later row is refused.
    // SQLite sends each row at its Append whatever is set.
    void SetBatchRows(int rows);
    // SQLite: the rows are inserted by a thread of the appender, many to a statement, in batches
    // of this many rows handed over as they fill while the caller makes the next ones (0, the
    // default: each row at its Append). A failing row then raises at a later Append, Flush or
    // Finish, naming the row (from 1, in the order appended) and the reason; in an outer
    // transaction the rows before it stay and the later ones are not stored. A statement run
    // on the connection first waits for the rows appended before it. Ignored on PostgreSQL,
    // once a row was appended and once a value of the first row was set. A parameter that holds
    // its row's value from the statement's run before is not bound again.
    void SetBackgroundRows(int rows);
    // Sends the rows not yet sent.
    void Flush();
    int Count() const { return FCount; }
    // Rows appended that are in the table (in the transaction it writes in): after a failure
    // those before the refused row (none when its own transaction was rolled back); before
    // one, those known to be written so far (rows still on their way are not counted).
    qint64 Kept() const;

private:
    friend class TADOConnection;
    // The connection closes under the appender: its statement and copy end, and it takes no
    // more rows (what it had not committed goes with the connection's rollback).
    void ConnectionClosing();
    void CheckOpen() const;

    // SetText of a view on a statement, a copy or a query.
    void SetTextNow(int column, QStringView value);
    void Check(int column) const {
        if (unsigned(column) >= unsigned(FColumns.size()))
            ColumnOutOfRange(column);
    }
    [[noreturn]] void ColumnOutOfRange(int column) const;
    void CheckBind(int rc);
    [[noreturn]] void Fail(const QString &detail, TDbErrorKind kind = TDbErrorKind::Other);
    // What a failure does before it is raised: the statement and an open copy end, the own
    // transaction is rolled back, and no more rows are taken.
    void Abandon();
    QString Message(const QString &detail) const;

    TADOConnection *FConnection;
    QString FTable;
    QStringList FColumns;
    QString FSql;
    bool FOwnTransaction = false;
    bool FFinished = false;
    bool FClosed = false;
    int FCount = 0;
    // Set by a failure: the rows kept (see Kept), -1 before one.
    qint64 FKept = -1;
    sqlite3_stmt *FStmt = nullptr;
    // SQLite: what each parameter holds (it keeps its value over a reset), whether it was set
    // for the next row, and the encoded text of each column with the text it came from.
    enum class TBound : char { Null, Text, Number, Float };
    struct TParam {
        TBound Bound = TBound::Null;
        int SetRow = -1; // the value of FCount when it was last set
        QByteArray Buffer;
        QString Text; // what Buffer holds, when it came from a whole string
        bool HasText = false;
        QByteArray Spare; // the next encoding, swapped in when it differs
    };
    std::vector<TParam> FParams;
    size_t FSetInRow = 0; // columns set for the next row
    void Mark(TParam &p) {
        if (p.SetRow != FCount) {
            p.SetRow = FCount;
            ++FSetInRow;
        }
    }
    // SQLite background rows: the writer thread, and whether the connection holds the wait
    // for it as its pending result.
    class TSqliteWriter;
    std::unique_ptr<TSqliteWriter> FWriter;
    int FWriterRows = 0;
    bool FWriterHook = false;
    void AppendBackgroundRow();
    // Hands the rows made so far to the writer and waits until they are written; a failure
    // finishes the appender and its text is returned (empty on success).
    QString WaitForWriter(TDbErrorKind &kind);
    void StopWriter();
    // Server connections: the values of the next row, bound through QtSql; in an outer
    // transaction the savepoint level of the appender and the rows inserted since it was set.
    std::unique_ptr<QSqlQuery> FQuery;
    QVector<QVariant> FValues;
    bool FSavepoint = false;
    QVector<QVector<QVariant>> FPending;
    bool ExecRow(const QVector<QVariant> &values);
    // One row on the server, only it refused when it fails in an outer transaction.
    void SendRow(const QVector<QVariant> &values);
    void MoveSavepoint();
    int FBatchRows = 1;

    // Server copies: the values of the next row (encoded), the rows of the current chunk
    // since the savepoint (kept to send again the rows before a refused one) and the copy.
    struct TField {
        std::string Bytes;
        bool Null = true;
        int SetRow = -1;
        QString Text; // what Bytes holds, when it came from a whole string
        bool HasText = false;
    };
    std::vector<TField> FFields;
    // Bytes grown without being cleared first; the room is kept for the next chunk.
    class TChunk {
    public:
        TChunk() = default;
        TChunk(const TChunk &) = delete;
        TChunk &operator=(const TChunk &) = delete;
        ~TChunk() { std::free(FData); }
        size_t size() const { return FSize; }
        const char *data() const { return FData; }
        void clear() { FSize = 0; }
        // n more bytes at the end, to be written by the caller.
        char *Grow(size_t n);

    private:
        char *FData = nullptr;
        size_t FSize = 0;
        size_t FCapacity = 0;
    };
    TChunk FChunk;
    std::vector<qsizetype> FLineEnds;
    qint64 FChunkFirst = 0; // the number of rows appended before the chunk
    qsizetype FSent = 0;    // bytes of the chunk handed to the open copy
    int FCopyFirstLine = 0; // the chunk's line where the open copy began
    std::unique_ptr<TPgCopy> FCopy;
    QString FCopySql;
    // A copy ended by another statement released the savepoint; the next copy sets one.
    bool FSavepointDue = false;
    // A copy ended by another statement failed: raised at the next call.
    QString FDeferred;
    TDbErrorKind FDeferredKind = TDbErrorKind::Other;
    bool FCopying = false;
    bool Copying() const { return FCopying; }
    TField &CopyField(int column) {
        TField &f = FFields[size_t(column)];
        f.SetRow = FCount;
        return f;
    }
    void AppendCopyRow();
    void StartCopy();
    // Ends the open copy; on failure the appender is finished and the text of the error is
    // returned (empty on success).
    QString EndCopy(TDbErrorKind &kind);
    // The end of a copy asked for by another statement of the connection.
    void EndCopyForStatement();
    void RaiseDeferred();
    // False when the server refused them too (its reason appended to error).
    bool SendLines(int from, int to, QString &error);
};

} // namespace Platform
