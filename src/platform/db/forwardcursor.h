#pragma once

#include "platform/rtl/currency.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

struct sqlite3_stmt;

namespace Platform {

class TADOConnection;
class TADOQuery;

// A read-only forward cursor with typed reads of the current row's columns by index. On
// SQLite the statement runs on the driver's handle through the C API (no value object per
// cell); on other drivers, or when asked, it runs through QtSql. Both read alike: NULL reads
// as "" and 0, a text that is no number raises EConvertError. On PostgreSQL the rows are
// fetched as they are read; a statement run on the connection meanwhile first has the rest
// read into memory (TADOQuery::SetStreamResult). The cursor must be freed before its
// connection is closed or pointed elsewhere.
class TForwardCursor {
public:
    enum class TPath { Native, QtSql };

    // Runs sql with the values bound in order ("?"); the cursor stands on the first row.
    TForwardCursor(TADOConnection *connection, const QString &sql, const QVariantList &values = {},
                   TPath path = TPath::Native);
    ~TForwardCursor();
    TForwardCursor(const TForwardCursor &) = delete;
    TForwardCursor &operator=(const TForwardCursor &) = delete;

    // True when the statement runs on the SQLite handle.
    bool IsNative() const { return FStmt != nullptr; }

    bool Eof() const { return !FRow; }
    void Next();

    int ColumnCount() const { return int(FNames.size()); }
    QString ColumnName(int column) const { return FNames.value(column); }
    // Index of the first column of that name (letter case ignored), -1 when none.
    int ColumnIndex(const QString &name) const;

    // UTF-8 bytes as Text gives a stored text of them (QString::fromUtf8's result, but that a
    // first U+FEFF is kept).
    static QString Utf8Text(const char *p, int n);

    // Past the end every column reads as NULL.
    bool IsNull(int column) const;
    QString Text(int column) const;
    // The column's text equals value exactly (on SQLite compared as UTF-8, no copy made).
    bool IsText(int column, const QString &value) const;
    // The column's bytes as stored (a text as UTF-8); NULL reads as empty.
    QByteArray Bytes(int column) const;
    qint64 Int64(int column) const;
    double Float(int column) const;
    // The stored amount: a whole number as whole units, a floating-point one rounded to four
    // decimals.
    Rtl::Currency Money(int column) const;

private:
    int Type(int column) const;
    void Step();
    [[noreturn]] void Fail(const QString &fmt, const QString &sql) const;

    TADOConnection *FConnection;
    sqlite3_stmt *FStmt = nullptr;
    std::unique_ptr<TADOQuery> FQuery;
    QStringList FNames;
    QStringList FLowerNames;
    bool FRow = false;
    // The last text IsText was asked about, and its bytes.
    mutable QString FUtf8Of;
    mutable QByteArray FUtf8;
    // The last short texts read from each column (RecentPerColumn each), and their bytes: a
    // text seen again is handed out as the same string, without a conversion.
    struct TRecentText {
        QByteArray Bytes;
        QString Text;
    };
    static constexpr int RecentPerColumn = 4;
    // After this many misses in a row a column's texts are read without the search for the
    // next SkippedReads reads.
    static constexpr int MissesBeforeSkip = 32;
    static constexpr int SkippedReads = 1024;
    struct TRecentState {
        unsigned char Next = 0; // the entry the next new text takes
        unsigned char Misses = 0;
        quint16 Skip = 0;
    };
    mutable std::vector<TRecentText> FRecent;
    mutable std::vector<TRecentState> FRecentState;
};

} // namespace Platform
