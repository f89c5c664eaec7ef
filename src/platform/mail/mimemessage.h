#pragma once

#include "platform/codepage/codepage.h"
#include "platform/rtl/exception.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace Platform {

// A message that cannot be built or sent: a bad address, a refused connection, login or
// recipient, a time-out.
class EMailError : public Rtl::Exception {
public:
    using Rtl::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EMailError"); }
};

// One message: a text body and at most one attached file.
struct TMailMessage {
    QString FromAddress;
    QString FromName; // empty: the address alone
    QString ToAddress;
    QString Subject;
    QString Body;
    // The character set of the body and of the encoded header texts.
    TextEncoding CharSet = TextEncoding::Windows1251;
    QString Mailer;         // "X-Mailer"; empty: none
    QString AttachmentName; // empty: no attachment
    QByteArray AttachmentData;
};

// The MIME form of a message: multipart/mixed with the body (base64 in its character set)
// and the attachment (base64). Header texts outside ASCII become RFC 2047 encoded words, the
// attachment's name also an RFC 2231 parameter. No CR or LF of a text reaches a header: they
// become blanks in texts, and an address that holds one is refused.
class TMimeMessage {
public:
    TMimeMessage() = delete;

    // "windows-1251", "koi8-r", "UTF-8" (the others by their usual names).
    static QString CharSetName(TextEncoding encoding);
    // A plain addr-spec: one "@", printable ASCII without blanks, quotes, brackets, commas,
    // semicolons or controls, a dot in the domain.
    static bool IsValidAddress(const QString &address);
    // The header form of a text: ASCII as it is, else encoded words of the character set,
    // folded so that no line is longer than 76 characters; controls become blanks.
    static QByteArray EncodeHeaderText(const QString &text, TextEncoding encoding);
    // The Content-Type of a file by its extension.
    static QByteArray ContentTypeOf(const QString &fileName);

    // The whole message, header and body, lines ended by CR LF. EMailError when an address is
    // not valid.
    static QByteArray Build(const TMailMessage &message, const QDateTime &date,
                            const QByteArray &boundary);
    // Build with the current time and a fresh boundary.
    static QByteArray Build(const TMailMessage &message);
};

} // namespace Platform
