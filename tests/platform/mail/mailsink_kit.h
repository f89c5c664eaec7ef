#pragma once

// Loopback servers of the tests' own, run as Python scripts of the fixtures: an SMTP sink
// that stores what it receives and an HTTP server with one answer. Each ends by itself after
// a short lifetime and is stopped when the object goes.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace MailKit {

class TScriptServer {
public:
    TScriptServer(const QString &script, const QStringList &args) {
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start(QStringLiteral("python3"),
                       QStringList{QStringLiteral(TARVEXA_FIXTURES "/mail/") + script} + args);
        // A busy machine can take long to start Python: wait for the whole port line.
        if (!FProcess.waitForStarted(60000))
            return;
        while (!FProcess.canReadLine() && FProcess.waitForReadyRead(60000)) {
        }
        if (FProcess.canReadLine())
            Port = FProcess.readLine().trimmed().toInt();
    }
    ~TScriptServer() {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.terminate();
            if (!FProcess.waitForFinished(3000)) {
                FProcess.kill();
                FProcess.waitForFinished(3000);
            }
        }
    }
    TScriptServer(const TScriptServer &) = delete;
    TScriptServer &operator=(const TScriptServer &) = delete;

    int Port = 0;

private:
    QProcess FProcess;
};

// The SMTP sink: Messages() are the stored messages as the sink's email parser read them.
class TSmtpSink {
public:
    explicit TSmtpSink(const QStringList &extra = {})
        : FServer(QStringLiteral("smtp_sink.py"),
                  QStringList{QStringLiteral("--out"), FOut.path(), QStringLiteral("--lifetime"),
                              QStringLiteral("60"), QStringLiteral("--log"),
                              FOut.filePath(QStringLiteral("commands.log"))} +
                      extra) {}
    int Port() const { return FServer.Port; }
    // The command lines the sink received, in order.
    QStringList Commands() const {
        QFile f(FOut.filePath(QStringLiteral("commands.log")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QList<QJsonObject> Messages() const {
        QList<QJsonObject> out;
        for (int i = 1;; ++i) {
            QFile f(FOut.filePath(QStringLiteral("%1.json").arg(i)));
            if (!f.open(QIODevice::ReadOnly))
                break;
            out << QJsonDocument::fromJson(f.readAll()).object();
        }
        return out;
    }
    QByteArray Raw(int number) const {
        QFile f(FOut.filePath(QStringLiteral("%1.eml").arg(number)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir FOut;
    TScriptServer FServer;
};

// The HTTP server: answers every GET with the body (or never, when hanging); Requests() are
// the paths asked for.
class THttpServer {
public:
    explicit THttpServer(const QByteArray &body, bool hang = false, int status = 200)
        : FServer(QStringLiteral("http_answer.py"), Args(body, hang, status)) {}
    int Port() const { return FServer.Port; }
    QStringList Requests() const {
        QFile f(FDir.filePath(QStringLiteral("requests.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QStringList Args(const QByteArray &body, bool hang, int status) {
        QFile f(FDir.filePath(QStringLiteral("body.txt")));
        if (f.open(QIODevice::WriteOnly))
            f.write(body);
        f.close();
        QStringList a{QStringLiteral("--body"),     f.fileName(),
                      QStringLiteral("--log"),      FDir.filePath(QStringLiteral("requests.txt")),
                      QStringLiteral("--status"),   QString::number(status),
                      QStringLiteral("--lifetime"), QStringLiteral("30")};
        if (hang)
            a << QStringLiteral("--hang");
        return a;
    }
    QTemporaryDir FDir;
    TScriptServer FServer;
};

// A self-signed certificate for 127.0.0.1 with its key, in one PEM file; empty without openssl.
inline QString SelfSignedCertificate(const QTemporaryDir &dir) {
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    QProcess p;
    p.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
             QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
             QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("2"),
             QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
             QStringLiteral("subjectAltName=IP:127.0.0.1")});
    if (!p.waitForStarted(5000) || !p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    QFile k(key), c(cert), both(dir.filePath(QStringLiteral("both.pem")));
    if (!k.open(QIODevice::ReadOnly) || !c.open(QIODevice::ReadOnly) ||
        !both.open(QIODevice::WriteOnly))
        return QString();
    both.write(c.readAll() + k.readAll());
    return cert;
}

} // namespace MailKit
