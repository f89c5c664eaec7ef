/*
 * Translates text between two numbered code pages, handing bytes to the platform routine and
 * taking UTF-16 through Windows-1251 one character at a time.
 */
#include "import/codepagetranslation.h"

#include "platform/codepage/codepage.h"
#include "platform/codepage/translation.h"

namespace Korimo::Loaders {

QByteArray TranslateCodePage(QByteArrayView Text, quint8 FromCodePage, quint8 ToCodePage) {
    return Platform::TranslateNumberedCodePage(Text, FromCodePage, ToCodePage);
}

QString TranslateCodePage(QStringView Text, quint8 FromCodePage, quint8 ToCodePage) {
    using Platform::CodePage;
    const Platform::TTranslationTable *table =
        Platform::NumberedTranslationTable(FromCodePage, ToCodePage);
    // Without a table the text keeps even the characters Windows-1251 lacks.
    if (!table)
        return Text.toString();
    QString result(Text.size(), Qt::Uninitialized);
    QChar *to = result.data();
    bool zero = false;
    for (const QChar c : Text) {
        // The text's Windows-1251 byte (a character it lacks is written as "?"), translated up
        // to the first zero byte, read back.
        if (c.unicode() < 0x80) {
            zero = zero || c.unicode() == 0;
            *to++ = c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(CodePage::AnsiByte(c));
        // The table starts at byte 0x80, so 0xC0 reads entry 64; a zero entry, or a zero character
        // earlier in the text, keeps the byte itself.
        const unsigned char entry = !zero && byte >= 0x80 ? (*table)[byte - 0x80] : 0;
        *to++ = CodePage::AnsiChar(entry != 0 ? entry : byte);
    }
    return result;
}

} // namespace Korimo::Loaders
