/*
 * Turns a TMailMessage into the bytes of a MIME mail. The one-argument Build supplies the time and
 * a random boundary; the other checks both addresses first, then appends the header, the text
 * part, an optional attachment part and the closing boundary to one byte array. Free texts pass
 * through NoControls before they reach a header, and the helpers for quoting and encoding count on
 * that. Part contents go out as base64, so their bytes cannot be mistaken for a boundary.
 */
#include "platform/mail/mimemessage.h"

#include <QLocale>
#include <QRandomGenerator>

namespace Platform {

namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");

// Controls below 0x20 pass this test, while DEL (0x7F) does not; callers here run NoControls
// first, so neither is left in the text.
bool IsAscii(const QString &text) {
    for (QChar ch : text)
        if (ch.unicode() > 0x7E)
            return false;
    return true;
}

// Controls (CR and LF among them) become blanks: nothing of a text starts a header line.
QString NoControls(const QString &text) {
    QString out = text;
    for (QChar &ch : out)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            ch = QLatin1Char(' ');
    return out;
}

// Breaks base64 into lines of 76 characters, the most MIME allows, each ended by CR LF. 60 bytes
// give 80 characters, so one line of 76 and one of 4. Empty data gives no line at all.
QByteArray Base64Lines(const QByteArray &data) {
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76)
        out += b64.mid(i, 76) + kCrLf;
    return out;
}

// Makes a quoted string, with a backslash before each quote and backslash: a"b becomes "a\"b". The
// text must be ASCII, because every character is cut down to one byte.
QByteArray Quoted(const QString &ascii) {
    QByteArray out = "\"";
    for (QChar ch : ascii) {
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\\'))
            out += '\\';
        out += char(ch.unicode());
    }
    return out + '"';
}

// RFC 2231 value: charset''percent-encoded bytes.
QByteArray ExtendedValue(const QString &text, TextEncoding encoding) {
    static const QByteArray kAttrChars = QByteArrayLiteral("!#$&+-.^_`|~");
    const QByteArray bytes = CodePage::Encode(text, encoding);
    QByteArray out = TMimeMessage::CharSetName(encoding).toLatin1() + "''";
    for (char c : bytes) {
        // As unsigned, bytes from 0x80 up stay within 128 to 255 and give two hex digits: 0xDF
        // becomes %DF, a blank becomes %20.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
            kAttrChars.contains(c))
            out += c;
        else
            out += '%' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
    }
    return out;
}

// Gives two hex digits per byte, so RandomHex(12) is 24 characters long.
QByteArray RandomHex(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char &c : raw)
        c = char(QRandomGenerator::global()->bounded(256));
    return raw.toHex();
}

QByteArray DateHeader(const QDateTime &date) {
    // The C locale keeps day and month names English whatever the user's language, as mail dates
    // require.
    const QLocale c = QLocale::c();
    const int offset = date.offsetFromUtc() / 60;
    // The sign is split off first so that hours and minutes are both positive: an offset of -210
    // minutes gives 3 and 30, written as -0330.
    const int a = offset < 0 ? -offset : offset;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(a / 60, 2, 10, QLatin1Char('0'))
                             .arg(a % 60, 2, 10, QLatin1Char('0'));
    return (c.toString(date, QStringLiteral("ddd, d MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

// The refused address goes into the exception text with its controls blanked, since it may hold
// anything.
void CheckAddress(const QString &address, const char *what) {
    if (!TMimeMessage::IsValidAddress(address))
        throw EMailError(QStringLiteral("Invalid %1 address \"%2\"")
                             .arg(QLatin1String(what), NoControls(address)));
}

} // namespace

QString TMimeMessage::CharSetName(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Windows1251:
        return QStringLiteral("windows-1251");
    case TextEncoding::Koi8R:
        return QStringLiteral("koi8-r");
    case TextEncoding::Koi8U:
        return QStringLiteral("koi8-u");
    case TextEncoding::Cp866:
        return QStringLiteral("ibm866");
    case TextEncoding::Iso8859_2:
        return QStringLiteral("iso-8859-2");
    case TextEncoding::Windows1250:
        return QStringLiteral("windows-1250");
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
    case TextEncoding::Koi8Cs:
    case TextEncoding::Utf8:
        break;
    }
    return QStringLiteral("UTF-8");
}

bool TMimeMessage::IsValidAddress(const QString &address) {
    static const QString kSpecials = QStringLiteral("()<>[]:;,\\\"");
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    // Covers a missing "@" (-1), an empty local part (0), a second "@" and an empty domain.
    if (at <= 0 || at != address.lastIndexOf(QLatin1Char('@')) || at == address.size() - 1)
        return false;
    // Only printable ASCII gets through, so callers can convert an accepted address with toLatin1
    // without loss and put it into a header line as it is.
    for (QChar ch : address)
        if (ch.unicode() <= 0x20 || ch.unicode() >= 0x7F || kSpecials.contains(ch))
            return false;
    const QString domain = address.mid(at + 1);
    return domain.contains(QLatin1Char('.')) && !domain.startsWith(QLatin1Char('.')) &&
           !domain.endsWith(QLatin1Char('.'));
}

QByteArray TMimeMessage::EncodeHeaderText(const QString &text, TextEncoding encoding) {
    const QString clean = NoControls(text);
    if (IsAscii(clean))
        return clean.toLatin1();
    // Encoded words stay within 75 characters and never split a character.
    const QByteArray head = "=?" + CharSetName(encoding).toLatin1() + "?B?";
    // Base64 turns 3 bytes into 4 characters, so the room is a whole number of such groups. For
    // windows-1251 the head has 17 characters: 75 - 17 - 2 = 56, which is 14 groups or 42 bytes,
    // and a full word is exactly 75 long.
    const qsizetype room = (75 - head.size() - 2) / 4 * 3;
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < clean.size(); ++i) {
        qsizetype n = 1;
        // A surrogate pair is encoded as one unit; its halves mean nothing alone and must not land
        // in different words.
        if (clean.at(i).isHighSurrogate() && i + 1 < clean.size() &&
            clean.at(i + 1).isLowSurrogate())
            n = 2;
        const QByteArray bytes = CodePage::Encode(QStringView(clean).mid(i, n), encoding);
        i += n - 1;
        if (!chunk.isEmpty() && chunk.size() + bytes.size() > room) {
            words << chunk;
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty())
        words << chunk;
    QByteArray out;
    for (const QByteArray &w : words) {
        // The blank that starts the next line marks it as a continuation of the header. Readers
        // drop white space between adjacent encoded words, so the fold adds nothing to the text.
        if (!out.isEmpty())
            out += "\r\n ";
        out += head + w.toBase64() + "?=";
    }
    return out;
}

QByteArray TMimeMessage::ContentTypeOf(const QString &fileName) {
    const QString lower = fileName.toLower();
    if (lower.endsWith(QLatin1String(".xlsx")))
        return QByteArrayLiteral(
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    if (lower.endsWith(QLatin1String(".xls")))
        return QByteArrayLiteral("application/vnd.ms-excel");
    if (lower.endsWith(QLatin1String(".zip")))
        return QByteArrayLiteral("application/zip");
    return QByteArrayLiteral("application/octet-stream");
}

QByteArray TMimeMessage::Build(const TMailMessage &m, const QDateTime &date,
                               const QByteArray &boundary) {
    CheckAddress(m.FromAddress, "sender");
    CheckAddress(m.ToAddress, "recipient");
    const TextEncoding cs = m.CharSet;
    const QByteArray csName = CharSetName(cs).toLatin1();

    QByteArray from;
    // Trimmed after the controls became blanks, so a name made only of controls counts as empty.
    const QString name = NoControls(m.FromName).trimmed();
    // An ASCII name is quoted because a comma in it, as in "Sales, North", would otherwise
    // separate two addresses.
    if (!name.isEmpty())
        from = (IsAscii(name) ? Quoted(name) : EncodeHeaderText(name, cs)) + " <" +
               m.FromAddress.toLatin1() + '>';
    else
        from = m.FromAddress.toLatin1();

    QByteArray out;
    out += "From: " + from + kCrLf;
    out += "To: " + m.ToAddress.toLatin1() + kCrLf;
    out += "Subject: " + EncodeHeaderText(m.Subject, cs) + kCrLf;
    out += "Date: " + DateHeader(date) + kCrLf;
    // CheckAddress has passed, so there is exactly one "@" with a domain behind it.
    const QString domain = m.FromAddress.mid(m.FromAddress.indexOf(QLatin1Char('@')) + 1);
    out += "Message-ID: <" + RandomHex(12) + '@' + domain.toLatin1() + '>' + kCrLf;
    if (!m.Mailer.isEmpty())
        out += "X-Mailer: " + EncodeHeaderText(m.Mailer, cs) + kCrLf;
    out += "MIME-Version: 1.0" + kCrLf;
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + '"' + kCrLf;
    // The empty line ends the message header; the sentence after it stands before the first
    // boundary, where MIME readers ignore it.
    out += kCrLf;
    out += "This is a multi-part message in MIME format." + kCrLf;

    out += "--" + boundary + kCrLf;
    out += "Content-Type: text/plain; charset=\"" + csName + '"' + kCrLf;
    out += "Content-Transfer-Encoding: base64" + kCrLf + kCrLf;
    out += Base64Lines(CodePage::Encode(m.Body, cs));

    // The name alone decides: data without a name is left out, and a name with empty data still
    // makes a part.
    if (!m.AttachmentName.isEmpty()) {
        const QString file = NoControls(m.AttachmentName);
        const bool ascii = IsAscii(file);
        const QByteArray shown = ascii ? Quoted(file) : '"' + EncodeHeaderText(file, cs) + '"';
        out += "--" + boundary + kCrLf;
        out += "Content-Type: " + ContentTypeOf(file) + ";" + kCrLf + " name=" + shown + kCrLf;
        out += "Content-Transfer-Encoding: base64" + kCrLf;
        // The line stays open here, because a name outside ASCII adds the filename* parameter
        // before the line end.
        out += "Content-Disposition: attachment;" + kCrLf + " filename=" + shown;
        if (!ascii)
            out += ";" + kCrLf + " filename*=" + ExtendedValue(file, cs);
        out += kCrLf;
        out += "Content-Description: " + EncodeHeaderText(file, cs) + kCrLf + kCrLf;
        out += Base64Lines(m.AttachmentData);
    }
    // The two dashes after the boundary mark the end of the last part.
    out += "--" + boundary + "--" + kCrLf;
    return out;
}

QByteArray TMimeMessage::Build(const TMailMessage &message) {
    // The "=_" at the start cannot occur in base64 text. With its 24 random digits the boundary
    // has 34 characters, below the MIME limit of 70.
    return Build(message, QDateTime::currentDateTime(), "=_Tarvexa_" + RandomHex(12));
}

} // namespace Platform
