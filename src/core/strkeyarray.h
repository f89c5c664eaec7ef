#pragma once

#include "platform/rtl/currency.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QCollatorSortKey;

namespace Korimo::Types {

// Lines name=value with names compared without regard to case, in insertion order.
class TNameValueList {
public:
    int Count() const { return int(FItems.size()); }
    const QString &Name(int index) const { return FItems[index].first; }
    const QString &ValueFromIndex(int index) const { return FItems[index].second; }
    int IndexOfName(const QString &name) const;
    // Empty text when the name is absent.
    QString Value(const QString &name) const;
    // An empty value removes the line.
    void SetValue(const QString &name, const QString &value);
    // Adds a line without looking for the name, for a name the list does not hold; an empty
    // value adds nothing.
    void Append(const QString &name, const QString &value) {
        if (!value.isEmpty())
            FItems.append({name, value});
    }
    void Reserve(int count) { FItems.reserve(count); }

private:
    QList<QPair<QString, QString>> FItems;
};

// A two-level string map: key1, then key2 = value. Keys are compared without regard to case.
// Unsorted, key1 entries keep their insertion order; sorted, they stay in ascending text order
// without regard to case. Reading a missing key1 adds it.
class TStrKeyArray {
public:
    explicit TStrKeyArray(bool sorted = false);
    ~TStrKeyArray();
    TStrKeyArray(const TStrKeyArray &) = delete;
    TStrKeyArray &operator=(const TStrKeyArray &) = delete;

    QString GetValue(const QString &key1, const QString &key2);
    void SetValue(const QString &key1, const QString &key2, const QString &value);

    // "0" when empty; a text that is not an integer raises Rtl::EConvertError.
    qint64 GetIntValue(const QString &key1, const QString &key2);
    void SetIntValue(const QString &key1, const QString &key2, qint64 value);
    void IntAdd(const QString &key1, const QString &key2, qint64 value);

    // Stored in the general number format with "." whatever the process-wide format.
    Rtl::Currency GetCurrValue(const QString &key1, const QString &key2);
    void SetCurrValue(const QString &key1, const QString &key2, Rtl::Currency value);
    void DblAdd(const QString &key1, const QString &key2, Rtl::Currency value);

    bool Sorted() const { return FSorted; }
    int Count() const { return int(FOrder.size()); }
    const QString &Key(int index) const;
    const TNameValueList &Values(int index) const;
    // -1 when absent; never adds.
    int IndexOf(const QString &key1) const;
    // Adds key1 when absent and returns its inner list.
    TNameValueList &Add(const QString &key1);
    void Clear();

    // Orders key1 entries ascending without regard to case.
    void Sort();
    // Orders entries by compare (< 0: a before b); a sorted map becomes unsorted.
    using TCompare = std::function<int(const QString &keyA, const TNameValueList &a,
                                       const QString &keyB, const TNameValueList &b)>;
    void CustomSort(const TCompare &compare);

private:
    struct TEntry;
    TEntry &Entry(const QString &key1);

    bool FSorted;
    QList<TEntry *> FOrder;
    QHash<QString, TEntry *> FIndex; // case-folded key1
};

} // namespace Korimo::Types
