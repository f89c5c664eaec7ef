/*
 * Keeps a string map of two levels on heap entries that two containers share: a list of pointers
 * gives the order and owns the entries, a hash by case-folded key finds them. Values are read and
 * written by key through Entry, which creates a missing entry, so even a read can change the map.
 * Numbers are kept as text: the integer and money methods parse it, add, and store the result
 * through the text methods.
 */
#include "core/strkeyarray.h"

#include "platform/rtl/exception.h"
#include "platform/rtl/sysutils.h"

#include <QCollator>
#include <QCollatorSortKey>

#include <algorithm>
#include <optional>

namespace Korimo::Types {

namespace {

const QCollator &Collator() {
    static const QCollator collator = [] {
        // Latin before Cyrillic, as the desktop sorts; letters of each script in their order.
        QCollator c{QLocale(QLocale::English, QLocale::UnitedStates)};
        // Must be set before the first sort key is made, since a key carries the collator's
        // options in it.
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

const Rtl::TFormatSettings &Invariant() {
    static const Rtl::TFormatSettings settings = Rtl::TFormatSettings::Invariant();
    return settings;
}

} // namespace

int TNameValueList::IndexOfName(const QString &name) const {
    for (qsizetype i = 0; i < FItems.size(); ++i)
        if (FItems[i].first.size() == name.size() &&
            FItems[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString TNameValueList::Value(const QString &name) const {
    const int i = IndexOfName(name);
    return i < 0 ? QString() : FItems[i].second;
}

void TNameValueList::SetValue(const QString &name, const QString &value) {
    const int i = IndexOfName(name);
    if (value.isEmpty()) {
        // An absent name already reads as empty text, so dropping the line loses nothing to a
        // caller of Value.
        if (i >= 0)
            FItems.removeAt(i);
    } else if (i >= 0) {
        FItems[i].second = value;
    } else {
        FItems.append({name, value});
    }
}

struct TStrKeyArray::TEntry {
    QString Key;
    // Filled when Entry creates the object, so Compare dereferences it without a check.
    std::optional<QCollatorSortKey> SortKey;
    TNameValueList Values;

    int Compare(const TEntry &o) const {
        const int c = SortKey->compare(*o.SortKey);
        // The collator may rank two different texts as equal; comparing the keys themselves then
        // settles their order.
        return c != 0 ? c : Key.compare(o.Key, Qt::CaseInsensitive);
    }
};

TStrKeyArray::TStrKeyArray(bool sorted) : FSorted(sorted) {}

TStrKeyArray::~TStrKeyArray() {
    Clear();
}

void TStrKeyArray::Clear() {
    // FIndex holds the same pointers, so both containers must be emptied together. References got
    // from Add, Key or Values are dead after this.
    qDeleteAll(FOrder);
    FOrder.clear();
    FIndex.clear();
}

int TStrKeyArray::IndexOf(const QString &key1) const {
    const auto it = FIndex.constFind(key1.toCaseFolded());
    // The hash settles whether the key exists, but its position takes a linear search of FOrder.
    return it == FIndex.constEnd() ? -1 : int(FOrder.indexOf(it.value()));
}

const QString &TStrKeyArray::Key(int index) const {
    return FOrder.at(index)->Key;
}

const TNameValueList &TStrKeyArray::Values(int index) const {
    return FOrder.at(index)->Values;
}

TNameValueList &TStrKeyArray::Add(const QString &key1) {
    return Entry(key1).Values;
}

TStrKeyArray::TEntry &TStrKeyArray::Entry(const QString &key1) {
    const QString folded = key1.toCaseFolded();
    // After "Abc" was added, "ABC" folds to the same text and gets that entry, whose Key stays
    // "Abc".
    if (TEntry *e = FIndex.value(folded))
        return *e;
    auto *e = new TEntry{key1, Collator().sortKey(key1), {}};
    if (FSorted) {
        // The binary search holds only while FOrder is in Compare order.
        const auto pos =
            std::lower_bound(FOrder.begin(), FOrder.end(), e,
                             [](const TEntry *a, const TEntry *b) { return a->Compare(*b) < 0; });
        FOrder.insert(pos, e);
    } else {
        FOrder.append(e);
    }
    FIndex.insert(folded, e);
    // The entry itself never moves, so the reference outlasts later insertions, which shift only
    // pointers.
    return *e;
}

QString TStrKeyArray::GetValue(const QString &key1, const QString &key2) {
    return Entry(key1).Values.Value(key2);
}

void TStrKeyArray::SetValue(const QString &key1, const QString &key2, const QString &value) {
    Entry(key1).Values.SetValue(key2, value);
}

qint64 TStrKeyArray::GetIntValue(const QString &key1, const QString &key2) {
    const QString text = GetValue(key1, key2);
    return Rtl::StrToInt64(text.isEmpty() ? QStringLiteral("0") : text);
}

void TStrKeyArray::SetIntValue(const QString &key1, const QString &key2, qint64 value) {
    // Zero is stored as "0", not as empty text, so a sum that comes to zero keeps its line.
    SetValue(key1, key2, QString::number(value));
}

void TStrKeyArray::IntAdd(const QString &key1, const QString &key2, qint64 value) {
    SetIntValue(key1, key2, GetIntValue(key1, key2) + value);
}

Rtl::Currency TStrKeyArray::GetCurrValue(const QString &key1, const QString &key2) {
    const QString text = GetValue(key1, key2);
    return Rtl::StrToCurr(text.isEmpty() ? QStringLiteral("0") : text, Invariant());
}

void TStrKeyArray::SetCurrValue(const QString &key1, const QString &key2, Rtl::Currency value) {
    SetValue(key1, key2, Rtl::FloatToStr(value.ToDouble(), Invariant()));
}

void TStrKeyArray::DblAdd(const QString &key1, const QString &key2, Rtl::Currency value) {
    SetCurrValue(key1, key2, GetCurrValue(key1, key2) + value);
}

void TStrKeyArray::Sort() {
    // FSorted stays as it was: in an unsorted map, keys added later go to the end again.
    std::stable_sort(FOrder.begin(), FOrder.end(),
                     [](const TEntry *a, const TEntry *b) { return a->Compare(*b) < 0; });
}

void TStrKeyArray::CustomSort(const TCompare &compare) {
    // The new order no longer suits the binary search in Entry, so later keys must be appended.
    FSorted = false;
    std::stable_sort(FOrder.begin(), FOrder.end(), [&](const TEntry *a, const TEntry *b) {
        return compare(a->Key, a->Values, b->Key, b->Values) < 0;
    });
}

} // namespace Korimo::Types
