#pragma once

#include "analysis/limits.h"
#include "core/sharedtexts.h"
#include "core/valueholders.h"
#include "platform/rtl/currency.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace Platform {
class TADOQuery;
}

namespace Korimo::Classes::Common {
class IProgress;
class TSettings;
} // namespace Korimo::Classes::Common

namespace Korimo::Classes::CalcPhoneSvod {

class TCallInfo;
class TSvodReestr;

// The texts of the summary lists: a list item holds the number of its text.
using TSvodTexts = Types::TSharedTexts;

// A plain string list whose items carry an owned value: unsorted, duplicates allowed,
// searched from the start without regard to letter case. A summary holds one item per row in
// some lists, so an item holds the number of its text (TSvodTexts). With InlineOne a list of
// one item keeps it in place of the pointer to its block (a summary's months are mostly one).
template <class T, bool InlineOne = false> class TSvodList {
public:
    // An item as Items() hands it out.
    struct TItem {
        const QString &Text;
        const T &Object;
    };
    class TItems;

    TSvodList() = default;
    ~TSvodList() { Clear(); }
    TSvodList(const TSvodList &other) { CopyFrom(other); }
    TSvodList &operator=(const TSvodList &other) {
        if (this != &other) {
            Clear();
            CopyFrom(other);
        }
        return *this;
    }
    TSvodList(TSvodList &&other) noexcept { *this = std::move(other); }
    TSvodList &operator=(TSvodList &&other) noexcept {
        if (this != &other) {
            Clear();
            if constexpr (InlineOne) {
                if (other.IsInline()) {
                    if (other.Size() > 0)
                        new (FStore.One) T(std::move(*other.Data()));
                    FCount = other.FCount;
                    FCapacity = other.FCapacity;
                    other.Clear();
                    return *this;
                }
            }
            FStore.Objects = std::exchange(other.FStore.Objects, nullptr);
            FCount = std::exchange(other.FCount, 0);
            FCapacity = std::exchange(other.FCapacity, 0);
        }
        return *this;
    }

    int Count() const { return int(Size()); }
    const QString &Strings(int index) const { return TSvodTexts::Text(Texts()[index]); }
    T &Objects(int index) { return Data()[index]; }
    const T &Objects(int index) const { return Data()[index]; }
    TItems Items() const { return TItems(*this); }

    int Add(const QString &text, const T &object = T()) { return Add(text, object, NoHash); }
    // The first item whose text equals text without regard to case; -1 when none.
    int IndexOf(const QString &text) const {
        const size_t count = Size();
        if (count <= LinearLimit) {
            const quint32 *texts = Texts();
            for (size_t i = 0; i < count; ++i)
                if (Matches(texts[i], text))
                    return int(i);
            return -1;
        }
        return Search().Find(*this, text, FoldedHash(text));
    }
    // IndexOf, appending text with object when absent.
    int IndexOfOrAdd(const QString &text, const T &object = T()) {
        if (Size() <= LinearLimit) {
            const int i = IndexOf(text);
            return i < 0 ? Add(text, object) : i;
        }
        // The text's hash serves the search and the append.
        const size_t hash = FoldedHash(text);
        const int i = Search().Find(*this, text, hash);
        return i < 0 ? Add(text, object, hash) : i;
    }
    // IndexOfOrAdd of the text of other's item index (a list added into this one, again and
    // again with the same texts): a long list finds a text it was asked for before by the
    // text's number, without folding it.
    int IndexOfOrAddFrom(const TSvodList &other, int index, const T &object = T()) {
        const quint32 number = other.Texts()[index];
        const QString &text = TSvodTexts::Text(number);
        if (Size() <= LinearLimit)
            return IndexOfOrAdd(text, object);
        TSearch &search = Search();
        const auto known = search.ByNumber.constFind(number);
        if (known != search.ByNumber.cend())
            return *known;
        const size_t hash = FoldedHash(text);
        int i = search.Find(*this, text, hash);
        if (i < 0)
            i = Add(text, object, hash);
        // The first item of the text stays the first: items are only appended.
        search.ByNumber.insert(number, i);
        return i;
    }
    void Clear() {
        std::destroy_n(Data(), Size());
        if (!IsInline())
            Free(FStore.Objects, FCapacity);
        FStore.Objects = nullptr;
        FCount = FCapacity = 0;
    }
    // Gives back the room kept for more items and the search aid (made again when needed).
    void Squeeze() {
        if (Size() < Capacity() || (InlineOne && Size() == 1 && !IsInline()))
            Reserve(quint32(Size()));
        if (!IsInline() && HasSearchSlot(FCapacity))
            delete std::exchange(SearchSlot(FStore.Objects), nullptr);
    }

    class TItems {
    public:
        class const_iterator {
        public:
            const_iterator(const TSvodList &list, size_t index) : FList(list), FIndex(index) {}
            TItem operator*() const {
                return {TSvodTexts::Text(FList.Texts()[FIndex]), FList.Data()[FIndex]};
            }
            const_iterator &operator++() {
                ++FIndex;
                return *this;
            }
            bool operator!=(const const_iterator &other) const { return FIndex != other.FIndex; }

        private:
            const TSvodList &FList;
            size_t FIndex;
        };
        explicit TItems(const TSvodList &list) : FList(list) {}
        const_iterator begin() const { return const_iterator(FList, 0); }
        const_iterator end() const { return const_iterator(FList, FList.Size()); }
        size_t size() const { return FList.Size(); }

    private:
        const TSvodList &FList;
    };

private:
    // Few items are searched one by one (a hash would cost more room than they do).
    static constexpr size_t LinearLimit = 16;
    // No hash given (FoldedHash never answers it).
    static constexpr size_t NoHash = ~size_t(0);
    int Add(const QString &text, const T &object, size_t hash) {
        const quint32 number = TextNumber(text);
        if (Size() == Capacity())
            Reserve(Capacity() == 0 ? 1 : 2 * Capacity());
        const size_t index = Size();
        new (Data() + index) T(object);
        Texts()[index] = number;
        ++FCount;
        if (TSearch *search = MadeSearch())
            search->Note(*this, int(index), hash);
        return int(index);
    }
    // The search aid of a list with many items, made at its first search: the first item of
    // each text without regard to case, in a table of open addressing by the hash of the
    // case-folded text (items are only appended, so a first item stays the first).
    struct TSearch {
        std::vector<int> Slots; // item numbers, -1 for a free slot; a power of two long
        size_t Used = 0;
        // The hash of each item noted (kept for growing), by item number.
        std::vector<size_t> Hashes;
        // The answers of IndexOfOrAddFrom by the number of the text asked for.
        QHash<quint32, int> ByNumber;

        int Find(const TSvodList &list, const QString &text, size_t hash) const {
            const size_t mask = Slots.size() - 1;
            for (size_t k = hash & mask;; k = (k + 1) & mask) {
                const int i = Slots[k];
                if (i < 0 || Matches(list.Texts()[i], text))
                    return i;
            }
        }
        // Item index of list becomes the first of its text when none before has that text;
        // hash is the text's FoldedHash, or NoHash when not known.
        void Note(const TSvodList &list, int index, size_t hash) {
            const QString &text = TSvodTexts::Text(list.Texts()[index]);
            if (hash == NoHash)
                hash = FoldedHash(text);
            if (Hashes.size() <= size_t(index))
                Hashes.resize(size_t(index) + 1, NoHash);
            Hashes[size_t(index)] = hash;
            if ((Used + 1) * 2 > Slots.size())
                Grow();
            const size_t mask = Slots.size() - 1;
            for (size_t k = hash & mask;; k = (k + 1) & mask) {
                const int i = Slots[k];
                if (i < 0) {
                    Slots[k] = index;
                    ++Used;
                    return;
                }
                if (Matches(list.Texts()[i], text))
                    return;
            }
        }
        void Grow() {
            std::vector<int> old(std::max<size_t>(64, Slots.size() * 2), -1);
            old.swap(Slots);
            const size_t mask = Slots.size() - 1;
            for (const int i : old) {
                if (i < 0)
                    continue;
                size_t k = Hashes[size_t(i)] & mask;
                while (Slots[k] >= 0)
                    k = (k + 1) & mask;
                Slots[k] = i;
            }
        }
    };

    // A hash equal for texts that compare equal without regard to case: the units folded as
    // QString::compare folds them (a low surrogate by the character of its pair).
    static size_t FoldedHash(QStringView text) {
        size_t h = 0xcbf29ce484222325u;
        char16_t last = 0;
        for (const QChar qc : text) {
            const char16_t c = qc.unicode();
            char16_t folded;
            if (c < 0x80)
                folded = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
            else if (QChar::isLowSurrogate(c) && QChar::isHighSurrogate(last))
                folded = QChar::lowSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(last, c)));
            else
                folded = char16_t(QChar::toCaseFolded(char32_t(c)));
            last = c;
            h = (h ^ folded) * 0x100000001b3u;
        }
        h ^= h >> 29;
        return h == NoHash ? 0 : h;
    }
    static bool Matches(quint32 number, const QString &text) {
        const QString &t = TSvodTexts::Text(number);
        if (t.isSharedWith(text))
            return true;
        // Texts of a list often share a long start (the operator texts their markup): the
        // units equal as they are are passed over, and only the rest is compared without
        // regard to case, from a whole character on.
        // Letter case is folded unit by unit, so texts of other lengths never match.
        if (t.size() != text.size())
            return false;
        const qsizetype n = t.size();
        const QChar *a = t.constData();
        const QChar *b = text.constData();
        qsizetype same = 0;
        while (same < n && a[same] == b[same])
            ++same;
        if (same == t.size() && same == text.size())
            return true;
        if (same > 0 && a[same - 1].isHighSurrogate())
            --same;
        return QStringView(a + same, t.size() - same)
                   .compare(QStringView(b + same, text.size() - same), Qt::CaseInsensitive) == 0;
    }
    TSearch &Search() const {
        // Only a list longer than LinearLimit is searched, and its block has the room.
        Q_ASSERT(!IsInline() && HasSearchSlot(FCapacity));
        TSearch *&search = SearchSlot(FStore.Objects);
        if (!search) {
            search = new TSearch;
            for (size_t i = 0; i < Size(); ++i)
                search->Note(*this, int(i), NoHash);
        }
        return *search;
    }
    // Rows repeat the text of the item before.
    quint32 TextNumber(const QString &text) const {
        const size_t count = Size();
        if (count > 0 && TSvodTexts::Text(Texts()[count - 1]) == text)
            return Texts()[count - 1];
        return TSvodTexts::Number(text);
    }
    // Room for exactly capacity items (at least the present ones); one item of an InlineOne
    // list goes in place.
    void Reserve(quint32 capacity) {
        const size_t count = Size();
        if constexpr (InlineOne) {
            if (capacity == 1) {
                if (IsInline())
                    return;
                T *old = FStore.Objects;
                const quint32 oldCapacity = FCapacity;
                quint32 text = 0;
                if (count == 1) {
                    text = Texts()[0];
                    new (FStore.One) T(std::move(old[0]));
                    std::destroy_at(old);
                }
                Free(old, oldCapacity);
                FCapacity = text;
                FCount = quint32(count) | InlineBit;
                return;
            }
        }
        T *objects = capacity > 0 ? Allocate(capacity) : nullptr;
        if (objects) {
            std::uninitialized_move_n(Data(), count, objects);
            std::copy_n(Texts(), count, reinterpret_cast<quint32 *>(objects + capacity));
        }
        const bool block = !IsInline();
        TSearch *search = block && HasSearchSlot(FCapacity)
                              ? std::exchange(SearchSlot(FStore.Objects), nullptr)
                              : nullptr;
        if (HasSearchSlot(capacity))
            SearchSlot(objects) = search;
        else
            delete search; // a search aid only; made again when needed
        std::destroy_n(Data(), count);
        if (block)
            Free(FStore.Objects, FCapacity);
        FStore.Objects = objects;
        FCapacity = capacity;
        FCount = quint32(count);
    }
    void CopyFrom(const TSvodList &other) {
        const size_t count = other.Size();
        Reserve(quint32(count));
        std::uninitialized_copy_n(other.Data(), count, Data());
        std::copy_n(other.Texts(), count, Texts());
        FCount += quint32(count);
    }

    // The mark of FCount for an item in place (its text's number is then in FCapacity).
    static constexpr quint32 InlineBit = quint32(1) << 31;
    bool IsInline() const {
        if constexpr (InlineOne)
            return (FCount & InlineBit) != 0;
        else
            return false;
    }
    size_t Size() const { return FCount & ~InlineBit; }
    quint32 Capacity() const { return IsInline() ? 1 : FCapacity; }
    T *Data() {
        if constexpr (InlineOne) {
            if (IsInline())
                return std::launder(reinterpret_cast<T *>(FStore.One));
        }
        return FStore.Objects;
    }
    const T *Data() const { return const_cast<TSvodList *>(this)->Data(); }
    quint32 *Texts() {
        return IsInline() ? &FCapacity : reinterpret_cast<quint32 *>(FStore.Objects + FCapacity);
    }
    const quint32 *Texts() const { return const_cast<TSvodList *>(this)->Texts(); }

    // A block for more than LinearLimit items starts with the pointer to its search aids.
    static bool HasSearchSlot(quint32 capacity) { return capacity > LinearLimit; }
    static TSearch *&SearchSlot(T *objects) { return reinterpret_cast<TSearch **>(objects)[-1]; }
    TSearch *MadeSearch() const {
        return !IsInline() && HasSearchSlot(FCapacity) ? SearchSlot(FStore.Objects) : nullptr;
    }
    static T *Allocate(quint32 capacity) {
        const size_t prefix = HasSearchSlot(capacity) ? sizeof(TSearch *) : 0;
        auto *block = static_cast<unsigned char *>(
            ::operator new(prefix + size_t(capacity) * (sizeof(T) + sizeof(quint32))));
        T *objects = reinterpret_cast<T *>(block + prefix);
        if (prefix)
            SearchSlot(objects) = nullptr;
        return objects;
    }
    static void Free(T *objects, quint32 capacity) {
        if (!objects)
            return;
        if (HasSearchSlot(capacity)) {
            delete SearchSlot(objects);
            ::operator delete(reinterpret_cast<TSearch **>(objects) - 1);
        } else {
            ::operator delete(objects);
        }
    }

    // A summary keeps four lists, most of them short: one block of exactly the room asked
    // for: the pointer to the search aids of a long list, the items' objects, then the numbers
    // of their texts. An InlineOne list keeps a single item in the place of the pointer.
    static_assert(alignof(T) >= alignof(quint32) && alignof(T) <= alignof(void *));
    static_assert(std::is_nothrow_move_constructible_v<T>);
    struct TBlockStore {
        T *Objects = nullptr;
    };
    union TInlineStore {
        T *Objects = nullptr;
        alignas(T) unsigned char One[sizeof(T)];
    };
    std::conditional_t<InlineOne, TInlineStore, TBlockStore> FStore;
    quint32 FCount = 0;
    quint32 FCapacity = 0;
};

// Program settings the summary reads.
struct TSvodSettings {
    bool IgnoreEmptyAbonentAndNullCost = false;
    // The run's applied settings (core/settings.h); the defaults while none is applied.
    static TSvodSettings Current();
    static TSvodSettings FromSettings(const Common::TSettings &settings);
};

// The sums of a summary that IncPhoneSvod adds, in declaration order: X(type, name).
#define TARVEXA_PHONESVOD_SUMS(X)                                                                  \
    X(qint64, InpCallsCount)                                                                       \
    X(qint64, OutCallsCount)                                                                       \
    X(qint64, TotalCallsCount)                                                                     \
    X(Rtl::Currency, abon_plata)                                                                   \
    X(Rtl::Currency, other_plata)                                                                  \
    X(Rtl::Currency, total_plata)                                                                  \
    X(Rtl::Currency, calls_plata)                                                                  \
    X(Rtl::Currency, nds_plata)                                                                    \
    X(Rtl::Currency, WeekDays_Work)                                                                \
    X(Rtl::Currency, WeekDays_Rest)                                                                \
    X(Rtl::Currency, Hours_Work)                                                                   \
    X(Rtl::Currency, Hours_Rest)                                                                   \
    X(quint64, Total_Inp_Sec)                                                                      \
    X(quint64, Total_Inp_Sec_Count)                                                                \
    X(quint64, Total_Inp_Sec_Count_Payed)                                                          \
    X(Rtl::Currency, Total_Inp_Sec_Money)                                                          \
    X(quint64, Total_Out_Sec)                                                                      \
    X(quint64, Total_Out_Sec_Count)                                                                \
    X(quint64, Total_Out_Sec_Count_Payed)                                                          \
    X(Rtl::Currency, Total_Out_Sec_Money)                                                          \
    X(quint64, Total_Out_Sec_RoundBySecAfter60)                                                    \
    X(quint64, Total_Out_Sec_RoundByMinutes)                                                       \
    X(quint64, Local_Inp_Sec)                                                                      \
    X(Rtl::Currency, Local_Inp_Money)                                                              \
    X(quint64, Local_Out_Sec)                                                                      \
    X(Rtl::Currency, Local_Out_Money)                                                              \
    X(quint64, SMS_Inp_Count)                                                                      \
    X(Rtl::Currency, SMS_Inp_Money)                                                                \
    X(quint64, SMS_Out_Count)                                                                      \
    X(Rtl::Currency, SMS_Out_Money)                                                                \
    X(quint64, Internet_Inp_Bytes)                                                                 \
    X(Rtl::Currency, Internet_Inp_Money)                                                           \
    X(quint64, Internet_Out_Bytes)                                                                 \
    X(Rtl::Currency, Internet_Out_Money)                                                           \
    X(quint64, ShortNumbers_Count)                                                                 \
    X(quint64, ShortNumbers_Count_Payed)                                                           \
    X(Rtl::Currency, ShortNumbers_Cost)                                                            \
    X(Rtl::Currency, UnknownService_Money)                                                         \
    X(quint64, MG_Out_Sec)                                                                         \
    X(Rtl::Currency, MG_Out_Money)                                                                 \
    X(quint64, Rouming_Inp_Sec)                                                                    \
    X(Rtl::Currency, Rouming_Inp_Sec_Money)                                                        \
    X(quint64, Rouming_Out_Sec)                                                                    \
    X(Rtl::Currency, Rouming_Out_Sec_Money)                                                        \
    X(quint64, Rouming_Bytes)                                                                      \
    X(Rtl::Currency, Rouming_Bytes_Money)                                                          \
    X(quint64, Rouming_Inp_SMS_Count)                                                              \
    X(Rtl::Currency, Rouming_Inp_SMS_Money)                                                        \
    X(quint64, Rouming_Out_SMS_Count)                                                              \
    X(Rtl::Currency, Rouming_Out_SMS_Money)                                                        \
    X(Rtl::Currency, Rouming_Inp_UnknownService_Money)                                             \
    X(Rtl::Currency, Rouming_Out_UnknownService_Money)                                             \
    X(Rtl::Currency, Rouming_Total_Money)                                                          \
    X(quint64, Sotrud_Inp_Sec)                                                                     \
    X(Rtl::Currency, Sotrud_Inp_Money)                                                             \
    X(quint64, Sotrud_Out_Sec)                                                                     \
    X(Rtl::Currency, Sotrud_Out_Money)                                                             \
    X(Rtl::Currency, Sotrud_Total_Money)                                                           \
    X(quint64, Partner_Inp_Sec)                                                                    \
    X(Rtl::Currency, Partner_Inp_Money)                                                            \
    X(quint64, Partner_Out_Sec)                                                                    \
    X(Rtl::Currency, Partner_Out_Money)                                                            \
    X(Rtl::Currency, Partner_Total_Money)                                                          \
    X(quint64, Known_Inp_Sec)                                                                      \
    X(Rtl::Currency, Known_Inp_Money)                                                              \
    X(quint64, Known_Out_Sec)                                                                      \
    X(Rtl::Currency, Known_Out_Money)                                                              \
    X(Rtl::Currency, Known_Total_Money)                                                            \
    X(quint64, Personal_Total_Sec)                                                                 \
    X(Rtl::Currency, Personal_Total_Money)                                                         \
    X(Rtl::Currency, TotalMoney_only_calls)                                                        \
    X(Rtl::Currency, na_sotrudnika)                                                                \
    X(Rtl::Currency, na_organizaciyu)                                                              \
    X(Rtl::Currency, TotalMoneyCalculated_with_abon_and_other)                                     \
    X(Rtl::Currency, na_sotrudnika_with_abon_and_other)                                            \
    X(Rtl::Currency, na_organizaciyu_with_abon_and_other)

// The place of each sum of TARVEXA_PHONESVOD_SUMS in TSvodSums.
namespace SvodSum {
#define TARVEXA_PHONESVOD_INDEX(type, name) name,
enum TIndex : int {
    TARVEXA_PHONESVOD_SUMS(TARVEXA_PHONESVOD_INDEX) Count,
    // Then the money by weekday (0..7) and by hour (0..23).
    WeekDayCosts = Count,
    HourCosts = WeekDayCosts + 8,
    SlotCount = HourCosts + 24
};
#undef TARVEXA_PHONESVOD_INDEX
} // namespace SvodSum

// The sums of a summary (SvodSum, with its money by weekday and hour). A summary being
// written keeps all of them in one block of eight bytes each; Pack keeps only those that are not
// zero (a summary of a phone with few calls touches under half of them), each in the one, two,
// three or eight bytes it needs, and the next write through Ref unpacks. A reference from Ref
// stays valid until Pack.
class TSvodSums {
public:
    static constexpr int Size = SvodSum::SlotCount;

    TSvodSums() = default;
    ~TSvodSums() { delete[] FBlock; }
    TSvodSums(const TSvodSums &) = delete;
    TSvodSums &operator=(const TSvodSums &) = delete;

    template <class T> T Get(int index) const {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(quint64));
        const quint64 raw = Raw(index);
        T value{};
        std::memcpy(static_cast<void *>(&value), &raw, sizeof(T));
        return value;
    }
    template <class T> T &Ref(int index) {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(quint64));
        Q_ASSERT(index >= 0 && index < Size);
        if (!Dense())
            Unpack();
        return *std::launder(reinterpret_cast<T *>(FBlock + sizeof(quint64) * size_t(index)));
    }
    // Keeps the sums that are not zero only.
    void Pack();
    // Adds each sum of other that is not zero into this one, place by place in order: the
    // money places as Rtl::Currency adds (raising on overflow), the others as 64-bit integers;
    // the unused weekday 0 is left out.
    void Add(const TSvodSums &other);
    bool Dense() const { return (FUsed[1] & DenseBit) != 0; }

private:
    // Mark of the second word (no sum has this place): the block holds every sum. A packed
    // block starts with the two-bit width codes of the values kept, 32 to a word, the values
    // after them.
    static constexpr quint64 DenseBit = quint64(1) << 63;
    static_assert(Size <= 64 + 63);

    // The sum's eight bytes as stored (zero when not kept).
    quint64 Raw(int index) const;
    // The number of values a packed block keeps.
    int KeptCount() const;
    // Calls f(index, raw) for each sum kept that is not zero, in the order of the places.
    template <class F> void ForEachKept(F f) const;
    void Unpack();

    quint64 FUsed[2] = {0, 0};
    unsigned char *FBlock = nullptr;
};

// Money by a small index (weekday, hour), kept among a summary's sums: an entry never
// written reads as zero. A view of the sums, handed out by value; TSums is TSvodSums or
// const TSvodSums.
template <size_t N, int First, class TSums> class TSvodCosts {
public:
    explicit TSvodCosts(TSums &sums) : FSums(sums) {}

    static constexpr size_t size() { return N; }
    Rtl::Currency operator[](size_t index) const requires std::is_const_v<TSums> {
        return index < N ? FSums.template Get<Rtl::Currency>(First + int(index)) : Rtl::Currency();
    }
    // The entry to add to (see TSvodSums::Ref).
    Rtl::Currency &operator[](size_t index) const requires(!std::is_const_v<TSums>) {
        Q_ASSERT(index < N);
        return FSums.template Ref<Rtl::Currency>(First + int(index));
    }

private:
    TSums &FSums;
};

// The directory's texts of a summary: those most phones have, and those few have
// (TARVEXA_PHONESVOD_RARE_TEXTS, kept apart while one is set).
#define TARVEXA_PHONESVOD_TEXTS(X)                                                                 \
    X(PhoneNumAsInReestr)                                                                          \
    X(SotrudName)                                                                                  \
    X(PhoneAliasFromAnySprav)                                                                      \
    X(Department)                                                                                  \
    X(Posit)                                                                                       \
    X(Email)                                                                                       \
    X(TabelNum)
#define TARVEXA_PHONESVOD_RARE_TEXTS(X)                                                            \
    X(SvodComment)                                                                                 \
    X(Comments)

// The rows CalcSvodForPhone reads: the current row of a forward stream over the call table.
class TSvodRowSource {
public:
    virtual ~TSvodRowSource() = default;
    virtual bool Eof() const = 0;
    virtual void Next() = 0;
    // The index of a column (letter case ignored); -1 when absent, or raises when Required.
    virtual int ColumnIndex(const QString &Name, bool Required) const = 0;
    // NULL reads as "" and 0; a text that is no number raises EConvertError.
    virtual QString Text(int Column) const = 0;
    // The column's text equals Value exactly.
    virtual bool IsText(int Column, const QString &Value) const { return Text(Column) == Value; }
    virtual qint64 Integer(int Column) const = 0;
    // The stored floating-point amount rounded half to even to four decimals.
    virtual Rtl::Currency Money(int Column) const = 0;
    // The current row's number and the row count, for the progress bar; -1 when unknown.
    virtual int RowNo() const { return -1; }
    virtual int RowCount() const { return -1; }
};

// The open query's rows as a row source.
class TQuerySvodRows : public TSvodRowSource {
public:
    explicit TQuerySvodRows(Platform::TADOQuery &Query) : FQuery(Query) {}
    bool Eof() const override;
    void Next() override;
    int ColumnIndex(const QString &Name, bool Required) const override;
    QString Text(int Column) const override;
    qint64 Integer(int Column) const override;
    Rtl::Currency Money(int Column) const override;
    int RowNo() const override;
    int RowCount() const override;

private:
    Platform::TADOQuery &FQuery;
};

// What a build over many phones lends CalcSvodForPhone (not owned).
struct TSvodRowAids {
    // The progress whose second bar follows the rows.
    Common::IProgress *Progress = nullptr;
    // The registry read once for many summaries; without it each summary looks its phone,
    // and each row its number, up in the registry query (which is not read with it).
    const TSvodReestr *Reestr = nullptr;
    // When the rows last pumped events, shared by the summaries of one build so that a build
    // of many short phones pumps as often as one long phone; without it (or while it is not
    // started) the first row pumps.
    QElapsedTimer *Pump = nullptr;
};

// The identifier of the summary of an empty number.
QString EmptySvodId();

// The summary of one phone over its calls: directory data and limits, sums by direction,
// category, zone, counterpart kind, weekday, hour, month, service, operator and region, and
// the split of the cost between employee and organisation by the limit calculator.
class TPhoneSvod {
public:
    // An empty identifier raises.
    explicit TPhoneSvod(const QString &SvodID);
    ~TPhoneSvod();
    TPhoneSvod(const TPhoneSvod &) = delete;
    TPhoneSvod &operator=(const TPhoneSvod &) = delete;

    const QString &SvodID() const { return FSvodID; }
    // None until CalcSvodForPhone. A calculated summary lets its calculator go and makes
    // a new one of its limit type when next asked (each use starts with CalcLimit_SetLimits).
    CalcLimits::TCalcLimit *CalcLimit() const;
    // Replaces the calculator (a scripted one in tests); CalcSvodForPhone makes its own.
    void SetCalcLimit(std::unique_ptr<CalcLimits::TCalcLimit> calc);
    const TLimits &Limits() const { return FLimits->Limits; }
    // A summary's own copy of limits it shares with others.
    TLimits &Limits() { return FLimits->Limits; }
    bool UseTotalPlataFromDetail() const { return FUseTotalPlataFromDetail; }

    // (InReestr is declared with the other flags, at the end.)
    // The employees of a department's summary.
    int SotrCount() const { return FRare ? FRare->SotrCount : 0; }
    void SetSotrCount(int count) {
        if (count != 0 || FRare) {
            Rare().SotrCount = count;
            TrimRare();
        }
    }
    // Days of the first and the last call ("yyyymmdd"), shared by many summaries.
    Types::TSharedName DateBegin;
    Types::TSharedName DateEnd;
    QString PhoneNum;
    // The directory's texts of the phone, each read as name() and written with Setname():
    // most are empty or shared by many phones, so each is kept as its number in TSvodTexts.
#define TARVEXA_PHONESVOD_TEXT(name)                                                               \
    const QString &name() const {                                                                  \
        return TSvodTexts::Text(F##name);                                                          \
    }                                                                                              \
    void Set##name(const QString &text) {                                                          \
        F##name = TSvodTexts::Number(text);                                                        \
    }
    TARVEXA_PHONESVOD_TEXTS(TARVEXA_PHONESVOD_TEXT)
#undef TARVEXA_PHONESVOD_TEXT
#define TARVEXA_PHONESVOD_TEXT(name)                                                               \
    const QString &name() const {                                                                  \
        return TSvodTexts::Text(FRare ? FRare->name : TSvodTexts::EmptyNumber);                    \
    }                                                                                              \
    void Set##name(const QString &text) {                                                          \
        const quint32 number = TSvodTexts::Number(text);                                           \
        if (number != TSvodTexts::EmptyNumber || FRare) {                                          \
            Rare().name = number;                                                                  \
            TrimRare();                                                                            \
        }                                                                                          \
    }
    TARVEXA_PHONESVOD_RARE_TEXTS(TARVEXA_PHONESVOD_TEXT)
#undef TARVEXA_PHONESVOD_TEXT

    // Each sum reads as name() and is written through name_Ref().
#define TARVEXA_PHONESVOD_ACCESS(type, name)                                                       \
    std::conditional_t<std::is_class_v<type>, const type, type> name() const {                     \
        return FSums.Get<type>(SvodSum::name);                                                     \
    }                                                                                              \
    type &name##_Ref() {                                                                           \
        return FSums.Ref<type>(SvodSum::name);                                                     \
    }
    TARVEXA_PHONESVOD_SUMS(TARVEXA_PHONESVOD_ACCESS)
#undef TARVEXA_PHONESVOD_ACCESS
    // Keeps only the sums that are not zero; the next write keeps all again.
    void PackSums() {
        FSums.Pack();
    }

    // Money by weekday: index 1 = Monday .. 7 = Sunday (index 0 unused); by hour 0..23.
    // Reading through a summary that is not const unpacks its sums, as writing does.
    TSvodCosts<8, SvodSum::WeekDayCosts, TSvodSums> WeekDays_Cost() {
        return TSvodCosts<8, SvodSum::WeekDayCosts, TSvodSums>(FSums);
    }
    TSvodCosts<8, SvodSum::WeekDayCosts, const TSvodSums> WeekDays_Cost() const {
        return TSvodCosts<8, SvodSum::WeekDayCosts, const TSvodSums>(FSums);
    }
    TSvodCosts<24, SvodSum::HourCosts, TSvodSums> Hours_Cost() {
        return TSvodCosts<24, SvodSum::HourCosts, TSvodSums>(FSums);
    }
    TSvodCosts<24, SvodSum::HourCosts, const TSvodSums> Hours_Cost() const {
        return TSvodCosts<24, SvodSum::HourCosts, const TSvodSums>(FSums);
    }

    TSvodList<Types::TDoubleClass> Services;
    TSvodList<Types::TNameCountCostClass> OperAndReg;
    TSvodList<Types::TDoubleClass> ShortNumbers;
    TSvodList<Types::TNameCountCostClass, true> Monthes;

    // Employee data and limits of PhoneNum from the open client-cursor registry query.
    void GetSotrudInfoFromReestr(Platform::TADOQuery &ADOReestr);

    // Fills the summary from the rows of ADODetail, from its current row on while the row's
    // PhoneNum equals PhoneNum (letter case ignored) and to its end; so it reads either a
    // query of this phone alone or this phone's part of a stream ordered by phone.
    void CalcSvodForPhone(const QString &PhoneNum, const QStringList &ServTypes,
                          Platform::TADOQuery &ADOReestr, Platform::TADOQuery &ADODetail,
                          Rtl::Currency NDS_FACTOR, int LastDigits, bool UseTotalPlataFromDetail,
                          const TSvodSettings &Settings = TSvodSettings::Current());
    // The same over any row source.
    void CalcSvodForPhone(const QString &PhoneNum, const QStringList &ServTypes,
                          Platform::TADOQuery &ADOReestr, TSvodRowSource &ADODetail,
                          Rtl::Currency NDS_FACTOR, int LastDigits, bool UseTotalPlataFromDetail,
                          const TSvodSettings &Settings = TSvodSettings::Current(),
                          const TSvodRowAids &Aids = TSvodRowAids());

    // One exchange each with the calculator (which must exist).
    void CalcLimit_SetLimits();
    void CalcLimit_ProcessCall(const TCallInfo &CallInfo, Rtl::Currency &PayWorker,
                               Rtl::Currency &PayEmployer, QString &PayReason);
    void CalcLimit_GetResult(Rtl::Currency &PayWorker, Rtl::Currency &PayEmployer,
                             Rtl::Currency &TotalCalculated, Rtl::Currency &TotalFromDetail);

    // Adds every sum of PhoneSvod into this one and merges OperAndReg and Monthes.
    void IncPhoneSvod(const TPhoneSvod &PhoneSvod);

private:
    static void IncCurrency(Rtl::Currency &V, Rtl::Currency plus) {
        V += plus;
    }
    void RequireCalcLimit() const;
    // GetSotrudInfoFromReestr, through Reestr when set.
    void ReadSotrudInfo(Platform::TADOQuery &ADOReestr, const TSvodReestr *Reestr);
    void ProcessRows(const QStringList &ServTypes, Platform::TADOQuery &ADOReestr,
                     TSvodRowSource &ADODetail, Rtl::Currency NDS_FACTOR,
                     const TSvodSettings &Settings, const TSvodRowAids &Aids);

    QString FSvodID;
    // What few summaries hold, or a summary only for a while (its calculator while it is
    // calculated): made when one is set, given back when none is left.
    struct TRare {
        TRare();
        ~TRare();
        std::unique_ptr<CalcLimits::TCalcLimit> CalcLimit;
        int SotrCount = 0;
#define TARVEXA_PHONESVOD_TEXT(name) quint32 name = TSvodTexts::EmptyNumber;
        TARVEXA_PHONESVOD_RARE_TEXTS(TARVEXA_PHONESVOD_TEXT)
#undef TARVEXA_PHONESVOD_TEXT
        bool Empty() const {
            bool empty = !CalcLimit && SotrCount == 0;
#define TARVEXA_PHONESVOD_TEXT(name) empty = empty && name == TSvodTexts::EmptyNumber;
            TARVEXA_PHONESVOD_RARE_TEXTS(TARVEXA_PHONESVOD_TEXT)
#undef TARVEXA_PHONESVOD_TEXT
            return empty;
        }
    };
    TRare &Rare() const {
        if (!FRare)
            FRare = std::make_unique<TRare>();
        return *FRare;
    }
    void TrimRare() {
        if (FRare && FRare->Empty())
            FRare.reset();
    }
    mutable std::unique_ptr<TRare> FRare;
    // Summaries with the same limits share one copy: most of a directory's phones do.
    struct TSharedLimits : QSharedData {
        TLimits Limits;
    };
    static QSharedDataPointer<TSharedLimits> SharedLimits(const TLimits &limits);
    void SetLimits(const TLimits &limits) {
        FLimits = SharedLimits(limits);
    }
    QSharedDataPointer<TSharedLimits> FLimits;
    TSvodSums FSums;
#define TARVEXA_PHONESVOD_TEXT(name) quint32 F##name = TSvodTexts::EmptyNumber;
    TARVEXA_PHONESVOD_TEXTS(TARVEXA_PHONESVOD_TEXT)
#undef TARVEXA_PHONESVOD_TEXT
    bool FUseTotalPlataFromDetail = false;
    bool FCalculated = false;

public:
    // Last, beside the other flags and the texts: a build keeps a summary for every phone.
    bool InReestr = false;
};

} // namespace Korimo::Classes::CalcPhoneSvod
