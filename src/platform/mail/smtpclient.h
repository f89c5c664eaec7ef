#pragma once

#include "platform/mail/mimemessage.h"

#include <QString>

namespace Platform {

// How the connection to the server is protected.
enum class TSmtpSecurity {
    StartTls,    // STARTTLS; a server that does not offer it gets nothing (ESmtpNoEncryption)
    ImplicitTls, // TLS from the first byte (SMTPS)
    Plain        // no encryption at all: only when the user chose it for the server
};

// A server the send stopped at before the login: nothing went to it.
class ESmtpServerError : public EMailError {
public:
    ESmtpServerError(const QString &host, int port, const QString &message)
        : EMailError(message), FHost(host), FPort(port) {}
    const QString &Host() const { return FHost; }
    int Port() const { return FPort; }

private:
    QString FHost;
    int FPort;
};

// The server offers no STARTTLS (or refuses it) while encryption is asked for: nothing, the
// login least of all, went to it.
class ESmtpNoEncryption : public ESmtpServerError {
public:
    using ESmtpServerError::ESmtpServerError;
    QString ClassName() const override { return QStringLiteral("ESmtpNoEncryption"); }
};

// The server's certificate is not trusted (self-signed, of an unknown authority, of another
// name): the connection ends before the login.
class ESmtpUntrustedCertificate : public ESmtpServerError {
public:
    using ESmtpServerError::ESmtpServerError;
    QString ClassName() const override { return QStringLiteral("ESmtpUntrustedCertificate"); }
};

struct TSmtpSettings {
    QString Host;
    int Port = 25;
    TSmtpSecurity Security = TSmtpSecurity::StartTls;
    QString UserName; // empty: no authentication
    QString Password;
    bool VerifyCertificate = true;
    QString CaFile; // certificates to trust besides the system's; empty: the system's
    int ConnectTimeoutMs = 30000;
    // A transfer slower than one byte a second for this long ends with an error.
    int StallTimeoutMs = 60000;
};

// Sends one message per call over SMTP (libcurl): connect, optionally STARTTLS and
// authentication, the envelope of the message's sender and recipient, the MIME text,
// disconnect. Blocks until done; EMailError with the server's or the library's reason on
// failure. The password is never part of a message.
class TSmtpClient {
public:
    TSmtpClient() = delete;
    static void Send(const TSmtpSettings &settings, const TMailMessage &message);
    // The raw variant: the text as built by TMimeMessage.
    static void SendRaw(const TSmtpSettings &settings, const QString &fromAddress,
                        const QString &toAddress, const QByteArray &mime);
};

} // namespace Platform
