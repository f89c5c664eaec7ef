#include "analysis/phonesvodcollection.h"

#include "core/txexception.h"
#include "platform/rtl/outsidetext.h"

#include <QHash>

#include <algorithm>

namespace Korimo::Classes::CalcPhoneSvod {

using Exceptions::TxException;

namespace {

// Seeded: Qt's hash of a text takes its fast form only with a seed.
size_t IdHash(const QString &id) {
    return qHash(id, QHashSeed::globalSeed());
}

} // namespace

int TPhoneSvodCollection::Add(std::unique_ptr<TPhoneSvod> &PhoneSvod) {
    const QString id = PhoneSvod ? PhoneSvod->SvodID() : QString();
    if (id.isEmpty())
        throw TxException(QStringLiteral("Попытка добавить свод с пустым идентификатором!"),
                          {QStringLiteral("{9CD980A5-7C13-4A71-9248-258878C5C8CA}")});
    // The slot found for the test of a present identifier takes the summary, unless the
    // table grows first.
    size_t slot = FSlots.empty() ? 0 : SlotOf(id);
    if (!FSlots.empty() && FSlots[slot] != NoItem)
        throw TxException::CreateFmt(
            QStringLiteral("Свод с идентификатором \"%s\" уже существует в коллекции!"),
            {Rtl::OutsideText(id)}, {QStringLiteral("{51329307-5F7A-4FF8-81C5-46C7BD1CC316}")});
    if (2 * (FItems.size() + 1) > FSlots.size()) {
        Rehash(std::max<size_t>(16, 2 * FSlots.size()));
        slot = SlotOf(id);
    }
    FItems.push_back(std::move(PhoneSvod));
    FSlots[slot] = quint32(FItems.size());
    return int(FItems.size()) - 1;
}

TPhoneSvod *TPhoneSvodCollection::GetSvodByID(const QString &SvodID) const {
    if (FSlots.empty())
        return nullptr;
    const quint32 item = FSlots[SlotOf(SvodID)];
    return item == NoItem ? nullptr : FItems[item - 1].get();
}

size_t TPhoneSvodCollection::SlotOf(const QString &SvodID) const {
    const size_t mask = FSlots.size() - 1;
    size_t i = IdHash(SvodID) & mask;
    while (FSlots[i] != NoItem && FItems[FSlots[i] - 1]->SvodID() != SvodID)
        i = (i + 1) & mask;
    return i;
}

void TPhoneSvodCollection::Rehash(size_t size) {
    FSlots.assign(size, NoItem);
    for (size_t i = 0; i < FItems.size(); ++i)
        FSlots[SlotOf(FItems[i]->SvodID())] = quint32(i + 1);
}

void TPhoneSvodCollection::Delete(int index) {
    const TPhoneSvod *gone = FItems.at(size_t(index)).get();
    // Empties its slot and moves up the later ones of the run that could not sit there.
    const size_t mask = FSlots.size() - 1;
    size_t hole = SlotOf(gone->SvodID());
    FSlots[hole] = NoItem;
    for (size_t j = (hole + 1) & mask; FSlots[j] != NoItem; j = (j + 1) & mask) {
        const size_t home = IdHash(FItems[FSlots[j] - 1]->SvodID()) & mask;
        // The entry may fill the hole when its home is not in the stretch (hole, j].
        const bool homeBetween = hole < j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (!homeBetween) {
            FSlots[hole] = FSlots[j];
            FSlots[j] = NoItem;
            hole = j;
        }
    }
    FItems.erase(FItems.begin() + index);
    // The summaries after it moved up one place.
    const quint32 removed = quint32(index) + 1;
    for (quint32 &slot : FSlots)
        if (slot > removed)
            --slot;
}

void TPhoneSvodCollection::Clear() {
    FSlots.clear();
    FItems.clear();
}

} // namespace Korimo::Classes::CalcPhoneSvod
