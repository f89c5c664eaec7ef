#pragma once

#include "platform/rtl/currency.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

namespace Platform {

class TADOConnection;
class TADOQuery;

// Server-side: a forward cursor over the driver's result; client-side: every row read into
// memory at Open, so RecordCount, First, RecNo and Locate work.
enum class TCursorLocation { clUseServer, clUseClient };

// One column of the query's current row.
class TField {
public:
    TField(const TADOQuery *query, int index) : FQuery(query), FIndex(index) {}

    QString FieldName() const;
    int Index() const { return FIndex; }
    QVariant Value() const;
    bool IsNull() const;
    // NULL reads as "" and 0; a text that is no number raises EConvertError.
    QString AsString() const;
    int AsInteger() const;
    qint64 AsInt64() const;
    double AsFloat() const;
    // The stored floating-point amount rounded to four decimals.
    Rtl::Currency AsCurrency() const;
    bool AsBoolean() const;

private:
    const TADOQuery *FQuery;
    int FIndex;
};

class TADOQuery {
public:
    explicit TADOQuery(TADOConnection *connection = nullptr);
    ~TADOQuery();
    TADOQuery(const TADOQuery &) = delete;
    TADOQuery &operator=(const TADOQuery &) = delete;

    void SetConnection(TADOConnection *connection);
    TADOConnection *Connection() const { return FConnection; }
    void SetCursorLocation(TCursorLocation location) { FLocation = location; }
    TCursorLocation CursorLocation() const { return FLocation; }
    // PostgreSQL, server cursor outside a transaction: the rows are fetched as they are read
    // while nothing else runs on the connection; before another statement runs there, the
    // rest is read into memory. Otherwise (and by default) the whole result is read at Open.
    void SetStreamResult(bool stream) { FStreamResult = stream; }
    // True while rows still come from the server.
    bool Streaming() const { return FStreaming; }

    // The statement's lines, as the SQL property holds them.
    QStringList &SQL() { return FSQL; }
    void SetSQL(const QString &text);
    QString SQLText() const { return FSQL.join(QLatin1Char('\n')); }

    // Bound values: positional ("?", in order) or named (":name").
    void ClearParameters();
    void AddParameter(const QVariant &value);
    void SetParameter(const QString &name, const QVariant &value);
    void SetCurrencyParameter(const QString &name, Rtl::Currency value);

    void Open();
    void Close();
    bool Active() const { return FActive; }
    // Runs a statement that returns no rows; the count of rows it changed.
    int ExecSQL();

    bool Eof() const;
    bool Bof() const;
    void Next();
    // Client cursor: back to the first row. Server cursor: runs the statement again.
    void First();
    void Prior();
    void Last();
    // -1 with a server cursor.
    int RecordCount() const;
    // 1-based current row of a client cursor; 0 when empty.
    int RecNo() const;
    void SetRecNo(int recNo);
    // Client cursor: moves to the first row whose field equals the value exactly
    // (texts case-sensitive); false, and the row unchanged, when none.
    bool Locate(const QString &fieldName, const QVariant &value);

    int FieldCount() const { return int(FNames.size()); }
    QStringList FieldNames() const { return FNames; }
    // Index of the first field of that name (case-insensitive), -1 when none.
    int FieldIndex(const QString &name) const;
    TField FieldByName(const QString &name) const;
    TField Fields(int index) const;

    QVariant ValueAt(int index) const;

private:
    void RequireActive() const;
    void RequireClient(const char *what) const;
    void Exec(QSqlQuery &q, const QString &sql);
    // Reads the rest of a streamed result into memory; the cursor stays on its row.
    void ReadRest();

    TADOConnection *FConnection = nullptr;
    TCursorLocation FLocation = TCursorLocation::clUseServer;
    QStringList FSQL;
    QList<QPair<QString, QVariant>> FParams;
    bool FActive = false;
    QStringList FNames;
    // Lower-cased name -> first field of that name.
    QHash<QString, int> FNameIndex;
    // Server cursor.
    std::unique_ptr<QSqlQuery> FCursor;
    bool FCursorValid = false;
    int FCursorRow = 0;
    bool FStreamResult = false;
    bool FStreaming = false;
    QPointer<TADOConnection> FStreamOn;
    // A server cursor whose rest was read into FRows (FRow is its current row there).
    bool FBuffered = false;
    QVector<QVariant> FRows;
    // Client cursor.
    // The cells row by row, each the number of its value in FValues.
    QVector<QVariant> FValues;
    std::vector<quint32> FCells;
    int FRowCount = 0;
    int FRow = 0;
    bool FBof = true;
    QHash<int, QHash<QString, int>> FIndexes;
};

} // namespace Platform
