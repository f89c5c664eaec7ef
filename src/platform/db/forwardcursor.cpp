/*
 * Reads the rows of one SQL statement forward only, either straight from a sqlite3 statement or
 * through a TADOQuery. The constructor picks the path, binds the values and loads the first row,
 * so the accessors can be used at once; Next moves on until FRow turns false. FStmt is null on the
 * query path, and the accessors choose their source by it. Outside a row they return null, empty
 * or zero values instead of failing. Short texts of the native path go through a small cache for
 * each column, which the const Text method updates.
 */
#include "forwardcursor.h"

#include "connection.h"
#include "dberror.h"
#include "query.h"

#include "platform/rtl/exception.h"

#include <sqlite3.h>

#include <QStringDecoder>

#include <cstring>

namespace Platform {

namespace {

// Bytes that are no ASCII decoded; a first U+FEFF is a character of the stored text, which
// QString::fromUtf8 would drop as a byte-order mark.
QString DecodedUtf8(const char *p, int n) {
    // Only a text that starts with the three bytes EF BB BF needs the decoder that keeps them.
    if (n >= 3 && static_cast<unsigned char>(p[0]) == 0xEF &&
        static_cast<unsigned char>(p[1]) == 0xBB && static_cast<unsigned char>(p[2]) == 0xBF) {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return decoder(QByteArrayView(p, n));
    }
    return QString::fromUtf8(p, n);
}

// A stored text's UTF-8 bytes as a string: ASCII (most stored texts) widened unit by unit,
// other bytes decoded.
QString TextOfUtf8(const char *p, int n) {
    // A length of 0 gives an empty string that is not null; with a negative length fromUtf8
    // measures the text up to its terminating zero.
    if (n <= 0)
        return QString::fromUtf8(p, n);
    // The buffer starts without defined contents, which is fine because it is returned only after
    // the loop has written every unit. The first byte from 0x80 up drops it and decodes the whole
    // text from the start.
    QString text(n, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (int i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c >= 0x80)
            return DecodedUtf8(p, n);
        out[i] = c;
    }
    return text;
}

} // namespace

QString TForwardCursor::Utf8Text(const char *p, int n) {
    return TextOfUtf8(p, n);
}

TForwardCursor::TForwardCursor(TADOConnection *connection, const QString &sql,
                               const QVariantList &values, TPath path)
    : FConnection(connection) {
    if (!connection)
        RaiseDbError(QStringLiteral("Запрос не связан с соединением"));
    sqlite3 *db = nullptr;
    // Prepare must come before the handle is used, since it opens the connection and applies
    // pending attachments the statement may name. In the other cases db stays null and the query
    // path below is taken.
    if (path == TPath::Native && connection->Driver() == TDbDriver::SQLite) {
        connection->Prepare();
        db = connection->SqliteHandle();
    }
    if (!db) {
        FQuery = std::make_unique<TADOQuery>(connection);
        FQuery->SetCursorLocation(TCursorLocation::clUseServer);
        // On the server the rows stream while nothing else runs on the connection.
        FQuery->SetStreamResult(true);
        for (const QVariant &v : values)
            FQuery->AddParameter(v);
        FQuery->SetSQL(sql);
        FQuery->Open();
        FNames = FQuery->FieldNames();
        for (const QString &n : FNames)
            FLowerNames << n.toLower();
        FRow = !FQuery->Eof();
        return;
    }
    const QByteArray text = sql.toUtf8();
    // Only the first statement of the text is compiled; the position where it ends is not asked
    // for.
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &FStmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(FStmt);
        FStmt = nullptr;
        const QString err = QString::fromUtf8(sqlite3_errmsg(db));
        RaiseDbError(QStringLiteral("Ошибка в SQL-выражении: %1\r\n%2").arg(err, sql));
    }
    try {
        // SQLite numbers parameters from 1, hence i + 1. Types not listed here, such as dates, are
        // bound as their toString text. A value beyond the last parameter makes the bind fail,
        // while a parameter left without a value reads as NULL.
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &v = values[i];
            int rc;
            if (v.isNull())
                rc = sqlite3_bind_null(FStmt, i + 1);
            else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
                     v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::Bool)
                rc = sqlite3_bind_int64(FStmt, i + 1, v.toLongLong());
            else if (v.typeId() == QMetaType::Double)
                rc = sqlite3_bind_double(FStmt, i + 1, v.toDouble());
            else {
                const QByteArray b = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, as b is destroyed before the
                // statement is stepped.
                rc =
                    sqlite3_bind_text(FStmt, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK)
                Fail(QStringLiteral("Ошибка в SQL-выражении: %1\r\n%2"), sql);
        }
        const int n = sqlite3_column_count(FStmt);
        for (int i = 0; i < n; ++i) {
            FNames << QString::fromUtf8(sqlite3_column_name(FStmt, i));
            FLowerNames << FNames.last().toLower();
        }
        // Fetching the first row here also brings errors of execution out of the constructor.
        Step();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the statement has
        // to be released here.
        sqlite3_finalize(FStmt);
        FStmt = nullptr;
        throw;
    }
    // Reached only after the first step succeeded, as the hook is meant for statements that ran
    // without error.
    connection->NotifyCommand(sql);
}

TForwardCursor::~TForwardCursor() {
    if (FStmt)
        sqlite3_finalize(FStmt);
}

// SQLITE_DONE is the normal end and only clears FRow; any other result except a row is raised as
// an error.
void TForwardCursor::Step() {
    const int rc = sqlite3_step(FStmt);
    FRow = rc == SQLITE_ROW;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Fail(QStringLiteral("Ошибка чтения данных: %1%2"), QString());
}

void TForwardCursor::Fail(const QString &fmt, const QString &sql) const {
    const QString err = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(FStmt)));
    // Both values go into one arg call, so a percent sign in the message or the SQL is not taken
    // for a place to fill.
    RaiseDbError(fmt.arg(err, sql));
}

void TForwardCursor::Next() {
    // Stepping a finished SQLite statement again would restart it from its first row, so calls
    // past the end do nothing.
    if (!FRow)
        return;
    if (FStmt) {
        Step();
        return;
    }
    FQuery->Next();
    FRow = !FQuery->Eof();
}

// Case is ignored; of several columns with the same name the first is found, and an unknown name
// gives -1.
int TForwardCursor::ColumnIndex(const QString &name) const {
    return int(FLowerNames.indexOf(name.toLower()));
}

int TForwardCursor::Type(int column) const {
    return FRow ? sqlite3_column_type(FStmt, column) : SQLITE_NULL;
}

bool TForwardCursor::IsNull(int column) const {
    if (FStmt)
        return Type(column) == SQLITE_NULL;
    return !FRow || FQuery->Fields(column).IsNull();
}

QString TForwardCursor::Text(int column) const {
    if (!FRow)
        return QString();
    if (!FStmt)
        return FQuery->Fields(column).AsString();
    // The value once, then its text and length (each column call takes the handle's lock).
    sqlite3_value *v = sqlite3_column_value(FStmt, column);
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    // NULL gives a null string, while a stored empty text gives an empty one that is not null.
    if (!p)
        return QString();
    const int n = sqlite3_value_bytes(v);
    constexpr int MaxRecentBytes = 64;
    // Longer texts are decoded directly. The column check keeps the slices of the cache taken
    // below inside its bounds.
    if (n > MaxRecentBytes || column < 0 || column >= int(FNames.size()))
        return TextOfUtf8(p, n);
    if (FRecent.empty()) {
        FRecent.resize(FNames.size() * size_t(RecentPerColumn));
        FRecentState.assign(FNames.size(), TRecentState());
    }
    TRecentState &state = FRecentState[size_t(column)];
    // A column whose texts keep differing (dates, numbers) is read without the search for a
    // while, then searched again.
    if (state.Skip > 0) {
        --state.Skip;
        return TextOfUtf8(p, n);
    }
    // Each column owns RecentPerColumn neighbouring entries. A hit returns a string that shares
    // the cached buffer, which saves decoding and allocating a repeated text.
    TRecentText *recent = &FRecent[size_t(column) * RecentPerColumn];
    for (int i = 0; i < RecentPerColumn; ++i) {
        const TRecentText &r = recent[i];
        // The null check tells an unused entry from a cached empty text, as both have zero bytes.
        if (r.Bytes.size() == n && !r.Text.isNull() &&
            memcmp(r.Bytes.constData(), p, size_t(n)) == 0) {
            state.Misses = 0;
            return r.Text;
        }
    }
    // A hit resets the count, so only misses in a row switch the search off.
    if (++state.Misses >= MissesBeforeSkip) {
        state.Misses = 0;
        state.Skip = SkippedReads;
    }
    // Next walks round the entries, so the oldest stored text is overwritten first.
    TRecentText &r = recent[state.Next];
    state.Next = (state.Next + 1) % RecentPerColumn;
    r.Bytes.resize(n);
    memcpy(r.Bytes.data(), p, size_t(n));
    r.Text = TextOfUtf8(p, n);
    return r.Text;
}

// Compares stored bytes with the UTF-8 form of value, so the column text is not decoded. That form
// is kept until another value is asked for, which suits testing many rows against one value. NULL
// and a missing row equal an empty value.
bool TForwardCursor::IsText(int column, const QString &value) const {
    if (!FRow)
        return value.isEmpty();
    if (!FStmt)
        return Text(column) == value;
    if (value != FUtf8Of) {
        FUtf8Of = value;
        FUtf8 = value.toUtf8();
    }
    sqlite3_value *v = sqlite3_column_value(FStmt, column);
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    const int n = sqlite3_value_bytes(v);
    return p ? n == FUtf8.size() && memcmp(p, FUtf8.constData(), size_t(n)) == 0 : value.isEmpty();
}

QByteArray TForwardCursor::Bytes(int column) const {
    if (!FRow)
        return QByteArray();
    if (!FStmt)
        return FQuery->Fields(column).Value().toByteArray();
    const auto *p = static_cast<const char *>(sqlite3_column_blob(FStmt, column));
    // The bytes are copied because SQLite's pointer is valid only until the next step. A blob of
    // zero length also comes as a null pointer and so reads like NULL.
    return p ? QByteArray(p, sqlite3_column_bytes(FStmt, column)) : QByteArray();
}

qint64 TForwardCursor::Int64(int column) const {
    if (!FStmt)
        return FRow ? FQuery->Fields(column).AsInt64() : 0;
    sqlite3_value *v = FRow ? sqlite3_column_value(FStmt, column) : nullptr;
    switch (v ? sqlite3_value_type(v) : SQLITE_NULL) {
    case SQLITE_INTEGER:
        return sqlite3_value_int64(v);
    case SQLITE_FLOAT:
        // The fraction is cut off towards zero: 2.9 gives 2 and -2.9 gives -2.
        return qint64(sqlite3_value_double(v));
    case SQLITE_NULL:
        return 0;
    default: {
        bool ok = false;
        // Stored text may have blanks around the number, so " 42 " gives 42; an empty text or "4x"
        // raises EConvertError instead of counting as 0.
        const qint64 r = Text(column).trimmed().toLongLong(&ok);
        if (!ok)
            throw Rtl::EConvertError(
                QStringLiteral("'%1' is not a valid integer value").arg(Text(column)));
        return r;
    }
    }
}

// Follows the same cases as Int64: numbers are converted directly, NULL or no row gives 0, and
// text must parse as a whole after trimming.
double TForwardCursor::Float(int column) const {
    if (!FStmt)
        return FRow ? FQuery->Fields(column).AsFloat() : 0;
    sqlite3_value *v = FRow ? sqlite3_column_value(FStmt, column) : nullptr;
    switch (v ? sqlite3_value_type(v) : SQLITE_NULL) {
    case SQLITE_INTEGER:
        return double(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_NULL:
        return 0;
    default: {
        bool ok = false;
        const double r = Text(column).trimmed().toDouble(&ok);
        if (!ok)
            throw Rtl::EConvertError(
                QStringLiteral("'%1' is not a valid floating point value").arg(Text(column)));
        return r;
    }
    }
}

Rtl::Currency TForwardCursor::Money(int column) const {
    if (!FStmt)
        return FRow ? FQuery->Fields(column).AsCurrency() : Rtl::Currency();
    sqlite3_value *v = FRow ? sqlite3_column_value(FStmt, column) : nullptr;
    switch (v ? sqlite3_value_type(v) : SQLITE_NULL) {
    case SQLITE_INTEGER:
        return Rtl::Currency::FromUnits(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return Rtl::Currency::FromDouble(sqlite3_value_double(v));
    case SQLITE_NULL:
        return Rtl::Currency();
    default: {
        Rtl::Currency c;
        // Text goes to TryParse untrimmed, so which forms are accepted is decided there.
        if (!Rtl::Currency::TryParse(Text(column), c))
            throw Rtl::EConvertError(
                QStringLiteral("'%1' is not a valid floating point value").arg(Text(column)));
        return c;
    }
    }
}

} // namespace Platform
