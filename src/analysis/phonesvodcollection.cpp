#include "analysis/phonesvodcollection.h"

#include "core/txexception.h"

namespace Korimo::Classes::CalcPhoneSvod {

using Exceptions::TxException;

int TPhoneSvodCollection::Add(std::unique_ptr<TPhoneSvod> &PhoneSvod) {
    const QString id = PhoneSvod ? PhoneSvod->SvodID() : QString();
    if (id.isEmpty())
        throw TxException(QStringLiteral("Попытка добавить свод с пустым идентификатором!"),
                          {QStringLiteral("{9CD980A5-7C13-4A71-9248-258878C5C8CA}")});
    if (FByID.contains(id))
        throw TxException::CreateFmt(
            QStringLiteral("Свод с идентификатором \"%s\" уже существует в коллекции!"), {id},
            {QStringLiteral("{51329307-5F7A-4FF8-81C5-46C7BD1CC316}")});
    FByID.insert(id, PhoneSvod.get());
    FItems.push_back(std::move(PhoneSvod));
    return int(FItems.size()) - 1;
}

TPhoneSvod *TPhoneSvodCollection::GetSvodByID(const QString &SvodID) const {
    return FByID.value(SvodID, nullptr);
}

void TPhoneSvodCollection::Delete(int index) {
    FByID.remove(FItems.at(size_t(index))->SvodID());
    FItems.erase(FItems.begin() + index);
}

void TPhoneSvodCollection::Clear() {
    FByID.clear();
    FItems.clear();
}

} // namespace Korimo::Classes::CalcPhoneSvod
