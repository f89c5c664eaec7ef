#include "readers/plainfields.h"

#include <atomic>
#include <cstring>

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

namespace Korimo::Loaders::PlainFields {

quint32 TTextCache::FreshId() {
    static std::atomic<quint32> next{1};
    quint32 id = next.fetch_add(1, std::memory_order_relaxed);
    return id ? id : next.fetch_add(1, std::memory_order_relaxed);
}

const QString &TTextCache::Text(QByteArrayView utf8, quint32 &id) {
    for (TSlot &s : FSlots)
        if (s.Id && s.Null == utf8.isNull() && s.Bytes.size() == utf8.size() &&
            (utf8.isEmpty() ||
             memcmp(s.Bytes.constData(), utf8.data(), size_t(utf8.size())) == 0)) {
            id = s.Id;
            return s.Text;
        }
    TSlot &s = FSlots[FNext];
    FNext = (FNext + 1) % Slots;
    s.Bytes = utf8.toByteArray();
    s.Text = QString::fromUtf8(utf8);
    s.Null = utf8.isNull();
    s.Id = FreshId();
    id = s.Id;
    return s.Text;
}

void AssignAscii(QString &out, QByteArrayView ascii) {
    if (ascii.isEmpty()) {
        out = QString::fromUtf8(ascii);
        return;
    }
    if (out.size() != ascii.size())
        out.resize(ascii.size());
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    const uchar *in = reinterpret_cast<const uchar *>(ascii.data());
    for (qsizetype k = 0, n = ascii.size(); k < n; ++k)
        o[k] = in[k];
}

} // namespace Korimo::Loaders::PlainFields
