#include "readers/plainfields.h"

namespace Korimo::Loaders::PlainFields {

bool Money(QByteArrayView text, Rtl::Currency &value) {
    qint64 units = 0, fraction = 0;
    qsizetype k = 0, fractionDigits = 0;
    for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k)
        units = units * 10 + (text[k] - '0');
    if (k == 0 || k > 12)
        return false;
    if (k < text.size()) {
        if (text[k] != ',' && text[k] != '.')
            return false;
        for (++k; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k, ++fractionDigits)
            fraction = fraction * 10 + (text[k] - '0');
        if (k != text.size() || fractionDigits < 1 || fractionDigits > 4)
            return false;
    }
    for (qsizetype f = fractionDigits; f < 4; ++f)
        fraction *= 10;
    value = Rtl::Currency::FromRaw(units * Rtl::Currency::Scale + fraction);
    return true;
}

} // namespace Korimo::Loaders::PlainFields
