#pragma once

#include "platform/mail/mimemessage.h"

#include <QString>

namespace Platform {

// How the connection to the server is protected.
enum class TSmtpSecurity {
    StartTls,   // STARTTLS whenever the server offers it
    ImplicitTls // TLS from the first byte (SMTPS)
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
