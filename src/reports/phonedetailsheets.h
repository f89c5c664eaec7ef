#pragma once

// The phone-information and summary sheets of the call-detail window: layouts whose
// placeholder cells get the figures of the report's summary.

#include <QString>

namespace Platform {
class TAdvStringGrid;
}
namespace Korimo::Classes::CalcPhoneSvod {
class TPhoneSvod;
}

namespace Korimo::Forms::PhoneDetail {

QString PhoneInfoLayoutName();
QString SvodLayoutName();
// "Да" or "Нет".
QString YesNoText(bool Flag);
// "Без лимита" below 0, else the number.
QString LimitText(int Limit);
// "c dd.mm.yyyy по dd.mm.yyyy" of two yyyymmdd texts.
QString DetailPeriodText(const QString &DateBegin, const QString &DateEnd);

void FillPhoneInfoGrid(Platform::TAdvStringGrid &Grid,
                       const Classes::CalcPhoneSvod::TPhoneSvod &PhoneSvod);
// For client 213 a negative employee share of the summary is set to 0 first.
void FillSvodGrid(Platform::TAdvStringGrid &Grid, Classes::CalcPhoneSvod::TPhoneSvod &PhoneSvod,
                  int ClientNumber);

} // namespace Korimo::Forms::PhoneDetail
