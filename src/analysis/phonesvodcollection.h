#pragma once

#include "analysis/phonesvod.h"

#include <QHash>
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
    std::vector<std::unique_ptr<TPhoneSvod>> FItems;
    QHash<QString, TPhoneSvod *> FByID;
};

} // namespace Korimo::Classes::CalcPhoneSvod
