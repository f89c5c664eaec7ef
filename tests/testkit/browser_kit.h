#pragma once

// The embedded browser's tests: the engine's settings for a headless run and an HTTP server of
// the test's own on 127.0.0.1 that records what it is asked.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace BrowserKit {

// Before the first web view: a headless machine has no GPU. (As root the browser layer itself
// starts the engine without its sandbox.)
inline void PrepareWebEngine() {
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-proxy-server");
}

// Answers every request with one page (its title Title, a link over the whole page), except
// the paths beginning with "/hold", which get no answer until the browser gives up.
class TPageServer {
public:
    static QString Title() { return QStringLiteral("Оператор и регион номера"); }

    TPageServer() {
        FServer.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&FServer, &QTcpServer::newConnection, &FServer, [this] {
            while (QTcpSocket *s = FServer.nextPendingConnection())
                Serve(s);
        });
    }
    QString Url(const QString &target) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(target);
    }
    // The request targets received, in order ("/?TXC=1").
    QStringList Requests;
    // Held requests whose connection the browser has closed.
    int HeldDropped = 0;
    // Held requests still open.
    int HeldOpen() const {
        int n = 0;
        for (const QPointer<QTcpSocket> &s : FHeld)
            n += s && s->state() == QAbstractSocket::ConnectedState;
        return n;
    }

private:
    void Serve(QTcpSocket *s) {
        auto *buffer = new QByteArray;
        QObject::connect(s, &QObject::destroyed, [buffer] { delete buffer; });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
            if (buffer->contains("\r\n\r\n"))
                return;
            *buffer += s->readAll();
            if (!buffer->contains("\r\n\r\n"))
                return;
            const QList<QByteArray> line = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QString target = QString::fromLatin1(line.value(1));
            Requests << target;
            if (target.startsWith(QLatin1String("/hold"))) {
                FHeld << s;
                QObject::connect(s, &QTcpSocket::disconnected, &FServer, [this] { ++HeldDropped; });
                return;
            }
            const QByteArray body =
                (QStringLiteral("<html><head><meta charset=\"utf-8\"><title>") + Title() +
                 QStringLiteral("</title></head><body style=\"margin:0\"><a href=\"/next\" "
                                "style=\"display:block;width:100%;height:100vh\">далее</a>"
                                "</body></html>"))
                    .toUtf8();
            s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                     "Connection: close\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n" + body);
            s->disconnectFromHost();
        });
    }

    QTcpServer FServer;
    QList<QPointer<QTcpSocket>> FHeld;
};

} // namespace BrowserKit
