#pragma once

#include "connection.h"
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

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// One column of the query's current row.
class TField {
public:
    TField(TADOQuery *query, int index) : FQuery(query), FIndex(index) {}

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
    // The value of the row being edited or inserted (see TADOQuery::Edit).
    void SetValue(const QVariant &value) const;

private:
    TADOQuery *FQuery;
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

    // Client cursor over one table (the statement reads one table, without joins, grouping or
    // unions): the current row is changed (Edit), a row added (Insert before the current one,
    // Append at the end) or removed (Delete). Post writes the row to the table with bound
    // values, finding it by the table's primary key when the result holds it, else by every
    // column the result holds (then exactly one row must match); Cancel drops the changes.
    // Moving to another row or closing posts or cancels as a data set does.
    TDataSetState State() const;
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Sets a field of the row being edited or inserted.
    void SetFieldValue(int index, const QVariant &value);

    // Client cursor: while Filtered, only the rows that meet the filter are seen (RecordCount,
    // RecNo, moves and Locate count those). The filter is a condition of the form
    // "Field op value", op one of = <> < > <= >= like, joined by and / or, grouped by
    // parentheses; texts in single quotes compared without regard to case (like with * or %
    // for any characters), numbers compared as numbers, "= null" / "<> null" for empty fields.
    QString Filter() const { return FFilter; }
    void SetFilter(const QString &filter);
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool filtered);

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

    // Client cursor: the rows seen (all, or those of the filter) and the stored row of a seen one.
    int ViewCount() const { return FFilterOn ? int(FView.size()) : FRowCount; }
    int Phys(int pos) const { return FFilterOn ? FView[size_t(pos)] : pos; }
    const QVariant &Cell(int row, int col) const {
        return FValues.at(FCells[size_t(row) * size_t(FNames.size()) + size_t(col)]);
    }
    // Posts a pending edit before the cursor moves.
    void CheckBrowseMode();
    void RequireEditing() const;
    void ApplyFilter();
    // The table the rows are written to, read on first use.
    struct TWriteTarget;
    const TWriteTarget &WriteTarget();
    // The condition finding the stored row of values; its bound values appended to params.
    QString RowCriteria(const QVector<QVariant> &row, TADOConnection::TBindings &params);
    void RunWrite(const QString &sql, const TADOConnection::TBindings &params, QSqlQuery &q);
    void StoreRow(int row, const QVector<QVariant> &values);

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
    // Editing: the row's values while edited or inserted, and which fields were set.
    TDataSetState FState = TDataSetState::dsInactive;
    QVector<QVariant> FBuffer;
    std::vector<bool> FChanged;
    bool FAppending = false;
    std::unique_ptr<TWriteTarget> FTarget;
    // Filtering: FView holds the stored rows that meet the filter while FFilterOn.
    QString FFilter;
    bool FFiltered = false;
    bool FFilterOn = false;
    std::vector<int> FView;
};

} // namespace Platform
