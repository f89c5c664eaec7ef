#pragma once

#include "platform/rtl/currency.h"

#include <QList>
#include <QPair>
#include <QString>
#include <variant>

namespace Korimo::Classes::Common {

// A message of the limit protocol: text keys (compared exactly) to a text, Boolean, 32-bit
// integer or money value. Adding a present key or reading an absent one raises EListError.
class TSimpleJSON {
public:
    using TValue = std::variant<QString, bool, int, Rtl::Currency>;

    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    bool ContainsKey(const QString &key) const { return Find(key) >= 0; }
    QStringList Keys() const;

    void Add(const QString &key, const TValue &value);
    void AddString(const QString &key, const QString &value) { Add(key, value); }
    void AddBool(const QString &key, bool value) { Add(key, value); }
    void AddInt(const QString &key, int value) { Add(key, value); }
    void AddCurrency(const QString &key, Rtl::Currency value) { Add(key, value); }

    const TValue &Value(const QString &key) const;
    QString AsString(const QString &key) const;
    bool AsBool(const QString &key) const;
    int AsInt(const QString &key) const;
    Rtl::Currency AsCurrency(const QString &key) const;

private:
    int Find(const QString &key) const;
    QList<QPair<QString, TValue>> FItems;
};

} // namespace Korimo::Classes::Common
