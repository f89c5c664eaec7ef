// Messages sent to an SMTP sink on 127.0.0.1 and read back by an independent MIME parser;
// the HTTP fetch against a loopback server.

#include "platform/mail/mailsink_kit.h"

#include "platform/mail/httpget.h"
#include "platform/mail/mimemessage.h"
#include "platform/mail/smtpclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using Platform::EMailError;
using Platform::TextEncoding;
using Platform::TMailMessage;
using Platform::TMimeMessage;
using Platform::TSmtpClient;
using Platform::TSmtpSettings;

namespace {

// The sink speaks plain SMTP unless told otherwise: these settings choose plain transport.
TSmtpSettings Server(int port) {
    TSmtpSettings s;
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = port;
    // Plain has to be set because it is not the default: a later test copies the security of a
    // fresh TSmtpSettings and has a plain server refused.
    s.Security = Platform::TSmtpSecurity::Plain;
    s.ConnectTimeoutMs = 5000;
    s.StallTimeoutMs = 10000;
    return s;
}

// Returns the same message on each call apart from the encoding, so a test can send one copy and
// build another to compare the received fields with.
TMailMessage Sample(TextEncoding cs) {
    TMailMessage m;
    m.FromAddress = QStringLiteral("billing@korimo.example");
    m.FromName = QStringLiteral("Отдел связи");
    m.ToAddress = QStringLiteral("ivanov@korimo.example");
    m.Subject = QStringLiteral("Детализация за июнь");
    m.Body = QStringLiteral("Добрый день!\r\nВо вложении ваша детализация.\r\n");
    m.CharSet = cs;
    m.Mailer = QStringLiteral("Tarvexa 18.05");
    // The extension matters as much as the Cyrillic name: with .xlsx the reader must see the
    // spreadsheet content type, while the folding test switches to .zip and expects
    // application/zip.
    m.AttachmentName = QStringLiteral("Иванов Иван - 5551234001.xlsx");
    // The explicit length carries the bytes past the embedded zero, where a plain C string would
    // end. It counts the 23 written bytes and the closing zero of the literal, so the attachment
    // also ends in a zero byte.
    m.AttachmentData = QByteArray("PK\x03\x04 workbook bytes \x00\x01\xFF", 24);
    return m;
}

} // namespace

// Sends one message per encoding through a single sink and compares what the independent parser
// read with a freshly built Sample. Header texts, body and attachment name must come back as the
// same Unicode text whichever encoding carried them.
TEST(SmtpSend, CharSetsReachTheReaderIntact) {
    // The order counts: message i + 1 of the sink is checked against cases[i], and the raw check
    // at the end relies on KOI8-R being second.
    const struct {
        TextEncoding cs;
        const char *name;
    } cases[] = {{TextEncoding::Windows1251, "windows-1251"},
                 {TextEncoding::Koi8R, "koi8-r"},
                 {TextEncoding::Utf8, "utf-8"}};
    MailKit::TSmtpSink sink;
    // Port stays 0 when the script did not start or printed no port line, so a missing Python
    // shows up here and not as a failed send.
    ASSERT_GT(sink.Port(), 0);
    for (const auto &c : cases)
        TSmtpClient::Send(Server(sink.Port()), Sample(c.cs));
    const QList<QJsonObject> got = sink.Messages();
    // An assertion that ends the test, because the loop below indexes three messages without a
    // further check.
    ASSERT_EQ(got.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        const QJsonObject &m = got.at(i);
        const TMailMessage sent = Sample(cases[i].cs);
        EXPECT_EQ(m["subject"].toString(), sent.Subject);
        EXPECT_EQ(m["from"].toString(), QStringLiteral("Отдел связи <billing@korimo.example>"));
        EXPECT_EQ(m["to"].toString(), sent.ToAddress);
        EXPECT_EQ(m["mail_from"].toString(), QStringLiteral("<billing@korimo.example>"));
        EXPECT_EQ(m["rcpt"].toArray().at(0).toString(), QStringLiteral("<ivanov@korimo.example>"));
        EXPECT_EQ(m["x_mailer"].toString(), QStringLiteral("Tarvexa 18.05"));
        // The label must name the encoding asked for. A body sent as UTF-8 under all three
        // settings would still read back correctly, and this line would catch it.
        EXPECT_EQ(m["body_charset"].toString(), QString::fromLatin1(cases[i].name));
        EXPECT_EQ(m["body"].toString(), sent.Body);
        // Server() sets no login, so the sink must have recorded none.
        EXPECT_TRUE(m["auth"].isNull());
        const QJsonArray att = m["attachments"].toArray();
        ASSERT_EQ(att.size(), 1);
        const QJsonObject a = att.at(0).toObject();
        EXPECT_EQ(a["filename"].toString(), sent.AttachmentName);
        // The name travels twice, as the file name and as the description of the part, and both
        // must decode to the same text.
        EXPECT_EQ(a["description"].toString(), sent.AttachmentName);
        EXPECT_EQ(
            a["content_type"].toString(),
            QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
        // The sink stores the attachment as base64 inside its JSON. Decoding it compares all 24
        // bytes, the zeros and 0xFF included.
        EXPECT_EQ(QByteArray::fromBase64(a["data"].toString().toLatin1()), sent.AttachmentData);
    }
    // The KOI8-R body is KOI8-R bytes on the wire, not another code page.
    const QByteArray raw = sink.Raw(2);
    // Base64 turns 3 bytes into 4 characters, so the first 16 characters stand for 12 bytes, which
    // is exactly "Добрый день!" in a single-byte encoding. The cut drops the last group, which
    // holds the line break and padding here but would run on into the next words in the real body.
    // Raw(2) is the second message sent, the KOI8-R one.
    EXPECT_TRUE(raw.contains(
        Platform::CodePage::Encode(QStringLiteral("Добрый день!\r\n"), TextEncoding::Koi8R)
            .toBase64()
            .left(16)));
}

// Checks that texts too long for one encoded word are split across folded lines and joined again
// by the reader without loss.
TEST(SmtpSend, LongCyrillicTextsFoldIntoShortEncodedWords) {
    MailKit::TSmtpSink sink;
    TMailMessage m = Sample(TextEncoding::Utf8);
    // 46 characters repeated three times make 138, or 264 bytes in UTF-8, far more than one
    // encoded word may hold. The text also ends in a space, which has to survive the folding.
    m.Subject = QStringLiteral("Детализация телефонных переговоров сотрудника ").repeated(3);
    m.AttachmentName = QStringLiteral("Константинопольский Константин Константинович - "
                                      "5551234001.zip");
    TSmtpClient::Send(Server(sink.Port()), m);
    const QList<QJsonObject> got = sink.Messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got.at(0)["subject"].toString(), m.Subject);
    const QJsonObject a = got.at(0)["attachments"].toArray().at(0).toObject();
    EXPECT_EQ(a["filename"].toString(), m.AttachmentName);
    EXPECT_EQ(a["content_type"].toString(), QStringLiteral("application/zip"));
    const QByteArray raw = sink.Raw(1);
    // The first empty line ends the headers of the message itself, so the body and the headers of
    // the attachment part are not measured below.
    const qsizetype headerEnd = raw.indexOf("\r\n\r\n");
    // Splitting at the line feed leaves the carriage return on the line, so the limit of 100
    // includes it.
    for (const QByteArray &line : raw.left(headerEnd).split('\n'))
        EXPECT_LE(line.size(), 100) << line.constData();
}

// Three sends to one sink that knows a login: password without user name, both correct, and a
// wrong password. The first two are stored and the third must throw.
TEST(SmtpSend, AuthenticatesOnlyWithALogin) {
    // The password mixes Cyrillic and ASCII, so a successful login also shows that both sides turn
    // it into the same bytes.
    const QStringList auth{QStringLiteral("--auth"), QStringLiteral("--user"),
                           QStringLiteral("mailer"), QStringLiteral("--password"),
                           QStringLiteral("Пароль-s3cret")};
    MailKit::TSmtpSink sink(auth);
    TSmtpSettings s = Server(sink.Port());
    // A stored password without a login sends without authentication.
    s.Password = QStringLiteral("Пароль-s3cret");
    TSmtpClient::Send(s, Sample(TextEncoding::Utf8));
    // From here on a user name is present, and the same settings must now log in.
    s.UserName = QStringLiteral("mailer");
    TSmtpClient::Send(s, Sample(TextEncoding::Utf8));
    s.Password = QStringLiteral("wrong-secret");
    try {
        TSmtpClient::Send(s, Sample(TextEncoding::Utf8));
        // Reached only when Send returns normally. ADD_FAILURE records the failure without
        // throwing, so the handler below does not run for it.
        ADD_FAILURE() << "a refused login is an error";
    } catch (const EMailError &e) {
        // The error text may reach a user or a log, so it has to name the server but must not
        // repeat the password.
        EXPECT_FALSE(e.Message().contains(QStringLiteral("wrong-secret")));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("127.0.0.1"))) << e.Message().toStdString();
    }
    const QList<QJsonObject> got = sink.Messages();
    // Two messages for three sends: the refused login left nothing behind in the sink.
    ASSERT_EQ(got.size(), 2);
    EXPECT_TRUE(got.at(0)["auth"].isNull());
    EXPECT_EQ(got.at(1)["auth"].toString(), QStringLiteral("mailer"));
}

TEST(SmtpSend, NoLineBreakOfATextOrAddressReachesAHeader) {
    MailKit::TSmtpSink sink;
    // Addresses with a line break, a second address or a display part are refused before
    // anything is sent.
    for (const QString &bad :
         {QStringLiteral("ivanov@korimo.example\r\nBcc: spy@evil.example"),
          QStringLiteral("ivanov@korimo.example\nBcc: spy@evil.example"),
          QStringLiteral("ivanov@korimo.example, spy@evil.example"),
          QStringLiteral("Spy <spy@evil.example>"), QStringLiteral("ivanov"), QStringLiteral("")}) {
        // The bad value is tried as recipient and then as sender, each time in a fresh Sample, so
        // exactly one address is wrong and the exception can be put down to it.
        TMailMessage m = Sample(TextEncoding::Utf8);
        m.ToAddress = bad;
        EXPECT_THROW(TSmtpClient::Send(Server(sink.Port()), m), EMailError) << bad.toStdString();
        m = Sample(TextEncoding::Utf8);
        m.FromAddress = bad;
        EXPECT_THROW(TSmtpClient::Send(Server(sink.Port()), m), EMailError) << bad.toStdString();
    }
    // None of the twelve refused sends may have left a message. This has to be read before the
    // valid send below, which stores one.
    EXPECT_TRUE(sink.Messages().isEmpty());

    // Texts keep their words but lose their line breaks.
    TMailMessage m = Sample(TextEncoding::Windows1251);
    // Line breaks of both kinds are covered: CR LF in the subject and the attachment name, a lone
    // LF in the sender name.
    m.Subject = QStringLiteral("Report\r\nBcc: spy@evil.example");
    m.FromName = QStringLiteral("Billing\nBcc: spy@evil.example");
    m.AttachmentName = QStringLiteral("a.xlsx\r\nBcc: spy@evil.example");
    TSmtpClient::Send(Server(sink.Port()), m);
    const QByteArray raw = sink.Raw(1);
    ASSERT_FALSE(raw.isEmpty());
    // Searches the whole raw message and not just its top headers, because the attachment name is
    // written into the headers of a later part.
    for (const QByteArray &line : raw.split('\n'))
        EXPECT_FALSE(line.startsWith("Bcc:")) << raw.constData();
    const QList<QJsonObject> got = sink.Messages();
    // CR and LF are each replaced by a space, hence the two spaces between the words.
    EXPECT_EQ(got.at(0)["subject"].toString(), QStringLiteral("Report  Bcc: spy@evil.example"));
    // The envelope is checked too: the address inside the subject must not have become a second
    // recipient.
    EXPECT_EQ(got.at(0)["rcpt"].toArray().size(), 1);
}

// Without STARTTLS on the server, the default security ends the session after the greeting:
// no login, no envelope, no message. Plain transport, chosen, sends.
TEST(SmtpSend, AServerWithoutStartTlsGetsNothingUnlessPlainIsChosen) {
    // The sink has a login but was started without the STARTTLS option, so it does not offer
    // encryption.
    MailKit::TSmtpSink sink({QStringLiteral("--auth"), QStringLiteral("--user"),
                             QStringLiteral("mailer"), QStringLiteral("--password"),
                             QStringLiteral("s3cret")});
    TSmtpSettings s = Server(sink.Port());
    // Taken from a fresh settings object and not written out, so the test follows whatever the
    // default is.
    s.Security = TSmtpSettings().Security;
    s.UserName = QStringLiteral("mailer");
    s.Password = QStringLiteral("s3cret");
    try {
        TSmtpClient::Send(s, Sample(TextEncoding::Utf8));
        ADD_FAILURE() << "a server without STARTTLS is refused";
    } catch (const Platform::ESmtpNoEncryption &e) {
        // The exception carries host and port as values of their own, so a caller can tell which
        // server was refused without parsing the message.
        EXPECT_EQ(e.Host(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(e.Port(), sink.Port());
        EXPECT_FALSE(e.Message().contains(QStringLiteral("s3cret")));
    }
    const QStringList commands = sink.Commands();
    // Without this check an empty or missing log would let the loop below pass with nothing
    // examined.
    ASSERT_FALSE(commands.isEmpty());
    // EHLO is compared by its start because an argument follows it, QUIT as a whole. AUTH, MAIL,
    // RCPT or DATA in the log would fail here.
    for (const QString &c : commands)
        EXPECT_TRUE(c.startsWith(QStringLiteral("EHLO")) || c == QStringLiteral("QUIT"))
            << c.toStdString();
    EXPECT_TRUE(sink.Messages().isEmpty());

    // The same server and login now succeed, which shows that the refusal above came from the
    // security setting alone.
    s.Security = Platform::TSmtpSecurity::Plain;
    TSmtpClient::Send(s, Sample(TextEncoding::Utf8));
    const QList<QJsonObject> got = sink.Messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got.at(0)["auth"].toString(), QStringLiteral("mailer"));
}

// Covers a failure at three stages: the server refuses the recipient, the connection cannot be
// made, and the host name is unusable. The caller sees EMailError for all of them.
TEST(SmtpSend, RefusalsAndMissingServersAreErrors) {
    MailKit::TSmtpSink sink({QStringLiteral("--reject-rcpt"), QStringLiteral("nobody")});
    TMailMessage m = Sample(TextEncoding::Utf8);
    m.ToAddress = QStringLiteral("nobody@korimo.example");
    try {
        TSmtpClient::Send(Server(sink.Port()), m);
        ADD_FAILURE() << "a refused recipient is an error";
    } catch (const EMailError &e) {
        // The reply code of the server has to stay in the message, so that the reason for the
        // refusal is not lost.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("550"))) << e.Message().toStdString();
    }
    // A port where nothing listens (the sink's own after it ended is not reliable: port 1).
    EXPECT_THROW(TSmtpClient::Send(Server(1), Sample(TextEncoding::Utf8)), EMailError);
    TSmtpSettings noHost = Server(sink.Port());
    // A space and a slash cannot be part of a host name, so this must fail although the port
    // belongs to a running sink.
    noHost.Host = QStringLiteral("bad host/name");
    EXPECT_THROW(TSmtpClient::Send(noHost, Sample(TextEncoding::Utf8)), EMailError);
    EXPECT_TRUE(sink.Messages().isEmpty());
}

// Plain ASCII passes through unencoded. "Отчет" is 5 bytes in both code pages and gives 8 base64
// characters, but the bytes differ: CE F2 F7 E5 F2 in windows-1251 and EF D4 DE C5 D4 in KOI8-R.
TEST(MimeText, AsciiStaysReadableAndCyrillicIsEncoded) {
    EXPECT_EQ(TMimeMessage::EncodeHeaderText(QStringLiteral("Report"), TextEncoding::Utf8),
              QByteArray("Report"));
    EXPECT_EQ(TMimeMessage::EncodeHeaderText(QStringLiteral("Отчет"), TextEncoding::Windows1251),
              QByteArray("=?windows-1251?B?zvL35fI=?="));
    EXPECT_EQ(TMimeMessage::EncodeHeaderText(QStringLiteral("Отчет"), TextEncoding::Koi8R),
              QByteArray("=?koi8-r?B?79TexdQ=?="));
}

namespace {

struct FetchResult {
    // Stays false when the timer ended the wait, which tells a request without an answer from one
    // that finished with an error.
    bool Done = false;
    int Status = 0;
    QByteArray Body;
    QString Error;
};

// Turns the signal of THttpGet into a return value by running a local event loop until Finished
// arrives or the time is up. The signal is connected before Start, so a result reported inside
// Start is recorded as well. With the loop as context object the connection ends when the loop is
// destroyed, so a later Finished cannot write to the locals captured here.
FetchResult Fetch(Platform::THttpGet &get, const QString &url, int waitMs = 10000) {
    FetchResult r;
    QEventLoop loop;
    QObject::connect(&get, &Platform::THttpGet::Finished, &loop,
                     [&](int status, const QByteArray &body, const QString &error) {
                         r = {true, status, body, error};
                         loop.quit();
                     });
    // Bounds the wait. The timer is tied to the loop as well and does nothing once the loop is
    // gone.
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    get.Start(url);
    loop.exec();
    return r;
}

} // namespace

TEST(HttpGet, FetchesWithoutBlockingAndStopsWhenAsked) {
    MailKit::THttpServer server(QByteArray("Version=18.06\r\n"));
    ASSERT_GT(server.Port(), 0);
    Platform::THttpGet get;
    const QString url =
        QStringLiteral("http://127.0.0.1:%1/updates/Tarvexa.txt?r=5").arg(server.Port());
    const FetchResult ok = Fetch(get, url);
    ASSERT_TRUE(ok.Done);
    EXPECT_EQ(ok.Status, 200);
    EXPECT_EQ(ok.Body, QByteArray("Version=18.06\r\n"));
    EXPECT_TRUE(ok.Error.isEmpty());
    // One entry in the list means one request was made, and it still carries the query string.
    EXPECT_EQ(server.Requests(), QStringList{QStringLiteral("/updates/Tarvexa.txt?r=5")});

    // Another scheme is not fetched.
    const FetchResult file = Fetch(get, QStringLiteral("file:///etc/passwd"));
    // The refusal must be reported through Finished like another failure, not by silence, or a
    // caller waiting for the signal would hang.
    ASSERT_TRUE(file.Done);
    EXPECT_FALSE(file.Error.isEmpty());
    EXPECT_TRUE(file.Body.isEmpty());

    // A stopped request reports nothing.
    MailKit::THttpServer hanging(QByteArray(), true);
    bool finished = false;
    QObject::connect(&get, &Platform::THttpGet::Finished, [&] { finished = true; });
    get.Start(QStringLiteral("http://127.0.0.1:%1/").arg(hanging.Port()));
    QElapsedTimer t;
    t.start();
    // Events are processed for 300 ms so that the request really gets under way. The server does
    // not answer, so it must still be running afterwards.
    while (t.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(get.Running());
    get.Stop();
    EXPECT_FALSE(get.Running());
    // One more round of events delivers a Finished that was already queued when Stop was called,
    // so the last check would notice it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(finished);
}

// Runs the same sequence for STARTTLS and for TLS from the first byte: an unknown certificate is
// refused, then the same certificate given as CA file is accepted.
TEST(SmtpSend, UsesTlsWheneverOfferedAndChecksTheCertificate) {
    QTemporaryDir dir;
    const QString cert = MailKit::SelfSignedCertificate(dir);
    if (cert.isEmpty())
        GTEST_SKIP() << "openssl is not available";
    // SelfSignedCertificate writes this file with certificate and key together for the server, but
    // returns the path of the certificate alone, which the client uses below.
    const QString pem = dir.filePath(QStringLiteral("both.pem"));
    const QStringList common{QStringLiteral("--cert"), pem,
                             QStringLiteral("--auth"), QStringLiteral("--user"),
                             QStringLiteral("mailer"), QStringLiteral("--password"),
                             QStringLiteral("secret")};

    MailKit::TSmtpSink startTls(common + QStringList{QStringLiteral("--starttls")});
    TSmtpSettings s = Server(startTls.Port());
    s.Security = Platform::TSmtpSecurity::StartTls;
    s.UserName = QStringLiteral("mailer");
    s.Password = QStringLiteral("secret");
    // A certificate nobody vouches for ends the send before the login.
    EXPECT_THROW(TSmtpClient::Send(s, Sample(TextEncoding::Utf8)),
                 Platform::ESmtpUntrustedCertificate);
    EXPECT_TRUE(startTls.Messages().isEmpty());
    s.CaFile = cert;
    TSmtpClient::Send(s, Sample(TextEncoding::Utf8));
    QList<QJsonObject> got = startTls.Messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got.at(0)["tls"].toBool());
    EXPECT_EQ(got.at(0)["auth"].toString(), QStringLiteral("mailer"));

    MailKit::TSmtpSink implicit(common + QStringList{QStringLiteral("--implicit-tls")});
    // Starting again from Server() clears the login and the CA file of the first half, so the
    // certificate is unknown once more and the stored message must show no login.
    s = Server(implicit.Port());
    s.Security = Platform::TSmtpSecurity::ImplicitTls;
    EXPECT_THROW(TSmtpClient::Send(s, Sample(TextEncoding::Utf8)),
                 Platform::ESmtpUntrustedCertificate);
    s.CaFile = cert;
    TSmtpClient::Send(s, Sample(TextEncoding::Utf8));
    got = implicit.Messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got.at(0)["tls"].toBool());
    EXPECT_TRUE(got.at(0)["auth"].isNull());
}
