/*
 * Feeds rows to PostgreSQL through libpq's COPY protocol, on the same handle the Qt driver uses.
 * Start runs the statement and opens the copy, Put hands over bytes that the Append helpers can
 * format, and End closes the copy and collects the server's answer, so the calls go in that order.
 * The open flag ties them together: Put and End refuse without it, and the destructor abandons a
 * copy that is still open. The separators between fields and the line ends are left to the caller.
 */
#include "pgcopy.h"

#include "connection.h"
#include "utf8encode_p.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QStringList>
#include <QVariant>

#include <libpq-fe.h>

#include <charconv>
#include <cmath>

namespace Platform {

TPgCopy::TPgCopy(TADOConnection *connection) : FConnection(connection) {}

TPgCopy::~TPgCopy() {
    if (FOpen)
        End("abandoned");
}

// Reads the raw pointer out of the variant the Qt driver returns, once its type name shows that it
// really holds a connection pointer. The handle stays the driver's property: callers use it while
// the connection is open and do not free it.
pg_conn *TPgCopy::Handle(TADOConnection *connection) {
    if (!connection || connection->Driver() != TDbDriver::PostgreSQL)
        return nullptr;
    const QSqlDatabase db = connection->Database();
    if (!db.isOpen())
        return nullptr;
    const QVariant v = db.driver()->handle();
    // The driver's type name is that of the typedef or of the struct behind it.
    if (!v.isValid() ||
        (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(v.constData());
}

namespace {

// Builds the caller's result from a libpq one without clearing r, which stays the caller's to
// free. Without a result object only the connection itself can tell what went wrong.
TPgCopy::TResult ResultOf(PGconn *conn, const PGresult *r) {
    TPgCopy::TResult out;
    out.Ok = false;
    if (!r) {
        out.Message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        return out;
    }
    // A field the server did not send comes back as a null pointer, which fromUtf8 turns into an
    // empty string; the checks below rely on that.
    const auto field = [r](int code) { return QString::fromUtf8(PQresultErrorField(r, code)); };
    QStringList lines;
    const QString primary = field(PG_DIAG_MESSAGE_PRIMARY);
    lines << (primary.isEmpty() ? QString::fromUtf8(PQresultErrorMessage(r)).trimmed() : primary);
    const QString detail = field(PG_DIAG_MESSAGE_DETAIL);
    if (!detail.isEmpty())
        lines << detail;
    const QString context = field(PG_DIAG_CONTEXT);
    if (!context.isEmpty())
        lines << context;
    out.Message = lines.join(QStringLiteral("\r\n"));
    out.SqlState = field(PG_DIAG_SQLSTATE);
    out.Line = TPgCopy::LineOfContext(context);
    return out;
}

} // namespace

// On failure the results are drained and the nonblocking mode is put back, so the connection can
// go on being used and End need not be called.
bool TPgCopy::Start(const QString &sql, TResult &error) {
    FConnection->Prepare();
    FConn = Handle(FConnection);
    if (!FConn) {
        error = TResult{false, QStringLiteral("нет соединения с сервером"), QString(), 0};
        return false;
    }
    // Blocking while the copy is open: every piece is handed over whole.
    FRestoreNonblocking = PQisnonblocking(FConn) == 1;
    if (FRestoreNonblocking)
        PQsetnonblocking(FConn, 0);
    PGresult *r = PQexec(FConn, sql.toUtf8().constData());
    if (r && PQresultStatus(r) == PGRES_COPY_IN) {
        PQclear(r);
        FOpen = true;
        return true;
    }
    error = ResultOf(FConn, r);
    PQclear(r);
    // A statement that is not a copy may leave results behind.
    while (PGresult *more = PQgetResult(FConn))
        PQclear(more);
    if (FRestoreNonblocking)
        PQsetnonblocking(FConn, 1);
    return false;
}

bool TPgCopy::Put(const char *data, qsizetype size) {
    if (!FOpen)
        return false;
    while (size > 0) {
        // libpq takes the length as an int, so the data goes in pieces of at most 1 MiB: 2.5 MiB
        // makes two full pieces and one of half the size. A piece may end in the middle of a row.
        const int piece = int(std::min<qsizetype>(size, 1 << 20));
        if (PQputCopyData(FConn, data, piece) != 1)
            return false;
        data += piece;
        size -= piece;
    }
    return true;
}

// Clears the open flag first, so a second End reports that nothing was started and the destructor
// does not end the copy again. The results are read until libpq returns null, since until then the
// connection accepts no new command.
TPgCopy::TResult TPgCopy::End(const char *abandon) {
    TResult out;
    if (!FOpen) {
        out.Ok = false;
        out.Message = QStringLiteral("копирование не начато");
        return out;
    }
    FOpen = false;
    if (PQputCopyEnd(FConn, abandon) != 1) {
        out.Ok = false;
        out.Message = QString::fromUtf8(PQerrorMessage(FConn)).trimmed();
    }
    // The copy's own result, then the end of the command.
    bool first = true;
    while (PGresult *r = PQgetResult(FConn)) {
        if (first && out.Ok && PQresultStatus(r) != PGRES_COMMAND_OK)
            out = ResultOf(FConn, r);
        first = false;
        PQclear(r);
    }
    // No result at all also counts as a failure; otherwise a lost connection would pass for a
    // finished copy.
    if (first && out.Ok) {
        out.Ok = false;
        out.Message = QString::fromUtf8(PQerrorMessage(FConn)).trimmed();
    }
    if (FRestoreNonblocking)
        PQsetnonblocking(FConn, 1);
    return out;
}

namespace {

// Writes the copy form of value at d (room for three bytes per UTF-16 unit: a pair makes four
// of two units, an escape two of one); returns the end.
char *EncodeCopyText(QStringView value, char *d) {
    return DbInternal::EncodeUtf8(value.utf16(), value.size(), d, [](char16_t u, char *out) {
        switch (u) {
        case u'\\':
            *out++ = '\\';
            *out++ = '\\';
            break;
        case u'\t':
            *out++ = '\\';
            *out++ = 't';
            break;
        case u'\n':
            *out++ = '\\';
            *out++ = 'n';
            break;
        case u'\r':
            *out++ = '\\';
            *out++ = 'r';
            break;
        default:
            *out++ = char(u);
        }
        return out;
    });
}

} // namespace

void TPgCopy::AppendText(QStringView value, std::string &out) {
    // Short texts (nearly every field) go through the stack, sparing the string a cleared
    // worst-case room.
    char local[768];
    if (value.size() <= qsizetype(sizeof local / 3)) {
        out.append(local, size_t(EncodeCopyText(value, local) - local));
        return;
    }
    const size_t start = out.size();
    // Makes room for the worst case, encodes in place, then cuts the string back to the bytes
    // written. Texts of up to 256 units (768 / 3) took the stack path above.
    out.resize(start + size_t(value.size()) * 3);
    char *const end = EncodeCopyText(value, out.data() + start);
    out.resize(size_t(end - out.data()));
}

void TPgCopy::AppendInt(qint64 value, std::string &out) {
    // The longest value, -9223372036854775808, takes 20 characters.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr - buf);
}

// NaN and the infinities are spelled out by hand in the form PostgreSQL reads, as to_chars writes
// them differently.
void TPgCopy::AppendFloat(double value, std::string &out) {
    if (std::isnan(value)) {
        out.append("NaN");
        return;
    }
    if (std::isinf(value)) {
        out.append(value > 0 ? "Infinity" : "-Infinity");
        return;
    }
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr - buf);
}

qint64 TPgCopy::LineOfContext(const QString &context) {
    // The copy's line of the context; its wording follows the server's language.
    static const QRegularExpression re(QStringLiteral("^COPY .*?, \\S+ (\\d+)(?:,|$)"),
                                       QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(context);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

} // namespace Platform
