/*
 * Delivers a finished mail over SMTP with one blocking libcurl transfer per call. Send builds the
 * MIME text and passes it to SendRaw, which checks addresses, host and port before it touches
 * libcurl, then sets the options and runs the transfer, during which ReadCallback feeds the text.
 * Failures leave as EMailError or a class derived from it. The handle and the recipient list sit
 * in unique_ptr, so a throw releases them too.
 */
#include "platform/mail/smtpclient.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace Platform {

namespace {

// libcurl's global start-up runs once, and threads that send at the same moment wait for it to
// finish.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Reading position in a text owned by the caller; Pos runs from 0 to the size of the data.
struct TReader {
    const QByteArray *Data;
    qsizetype Pos = 0;
};

size_t ReadCallback(char *buffer, size_t size, size_t count, void *user) {
    auto *r = static_cast<TReader *>(user);
    const size_t room = size * count;
    const size_t left = size_t(r->Data->size() - r->Pos);
    // Copies what fits and moves on. With 100 bytes left and room for 64, successive calls return
    // 64, 36 and 0, and 0 tells libcurl that the text is complete.
    const size_t n = left < room ? left : room;
    std::memcpy(buffer, r->Data->constData() + r->Pos, n);
    r->Pos += qsizetype(n);
    return n;
}

struct TCurlDeleter {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct TListDeleter {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

} // namespace

void TSmtpClient::Send(const TSmtpSettings &settings, const TMailMessage &message) {
    SendRaw(settings, message.FromAddress, message.ToAddress, TMimeMessage::Build(message));
}

void TSmtpClient::SendRaw(const TSmtpSettings &settings, const QString &fromAddress,
                          const QString &toAddress, const QByteArray &mime) {
    // The envelope uses these arguments, not the From and To lines inside the text. Callers can
    // reach this method directly, so it does its own check; a line break in an address would
    // otherwise end the SMTP command early.
    if (!TMimeMessage::IsValidAddress(fromAddress) || !TMimeMessage::IsValidAddress(toAddress))
        throw EMailError(QStringLiteral("Invalid sender or recipient address"));
    const QString host = settings.Host.trimmed();
    // The host becomes part of a URL, where these characters would change its meaning: in "a@b",
    // for example, "a" would be read as a user name and "b" as the server.
    for (QChar ch : host)
        if (ch.unicode() <= 0x20 || ch == QLatin1Char('/') || ch == QLatin1Char('@') ||
            ch == QLatin1Char('?') || ch == QLatin1Char('#'))
            throw EMailError(QStringLiteral("Invalid SMTP server \"%1\"").arg(host.simplified()));
    if (host.isEmpty())
        throw EMailError(QStringLiteral("No SMTP server"));
    if (settings.Port < 1 || settings.Port > 65535)
        throw EMailError(QStringLiteral("Invalid SMTP port %1").arg(settings.Port));

    GlobalInit();
    std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
    if (!curl)
        throw EMailError(QStringLiteral("The mail library cannot start"));
    CURL *c = curl.get();

    const bool implicit = settings.Security == TSmtpSecurity::ImplicitTls;
    // An address literal of IPv6 keeps its brackets.
    const QString hostPart = host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['))
                                 ? QLatin1Char('[') + host + QLatin1Char(']')
                                 : host;
    const QByteArray url =
        (implicit ? QByteArrayLiteral("smtps://") : QByteArrayLiteral("smtp://")) +
        hostPart.toUtf8() + ':' + QByteArray::number(settings.Port);
    const QByteArray from = '<' + fromAddress.toLatin1() + '>';
    const QByteArray to = '<' + toAddress.toLatin1() + '>';
    const QByteArray user = settings.UserName.toUtf8();
    const QByteArray password = settings.Password.toUtf8();
    const QByteArray caFile = settings.CaFile.toLocal8Bit();
    // libcurl does not copy this list, so it has to live until the transfer is over. The same goes
    // for the reader and the text it points to.
    std::unique_ptr<curl_slist, TListDeleter> rcpt(curl_slist_append(nullptr, to.constData()));

    TReader reader{&mime};
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, implicit ? "smtps" : "smtp");
    // Asked for, TLS is required: without it the session ends after the greeting, before the
    // login and the envelope.
    const bool plain = settings.Security == TSmtpSecurity::Plain;
    curl_easy_setopt(c, CURLOPT_USE_SSL, plain ? long(CURLUSESSL_NONE) : long(CURLUSESSL_ALL));
    // The first option checks the chain of trust, the second that the certificate names this host;
    // VerifyCertificate switches both together.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, settings.VerifyCertificate ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, settings.VerifyCertificate ? 2L : 0L);
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    // Without a user name the password is not handed over either, even if one is set.
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadCallback);
    curl_easy_setopt(c, CURLOPT_READDATA, &reader);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(mime.size()));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(settings.ConnectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // libcurl takes whole seconds here, so the value is rounded up: 1500 ms becomes 2 s, and 1 ms
    // becomes 1 s rather than 0, which would turn the stall check off.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long((settings.StallTimeoutMs + 999) / 1000));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        long response = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
        // The error buffer has the more precise reason but can be empty; the general text for the
        // code then stands in.
        QString text = QString::fromUtf8(error).trimmed();
        if (text.isEmpty())
            text = QString::fromUtf8(curl_easy_strerror(rc));
        // The last reply code of the server, if there was one, is added in brackets, as in "SMTP
        // mx:25: Login denied (535)".
        if (response > 0)
            text += QStringLiteral(" (%1)").arg(response);
        const QString message =
            QStringLiteral("SMTP %1:%2: %3").arg(host).arg(settings.Port).arg(text);
        // Callers can tell these two cases apart by class and take host and port from the
        // exception. With TLS from the first byte there is no STARTTLS to be lacking, so that mode
        // gets the plain EMailError.
        if (rc == CURLE_USE_SSL_FAILED && !implicit)
            throw ESmtpNoEncryption(host, settings.Port, message);
        if (rc == CURLE_PEER_FAILED_VERIFICATION && settings.VerifyCertificate)
            throw ESmtpUntrustedCertificate(host, settings.Port, message);
        throw EMailError(message);
    }
}

} // namespace Platform
