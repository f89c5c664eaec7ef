/*
 * Runs SQL through QtSql and presents the result as a dataset with a current row, typed field
 * reads, search, filtering and editing. Open takes one of two paths: a client cursor copies the
 * whole result into a list of values addressed by cell numbers, while a server cursor reads row by
 * row from the live query or from a buffer that took over its rest. Stepping backwards, searching,
 * filtering and editing need the client cursor. Edits gather in a row buffer and reach the table
 * at Post, which moving to another row triggers by itself; Close resets the result and the editing
 * state.
 */
#include "query.h"

#include "connection.h"
#include "dberror.h"
#include "dialect.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>

#include <functional>

#include <vector>

namespace Platform {

// TField

QString TField::FieldName() const {
    return FQuery->FieldNames().value(FIndex);
}

// A field holds the query and a column index, not a value, so each read gives the value of the row
// current at that moment. The field must not be used after its query is gone.
QVariant TField::Value() const {
    return FQuery->ValueAt(FIndex);
}

bool TField::IsNull() const {
    return Value().isNull();
}

QString TField::AsString() const {
    const QVariant v = Value();
    return v.isNull() ? QString() : v.toString();
}

// NULL reads as 0. A text is trimmed and must be a whole number: " 42 " gives 42, while "4.2" or
// an empty text raises EConvertError.
qint64 TField::AsInt64() const {
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 r = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw Rtl::EConvertError(
                QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
        return r;
    }
    // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
    if (v.typeId() == QMetaType::Double)
        return qint64(v.toDouble());
    return v.toLongLong();
}

int TField::AsInteger() const {
    return int(AsInt64());
}

// NULL reads as 0, and a text that is not a number, the empty one included, raises EConvertError
// instead of passing as 0.
double TField::AsFloat() const {
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double r = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw Rtl::EConvertError(
                QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
        return r;
    }
    return v.toDouble();
}

Rtl::Currency TField::AsCurrency() const {
    const QVariant v = Value();
    if (v.isNull())
        return Rtl::Currency();
    // Integers go in as whole units without a detour through double, which could not hold each
    // value above 2^53 exactly.
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return Rtl::Currency::FromUnits(v.toLongLong());
    if (v.typeId() == QMetaType::QString) {
        Rtl::Currency c;
        if (!Rtl::Currency::TryParse(v.toString(), c))
            throw Rtl::EConvertError(
                QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
        return c;
    }
    return Rtl::Currency::FromDouble(v.toDouble());
}

// Of the texts, the empty one, "0" and "false" in any letter case read as false, the others as
// true. NULL reads as false.
bool TField::AsBoolean() const {
    const QVariant v = Value();
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return !(s.isEmpty() || s == QLatin1String("0") ||
                 s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
    }
    return v.toLongLong() != 0;
}

void TField::SetValue(const QVariant &value) const {
    FQuery->SetFieldValue(FIndex, value);
}

// TADOQuery

TADOQuery::TADOQuery(TADOConnection *connection) : FConnection(connection) {}

// Close also withdraws the callback a streaming query left with its connection; without that the
// connection could call into a destroyed object.
TADOQuery::~TADOQuery() {
    Close();
}

// The result is closed while the old connection is still set, since a live cursor belongs to it.
void TADOQuery::SetConnection(TADOConnection *connection) {
    Close();
    FConnection = connection;
}

// Keeps the statement as lines and drops the carriage return at a line's end, so "a\r\nb" is
// stored as "a" and "b". A new text closes the result of the old one.
void TADOQuery::SetSQL(const QString &text) {
    Close();
    FSQL = text.split(QLatin1Char('\n'));
    for (QString &l : FSQL)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
}

void TADOQuery::ClearParameters() {
    FParams.clear();
}

// An empty name marks a parameter bound by its position; the values are bound in the order they
// were added.
void TADOQuery::AddParameter(const QVariant &value) {
    FParams.append({QString(), value});
}

// Names are kept with the leading colon, so "id" and ":id" set the same parameter. A known name
// gets the new value in place, and an unknown one is appended.
void TADOQuery::SetParameter(const QString &name, const QVariant &value) {
    const QString key = name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
    for (auto &p : FParams)
        if (p.first == key) {
            p.second = value;
            return;
        }
    FParams.append({key, value});
}

void TADOQuery::SetCurrencyParameter(const QString &name, Rtl::Currency value) {
    SetParameter(name, QVariant(value.ToDouble()));
}

// Runs the statement with the stored parameters and turns both kinds of failure into exceptions.
// Only a failure at execution is classified by the driver's error code; one at preparation is an
// error in the SQL itself.
void TADOQuery::Exec(QSqlQuery &q, const QString &sql) {
    switch (FConnection->ExecStatement(q, sql, FParams)) {
    case TADOConnection::TExecResult::PrepareFailed:
        RaiseDbError(
            QStringLiteral("Ошибка в SQL-выражении: %1\r\n%2").arg(q.lastError().text(), sql));
    case TADOConnection::TExecResult::ExecFailed:
        RaiseDbError(QStringLiteral("Ошибка выполнения SQL-выражения: %1\r\n%2")
                         .arg(q.lastError().text(), sql),
                     ClassifyDbError(q.lastError().nativeErrorCode(), q.lastError().text()));
    case TADOConnection::TExecResult::Ok:
        break;
    }
}

// Closes the earlier result, runs the statement and fills the names, then either loads all rows or
// keeps the live query. The SQL, the parameters and the filter settings survive Close, so opening
// again repeats the same query with its current parameters.
void TADOQuery::Open() {
    if (!FConnection)
        RaiseDbError(QStringLiteral("Запрос не связан с соединением"));
    Close();
    // A filter works on row numbers of the rows in memory, which a server cursor does not have.
    if (FFiltered && FLocation != TCursorLocation::clUseClient)
        RaiseDbError(QStringLiteral("Filtered: операция требует клиентского курсора"));
    const QString sql = SQLText();
    FConnection->Prepare();
    auto q = std::make_unique<QSqlQuery>(FConnection->Database());
    // The PostgreSQL driver streams a forward-only result and drops its rest when another
    // statement runs on the connection; there the whole result is read at once unless the
    // connection reads the rest before its next statement (a savepoint of a transaction
    // would run right after this statement, so not then).
    const bool server = FConnection->Driver() == TDbDriver::PostgreSQL;
    const bool stream = server && FStreamResult && FLocation == TCursorLocation::clUseServer &&
                        !FConnection->InTransaction();
    q->setForwardOnly(!server || stream);
    Exec(*q, sql);
    const QSqlRecord rec = q->record();
    FNames.clear();
    for (int i = 0; i < rec.count(); ++i) {
        FNames << rec.fieldName(i);
        // Names are looked up in lower case. When a result has two columns of the same name, the
        // first one keeps it, and the second is reachable by index.
        const QString key = rec.fieldName(i).toLower();
        if (!FNameIndex.contains(key))
            FNameIndex.insert(key, i);
    }
    if (FLocation == TCursorLocation::clUseClient) {
        const int n = int(FNames.size());
        FValues.clear();
        FCells.clear();
        FRowCount = 0;
        // A cell is the number of its value. The values that repeat in a column (NULLs,
        // types, flags, departments, small numbers) are kept once; a column with many
        // different values stops being pooled.
        constexpr qsizetype PoolLimit = 1024;
        // Maps the values already seen in one column to their numbers in FValues. Texts and
        // integers have maps of their own, and NULL is kept apart together with its type.
        struct TColumnPool {
            bool Pooled = true;
            QHash<QString, quint32> Texts;
            QHash<qlonglong, quint32> Numbers;
            int NullType = -1;
            quint32 Null = 0;
        };
        std::vector<TColumnPool> pools(static_cast<size_t>(n));
        auto append = [&](QVariant &&v) {
            FValues.append(std::move(v));
            return quint32(FValues.size() - 1);
        };
        // A text equal to the one of the column before in the same row (a key read twice, a
        // number and its copy) shares that value.
        auto appendText = [&](QVariant &&v, int column) {
            // The last cell pushed belongs to the previous column of the same row, because cells
            // are stored column by column within a row; column 0 has no such neighbour. Types and
            // nullness must match too, so that sharing does not change what the field returns.
            if (column > 0 && v.metaType().id() == QMetaType::QString) {
                const quint32 before = FCells.back();
                const QVariant &b = FValues.at(before);
                if (b.metaType() == v.metaType() && !b.isNull() &&
                    *static_cast<const QString *>(b.constData()) ==
                        *static_cast<const QString *>(v.constData()))
                    return before;
            }
            return append(std::move(v));
        };
        while (q->next()) {
            for (int i = 0; i < n; ++i) {
                QVariant v = q->value(i);
                TColumnPool &pool = pools[size_t(i)];
                const int type = v.metaType().id();
                quint32 cell = 0;
                if (v.isNull()) {
                    // A NULL carries the type of its column, so the shared one is reused only
                    // while that type stays the same.
                    if (pool.NullType != type) {
                        pool.NullType = type;
                        pool.Null = append(std::move(v));
                    }
                    cell = pool.Null;
                } else if (pool.Pooled &&
                           (type == QMetaType::QString || type == QMetaType::LongLong)) {
                    const bool text = type == QMetaType::QString;
                    const qlonglong number = text ? 0 : v.toLongLong();
                    // The key is taken before v is moved into the value list; afterwards v no
                    // longer holds the text.
                    const QString key = text ? v.toString() : QString();
                    const auto textHit = text ? pool.Texts.constFind(key) : pool.Texts.constEnd();
                    const auto numberHit =
                        text ? pool.Numbers.constEnd() : pool.Numbers.constFind(number);
                    if (text && key.isEmpty()) {
                        cell = append(std::move(v)); // a null text and an empty one differ
                    } else if (text && textHit != pool.Texts.constEnd()) {
                        cell = *textHit;
                    } else if (!text && numberHit != pool.Numbers.constEnd()) {
                        cell = *numberHit;
                    } else {
                        cell = appendText(std::move(v), i);
                        // The first 1024 different values of a column are remembered. The next new
                        // one is still stored, but ends pooling for the column and frees its maps.
                        // Cells already numbered stay valid, because FValues keeps its order.
                        if (pool.Texts.size() + pool.Numbers.size() >= PoolLimit) {
                            pool.Pooled = false;
                            pool.Texts = {};
                            pool.Numbers = {};
                        } else if (text) {
                            pool.Texts.insert(key, cell);
                        } else {
                            pool.Numbers.insert(number, cell);
                        }
                    }
                } else {
                    cell = appendText(std::move(v), i);
                }
                FCells.push_back(cell);
            }
            ++FRowCount;
        }
        // next() returns false both at the end and on an error, so only lastError tells a complete
        // result from one cut short.
        if (q->lastError().isValid())
            RaiseDbError(
                QStringLiteral("Ошибка чтения данных: %1\r\n%2").arg(q->lastError().text(), sql));
        FValues.squeeze();
        FCells.shrink_to_fit();
        q->finish();
        FRow = 0;
        FBof = true;
    } else {
        // A server cursor is moved to its first row at once, so that Eof is right before the first
        // call of Next.
        FCursorValid = q->next();
        if (!FCursorValid && q->lastError().isValid())
            RaiseDbError(
                QStringLiteral("Ошибка чтения данных: %1\r\n%2").arg(q->lastError().text(), sql));
        FCursorRow = 0;
        FBof = true;
        FCursor = std::move(q);
        // The connection gets a callback that loads the remaining rows before another statement
        // would drop them. An empty result has nothing left to save and is not registered.
        if (stream && FCursorValid) {
            FStreaming = true;
            FStreamOn = FConnection;
            FConnection->SetPendingResult(this, [this] { ReadRest(); });
        }
    }
    // The dataset is marked active before the filter is applied, so the filter runs against a
    // result that is already complete, with its names and row count in place.
    FActive = true;
    FState = TDataSetState::dsBrowse;
    if (FLocation == TCursorLocation::clUseClient)
        ApplyFilter();
    FConnection->NotifyCommand(sql);
}

// Moves the current row and those after it from the live query into FRows, one value after
// another. The rows already passed are gone: after two calls of Next on a five-row result, FRows
// holds three rows and FRow starts at 0.
void TADOQuery::ReadRest() {
    if (!FStreaming)
        return;
    FStreaming = false;
    const int n = int(FNames.size());
    FRows.clear();
    FRowCount = 0;
    // The cursor already stands on a row, so the loop takes its values first and calls next()
    // afterwards; the other way round the current row would be lost.
    bool valid = FCursorValid;
    while (valid) {
        for (int i = 0; i < n; ++i)
            FRows.append(FCursor->value(i));
        ++FRowCount;
        valid = FCursor->next();
    }
    // The error is copied before the query is freed and raised only after the switch to the buffer
    // is done. The rows read up to then stay readable.
    const QSqlError error = FCursor->lastError();
    FCursor->finish();
    FCursor.reset();
    FBuffered = true;
    FRow = 0;
    FCursorValid = FRowCount > 0;
    if (error.isValid())
        RaiseDbError(QStringLiteral("Ошибка чтения данных: %1").arg(error.text()));
}

// May be called at any time, also on a query that is not open. The pending callback is withdrawn
// first, while FStreaming still tells that there is one. The SQL, the parameters and the filter
// text and flag are kept for the next Open.
void TADOQuery::Close() {
    if (FStreaming && FStreamOn)
        FStreamOn->ClearPendingResult(this);
    FStreaming = false;
    FBuffered = false;
    if (FCursor) {
        FCursor->finish();
        FCursor.reset();
    }
    FCursorValid = false;
    FValues.clear();
    FRows.clear();
    FCells = {};
    FRowCount = 0;
    FRow = 0;
    FNames.clear();
    FNameIndex.clear();
    FIndexes.clear();
    FActive = false;
    FState = TDataSetState::dsInactive;
    FBuffer.clear();
    FChanged.clear();
    // The table and key found for writing belong to the closed result; the next edit looks them up
    // again.
    FTarget.reset();
    FFilterOn = false;
    FView.clear();
}

// Runs a statement for its effect and returns the number of rows the driver reports, which is -1
// when it cannot tell.
int TADOQuery::ExecSQL() {
    if (!FConnection)
        RaiseDbError(QStringLiteral("Запрос не связан с соединением"));
    Close();
    const QString sql = SQLText();
    FConnection->Prepare();
    QSqlQuery q(FConnection->Database());
    Exec(q, sql);
    // Must be read before finish(), which makes the query inactive and the count unavailable.
    const int rows = q.numRowsAffected();
    q.finish();
    FConnection->NotifyCommand(sql);
    return rows;
}

void TADOQuery::RequireActive() const {
    if (!FActive)
        RaiseDbError(QStringLiteral("Запрос не открыт"));
}

// Guards the operations that need all rows in memory; the name passed in goes into the message.
void TADOQuery::RequireClient(const char *what) const {
    RequireActive();
    if (FLocation != TCursorLocation::clUseClient)
        RaiseDbError(
            QStringLiteral("%1: операция требует клиентского курсора").arg(QLatin1String(what)));
}

// A closed query counts as being at the end, so a read loop over it simply does not run. A new row
// that is not posted yet is a current row, even when the result is empty.
bool TADOQuery::Eof() const {
    if (!FActive)
        return true;
    if (FLocation == TCursorLocation::clUseClient)
        return FState != TDataSetState::dsInsert && FRow >= ViewCount();
    return !FCursorValid;
}

bool TADOQuery::Bof() const {
    return !FActive || FBof;
}

// Posts a pending edit before moving, so an error of that write surfaces here and the cursor stays
// where it was. On a client cursor FRow may reach ViewCount(), the position after the last row,
// but does not go past it.
void TADOQuery::Next() {
    RequireActive();
    CheckBrowseMode();
    FBof = false;
    if (FLocation == TCursorLocation::clUseClient) {
        if (FRow < ViewCount())
            ++FRow;
        return;
    }
    // FRow counts within the buffer, which begins in the middle of the result, while FCursorRow
    // goes on counting from the first row. First needs the latter to know that the start has been
    // left.
    if (FBuffered) {
        if (FCursorValid) {
            ++FRow;
            ++FCursorRow;
            FCursorValid = FRow < FRowCount;
        }
        return;
    }
    if (FCursorValid) {
        FCursorValid = FCursor->next();
        ++FCursorRow;
        // Once the last row has been passed nothing is left to rescue, so the connection is told
        // to forget this query.
        if (!FCursorValid && FStreaming) {
            FStreaming = false;
            if (FStreamOn)
                FStreamOn->ClearPendingResult(this);
        }
        if (!FCursorValid && FCursor->lastError().isValid())
            RaiseDbError(
                QStringLiteral("Ошибка чтения данных: %1").arg(FCursor->lastError().text()));
    }
}

void TADOQuery::First() {
    RequireActive();
    CheckBrowseMode();
    if (FLocation == TCursorLocation::clUseClient) {
        FRow = 0;
        FBof = true;
        return;
    }
    // A forward cursor cannot go back, so the statement is run again, unless the cursor still
    // stands on its first row. The new result may differ from the old one if the data has changed.
    if (FCursorRow != 0)
        Open();
}

// Bof turns true only when a step back is tried from the first row, not on arriving there, so a
// loop that runs backwards until Bof still handles row 0.
void TADOQuery::Prior() {
    RequireClient("Prior");
    CheckBrowseMode();
    if (FRow > 0)
        --FRow;
    else
        FBof = true;
}

void TADOQuery::Last() {
    RequireClient("Last");
    CheckBrowseMode();
    // An empty view leaves FRow at 0, which Eof then reports as the end.
    FRow = ViewCount() > 0 ? ViewCount() - 1 : 0;
    FBof = false;
}

// A server cursor does not know its length in advance and answers -1; a filtered client cursor
// counts just the rows in view.
int TADOQuery::RecordCount() const {
    if (!FActive)
        return 0;
    return FLocation == TCursorLocation::clUseClient ? ViewCount() : -1;
}

int TADOQuery::RecNo() const {
    if (!FActive || ViewCount() == 0)
        return 0;
    // Counts from 1. Past the end it gives the last row: with three rows and FRow at 3 the result
    // is min(3, 2) + 1 = 3.
    return qMin(FRow, ViewCount() - 1) + 1;
}

void TADOQuery::SetRecNo(int recNo) {
    RequireClient("RecNo");
    CheckBrowseMode();
    if (recNo < 1 || recNo > ViewCount())
        RaiseDbError(
            QStringLiteral("Номер записи %1 вне диапазона 1..%2").arg(recNo).arg(ViewCount()));
    FRow = recNo - 1;
}

// Finds the first row whose value, as text, equals the one wanted exactly, letter case included.
// NULL is not found. When there is no match the cursor stays on its row, but a pending edit has
// been posted by then.
bool TADOQuery::Locate(const QString &fieldName, const QVariant &value) {
    RequireClient("Locate");
    CheckBrowseMode();
    const int col = FieldByName(fieldName).Index();
    if (value.isNull())
        return false;
    const QString want = value.toString();
    // The index below holds rows of the whole result, some of which the filter may hide, so a
    // filtered view is searched position by position.
    if (FFilterOn) {
        for (int pos = 0; pos < ViewCount(); ++pos) {
            const QVariant &v = Cell(Phys(pos), col);
            if (!v.isNull() && v.toString() == want) {
                FRow = pos;
                FBof = false;
                return true;
            }
        }
        return false;
    }
    // The index of a column is built at the first search in it and reused for later ones. Storing,
    // inserting or deleting a row clears the indexes, because they hold row numbers and the old
    // texts.
    auto it = FIndexes.find(col);
    if (it == FIndexes.end()) {
        QHash<QString, int> index;
        index.reserve(FRowCount);
        // Walk backwards: insert replaces, so the first row of each value stays.
        for (int r = FRowCount - 1; r >= 0; --r) {
            const QVariant &v = Cell(r, col);
            if (!v.isNull())
                index.insert(v.toString(), r);
        }
        it = FIndexes.insert(col, index);
    }
    const auto found = it->constFind(want);
    if (found == it->constEnd())
        return false;
    FRow = found.value();
    FBof = false;
    return true;
}

int TADOQuery::FieldIndex(const QString &name) const {
    return FNameIndex.value(name.toLower(), -1);
}

TField TADOQuery::FieldByName(const QString &name) const {
    RequireActive();
    const int i = FieldIndex(name);
    if (i < 0)
        RaiseDbError(QStringLiteral("Field '%1' not found").arg(name));
    // A field can also write, so it needs a query that is not const, though looking it up changes
    // nothing.
    return TField(const_cast<TADOQuery *>(this), i);
}

TField TADOQuery::Fields(int index) const {
    RequireActive();
    if (index < 0 || index >= FNames.size())
        RaiseDbError(QStringLiteral("Field index %1 out of range").arg(index));
    return TField(const_cast<TADOQuery *>(this), index);
}

// The one place the field reads go through. A closed query, a bad index or a position past the end
// gives an empty variant, which the typed reads turn into 0 or an empty text.
QVariant TADOQuery::ValueAt(int index) const {
    if (!FActive || index < 0 || index >= FNames.size())
        return QVariant();
    if (FLocation == TCursorLocation::clUseClient) {
        // During an edit the fields show the row being written, not the stored one, which stays
        // untouched until Post succeeds.
        if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
            return FBuffer.at(index);
        if (FRow >= ViewCount())
            return QVariant();
        return Cell(Phys(FRow), index);
    }
    if (!FCursorValid)
        return QVariant();
    // The buffer is flat: with four columns, column 1 of buffered row 2 is entry 2 * 4 + 1 = 9.
    return FBuffered ? FRows.at(FRow * FNames.size() + index) : FCursor->value(index);
}

// Editing

namespace {

const char *const NotEditing = "Dataset not in edit or insert mode";
const char *const EmptyDataSet = "Cannot perform this operation on an empty dataset";
const char *const RowNotFound =
    "Row cannot be located for updating. Some values may have been changed since it was last "
    "read.";
const char *const TooManyRows =
    "Key column information is insufficient or incorrect. Too many rows were affected by "
    "update.";

// A token of a statement: words and quoted names (Name holds the name without its quotes),
// texts, single symbols; Depth counts the parentheses around it.
struct TSqlToken {
    enum TKind { Word, Quoted, Text, Symbol } Kind;
    QString Name;
    int Depth = 0;
    qsizetype Start = 0, End = 0;
};

// Splits a statement into tokens just far enough to find the table it reads; comments and blanks
// are dropped. Start and End give a token's place in the text, so the caller can cut out a name
// exactly as it was written.
std::vector<TSqlToken> SqlTokens(const QString &sql) {
    std::vector<TSqlToken> out;
    int depth = 0;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto closing = [&](QChar close, qsizetype from) {
        qsizetype j = from;
        QString name;
        while (j < n) {
            if (sql[j] == close) {
                // A doubled quote stands for one quote inside the text: 'it''s' becomes it's. A
                // closing bracket has no such form here and ends the name at once. Without a
                // closing mark the token runs to the end of the statement.
                if (close != QLatin1Char(']') && j + 1 < n && sql[j + 1] == close) {
                    name += close;
                    j += 2;
                    continue;
                }
                return std::make_pair(j + 1, name);
            }
            name += sql[j++];
        }
        return std::make_pair(n, name);
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype e = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = e < 0 ? n : e + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[') ||
                   c == QLatin1Char('`')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            const auto [e, name] = closing(close, i + 1);
            out.push_back(
                {c == QLatin1Char('\'') ? TSqlToken::Text : TSqlToken::Quoted, name, depth, i, e});
            i = e;
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$')) {
            qsizetype e = i;
            while (e < n && (sql[e].isLetterOrNumber() || sql[e] == QLatin1Char('_') ||
                             sql[e] == QLatin1Char('$')))
                ++e;
            out.push_back({TSqlToken::Word, sql.mid(i, e - i), depth, i, e});
            i = e;
        } else {
            // The depth drops before a closing parenthesis is stored and rises after an opening
            // one, so both carry the depth outside them. In "(a)" the depths are 0, 1, 0.
            if (c == QLatin1Char(')'))
                --depth;
            out.push_back({TSqlToken::Symbol, QString(c), depth, i, i + 1});
            if (c == QLatin1Char('('))
                ++depth;
            ++i;
        }
    }
    return out;
}

// Only bare words match, so a column quoted as "order" is not taken for the keyword.
bool IsWord(const TSqlToken &t, const char *word) {
    return t.Kind == TSqlToken::Word &&
           t.Name.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// The one table a "select ... from table [alias] [where ...] [order by ...]" reads: its text as
// written, its schema and name; the reason when the statement reads anything else.
QString OneTable(const QString &sql, QString *ref, QString *schema, QString *name) {
    const std::vector<TSqlToken> t = SqlTokens(sql);
    const QString many = QStringLiteral("запрос читает не одну таблицу");
    if (t.empty() || !IsWord(t[0], "select"))
        return QStringLiteral("это не запрос выборки");
    // Zero can mean "not found yet", since token 0 is known to be the word select.
    size_t from = 0;
    // Tokens inside parentheses are passed over: a subquery in the column list may have a from of
    // its own without making the result unwritable.
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].Depth != 0)
            continue;
        for (const char *w : {"union", "intersect", "except", "group", "having", "join", "distinct",
                              "window", "with"})
            if (IsWord(t[i], w))
                return many;
        if (IsWord(t[i], "from")) {
            if (from)
                return many;
            from = i;
        }
    }
    if (!from)
        return many;
    size_t i = from + 1;
    auto isName = [&](size_t k) {
        return k < t.size() && t[k].Depth == 0 &&
               (t[k].Kind == TSqlToken::Word || t[k].Kind == TSqlToken::Quoted);
    };
    if (!isName(i))
        return many;
    // For select id from main."Order List" o where id > 5 the text taken is main."Order List", the
    // schema is main and the name is Order List without quotes. The alias o is skipped further
    // down.
    const qsizetype start = t[i].Start;
    *name = t[i].Name;
    schema->clear();
    if (i + 2 < t.size() && t[i + 1].Kind == TSqlToken::Symbol &&
        t[i + 1].Name == QLatin1String(".") && isName(i + 2)) {
        *schema = *name;
        *name = t[i + 2].Name;
        i += 2;
    }
    *ref = sql.mid(start, t[i].End - start);
    ++i;
    // True where the table reference may end: at the end of the statement, at a semicolon or at a
    // clause that leaves each result row a row of the table. A comma is not among them, so a list
    // of tables is refused.
    auto ends = [&](size_t k) {
        if (k >= t.size())
            return true;
        if (t[k].Kind == TSqlToken::Symbol && t[k].Name == QLatin1String(";"))
            return true;
        for (const char *w : {"where", "order", "limit", "offset"})
            if (IsWord(t[k], w))
                return true;
        return false;
    };
    if (!ends(i)) {
        if (IsWord(t[i], "as"))
            ++i;
        if (!isName(i))
            return many;
        ++i;
    }
    return ends(i) ? QString() : many;
}

} // namespace

// What is known about writing the rows of the open result back to their table; worked out at the
// first edit and kept until Close.
struct TADOQuery::TWriteTarget {
    // Not empty: the rows cannot be written, for this reason.
    QString Error;
    // The table as the statement names it.
    QString Table;
    // Per field: the table's column it reads, empty when it is none.
    QStringList Columns;
    // The fields of the table's primary key; empty when the result does not hold all of them.
    QVector<int> Key;
};

// Finds the table behind the result, reads its columns and primary key from the database and ties
// the fields to them. A reason why the rows cannot be written is kept as well, so the check runs
// once for each opened result. A failure to read the columns raises and is not kept.
const TADOQuery::TWriteTarget &TADOQuery::WriteTarget() {
    if (FTarget)
        return *FTarget;
    auto t = std::make_unique<TWriteTarget>();
    QString schema, name;
    t->Error = OneTable(SQLText(), &t->Table, &schema, &name);
    if (t->Error.isEmpty()) {
        FConnection->Prepare();
        QSqlQuery q(FConnection->Database());
        TADOConnection::TBindings params;
        QString sql;
        // SQLite takes schema and table as separate names without quotes. PostgreSQL gets the
        // reference as it was written, because to_regclass parses quotes and schema itself and
        // gives NULL for an unknown table, which yields no rows.
        if (FConnection->Driver() == TDbDriver::SQLite) {
            sql = schema.isEmpty() ? QStringLiteral("select name, pk from pragma_table_info(?)")
                                   : QStringLiteral("select name, pk from pragma_table_info(?, ?)");
            params << qMakePair(QString(), QVariant(name));
            if (!schema.isEmpty())
                params << qMakePair(QString(), QVariant(schema));
        } else {
            sql = QStringLiteral(
                "select a.attname, coalesce(a.attnum = any(i.indkey), false) from pg_attribute a "
                "left join pg_index i on i.indrelid = a.attrelid and i.indisprimary "
                "where a.attrelid = to_regclass(cast(? as text)) and a.attnum > 0 and "
                "not a.attisdropped order by a.attnum");
            params << qMakePair(QString(), QVariant(t->Table));
        }
        if (FConnection->ExecStatement(q, sql, params) != TADOConnection::TExecResult::Ok)
            RaiseDbError(QStringLiteral("Не удалось прочитать столбцы таблицы %1: %2")
                             .arg(t->Table, q.lastError().text()));
        QHash<QString, QString> columns; // lower-cased name -> the table's spelling
        QStringList key;
        while (q.next()) {
            const QString c = q.value(0).toString();
            columns.insert(c.toLower(), c);
            // SQLite reports the column's position in the key (0 for none), PostgreSQL a boolean;
            // the test accepts both.
            if (q.value(1).toLongLong() != 0 || q.value(1).toBool())
                key << c;
        }
        q.finish();
        if (columns.isEmpty()) {
            t->Error = QStringLiteral("таблица %1 не найдена").arg(t->Table);
        } else {
            // Fields are matched to columns by name without regard to letter case, and the table's
            // own spelling is kept for the statements. A field without a match gets an empty entry
            // and cannot be written.
            for (const QString &f : FNames)
                t->Columns << columns.value(f.toLower());
            for (const QString &k : key) {
                const int i = int(t->Columns.indexOf(k));
                // A key with a part missing could match several rows, so it is dropped as a whole,
                // and rows are then found by all their values.
                if (i < 0) {
                    t->Key.clear();
                    break;
                }
                t->Key << i;
            }
        }
    }
    FTarget = std::move(t);
    return *FTarget;
}

TDataSetState TADOQuery::State() const {
    return FActive ? FState : TDataSetState::dsInactive;
}

void TADOQuery::RequireEditing() const {
    if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
        RaiseDbError(QLatin1String(NotEditing));
}

// Called before the cursor moves or the view changes, so that a pending edit is written rather
// than lost. If the write fails, its exception stops the move.
void TADOQuery::CheckBrowseMode() {
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        Post();
}

// Copies the current row into the buffer and starts editing it. A second call keeps the edit in
// progress, and on an empty view there is no row to change, so a new one is begun.
void TADOQuery::Edit() {
    RequireClient("Edit");
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert)
        return;
    if (ViewCount() == 0) {
        Insert();
        return;
    }
    const TWriteTarget &t = WriteTarget();
    if (!t.Error.isEmpty())
        RaiseDbError(QStringLiteral("Набор данных нельзя изменить: %1").arg(t.Error));
    // Past the end the last row is the one edited.
    if (FRow >= ViewCount())
        FRow = ViewCount() - 1;
    const int n = FieldCount(), row = Phys(FRow);
    FBuffer.resize(n);
    for (int i = 0; i < n; ++i)
        FBuffer[i] = Cell(row, i);
    FChanged.assign(size_t(n), false);
    FState = TDataSetState::dsEdit;
}

// Starts a row of NULLs in the buffer; nothing is stored until Post. The row will go before the
// current one, or after the last when the cursor is past the end.
void TADOQuery::Insert() {
    RequireClient("Insert");
    CheckBrowseMode();
    const TWriteTarget &t = WriteTarget();
    if (!t.Error.isEmpty())
        RaiseDbError(QStringLiteral("Набор данных нельзя изменить: %1").arg(t.Error));
    FBuffer = QVector<QVariant>(FieldCount());
    FChanged.assign(size_t(FieldCount()), false);
    FAppending = FRow >= ViewCount();
    FState = TDataSetState::dsInsert;
}

void TADOQuery::Append() {
    Insert();
    // Set after Insert, which may first post an earlier new row that still needs its own value of
    // this flag, and which then sets the flag from the cursor position.
    FAppending = true;
}

// Changes only the buffer and marks the field, since Post writes the marked fields alone. A field
// set to NULL is marked as well, so a new row then gets NULL there and not the column's default.
void TADOQuery::SetFieldValue(int index, const QVariant &value) {
    RequireActive();
    RequireEditing();
    if (index < 0 || index >= FieldCount())
        RaiseDbError(QStringLiteral("Field index %1 out of range").arg(index));
    // FTarget exists here, because the editing state is entered only after WriteTarget has been
    // asked.
    if (FTarget->Columns.value(index).isEmpty())
        RaiseDbError(QStringLiteral("Field '%1' cannot be modified").arg(FNames[index]));
    FBuffer[index] = value;
    FChanged[size_t(index)] = true;
}

// Builds the condition that finds a row by its stored values and adds their parameters in the same
// order. It uses the key if the result holds it, otherwise each table column once, even if the
// result shows it twice.
QString TADOQuery::RowCriteria(const QVector<QVariant> &row, TADOConnection::TBindings &params) {
    const TWriteTarget &t = *FTarget;
    QVector<int> fields = t.Key;
    if (fields.isEmpty())
        for (int i = 0; i < t.Columns.size(); ++i)
            if (!t.Columns[i].isEmpty() && !fields.contains(i) &&
                t.Columns.indexOf(t.Columns[i]) == i)
                fields << i;
    QStringList terms;
    for (const int i : fields) {
        const QString column = TSqlDialect::QuoteIdentifier(t.Columns[i]);
        // In SQL a comparison with NULL is not true, so "= ?" would fail to find such a row.
        if (row[i].isNull()) {
            terms << column + QStringLiteral(" is null");
        } else {
            terms << column + QStringLiteral(" = ?");
            params << qMakePair(QString(), row[i]);
        }
    }
    return terms.join(QStringLiteral(" and "));
}

// Runs a statement with its own bindings; those set for the query's SQL are left alone. The caller
// owns q and can read the affected rows or returned values from it.
void TADOQuery::RunWrite(const QString &sql, const TADOConnection::TBindings &params,
                         QSqlQuery &q) {
    FConnection->Prepare();
    switch (FConnection->ExecStatement(q, sql, params)) {
    case TADOConnection::TExecResult::PrepareFailed:
        RaiseDbError(
            QStringLiteral("Ошибка в SQL-выражении: %1\r\n%2").arg(q.lastError().text(), sql));
    case TADOConnection::TExecResult::ExecFailed:
        RaiseDbError(QStringLiteral("Ошибка выполнения SQL-выражения: %1\r\n%2")
                         .arg(q.lastError().text(), sql),
                     ClassifyDbError(q.lastError().nativeErrorCode(), q.lastError().text()));
    case TADOConnection::TExecResult::Ok:
        break;
    }
}

// The stored row of values, when no key finds it: exactly one row must have them.
static void RequireOneRow(TADOConnection *connection, const QString &table, const QString &where,
                          const TADOConnection::TBindings &params) {
    // Counting comes before the write, since without a key an update or delete would change each
    // row that has the same values.
    QSqlQuery q(connection->Database());
    const QString sql = QStringLiteral("select count(*) from %1 where %2").arg(table, where);
    if (connection->ExecStatement(q, sql, params) != TADOConnection::TExecResult::Ok || !q.next())
        RaiseDbError(QStringLiteral("Ошибка выполнения SQL-выражения: %1\r\n%2")
                         .arg(q.lastError().text(), sql));
    const qint64 n = q.value(0).toLongLong();
    q.finish();
    if (n == 0)
        RaiseDbError(QLatin1String(RowNotFound));
    if (n > 1)
        RaiseDbError(QLatin1String(TooManyRows));
}

// Points the cells of a row at newly appended values. The old values are not overwritten, because
// pooling lets other cells share the same number, and changing one in place would alter those rows
// too.
void TADOQuery::StoreRow(int row, const QVector<QVariant> &values) {
    const size_t n = size_t(FNames.size());
    for (size_t i = 0; i < n; ++i) {
        FValues.append(values[qsizetype(i)]);
        FCells[size_t(row) * n + i] = quint32(FValues.size() - 1);
    }
    FIndexes.clear();
}

// Writes the buffer to the table first and to memory only afterwards. When the statement fails the
// dataset stays in its editing state with the buffer intact, so the caller can correct a field and
// post again, or cancel.
void TADOQuery::Post() {
    RequireActive();
    RequireEditing();
    const TWriteTarget &t = *FTarget;
    const int n = FieldCount();
    TADOConnection::TBindings params;
    if (FState == TDataSetState::dsEdit) {
        QStringList sets;
        for (int i = 0; i < n; ++i)
            if (FChanged[size_t(i)]) {
                sets << TSqlDialect::QuoteIdentifier(t.Columns[i]) + QStringLiteral(" = ?");
                params << qMakePair(QString(), FBuffer[i]);
            }
        const int row = Phys(FRow);
        // An edit that set no field sends nothing to the server and just ends.
        if (!sets.isEmpty()) {
            // The row is searched for by the values as they were read, not by the edited ones;
            // otherwise a changed key would look for a row that does not exist yet.
            QVector<QVariant> stored(n);
            for (int i = 0; i < n; ++i)
                stored[i] = Cell(row, i);
            TADOConnection::TBindings where;
            const QString criteria = RowCriteria(stored, where);
            FConnection->Prepare();
            if (t.Key.isEmpty())
                RequireOneRow(FConnection, t.Table, criteria, where);
            // The parameters are bound by position, so those of the set list must come before
            // those of the condition.
            params += where;
            const QString sql = QStringLiteral("update %1 set %2 where %3")
                                    .arg(t.Table, sets.join(QStringLiteral(", ")), criteria);
            QSqlQuery q(FConnection->Database());
            RunWrite(sql, params, q);
            const int rows = q.numRowsAffected();
            q.finish();
            // No row affected means that the row was deleted or its key changed since it was read;
            // the copy in memory is then left as it was.
            if (rows == 0)
                RaiseDbError(QLatin1String(RowNotFound));
            StoreRow(row, FBuffer);
            FConnection->NotifyCommand(sql);
        }
        FState = TDataSetState::dsBrowse;
        FBuffer.clear();
        return;
    }
    // A new row: the fields set, then the table's columns of the result as stored (defaults
    // and generated keys included).
    QStringList columns, marks, returning;
    for (int i = 0; i < n; ++i) {
        // A field that is no column of the table can neither be written nor returned, and stays
        // NULL in the new row.
        if (t.Columns[i].isEmpty())
            continue;
        const QString column = TSqlDialect::QuoteIdentifier(t.Columns[i]);
        returning << column;
        if (FChanged[size_t(i)]) {
            columns << column;
            marks << QStringLiteral("?");
            params << qMakePair(QString(), FBuffer[i]);
        }
    }
    // With no field set, a column list would be empty, which is not valid SQL; the form with
    // default values stores a row all the same.
    QString sql = columns.isEmpty() ? QStringLiteral("insert into %1 default values").arg(t.Table)
                                    : QStringLiteral("insert into %1 (%2) values (%3)")
                                          .arg(t.Table, columns.join(QStringLiteral(", ")),
                                               marks.join(QStringLiteral(", ")));
    if (!returning.isEmpty())
        sql += QStringLiteral(" returning ") + returning.join(QStringLiteral(", "));
    QSqlQuery q(FConnection->Database());
    RunWrite(sql, params, q);
    // The returned values come in the order of the table's fields, with the others skipped. For
    // fields id, total and name, where total is no column, id takes value 0 and name value 1.
    if (q.next()) {
        int k = 0;
        for (int i = 0; i < n; ++i)
            if (!t.Columns[i].isEmpty())
                FBuffer[i] = q.value(k++);
    }
    q.finish();
    // pos is the place in the view and row the place among all rows; they differ under a filter.
    // An appended row goes last in both.
    const int pos = FAppending ? ViewCount() : FRow;
    const int row = FAppending ? FRowCount : Phys(FRow);
    // Opens a gap of n cells for the new row, which StoreRow fills below. With three columns and
    // row 2 the gap covers cells 6 to 8.
    FCells.insert(FCells.begin() + qsizetype(size_t(row) * size_t(n)), size_t(n), 0);
    ++FRowCount;
    // Rows from the new one on have moved down by one, so the view must follow. A view of 1, 4, 6
    // with a row inserted at position 1 becomes 1, 5, 7 and then 1, 4, 5, 7. The new row is shown
    // whether or not it fits the filter, until the filter is applied again.
    if (FFilterOn) {
        for (int &r : FView)
            if (r >= row)
                ++r;
        FView.insert(FView.begin() + pos, row);
    }
    StoreRow(row, FBuffer);
    FRow = pos;
    FBof = false;
    FState = TDataSetState::dsBrowse;
    FBuffer.clear();
    FConnection->NotifyCommand(sql);
}

// Drops the buffer; nothing needs undoing, since neither the table nor the stored rows were
// touched.
void TADOQuery::Cancel() {
    if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert) {
        FState = TDataSetState::dsBrowse;
        FBuffer.clear();
        FChanged.clear();
    }
}

// Deletes the current row from the table and then from memory, so a failed statement leaves the
// rows as they are. For a new row not yet posted it merely cancels the insertion, and changes of
// an unfinished edit are thrown away first.
void TADOQuery::Delete() {
    RequireClient("Delete");
    if (FState == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    Cancel();
    if (ViewCount() == 0)
        RaiseDbError(QLatin1String(EmptyDataSet));
    const TWriteTarget &t = WriteTarget();
    if (!t.Error.isEmpty())
        RaiseDbError(QStringLiteral("Набор данных нельзя изменить: %1").arg(t.Error));
    if (FRow >= ViewCount())
        FRow = ViewCount() - 1;
    const int n = FieldCount(), row = Phys(FRow);
    QVector<QVariant> stored(n);
    for (int i = 0; i < n; ++i)
        stored[i] = Cell(row, i);
    TADOConnection::TBindings params;
    const QString criteria = RowCriteria(stored, params);
    FConnection->Prepare();
    if (t.Key.isEmpty())
        RequireOneRow(FConnection, t.Table, criteria, params);
    const QString sql = QStringLiteral("delete from %1 where %2").arg(t.Table, criteria);
    QSqlQuery q(FConnection->Database());
    RunWrite(sql, params, q);
    const int rows = q.numRowsAffected();
    q.finish();
    if (rows == 0)
        RaiseDbError(QLatin1String(RowNotFound));
    // Removing the row's cells shifts the later rows up by one. The cursor keeps its position and
    // so stands on the row that followed, or past the end after the last one was deleted.
    const auto first = FCells.begin() + qsizetype(size_t(row) * size_t(n));
    FCells.erase(first, first + n);
    --FRowCount;
    // The view loses its entry, and the higher row numbers go down by one: 1, 4, 6 without row 4
    // becomes 1, 5.
    if (FFilterOn) {
        FView.erase(FView.begin() + FRow);
        for (int &r : FView)
            if (r > row)
                --r;
    }
    FIndexes.clear();
    FConnection->NotifyCommand(sql);
}

// Filtering

namespace {

// A parsed filter: comparisons of a field with a value, joined by and / or.
class TFilterExpr {
public:
    enum TOp { Eq, Ne, Lt, Gt, Le, Ge, Like };
    // Either a junction with two children or a comparison of one field with a value. Null and
    // Number tell which kind of value it is; without them it is Text.
    struct TNode {
        enum { And, Or, Compare } Kind = Compare;
        std::unique_ptr<TNode> Left, Right;
        int Field = -1;
        TOp Op = Eq;
        bool Null = false, Number = false;
        double NumberValue = 0;
        QString Text;
        QRegularExpression Pattern;
    };

    // Parses the whole text at once and fails if anything is left over, so an expression either is
    // usable in full or raises.
    TFilterExpr(const QString &text, const std::function<int(const QString &)> &field)
        : FText(text), FField(field) {
        FRoot = ParseOr();
        SkipBlanks();
        if (FPos < FText.size())
            Fail(QStringLiteral("лишний текст в позиции %1").arg(FPos + 1));
    }

    bool Match(const std::function<const QVariant &(int)> &cell) const {
        return Eval(*FRoot, cell);
    }

private:
    [[noreturn]] void Fail(const QString &why) const {
        RaiseDbError(QStringLiteral("Ошибка в условии фильтра \"%1\": %2").arg(FText, why));
    }
    void SkipBlanks() {
        while (FPos < FText.size() && FText[FPos].isSpace())
            ++FPos;
    }
    // A word (letters, digits, "_"), or empty.
    QString PeekWord() {
        SkipBlanks();
        qsizetype e = FPos;
        while (e < FText.size() && (FText[e].isLetterOrNumber() || FText[e] == QLatin1Char('_')))
            ++e;
        return FText.mid(FPos, e - FPos);
    }
    // Compares the complete next word and moves on only if it matches; a field named order is
    // therefore not read as "or".
    bool TakeWord(const char *word) {
        const QString w = PeekWord();
        if (w.compare(QLatin1String(word), Qt::CaseInsensitive) != 0)
            return false;
        FPos += w.size();
        return true;
    }
    bool TakeSymbol(const char *symbol) {
        SkipBlanks();
        const QLatin1String s(symbol);
        if (!QStringView(FText).mid(FPos).startsWith(s))
            return false;
        FPos += s.size();
        return true;
    }
    std::unique_ptr<TNode> Join(int kind, std::unique_ptr<TNode> l, std::unique_ptr<TNode> r) {
        auto n = std::make_unique<TNode>();
        n->Kind = kind == 0 ? TNode::And : TNode::Or;
        n->Left = std::move(l);
        n->Right = std::move(r);
        return n;
    }
    // The two levels give "and" precedence over "or": a = 1 or b = 2 and c = 3 holds when a is 1,
    // or when both others hold.
    std::unique_ptr<TNode> ParseOr() {
        auto l = ParseAnd();
        while (TakeWord("or"))
            l = Join(1, std::move(l), ParseAnd());
        return l;
    }
    std::unique_ptr<TNode> ParseAnd() {
        auto l = ParsePrimary();
        while (TakeWord("and"))
            l = Join(0, std::move(l), ParsePrimary());
        return l;
    }
    // Parses a group in parentheses or one comparison: the field, the operator and the value.
    // Brackets around a field name allow blanks and other signs in it.
    std::unique_ptr<TNode> ParsePrimary() {
        if (TakeSymbol("(")) {
            auto e = ParseOr();
            if (!TakeSymbol(")"))
                Fail(QStringLiteral("нет закрывающей скобки"));
            return e;
        }
        auto n = std::make_unique<TNode>();
        SkipBlanks();
        QString name;
        if (TakeSymbol("[")) {
            const qsizetype e = FText.indexOf(QLatin1Char(']'), FPos);
            if (e < 0)
                Fail(QStringLiteral("нет закрывающей скобки имени поля"));
            name = FText.mid(FPos, e - FPos);
            FPos = e + 1;
        } else {
            name = PeekWord();
            FPos += name.size();
        }
        if (name.isEmpty())
            Fail(QStringLiteral("ожидалось имя поля в позиции %1").arg(FPos + 1));
        // The name is resolved while parsing, so an unknown field raises even when the result has
        // no rows.
        n->Field = FField(name);
        // The two-character signs are tried before "<" and ">", which would otherwise take their
        // first character and leave the second to be read as a value.
        if (TakeSymbol("<="))
            n->Op = Le;
        else if (TakeSymbol(">="))
            n->Op = Ge;
        else if (TakeSymbol("<>"))
            n->Op = Ne;
        else if (TakeSymbol("="))
            n->Op = Eq;
        else if (TakeSymbol("<"))
            n->Op = Lt;
        else if (TakeSymbol(">"))
            n->Op = Gt;
        else if (TakeWord("like"))
            n->Op = Like;
        else
            Fail(QStringLiteral("ожидалось сравнение после поля %1").arg(name));
        SkipBlanks();
        if (TakeSymbol("'")) {
            QString text;
            // Reads up to the closing quote; a doubled quote inside gives a single one, so
            // 'O''Neil' is read as O'Neil.
            for (;;) {
                if (FPos >= FText.size())
                    Fail(QStringLiteral("нет закрывающей кавычки"));
                if (FText[FPos] == QLatin1Char('\'')) {
                    if (FPos + 1 < FText.size() && FText[FPos + 1] == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        FPos += 2;
                        continue;
                    }
                    ++FPos;
                    break;
                }
                text += FText[FPos++];
            }
            n->Text = text;
            if (n->Op == Like) {
                // Both * and % match any run of characters, and the rest is escaped and taken
                // literally. The pattern covers the whole text: ab* accepts "abc" but not "cab".
                // It is compiled once here rather than for each row.
                QString re;
                for (const QChar c : text)
                    re += c == QLatin1Char('*') || c == QLatin1Char('%')
                              ? QStringLiteral(".*")
                              : QRegularExpression::escape(QString(c));
                n->Pattern = QRegularExpression(QRegularExpression::anchoredPattern(re),
                                                QRegularExpression::CaseInsensitiveOption |
                                                    QRegularExpression::DotMatchesEverythingOption);
            }
        } else if (TakeWord("null")) {
            if (n->Op != Eq && n->Op != Ne)
                Fail(QStringLiteral("null сравнивается только через = и <>"));
            n->Null = true;
        } else {
            // Accepts a sign, digits and a point; an exponent is not read. Something like 1.2.3 is
            // scanned in full and then refused by the conversion.
            qsizetype e = FPos;
            if (e < FText.size() && (FText[e] == QLatin1Char('-') || FText[e] == QLatin1Char('+')))
                ++e;
            while (e < FText.size() && (FText[e].isDigit() || FText[e] == QLatin1Char('.')))
                ++e;
            bool ok = false;
            n->NumberValue = FText.mid(FPos, e - FPos).toDouble(&ok);
            if (!ok || n->Op == Like)
                Fail(QStringLiteral("ожидалось значение в позиции %1").arg(FPos + 1));
            n->Number = true;
            // The digits are kept as text too, for fields whose value does not read as a number.
            n->Text = FText.mid(FPos, e - FPos);
            FPos = e;
        }
        return n;
    }

    // c is the sign of a comparison, negative when the field's value is the smaller one.
    static bool Holds(TOp op, int c) {
        switch (op) {
        case Eq:
            return c == 0;
        case Ne:
            return c != 0;
        case Lt:
            return c < 0;
        case Gt:
            return c > 0;
        case Le:
            return c <= 0;
        case Ge:
            return c >= 0;
        case Like:
            break;
        }
        return false;
    }

    static bool Eval(const TNode &n, const std::function<const QVariant &(int)> &cell) {
        if (n.Kind == TNode::And)
            return Eval(*n.Left, cell) && Eval(*n.Right, cell);
        if (n.Kind == TNode::Or)
            return Eval(*n.Left, cell) || Eval(*n.Right, cell);
        const QVariant &v = cell(n.Field);
        if (n.Null)
            return v.isNull() == (n.Op == Eq);
        // A NULL field fails each comparison with a value, "<>" included; only a test against null
        // can find it.
        if (v.isNull())
            return false;
        if (n.Op == Like)
            return n.Pattern.match(v.toString()).hasMatch();
        const int type = v.typeId();
        const bool numericCell = type == QMetaType::LongLong || type == QMetaType::Int ||
                                 type == QMetaType::Double || type == QMetaType::ULongLong;
        // A number is compared as a number with a field that reads as one; a quoted text too
        // when the field holds a number.
        if (n.Number || numericCell) {
            // A text field "007" equals the number 7, because both are compared as numbers, but
            // not the quoted '7', which is compared as text. If the field's text is no number, the
            // comparison falls through to text.
            bool ok = false;
            const double have = v.toString().trimmed().toDouble(&ok);
            const double wanted = n.Number ? n.NumberValue : n.Text.trimmed().toDouble(&ok);
            if (ok)
                return Holds(n.Op, have < wanted ? -1 : (have > wanted ? 1 : 0));
        }
        return Holds(n.Op, v.toString().compare(n.Text, Qt::CaseInsensitive));
    }

    QString FText;
    qsizetype FPos = 0;
    std::function<int(const QString &)> FField;
    std::unique_ptr<TNode> FRoot;
};

} // namespace

// On an open and filtered dataset the new condition applies at once and the cursor goes to the
// first row in view. Otherwise the text is just stored, and is parsed when filtering is turned on
// or the query opens.
void TADOQuery::SetFilter(const QString &filter) {
    if (!FActive || !FFiltered || FLocation != TCursorLocation::clUseClient) {
        FFilter = filter;
        return;
    }
    CheckBrowseMode();
    const QString before = FFilter;
    FFilter = filter;
    try {
        ApplyFilter();
    } catch (...) {
        FFilter = before; // a filter that fails is not kept
        // The failed attempt has already emptied the view, so it must be rebuilt from the earlier
        // text before the error is passed on.
        ApplyFilter();
        throw;
    }
}

// On a closed query only the flag is set, and Open checks the cursor location. On an open one the
// view is rebuilt at once; if the condition fails, filtering is switched off and the error passed
// on.
void TADOQuery::SetFiltered(bool filtered) {
    if (!FActive) {
        FFiltered = filtered;
        return;
    }
    if (filtered)
        RequireClient("Filtered");
    CheckBrowseMode();
    FFiltered = filtered;
    try {
        ApplyFilter();
    } catch (...) {
        FFiltered = false;
        ApplyFilter();
        throw;
    }
}

// Rebuilds the view and puts the cursor on its first row. FView lists the matching rows in
// ascending order: if rows 1 and 3 of five match, it holds 1, 3, and position 1 in the view means
// row 3. An empty condition shows all rows.
void TADOQuery::ApplyFilter() {
    FFilterOn = false;
    FView.clear();
    FRow = 0;
    FBof = true;
    if (!FFiltered || FFilter.trimmed().isEmpty())
        return;
    const TFilterExpr expr(FFilter, [this](const QString &name) {
        const int i = FieldIndex(name);
        if (i < 0)
            RaiseDbError(QStringLiteral("Field '%1' not found").arg(name));
        return i;
    });
    int row = 0;
    // The return type is spelled out because the lambda would otherwise return a copy, and the
    // reference handed on would point to a value already destroyed. row is captured by reference,
    // so one lambda serves all rows.
    const auto cell = [this, &row](int col) -> const QVariant & { return Cell(row, col); };
    for (row = 0; row < FRowCount; ++row)
        if (expr.Match(cell))
            FView.push_back(row);
    // Set only after the whole pass, so a condition that raises leaves the dataset unfiltered and
    // not with half a view.
    FFilterOn = true;
}

} // namespace Platform
