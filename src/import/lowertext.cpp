/*
 * Lowers a text in two passes: the first finds where a change may be needed, the second writes the
 * copy.
 */
#include "import/lowertext.h"

namespace Korimo::Loaders {

QString LowerText(const QString &Text) {
    const qsizetype n = Text.size();
    const char16_t *s = reinterpret_cast<const char16_t *>(Text.constData());
    qsizetype k = 0;
    for (; k < n; ++k) {
        const char16_t c = s[k];
        // Small Cyrillic letters pass; other non-ASCII characters stop the scan, capital or not.
        if ((c >= u'A' && c <= u'Z') || (c >= 0x80 && !(c >= 0x430 && c < 0x460)))
            break;
    }
    if (k == n)
        return Text;
    QString out(n, Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype j = 0; j < k; ++j)
        d[j] = s[j];
    // Goes on from the k where the scan stopped. U+0410 plus 0x20 gives U+0430, but U+0401 needs
    // 0x50 to reach U+0451.
    for (; k < n; ++k) {
        const char16_t c = s[k];
        if (c < 0x80)
            d[k] = c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c;
        else if (c >= 0x410 && c < 0x430)
            d[k] = char16_t(c + 0x20);
        else if (c >= 0x400 && c < 0x410)
            d[k] = char16_t(c + 0x50);
        else if (c >= 0x430 && c < 0x460)
            d[k] = c;
        else
            return Text.toLower();
    }
    return out;
}

} // namespace Korimo::Loaders
