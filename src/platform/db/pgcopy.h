#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <string>

struct pg_conn;

namespace Platform {

class TADOConnection;

// One "copy ... from stdin" in text format on the libpq handle of a server connection. The
// connection runs no other statement while the copy is open.
class TPgCopy {
public:
    // How a copy ended.
    struct TResult {
        bool Ok = true;
        QString Message; // the server's (or the client library's) message, several lines
        QString SqlState;
        // The line of this copy the server refused (from 1); 0 when it names none.
        qint64 Line = 0;
    };

    explicit TPgCopy(TADOConnection *connection);
    ~TPgCopy();
    TPgCopy(const TPgCopy &) = delete;
    TPgCopy &operator=(const TPgCopy &) = delete;

    // The libpq handle of an open server connection; null when there is none.
    static pg_conn *Handle(TADOConnection *connection);

    // Starts the copy; false with the reason in Error when the server refuses the statement.
    bool Start(const QString &sql, TResult &error);
    bool IsOpen() const { return FOpen; }
    // Hands data to the copy; false when the copy failed (End tells why).
    bool Put(const char *data, qsizetype size);
    // Ends the copy: with Abandon the server discards it (the result then is not Ok).
    TResult End(const char *abandon = nullptr);

    // Text of a value as the copy's text format writes it: UTF-8 (a lone surrogate becomes
    // U+FFFD) with backslash, tab, line feed and carriage return escaped.
    static void AppendText(QStringView value, std::string &out);
    static void AppendInt(qint64 value, std::string &out);
    // The shortest text that reads back as the same double.
    static void AppendFloat(double value, std::string &out);

    // The refused line named by an error context ("COPY t, line 5, column c: ..."), 0 if none.
    static qint64 LineOfContext(const QString &context);

private:
    TADOConnection *FConnection;
    pg_conn *FConn = nullptr;
    bool FOpen = false;
    bool FRestoreNonblocking = false;
};

} // namespace Platform
