#pragma once

// What a call-detail window is opened with: its caption suffix, the report's title, phones,
// period, VAT choice and summary.

#include <QString>
#include <QStringList>

namespace Korimo::Classes::CalcPhoneSvod {
class TPhoneSvod;
}

namespace Korimo::Forms::PhoneDetail {

struct TPhoneDetailRequest {
    QString Suffix; // the caption suffix of the new window, after "Детализация: "
    QString Title;
    bool Many = false;  // ShowDetailByManyPhones with Phones, else ShowDetailByOnePhone
    QString Phone;      // one phone (or "TOTAL")
    QStringList Phones; // many phones
    QString DateBegin, DateEnd;
    bool AddNDS = false;
    Classes::CalcPhoneSvod::TPhoneSvod *Svod = nullptr; // not owned
};

} // namespace Korimo::Forms::PhoneDetail
