#pragma once

#include "analysis/phonesvod.h"

#include <QString>

#include <memory>
#include <vector>

namespace Korimo::Classes::CalcPhoneSvod {

// The owning list of the summaries of one report, in the order added; every summary has a
// different identifier (letter case matters).
class TPhoneSvodCollection {
public:
    TPhoneSvodCollection() = default;
    TPhoneSvodCollection(const TPhoneSvodCollection &) = delete;
    TPhoneSvodCollection &operator=(const TPhoneSvodCollection &) = delete;

    int Count() const { return int(FItems.size()); }
    TPhoneSvod *Items(int index) const { return FItems[size_t(index)].get(); }

    // Takes the summary and returns its index. An empty or present identifier raises; the
    // summary then stays with the caller.
    int Add(std::unique_ptr<TPhoneSvod> &PhoneSvod);
    int Add(std::unique_ptr<TPhoneSvod> &&PhoneSvod) { return Add(PhoneSvod); }
    // The summary of exactly that identifier, or null.
    TPhoneSvod *GetSvodByID(const QString &SvodID) const;
    // Frees the summary at index.
    void Delete(int index);
    void Clear();

private:
    // The slot of the summary with that identifier, or the empty slot where it would go.
    size_t SlotOf(const QString &SvodID) const;
    void Rehash(size_t size);

    std::vector<std::unique_ptr<TPhoneSvod>> FItems;
    // The summaries by identifier: open addressing with linear probing over a power of two
    // of slots, at most half of them used (a large build holds one summary per phone). A slot
    // holds the summary's index in FItems plus one, 0 when free: half the room of a pointer.
    static constexpr quint32 NoItem = 0;
    std::vector<quint32> FSlots;
};

} // namespace Korimo::Classes::CalcPhoneSvod
