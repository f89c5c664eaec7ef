/*
 * Keeps key-value pairs in the order added and reads them back with limited conversion between
 * kinds. Add and Value both go through Find, a linear scan, and the typed readers start from
 * Value, so an absent key raises before any kind is tested. Texts are never parsed: AsInt on "12"
 * raises EConvertError.
 */
#include "analysis/simplejson.h"

#include "platform/rtl/exception.h"

#include <QStringList>

namespace Korimo::Classes::Common {

namespace {
// Being noreturn, it lets the typed readers end on this call without a return value.
[[noreturn]] void WrongKind(const QString &key) {
    throw Rtl::EConvertError(QStringLiteral("Invalid value type for key \"%1\"").arg(key));
}
} // namespace

int TSimpleJSON::Find(const QString &key) const {
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems[i].first == key)
            return i;
    return -1;
}

QStringList TSimpleJSON::Keys() const {
    QStringList keys;
    for (const auto &item : FItems)
        keys << item.first;
    return keys;
}

void TSimpleJSON::Add(const QString &key, const TValue &value) {
    if (Find(key) >= 0)
        throw Rtl::EListError(QStringLiteral("Duplicates not allowed"));
    // A message holds a dozen items at most: room for them at once.
    if (FItems.capacity() == 0)
        FItems.reserve(16);
    FItems.append({key, value});
}

// The reference points into FItems, so a later Add or Clear can invalidate it.
const TSimpleJSON::TValue &TSimpleJSON::Value(const QString &key) const {
    const int i = Find(key);
    if (i < 0)
        throw Rtl::EListError(QStringLiteral("Item not found"));
    return FItems[i].second;
}

QString TSimpleJSON::AsString(const QString &key) const {
    const TValue &v = Value(key);
    if (const auto *s = std::get_if<QString>(&v))
        return *s;
    if (const auto *b = std::get_if<bool>(&v))
        return *b ? QStringLiteral("True") : QStringLiteral("False");
    if (const auto *i = std::get_if<int>(&v))
        return QString::number(*i);
    // Only money is left of the four kinds here; a kind added to TValue needs its own branch
    // above.
    return std::get<Rtl::Currency>(v).ToString();
}

bool TSimpleJSON::AsBool(const QString &key) const {
    const TValue &v = Value(key);
    if (const auto *b = std::get_if<bool>(&v))
        return *b;
    if (const auto *i = std::get_if<int>(&v))
        return *i != 0;
    WrongKind(key);
}

int TSimpleJSON::AsInt(const QString &key) const {
    const TValue &v = Value(key);
    if (const auto *i = std::get_if<int>(&v))
        return *i;
    // True reads as -1, not 1, yet AsBool takes any nonzero integer as true.
    if (const auto *b = std::get_if<bool>(&v))
        return *b ? -1 : 0;
    WrongKind(key);
}

Rtl::Currency TSimpleJSON::AsCurrency(const QString &key) const {
    const TValue &v = Value(key);
    if (const auto *c = std::get_if<Rtl::Currency>(&v))
        return *c;
    // Whole numbers widen to money, but AsInt refuses money.
    if (const auto *i = std::get_if<int>(&v))
        return Rtl::Currency(*i);
    WrongKind(key);
}

} // namespace Korimo::Classes::Common
