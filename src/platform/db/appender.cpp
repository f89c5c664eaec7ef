#include "appender.h"

#include "connection.h"
#include "dberror.h"
#include "dialect.h"
#include "pgcopy.h"

#include <QSqlError>

#include "platform/db/utf8encode_p.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace Platform {

namespace {

using DbInternal::EncodeUtf8;

} // namespace

// Inserts batches of rows on a thread of its own: a statement of many rows while a batch has
// that many left, the single-row statement of the appender for the rest. A failing statement
// of many rows is undone by SQLite alone (not so under a constraint or trigger that says FAIL:
// such tables are not written this way); its rows are then inserted one by one, so the rows
// before the refused one stay. After a failure the batches still queued are dropped. A
// parameter that still holds the value of its row from the statement's run before is not
// bound again.
class TTableAppender::TSqliteWriter {
public:
    struct TValue {
        union {
            qint64 Int;
            double Float;
            size_t Offset; // a text: in Chars as handed over, in Bytes once encoded
        };
        int Size; // of a text; below 0 in a parameter's value not known
        TBound Kind;
    };
    // Units added at the end; the room is kept when cleared, and what it grows by is not
    // cleared first.
    template <class T> class TRoom {
    public:
        TRoom() = default;
        TRoom(const TRoom &) = delete;
        TRoom &operator=(const TRoom &) = delete;
        ~TRoom() { std::free(FData); }
        size_t size() const { return FSize; }
        const T *data() const { return FData; }
        T *data() { return FData; }
        T *begin() { return FData; }
        T *end() { return FData + FSize; }
        void clear() { FSize = 0; }
        // Drops the units from n on.
        void Truncate(size_t n) { FSize = std::min(n, FSize); }
        // n units of room at least, the size n; the units past the old size are the caller's.
        void Resize(size_t n) {
            if (n > FCapacity)
                Reserve(n);
            FSize = n;
        }
        void Append(const T *p, size_t n) {
            if (n > FCapacity - FSize)
                Reserve(FSize + n);
            Copy(FData + FSize, p, n);
            FSize += n;
        }

    private:
        // Texts are mostly short: small copies are made in place, in two overlapping moves.
        static void Copy(T *d, const T *p, size_t n) {
            const size_t bytes = n * sizeof(T);
            const char *from = reinterpret_cast<const char *>(p);
            char *to = reinterpret_cast<char *>(d);
            if (bytes > 16 && bytes <= 32) {
                char a[16], b[16];
                std::memcpy(a, from, 16);
                std::memcpy(b, from + bytes - 16, 16);
                std::memcpy(to, a, 16);
                std::memcpy(to + bytes - 16, b, 16);
            } else if (bytes >= 8 && bytes <= 16) {
                quint64 a, b;
                std::memcpy(&a, from, 8);
                std::memcpy(&b, from + bytes - 8, 8);
                std::memcpy(to, &a, 8);
                std::memcpy(to + bytes - 8, &b, 8);
            } else if (bytes >= 4 && bytes < 8) {
                quint32 a, b;
                std::memcpy(&a, from, 4);
                std::memcpy(&b, from + bytes - 4, 4);
                std::memcpy(to, &a, 4);
                std::memcpy(to + bytes - 4, &b, 4);
            } else if (bytes > 32) {
                std::memcpy(to, from, bytes);
            } else {
                for (size_t i = 0; i < n; ++i)
                    d[i] = p[i];
            }
        }
        void Reserve(size_t n) {
            const size_t capacity = std::max({FCapacity * 2, n, (size_t(1) << 17) / sizeof(T)});
            void *data = std::realloc(FData, capacity * sizeof(T));
            if (!data)
                throw std::bad_alloc();
            FData = static_cast<T *>(data);
            FCapacity = capacity;
        }
        T *FData = nullptr;
        size_t FSize = 0;
        size_t FCapacity = 0;
    };
    // The caller hands over the texts as they are (UTF-16); the writer encodes them.
    struct TBatch {
        // The values of the rows appended; while the batch is filled, then those of the row
        // being made.
        TRoom<TValue> Values;
        TRoom<char16_t> Chars;
        TRoom<char> Bytes;
        int Rows = 0;
        qint64 First = 0; // rows appended before the batch
        // The texts of the rows appended end here; those after it are of the row being made.
        size_t RowStart = 0;
        void Clear() {
            Values.clear();
            Chars.clear();
            Bytes.clear();
            Rows = 0;
            RowStart = 0;
        }
        // Chars of the texts to UTF-8 in Bytes, the values pointed there. Bytes is never
        // without room, so that an empty text is bound as one, not as NULL.
        void Encode() {
            Bytes.Resize(std::max<size_t>(Chars.size() * 3, 1));
            char *const start = Bytes.data();
            char *d = start;
            for (TValue &v : Values) {
                if (v.Kind != TBound::Text)
                    continue;
                char *const at = d;
                d = EncodeUtf8(Chars.data() + v.Offset, v.Size, d);
                v.Offset = size_t(at - start);
                v.Size = int(d - at);
            }
            Bytes.Truncate(size_t(d - start));
        }
    };

    TSqliteWriter(sqlite3 *handle, sqlite3_stmt *single, sqlite3_stmt *many, int columns,
                  int manyRows)
        : FHandle(handle), FSingle(single), FMany(many), FColumns(columns), FManyRows(manyRows),
          FFilling(std::make_unique<TBatch>()) {
        FSingleHeld.resize(size_t(columns), Unknown());
        if (many)
            FManyHeld.resize(size_t(columns) * size_t(manyRows), Unknown());
        NewRow(*FFilling);
#ifdef __linux__
        const char *file = sqlite3_db_filename(handle, "main");
        if (file && *file)
            FFile = ::open(file, O_RDONLY | O_CLOEXEC);
#endif
    }
    ~TSqliteWriter() {
        Stop();
        if (FMany)
            sqlite3_finalize(FMany);
#ifdef __linux__
        if (FFile >= 0)
            ::close(FFile);
#endif
    }

    TBatch &Filling() {
        return *FFilling;
    }
    // A value of the row being made (NULL until set).
    TValue &Value(int column) {
        return FRow[column];
    }
    void SetText(int column, const char16_t *p, size_t n) {
        TValue &v = FRow[column];
        v.Kind = TBound::Text;
        v.Offset = FFilling->Chars.size();
        v.Size = int(n);
        FFilling->Chars.Append(p, n);
    }
    // The row being made joins the batch; the next one begins NULL. The rows of the batch.
    int EndRow() {
        TBatch &b = *FFilling;
        ++b.Rows;
        b.RowStart = b.Chars.size();
        NewRow(b);
        return b.Rows;
    }

    // Queues the rows of the batch being filled (waiting while two are queued already); the
    // next one follows nextFirst rows, and the row being made goes on in it. Dropped after a
    // failure.
    void Send(qint64 nextFirst) {
        TBatch &f = *FFilling;
        const size_t rowAt = size_t(f.Rows) * size_t(FColumns);
        FCarry.assign(f.Values.data() + rowAt, f.Values.end());
        f.Values.Truncate(rowAt);
        FTail.clear();
        FTail.Append(f.Chars.data() + f.RowStart, f.Chars.size() - f.RowStart);
        f.Chars.Truncate(f.RowStart);
        for (TValue &v : FCarry)
            if (v.Kind == TBound::Text)
                v.Offset -= f.RowStart;
        std::unique_ptr<TBatch> next;
        {
            std::unique_lock<std::mutex> lock(FMutex);
            if (!FThread.joinable() && !FFailed && !FStopping)
                FThread = std::thread([this] { Run(); });
            FRoom.wait(lock, [this] { return FQueue.size() < 2 || FFailed || FStopping; });
            if (FFailed || FStopping) {
                f.Clear();
                f.First = nextFirst;
                Carry(f);
                return;
            }
            FQueue.push_back(std::move(FFilling));
            if (!FSpare.empty()) {
                next = std::move(FSpare.back());
                FSpare.pop_back();
            }
        }
        FWork.notify_one();
        FFilling = next ? std::move(next) : std::make_unique<TBatch>();
        FFilling->Clear();
        FFilling->First = nextFirst;
        Carry(*FFilling);
    }

    // Until every queued batch is written or dropped.
    void Wait() {
        std::unique_lock<std::mutex> lock(FMutex);
        FIdle.wait(lock, [this] { return FQueue.empty() && !FBusy; });
    }

    // The queued batches are dropped, the one being written ends, and so does the thread.
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FStopping = true;
            FQueue.clear();
        }
        FWork.notify_one();
        FRoom.notify_all();
        if (FThread.joinable())
            FThread.join();
    }

    // Rows in the table so far, counted from the appender's first: those of the batches
    // written, and after a failure those before the refused row.
    qint64 Written() const {
        return FWritten.load(std::memory_order_acquire);
    }
    // Read at every row: no lock taken.
    bool Failed() const {
        return FFailed.load(std::memory_order_acquire);
    }
    // The failure: its text (naming the row) and the driver's code.
    QString Error() const {
        std::lock_guard<std::mutex> lock(FMutex);
        return FError;
    }
    int ErrorCode() const {
        std::lock_guard<std::mutex> lock(FMutex);
        return FErrorCode;
    }

private:
    static TValue Unknown() {
        TValue v{};
        v.Size = -1;
        return v;
    }
    void NewRow(TBatch &b) {
        const size_t at = b.Values.size();
        b.Values.Resize(at + size_t(FColumns));
        FRow = b.Values.data() + at;
        for (int c = 0; c < FColumns; ++c) {
            FRow[c].Size = 0;
            FRow[c].Kind = TBound::Null;
        }
    }
    // The row being made and its texts (FCarry, FTail) into an empty batch.
    void Carry(TBatch &b) {
        b.Chars.Append(FTail.data(), FTail.size());
        b.Values.clear();
        b.Values.Append(FCarry.data(), FCarry.size());
        FRow = b.Values.data();
    }

    void Run() {
        std::unique_lock<std::mutex> lock(FMutex);
        for (;;) {
            FWork.wait(lock, [this] { return FStopping || !FQueue.empty(); });
            if (FStopping)
                break;
            std::unique_ptr<TBatch> batch = std::move(FQueue.front());
            FQueue.pop_front();
            FBusy = true;
            lock.unlock();
            QString error;
            int code = 0;
            const bool ok = Write(*batch, error, code);
            if (ok) {
                FWritten.store(batch->First + batch->Rows, std::memory_order_release);
                Written(*batch);
            }
            lock.lock();
            FBusy = false;
            batch->Clear();
            FSpare.push_back(std::move(batch));
            if (!ok && !FFailed) {
                FError = error;
                FErrorCode = code;
                FFailed.store(true, std::memory_order_release);
                FQueue.clear();
            }
            FRoom.notify_all();
            if (FQueue.empty())
                FIdle.notify_all();
        }
        FBusy = false;
        FIdle.notify_all();
    }

    // Whether n bytes at a and b are the same; short runs (most texts) compared in place, in
    // two overlapping reads.
    static bool SameBytes(const char *a, const char *b, size_t n) {
        if (n >= 8 && n <= 16) {
            quint64 x0, x1, y0, y1;
            std::memcpy(&x0, a, 8);
            std::memcpy(&y0, b, 8);
            std::memcpy(&x1, a + n - 8, 8);
            std::memcpy(&y1, b + n - 8, 8);
            return ((x0 ^ y0) | (x1 ^ y1)) == 0;
        }
        if (n >= 4 && n < 8) {
            quint32 x0, x1, y0, y1;
            std::memcpy(&x0, a, 4);
            std::memcpy(&y0, b, 4);
            std::memcpy(&x1, a + n - 4, 4);
            std::memcpy(&y1, b + n - 4, 4);
            return ((x0 ^ y0) | (x1 ^ y1)) == 0;
        }
        if (n < 4) {
            for (size_t i = 0; i < n; ++i)
                if (a[i] != b[i])
                    return false;
            return true;
        }
        return std::memcmp(a, b, n) == 0;
    }

    // Whether a parameter holding h holds v: texts are compared in this batch's bytes.
    static bool Holds(const TValue &h, const TValue &v, const TBatch &b) {
        if (h.Size < 0 || h.Kind != v.Kind)
            return false;
        switch (v.Kind) {
        case TBound::Text:
            return h.Size == v.Size &&
                   (h.Offset == v.Offset || SameBytes(b.Bytes.data() + h.Offset,
                                                      b.Bytes.data() + v.Offset, size_t(v.Size)));
        case TBound::Number:
            return h.Int == v.Int;
        case TBound::Float:
            return std::memcmp(&h.Float, &v.Float, sizeof(double)) == 0;
        default:
            return true;
        }
    }

    // held: what the statement's parameters hold.
    bool Bind(sqlite3_stmt *stmt, std::vector<TValue> &held, const TBatch &b, int row, int rows) {
        const TValue *v = b.Values.data() + size_t(row) * size_t(FColumns);
        TValue *h = held.data();
        const int n = rows * FColumns;
        for (int i = 0; i < n; ++i, ++v, ++h) {
            if (Holds(*h, *v, b))
                continue;
            int rc;
            switch (v->Kind) {
            case TBound::Text:
                rc = sqlite3_bind_text(stmt, i + 1, b.Bytes.data() + v->Offset, v->Size,
                                       SQLITE_STATIC);
                break;
            case TBound::Number:
                rc = sqlite3_bind_int64(stmt, i + 1, v->Int);
                break;
            case TBound::Float:
                rc = sqlite3_bind_double(stmt, i + 1, v->Float);
                break;
            default:
                rc = sqlite3_bind_null(stmt, i + 1);
            }
            if (rc != SQLITE_OK) {
                h->Size = -1;
                return false;
            }
            *h = *v;
        }
        return true;
    }

    bool Step(sqlite3_stmt *stmt) {
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE;
    }

    bool Write(TBatch &b, QString &error, int &code) {
        b.Encode();
        // The texts bound from the batch before are in bytes of its own.
        for (std::vector<TValue> *held : {&FSingleHeld, &FManyHeld})
            for (TValue &h : *held)
                if (h.Kind == TBound::Text)
                    h.Size = -1;
        int row = 0;
        if (FMany) {
            while (b.Rows - row >= FManyRows) {
                if (!Bind(FMany, FManyHeld, b, row, FManyRows) || !Step(FMany))
                    break;
                row += FManyRows;
            }
        }
        for (; row < b.Rows; ++row) {
            if (Bind(FSingle, FSingleHeld, b, row, 1) && Step(FSingle))
                continue;
            code = sqlite3_extended_errcode(FHandle);
            FWritten.store(b.First + row, std::memory_order_release);
            error = QStringLiteral("запись %1: ").arg(b.First + row + 1) +
                    QString::fromUtf8(sqlite3_errmsg(FHandle));
            return false;
        }
        return true;
    }

    // Every few megabytes of rows, the pages SQLite has handed to the system are sent to the
    // disk (once those sent the time before are there): the sync of the commit then finds
    // little left to write.
    void Written(const TBatch &b) {
#ifdef __linux__
        FUnsynced += b.Bytes.size() + b.Values.size() * sizeof(TValue);
        if (FFile < 0 || FUnsynced < WritebackBytes)
            return;
        FUnsynced = 0;
        ::sync_file_range(FFile, 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE);
#else
        Q_UNUSED(b);
#endif
    }
    static constexpr size_t WritebackBytes = size_t(8) << 20;

    // Set at the start: read by both threads.
    sqlite3 *FHandle;
    sqlite3_stmt *FSingle;
    sqlite3_stmt *FMany;
    const int FColumns;
    const int FManyRows;
    // The caller's thread only, apart from the others: it changes at every row.
    alignas(64) std::unique_ptr<TBatch> FFilling;
    TValue *FRow = nullptr; // the row being made, at the end of FFilling's values
    // The row being made on its way to the next batch.
    std::vector<TValue> FCarry;
    TRoom<char16_t> FTail;
    // The writer's thread only: what the parameters of each statement hold.
    alignas(64) std::vector<TValue> FSingleHeld, FManyHeld;
    int FFile = -1;
    size_t FUnsynced = 0;
    // Under the lock.
    alignas(64) mutable std::mutex FMutex;
    std::condition_variable FWork, FRoom, FIdle;
    std::deque<std::unique_ptr<TBatch>> FQueue;
    std::vector<std::unique_ptr<TBatch>> FSpare;
    bool FBusy = false;
    bool FStopping = false;
    std::atomic<bool> FFailed{false}; // set once FError holds the failure
    std::atomic<qint64> FWritten{0};
    QString FError;
    int FErrorCode = 0;
    std::thread FThread;
};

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
    connection->AddAppender(this);
}

TTableAppender::~TTableAppender() {
    // Rows appended in an outer transaction stay there, also those still to be written.
    if (FWriter && !FClosed && !FFinished && !FOwnTransaction) {
        try {
            Flush();
        } catch (...) {
        }
    }
    StopWriter();
    if (FStmt)
        sqlite3_finalize(FStmt);
    if (!FConnection)
        return;
    FConnection->RemoveAppender(this);
    if (FClosed)
        return;
    // Rows appended in an outer transaction stay there, as they do on SQLite.
    if (FSavepoint && !FFinished) {
        try {
            Flush();
        } catch (...) {
        }
    }
    FConnection->ClearPendingResult(this);
    if (FCopy && FCopy->IsOpen())
        FCopy->End("abandoned");
    FCopy.reset();
    FQuery.reset();
    try {
        if (FSavepoint)
            FConnection->CommitTrans();
        else if (FOwnTransaction && !FFinished)
            FConnection->RollbackTrans();
    } catch (...) {
    }
}

QString TTableAppender::Message(const QString &detail) const {
    return QStringLiteral("Ошибка добавления записи в \"%1\": %2\r\n%3")
        .arg(FTable, detail, Copying() ? FCopySql : FSql);
}

void TTableAppender::ConnectionClosing() {
    StopWriter();
    if (FStmt) {
        sqlite3_finalize(FStmt);
        FStmt = nullptr;
    }
    if (FCopy && FCopy->IsOpen())
        FCopy->End("abandoned");
    FCopy.reset();
    FQuery.reset();
    FSavepoint = false;
    FOwnTransaction = false;
    FClosed = true;
}

void TTableAppender::CheckOpen() const {
    if (FClosed)
        RaiseDbError(
            QStringLiteral("Добавление в \"%1\" прервано: соединение с базой данных закрыто")
                .arg(FTable));
}

void TTableAppender::Abandon() {
    // Background rows: those the writer had written before it failed.
    if (FWriter && FKept < 0)
        FKept = FWriter->Written();
    StopWriter();
    if (FStmt) {
        sqlite3_finalize(FStmt);
        FStmt = nullptr;
    }
    FConnection->ClearPendingResult(this);
    if (FCopy && FCopy->IsOpen())
        FCopy->End("abandoned");
    // A failed appender takes no more rows: its statement is gone.
    const bool rollback = FOwnTransaction && !FFinished;
    if (FKept < 0)
        FKept = Copying() ? FChunkFirst : FCount;
    if (rollback)
        FKept = 0;
    FFinished = true;
    if (rollback) {
        try {
            FConnection->RollbackTrans();
        } catch (...) {
        }
    }
}

void TTableAppender::Fail(const QString &detail, TDbErrorKind kind) {
    Abandon();
    RaiseDbError(Message(detail), kind);
}

void TTableAppender::ColumnOutOfRange(int column) const {
    RaiseDbError(QStringLiteral("Столбец %1 вне диапазона").arg(column));
}

void TTableAppender::CheckBind(int rc) {
    if (rc != SQLITE_OK)
        Fail(QString::fromUtf8(sqlite3_errstr(rc)));
}

namespace {

// UTF-16 to UTF-8 into a buffer that keeps its capacity; a lone surrogate becomes U+FFFD.
void EncodeUtf8(QStringView value, QByteArray &out) {
    out.resize(value.size() * 3);
    char *const start = out.data();
    out.resize(EncodeUtf8(value.utf16(), value.size(), start) - start);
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
    if (FWriter) {
        FWriter->Value(column).Kind = TBound::Null;
    } else if (FStmt) {
        CheckBind(sqlite3_bind_null(FStmt, column + 1));
        FParams[size_t(column)].Bound = TBound::Null;
        Mark(FParams[size_t(column)]);
    } else if (Copying()) {
        TField &f = CopyField(column);
        f.Null = true;
        f.HasText = false;
    } else if (FQuery) {
        FValues[column] = QVariant();
    }
}

void TTableAppender::SetText(int column, const QString &value) {
    Check(column);
    if (FWriter) {
        SetText(column, QStringView(value));
    } else if (FStmt) {
        TParam &p = FParams[size_t(column)];
        if (p.Bound == TBound::Text && p.HasText &&
            (value.isSharedWith(p.Text) || value == p.Text)) {
            Mark(p);
            return;
        }
        SetText(column, QStringView(value));
        p.Text = value;
        p.HasText = true;
    } else if (Copying()) {
        TField &f = CopyField(column);
        if (!f.Null && f.HasText && (value.isSharedWith(f.Text) || value == f.Text))
            return;
        f.Bytes.clear();
        TPgCopy::AppendText(value, f.Bytes);
        f.Null = false;
        f.Text = value;
        f.HasText = true;
    } else if (FQuery) {
        FValues[column] = ServerText(value);
    }
}

void TTableAppender::SetText(int column, QStringView value) {
    Check(column);
    if (FWriter) {
        // Handed over as it is, into the batch being filled: the writer encodes it.
        FWriter->SetText(column, reinterpret_cast<const char16_t *>(value.utf16()),
                         size_t(value.size()));
        return;
    }
    SetTextNow(column, value);
}

// Out of line: the rows of the writer's thread, the most frequent, take the short way above.
Q_NEVER_INLINE void TTableAppender::SetTextNow(int column, QStringView value) {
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
    } else if (Copying()) {
        TField &f = CopyField(column);
        f.Bytes.clear();
        TPgCopy::AppendText(value, f.Bytes);
        f.Null = false;
        f.HasText = false;
    } else if (FQuery) {
        FValues[column] = ServerText(value.toString());
    }
}

void TTableAppender::SetInt(int column, qint64 value) {
    Check(column);
    if (FWriter) {
        TSqliteWriter::TValue &v = FWriter->Value(column);
        v.Kind = TBound::Number;
        v.Int = value;
    } else if (FStmt) {
        CheckBind(sqlite3_bind_int64(FStmt, column + 1, value));
        FParams[size_t(column)].Bound = TBound::Number;
        Mark(FParams[size_t(column)]);
    } else if (Copying()) {
        TField &f = CopyField(column);
        f.Bytes.clear();
        TPgCopy::AppendInt(value, f.Bytes);
        f.Null = false;
        f.HasText = false;
    } else if (FQuery) {
        FValues[column] = value;
    }
}

void TTableAppender::SetFloat(int column, double value) {
    Check(column);
    if (FWriter) {
        TSqliteWriter::TValue &v = FWriter->Value(column);
        v.Kind = TBound::Float;
        v.Float = value;
    } else if (FStmt) {
        CheckBind(sqlite3_bind_double(FStmt, column + 1, value));
        FParams[size_t(column)].Bound = TBound::Number;
        Mark(FParams[size_t(column)]);
    } else if (Copying()) {
        TField &f = CopyField(column);
        f.Bytes.clear();
        TPgCopy::AppendFloat(value, f.Bytes);
        f.Null = false;
        f.HasText = false;
    } else if (FQuery) {
        FValues[column] = value;
    }
}

void TTableAppender::SetValue(int column, const QVariant &value) {
    Check(column);
    if (!FStmt && !Copying()) {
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
    CheckOpen();
    RaiseDeferred();
    if (FFinished)
        RaiseDbError(QStringLiteral("Добавление в \"%1\" уже завершено").arg(FTable));
    if (FWriter) {
        AppendBackgroundRow();
        return;
    }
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
    } else if (Copying()) {
        AppendCopyRow();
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
                FKept = FCount - FPending.size();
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
    if (FCount > 0 || FFinished)
        return;
    FBatchRows = FQuery ? qMax(1, rows) : 1;
    FCopying = FBatchRows > 1;
    if (!FCopying)
        return;
    FFields.assign(size_t(FColumns.size()), TField());
    QStringList cols;
    for (const QString &c : FColumns)
        cols << TSqlDialect::Identifier(c);
    FCopySql =
        QStringLiteral("copy %1 (%2) from stdin").arg(FTable, cols.join(QStringLiteral(", ")));
    FCopy = std::make_unique<TPgCopy>(FConnection);
}

void TTableAppender::AppendCopyRow() {
    if (!FCopy->IsOpen())
        StartCopy();
    // The line: the fields separated by tabs, "\N" for NULL, then a line feed.
    const size_t n = FFields.size();
    qsizetype size = qsizetype(n);
    for (const TField &f : FFields)
        size += f.SetRow != FCount || f.Null ? 2 : qsizetype(f.Bytes.size());
    char *d = FChunk.Grow(size_t(size));
    for (size_t i = 0; i < n; ++i) {
        const TField &f = FFields[i];
        if (f.SetRow != FCount || f.Null) {
            *d++ = '\\';
            *d++ = 'N';
        } else if (!f.Bytes.empty()) {
            std::memcpy(d, f.Bytes.data(), f.Bytes.size());
            d += f.Bytes.size();
        }
        *d++ = i + 1 < n ? '\t' : '\n';
    }
    FLineEnds.push_back(qsizetype(FChunk.size()));
    ++FCount;
    // Handed over in pieces of some tens of kilobytes: the server works while rows are made.
    if (qsizetype(FChunk.size()) - FSent >= 64 * 1024) {
        const bool ok = FCopy->Put(FChunk.data() + FSent, qsizetype(FChunk.size()) - FSent);
        FSent = qsizetype(FChunk.size());
        if (!ok) {
            Flush();
            return;
        }
    }
    if (qsizetype(FLineEnds.size()) >= FBatchRows)
        Flush();
}

char *TTableAppender::TChunk::Grow(size_t n) {
    if (FSize + n > FCapacity) {
        const size_t capacity = std::max({FCapacity * 2, FSize + n, size_t(1) << 20});
        char *data = static_cast<char *>(std::realloc(FData, capacity));
        if (!data)
            throw std::bad_alloc();
        FData = data;
        FCapacity = capacity;
    }
    char *at = FData + FSize;
    FSize += n;
    return at;
}

void TTableAppender::StartCopy() {
    if (FSavepointDue) {
        FSavepointDue = false;
        FConnection->BeginTrans();
        FSavepoint = true;
    }
    TPgCopy::TResult error;
    if (!FCopy->Start(FCopySql, error))
        Fail(error.Message, ClassifyDbError(error.SqlState, error.Message));
    FCopyFirstLine = int(FLineEnds.size());
    FConnection->SetPendingResult(this, [this] { EndCopyForStatement(); });
}

bool TTableAppender::SendLines(int from, int to, QString &error) {
    if (from >= to)
        return true;
    const qsizetype start = from == 0 ? 0 : FLineEnds[size_t(from) - 1];
    const qsizetype end = FLineEnds[size_t(to) - 1];
    TPgCopy copy(FConnection);
    TPgCopy::TResult r;
    if (copy.Start(FCopySql, r)) {
        copy.Put(FChunk.data() + start, end - start);
        r = copy.End();
    }
    if (!r.Ok)
        error += QStringLiteral("\r\n") + r.Message;
    return r.Ok;
}

QString TTableAppender::EndCopy(TDbErrorKind &kind) {
    FConnection->ClearPendingResult(this);
    if (!FCopy->IsOpen())
        return QString();
    FCopy->Put(FChunk.data() + FSent, qsizetype(FChunk.size()) - FSent);
    FSent = qsizetype(FChunk.size());
    const TPgCopy::TResult r = FCopy->End();
    if (r.Ok)
        return QString();
    kind = ClassifyDbError(r.SqlState, r.Message);
    // The refused row of the chunk, when the server names it.
    const qint64 lines = qint64(FLineEnds.size());
    const int refused =
        r.Line > 0 && FCopyFirstLine + r.Line <= lines ? int(FCopyFirstLine + r.Line - 1) : -1;
    QString text = r.Message;
    // The rows of the chunk are gone unless the ones before the refused row go in again.
    FKept = FChunkFirst;
    if (FSavepoint) {
        // Back to the savepoint, then the rows before the refused one again.
        FSavepoint = false;
        try {
            FConnection->RollbackTrans();
            if (SendLines(0, qMax(refused, 0), text))
                FKept = FChunkFirst + qMax(refused, 0);
        } catch (const std::exception &e) {
            text += QStringLiteral("\r\n") + QString::fromUtf8(e.what());
        }
    }
    if (refused >= 0)
        text = QStringLiteral("запись %1: ").arg(FChunkFirst + refused + 1) + text;
    FChunk.clear();
    FLineEnds.clear();
    FSent = 0;
    Abandon();
    return Message(text);
}

void TTableAppender::EndCopyForStatement() {
    TDbErrorKind kind = TDbErrorKind::Other;
    QString error;
    try {
        error = EndCopy(kind);
        if (error.isEmpty()) {
            // The rows so far are kept: the statement that follows must not fall under the
            // savepoint a later refused row returns to, so a new one is set at the next copy.
            FChunk.clear();
            FLineEnds.clear();
            FSent = 0;
            FChunkFirst = FCount;
            if (FSavepoint) {
                FSavepoint = false;
                FSavepointDue = true;
                FConnection->CommitTrans();
            }
        }
    } catch (const std::exception &e) {
        error = Message(QString::fromUtf8(e.what()));
        Abandon();
    }
    if (!error.isEmpty() && FDeferred.isEmpty()) {
        FDeferred = error;
        FDeferredKind = kind;
    }
}

void TTableAppender::RaiseDeferred() {
    if (FDeferred.isEmpty())
        return;
    const QString message = std::move(FDeferred);
    FDeferred.clear();
    RaiseDbError(message, FDeferredKind);
}

qint64 TTableAppender::Kept() const {
    if (FKept >= 0)
        return FKept;
    if (FWriter)
        return FWriter->Written();
    return Copying() ? FChunkFirst : FCount;
}

void TTableAppender::Flush() {
    CheckOpen();
    RaiseDeferred();
    if (FWriter && !FFinished) {
        TDbErrorKind kind = TDbErrorKind::Other;
        const QString error = WaitForWriter(kind);
        if (!error.isEmpty())
            RaiseDbError(error, kind);
        return;
    }
    if (FFinished || !Copying() || FLineEnds.empty())
        return;
    TDbErrorKind kind = TDbErrorKind::Other;
    const QString error = EndCopy(kind);
    if (!error.isEmpty())
        RaiseDbError(error, kind);
    // The chunk is stored: the savepoint moves on past it.
    FChunk.clear();
    FLineEnds.clear();
    FSent = 0;
    FChunkFirst = FCount;
    if (FSavepoint) {
        FSavepoint = false;
        FConnection->CommitTrans();
        FConnection->BeginTrans();
        FSavepoint = true;
    }
}

bool TTableAppender::ExecRow(const QVector<QVariant> &values) {
    FConnection->FinishPendingResult();
    for (int i = 0; i < values.size(); ++i)
        FQuery->bindValue(i, values.at(i));
    return FQuery->exec();
}

void TTableAppender::Finish() {
    CheckOpen();
    RaiseDeferred();
    if (FFinished)
        return;
    Flush();
    StopWriter();
    if (FStmt) {
        sqlite3_finalize(FStmt);
        FStmt = nullptr;
    }
    FQuery.reset();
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

namespace Platform {

void TTableAppender::SetBackgroundRows(int rows) {
    // Values already set for the first row stay bound on the statement.
    if (FCount > 0 || FSetInRow > 0 || FFinished || FClosed || !FStmt || FWriter || rows <= 0 ||
        !sqlite3_threadsafe())
        return;
    sqlite3 *h = FConnection->SqliteHandle();
    if (!h)
        return;
    const int columns = int(FColumns.size());
    const int many =
        std::min({64, rows, sqlite3_limit(h, SQLITE_LIMIT_VARIABLE_NUMBER, -1) / columns});
    sqlite3_stmt *stmt = nullptr;
    if (many > 1) {
        const QString marks = FSql.mid(FSql.lastIndexOf(QStringLiteral(" values ")) + 8);
        QString sql = FSql;
        sql.reserve(FSql.size() + (marks.size() + 2) * (many - 1));
        for (int i = 1; i < many; ++i)
            sql += QStringLiteral(", ") + marks;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &stmt, nullptr) !=
            SQLITE_OK) {
            sqlite3_finalize(stmt);
            stmt = nullptr;
        }
    }
    FWriter = std::make_unique<TSqliteWriter>(h, FStmt, stmt, columns, stmt ? many : 1);
    FWriterRows = rows;
}

void TTableAppender::AppendBackgroundRow() {
    if (FWriter->Failed()) {
        TDbErrorKind kind = TDbErrorKind::Other;
        const QString error = WaitForWriter(kind);
        RaiseDbError(error, kind);
    }
    ++FCount;
    if (FWriter->EndRow() < FWriterRows)
        return;
    FWriter->Send(FCount);
    if (!FWriterHook) {
        // Another statement of the connection waits for the rows appended before it.
        FWriterHook = true;
        FConnection->SetPendingResult(this, [this] {
            FWriterHook = false;
            TDbErrorKind kind = TDbErrorKind::Other;
            const QString error = WaitForWriter(kind);
            if (!error.isEmpty() && FDeferred.isEmpty()) {
                FDeferred = error;
                FDeferredKind = kind;
            }
        });
    }
}

QString TTableAppender::WaitForWriter(TDbErrorKind &kind) {
    if (FWriterHook) {
        FWriterHook = false;
        FConnection->ClearPendingResult(this);
    }
    if (!FWriter)
        return QString();
    if (FWriter->Filling().Rows > 0)
        FWriter->Send(FCount);
    FWriter->Wait();
    if (!FWriter->Failed())
        return QString();
    const QString text = FWriter->Error();
    kind = ClassifyDbError(QString::number(FWriter->ErrorCode()), text);
    Abandon();
    return Message(text);
}

void TTableAppender::StopWriter() {
    if (FWriterHook) {
        FWriterHook = false;
        if (FConnection)
            FConnection->ClearPendingResult(this);
    }
    FWriter.reset();
}

} // namespace Platform
