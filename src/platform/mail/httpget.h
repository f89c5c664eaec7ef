#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QTimer;

namespace Platform {

// One HTTP(S) GET at a time without blocking: the transfer advances on the event loop of
// the thread that owns the object. Certificates are checked; redirects are followed.
class THttpGet : public QObject {
    Q_OBJECT
public:
    explicit THttpGet(QObject *parent = nullptr);
    ~THttpGet() override;

    // Starts a request, abandoning one under way. Only http and https addresses are fetched;
    // another one finishes at once with an error.
    void Start(const QString &url);
    // Abandons the request under way; Finished is not emitted for it.
    void Stop();
    bool Running() const;

    // Largest body kept; more ends the request with an error.
    void SetMaxSize(qint64 bytes) { FMaxSize = bytes; }

Q_SIGNALS:
    void Progress(qint64 received, qint64 total);
    // error empty: the server answered (status is its HTTP status, body its text).
    void Finished(int status, const QByteArray &body, const QString &error);

private:
    void Poll();
    void Cleanup();
    static size_t Write(char *data, size_t size, size_t count, void *self);

    void *FMulti = nullptr;
    void *FEasy = nullptr;
    QTimer *FTimer = nullptr;
    QByteArray FBody;
    QByteArray FUrl;
    qint64 FMaxSize = 1024 * 1024;
    char FError[256] = {};
};

} // namespace Platform
