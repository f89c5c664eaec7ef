/*
 * Shortens long text to limit UTF-16 units plus an ellipsis, without splitting a surrogate pair.
 */
#include "platform/rtl/outsidetext.h"

namespace Rtl {

QString OutsideText(QStringView text, qsizetype limit) {
    if (text.size() <= limit)
        return text.toString();
    qsizetype keep = limit;
    if (keep > 0 && text[keep - 1].isHighSurrogate())
        --keep;
    return text.first(keep).toString() + QChar(0x2026);
}

} // namespace Rtl
