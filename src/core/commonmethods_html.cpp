/*
 * Cleans and prepares text on its way from and to HTML: it strips tags, decodes entities and
 * numeric references, repairs UTF-8 that was read as Windows-1251, and wraps operator and region
 * names in colour tags. RemoveTags builds on HtmlToStr and Trim, and the operator-and-region line
 * is put together from the two single formatters. The remaining functions are small independent
 * string helpers for searching, file names, mail addresses and masking. No state is kept between
 * calls, and the results are new strings or go to an output argument.
 */
#include "core/commonmethods.h"

#include "core/txexception.h"
#include "platform/codepage/codepage.h"

#include <algorithm>
#include <cstring>

using Korimo::Classes::Exceptions::TxException;
using Platform::CodePage;

namespace Korimo::Classes::Common {

// Strips everything up to U+0020 at both ends, control characters included. Unlike
// QString::trimmed it leaves other Unicode blanks, such as the no-break space U+00A0, in place.
QString CommonMethods::Trim(const QString &str) {
    qsizetype b = 0, e = str.size();
    while (b < e && str.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && str.at(e - 1).unicode() <= 0x20)
        --e;
    return str.mid(b, e - b);
}

QString CommonMethods::HtmlToStr(const QString &str, bool TrimAfter) {
    try {
        if (!str.contains(QLatin1Char('&'))) // every entity begins with it
            return TrimAfter ? Trim(str) : str;
        QString s = str;
        s.replace(QLatin1String("&nbsp;"), QLatin1String(" "), Qt::CaseInsensitive);
        s.replace(QLatin1String("&lt;"), QLatin1String("<"), Qt::CaseInsensitive);
        s.replace(QLatin1String("&gt;"), QLatin1String(">"), Qt::CaseInsensitive);
        s.replace(QLatin1String("&quote;"), QLatin1String(";"), Qt::CaseInsensitive);
        // Comes after the angle brackets so that an escaped entity is decoded only once there:
        // "&amp;lt;" ends as the text "&lt;" and not as "<".
        s.replace(QLatin1String("&amp;"), QLatin1String("&"), Qt::CaseInsensitive);
        s.replace(QLatin1String("&quot;"), QLatin1String("\""), Qt::CaseInsensitive);
        return TrimAfter ? Trim(s) : s;
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("CommonMethods.HtmlToStr -- > ") +
                              Rtl::ExceptionMessage(e),
                          {QStringLiteral("{3C93B971-A6F6-4BCA-B555-EE505DFBAED9}")}, &e);
    }
}

// Works in a fixed order: a comment is cut out, then the text before the first "<", then tag after
// tag, and entities are decoded last. For example "abc<b>x &lt; y</b>" becomes "x < y".
QString CommonMethods::RemoveTags(const QString &S) {
    try {
        QString s = S;
        const qsizetype commentBegin = s.indexOf(QLatin1String("<!--"));
        if (commentBegin >= 0) {
            const qsizetype commentEnd = s.indexOf(QLatin1String("-->"));
            // An unclosed comment swallows the rest of the text. Otherwise the 3 added to the end
            // position takes in the closing marker itself.
            if (commentEnd < 0)
                s.truncate(commentBegin);
            else if (commentEnd >= commentBegin)
                s.remove(commentBegin, commentEnd + 3 - commentBegin);
        }
        const qsizetype first = s.indexOf(QLatin1Char('<'));
        if (first > 0)
            s.remove(0, first);
        for (;;) {
            const qsizetype open = s.indexOf(QLatin1Char('<'));
            const qsizetype close = s.indexOf(QLatin1Char('>'));
            // Ends the loop when no complete tag is left at the front, including when a stray ">"
            // comes before the next "<". Each pass that goes on removes at least two characters,
            // so the loop must finish.
            if (open < 0 || close < 0 || close < open)
                break;
            s.remove(open, close - open + 1);
        }
        // Decoding has to wait until the tags are gone, or an escaped "&lt;b&gt;" would turn into
        // a tag and be removed instead of staying as text.
        return Trim(HtmlToStr(s, false));
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("CommonMethods.RemoveTags -- > ") +
                              Rtl::ExceptionMessage(e),
                          {QStringLiteral("{28F7BB43-D880-4649-BB06-612AAD4CCAEB}")}, &e);
    }
}

QString CommonMethods::Decode_WideHtml(const QString &str) {
    QString out;
    Decode_WideHtml(str, out);
    return out;
}

// Decodes references of exactly four decimal digits, such as "&#1040;", and copies everything else
// unchanged. It writes straight into the buffer of out, so text must not be a view of that same
// string.
void CommonMethods::Decode_WideHtml(QStringView text, QString &out) {
    const qsizetype n = text.size();
    // The output can't be longer than the input, so one allocation is enough; the final truncate
    // cuts it to what was written.
    out.resize(n); // a reference is seven characters decoded to one
    QChar *to = out.data();
    const QChar *s = text.data();
    // ASCII digits only, since the value is computed by subtracting '0'; QChar::isDigit would let
    // other scripts' digits through.
    const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    for (qsizetype i = 0; i < n;) {
        const QChar *hit = std::find(s + i, s + n, QLatin1Char('&'));
        const qsizetype amp = hit == s + n ? -1 : hit - s;
        const qsizetype run = (amp < 0 ? n : amp) - i;
        std::memcpy(static_cast<void *>(to), s + i, size_t(run) * sizeof(QChar));
        to += run;
        i += run;
        if (amp < 0)
            break;
        // The bound on i + 6 is tested first, so the later index reads stay inside the text. An
        // "&" that starts no such reference is copied as an ordinary character and the scan
        // resumes right after it.
        if (i + 6 < n && s[i + 1] == QLatin1Char('#') && s[i + 6] == QLatin1Char(';') &&
            digit(s[i + 2]) && digit(s[i + 3]) && digit(s[i + 4]) && digit(s[i + 5])) {
            int code = 0;
            for (qsizetype k = i + 2; k < i + 6; ++k)
                code = code * 10 + (s[k].unicode() - '0');
            // 848 is the distance between the Unicode letters А to я and their Windows-1251 bytes:
            // 1040 - 848 = 192, the byte of А. These three characters don't lie at that distance
            // (Ё would give 177, another character's byte), so they are taken by their Unicode
            // value.
            if (code == 8470 || code == 0x0401 || code == 0x0451) // № Ё ё
                *to = QChar(code);
            else if (code - 848 >= 0 && code - 848 <= 255)
                *to = CodePage::AnsiChar(static_cast<unsigned char>(code - 848));
            else
                *to = QChar(char16_t((code - 848) & 0xFFFF));
            ++to;
            i += 7;
            continue;
        }
        *to++ = s[i++];
    }
    out.truncate(to - out.constData());
}

QString CommonMethods::UTF8DecodeIfNeed(const QString &str) {
    // U+0420 is what the byte D0 looks like in Windows-1251, and D0 leads many Cyrillic letters in
    // UTF-8: А is D0 90 and shows up as "Рђ". Text without it is returned untouched. A genuine
    // lone "Р" gets past this line but fails the UTF-8 check below.
    if (!str.contains(QChar(0x0420)))
        return str;
    const QByteArray bytes = CodePage::EncodeAnsi(str);
    // Only text that went through Windows-1251 unchanged and is valid UTF-8 is repaired.
    if (!CodePage::IsValidUtf8(bytes) || CodePage::DecodeAnsi(bytes) != str)
        return str;
    return QString::fromUtf8(bytes);
}

QString CommonMethods::GetStringParam(const QString &Src, const QString &bStr,
                                      const QString &eStr) {
    const qsizetype b = Src.indexOf(bStr);
    if (b < 0)
        return QString();
    const qsizetype start = b + bStr.size();
    // The search starts one character after the value begins, so at least one character is taken
    // before trimming. If either marker is missing, the result is a null string.
    const qsizetype end = Src.indexOf(eStr, start + 1);
    if (end < 0)
        return QString();
    return Trim(Src.mid(start, end - start));
}

int CommonMethods::AnsiLowerPos(const QString &substr, const QString &str) {
    // Positions count from 1 and 0 means not found, so an empty substring needs its own answer:
    // indexOf would find it at the start and give 1.
    if (substr.isEmpty())
        return 0;
    return int(str.toLower().indexOf(substr.toLower())) + 1;
}

int CommonMethods::CharCount(const QString &str, QChar c) {
    return int(str.count(c));
}

QString CommonMethods::PrepareOperatorToHtml(const QString &OperName) {
    return QStringLiteral("  ") + OperName;
}

// Splits at the first two commas: "A,B,C" leaves A plain and gives B and C a colour each. Further
// commas stay inside the last part, and a text without a comma comes back unchanged.
QString CommonMethods::PrepareRegionToHtml(const QString &Region) {
    const qsizetype c1 = Region.indexOf(QLatin1Char(','));
    if (c1 < 0)
        return Region;
    const QString a = Region.left(c1);
    const qsizetype c2 = Region.indexOf(QLatin1Char(','), c1 + 1);
    if (c2 < 0)
        return a + QStringLiteral(", <font color=\"#0000FF\">") + Region.mid(c1 + 1) +
               QStringLiteral("</font>");
    return a + QStringLiteral(", <font color=\"#008800\">") + Region.mid(c1 + 1, c2 - c1 - 1) +
           QStringLiteral("</font>, <font color=\"#0000FF\">") + Region.mid(c2 + 1) +
           QStringLiteral("</font>");
}

QString CommonMethods::PrepareOperAndRegToHtml(const QString &OperName, const QString &Region) {
    return QStringLiteral("<font color=\"#0000FF\">") + PrepareOperatorToHtml(OperName) +
           QStringLiteral("</font>: ") + PrepareRegionToHtml(Region);
}

QString CommonMethods::ChangeBadLettersInFileName(const QString &FileName, QChar ChangeChar) {
    static const QString bad = QStringLiteral("/\\:*?<>|\"");
    QString s = FileName;
    // Iterating by reference changes the copy s, while the caller's string stays as it was. Each
    // bad character is replaced by one character, so the length is kept.
    for (QChar &ch : s)
        if (bad.contains(ch))
            ch = ChangeChar;
    return s;
}

bool CommonMethods::CheckEmail(const QString &email) {
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    if (at <= 0)
        return false;
    const QString local = email.left(at);
    const QString domain = email.mid(at + 1);
    if (domain.size() < 5)
        return false;
    const qsizetype dot = domain.indexOf(QLatin1Char('.'));
    // At least two characters must follow the first dot of the domain: "ab.ru" passes, "abc.r"
    // does not.
    if (dot < 0 || dot + 1 > domain.size() - 2)
        return false;
    auto allowed = [](const QString &part) {
        for (QChar ch : part) {
            const char16_t u = ch.unicode();
            if (!(u == '-' || u == '.' || u == '_' || (u >= '0' && u <= '9') ||
                  (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')))
                return false;
        }
        return true;
    };
    // A second "@" lands in the domain part and is refused here, as it is not among the allowed
    // characters.
    return allowed(local) && allowed(domain);
}

QString CommonMethods::StrToAsterisk(const QString &str, int AstCount) {
    // A negative count means one asterisk for each character of str; 0 gives an empty string.
    const qsizetype n = AstCount < 0 ? str.size() : AstCount;
    return QString(n, QLatin1Char('*'));
}

} // namespace Korimo::Classes::Common
