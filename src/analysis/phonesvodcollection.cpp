#include "analysis/phonesvodcollection.h"

#include "core/txexception.h"
#include "platform/rtl/outsidetext.h"

#include <QHash>

#include <algorithm>

namespace Korimo::Classes::CalcPhoneSvod {

using Exceptions::TxException;

int TPhoneSvodCollection::Add(std::unique_ptr<TPhoneSvod> &PhoneSvod) {
    const QString id = PhoneSvod ? PhoneSvod->SvodID() : QString();
    if (id.isEmpty())
        throw TxException(QStringLiteral("Попытка добавить свод с пустым идентификатором!"),
                          {QStringLiteral("{9CD980A5-7C13-4A71-9248-258878C5C8CA}")});
    // The slot found for the test of a present identifier takes the summary, unless the
    // table grows first.
    size_t slot = FSlots.empty() ? 0 : SlotOf(id);
    if (!FSlots.empty() && FSlots[slot])
        throw TxException::CreateFmt(
            QStringLiteral("Свод с идентификатором \"%s\" уже существует в коллекции!"),
            {Rtl::OutsideText(id)}, {QStringLiteral("{51329307-5F7A-4FF8-81C5-46C7BD1CC316}")});
    if (2 * (FItems.size() + 1) > FSlots.size()) {
        Rehash(std::max<size_t>(16, 2 * FSlots.size()));
        slot = SlotOf(id);
    }
    TPhoneSvod *added = PhoneSvod.get();
    FItems.push_back(std::move(PhoneSvod));
    FSlots[slot] = added;
    return int(FItems.size()) - 1;
}

TPhoneSvod *TPhoneSvodCollection::GetSvodByID(const QString &SvodID) const {
    return FSlots.empty() ? nullptr : FSlots[SlotOf(SvodID)];
}

size_t TPhoneSvodCollection::SlotOf(const QString &SvodID) const {
    const size_t mask = FSlots.size() - 1;
    size_t i = qHash(SvodID) & mask;
    while (FSlots[i] && FSlots[i]->SvodID() != SvodID)
        i = (i + 1) & mask;
    return i;
}

void TPhoneSvodCollection::Rehash(size_t size) {
    FSlots.assign(size, nullptr);
    for (const auto &item : FItems)
        FSlots[SlotOf(item->SvodID())] = item.get();
}

void TPhoneSvodCollection::Delete(int index) {
    const TPhoneSvod *gone = FItems.at(size_t(index)).get();
    // Empties its slot and moves up the later ones of the run that could not sit there.
    const size_t mask = FSlots.size() - 1;
    size_t hole = SlotOf(gone->SvodID());
    FSlots[hole] = nullptr;
    for (size_t j = (hole + 1) & mask; FSlots[j]; j = (j + 1) & mask) {
        const size_t home = qHash(FSlots[j]->SvodID()) & mask;
        // The entry may fill the hole when its home is not in the stretch (hole, j].
        const bool homeBetween = hole < j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (!homeBetween) {
            FSlots[hole] = FSlots[j];
            FSlots[j] = nullptr;
            hole = j;
        }
    }
    FItems.erase(FItems.begin() + index);
}

void TPhoneSvodCollection::Clear() {
    FSlots.clear();
    FItems.clear();
}

} // namespace Korimo::Classes::CalcPhoneSvod
