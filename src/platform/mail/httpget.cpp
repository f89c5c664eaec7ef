/*
 * Fetches an HTTP or HTTPS address through libcurl's multi interface, driven by a Qt timer instead
 * of a blocking call. Start creates the two libcurl handles and starts the timer; each tick runs
 * Poll, which lets libcurl move data, and libcurl passes body bytes to Write from inside that
 * call. When the transfer ends, Poll releases the handles and then emits Finished. A non-null
 * FEasy marks a request under way.
 */
#include "platform/mail/httpget.h"

#include <QTimer>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace Platform {

THttpGet::THttpGet(QObject *parent) : QObject(parent) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    FTimer = new QTimer(this);
    FTimer->setInterval(10);
    connect(FTimer, &QTimer::timeout, this, &THttpGet::Poll);
}

THttpGet::~THttpGet() {
    Cleanup();
}

bool THttpGet::Running() const {
    return FEasy != nullptr;
}

void THttpGet::Cleanup() {
    // Also runs when nothing is under way, from Start and the destructor, hence the null checks.
    // The easy handle has to leave the multi handle before either is freed.
    FTimer->stop();
    auto *multi = static_cast<CURLM *>(FMulti);
    auto *easy = static_cast<CURL *>(FEasy);
    if (multi && easy)
        curl_multi_remove_handle(multi, easy);
    if (easy)
        curl_easy_cleanup(easy);
    if (multi)
        curl_multi_cleanup(multi);
    FMulti = nullptr;
    FEasy = nullptr;
}

void THttpGet::Stop() {
    Cleanup();
}

size_t THttpGet::Write(char *data, size_t size, size_t count, void *self) {
    auto *me = static_cast<THttpGet *>(self);
    const size_t n = size * count;
    // The sum is tested before appending, so a body of exactly FMaxSize bytes passes. With a limit
    // of 1000 and 900 bytes held, a block of 100 is kept and one of 101 ends the request.
    if (me->FBody.size() + qint64(n) > me->FMaxSize)
        return 0; // ends the transfer with a write error
    me->FBody.append(data, qsizetype(n));
    return n;
}

void THttpGet::Start(const QString &url) {
    Cleanup();
    FBody.clear();
    FError[0] = 0;
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        const QString error = QStringLiteral("Unsupported address \"%1\"").arg(url);
        // Emitted from the event loop, so Finished arrives after Start has returned, as it does
        // for a real transfer.
        QTimer::singleShot(0, this, [this, error] { Q_EMIT Finished(0, QByteArray(), error); });
        return;
    }
    FUrl = parsed.toEncoded();
    CURLM *multi = curl_multi_init();
    CURL *easy = curl_easy_init();
    FMulti = multi;
    FEasy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, FUrl.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // libcurl keeps this pointer, so the buffer is a member that outlives the call to Start.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, FError);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &THttpGet::Write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_multi_add_handle(multi, easy);
    FTimer->start();
}

void THttpGet::Poll() {
    auto *multi = static_cast<CURLM *>(FMulti);
    auto *easy = static_cast<CURL *>(FEasy);
    if (!multi || !easy) {
        FTimer->stop();
        return;
    }
    int running = 0;
    curl_multi_perform(multi, &running);
    curl_off_t received = 0, total = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    // libcurl reports -1 for an unknown length; handlers get 0 instead.
    Q_EMIT Progress(qint64(received), qint64(total < 0 ? 0 : total));
    if (!FEasy)
        return; // stopped by a handler
    int queued = 0;
    while (CURLMsg *msg = curl_multi_info_read(multi, &queued)) {
        if (msg->msg != CURLMSG_DONE || msg->easy_handle != easy)
            continue;
        const CURLcode rc = msg->data.result;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        QString error;
        // An HTTP status such as 404 is not a libcurl error: it arrives with an empty error text.
        if (rc != CURLE_OK) {
            error = QString::fromUtf8(FError).trimmed();
            if (error.isEmpty())
                error = QString::fromUtf8(curl_easy_strerror(rc));
        }
        // Status, error and body are taken before the handles go. A Finished handler may call
        // Start, which clears FBody, so the signal carries its own copy and nothing of the object
        // is touched afterwards.
        const QByteArray body = FBody;
        Cleanup();
        Q_EMIT Finished(int(status), body, error);
        return;
    }
}

} // namespace Platform
