#pragma once

// The first sheet of the call-detail workbook of clients 151 and 152: the limit overrun
// report, filled from the phone's summary and the bill's number and date.

#include "platform/rtl/currency.h"

#include <QString>

namespace Platform {
class TADOConnection;
class TWorkbook;
} // namespace Platform

namespace Korimo::Classes::CalcPhoneSvod {
class TPhoneSvod;
}

namespace Korimo::Forms::PhoneDetail {

inline constexpr const char *Client151SheetName = "Overriding limit Report of ZudI";

struct TClient151Values {
    QString SotrudName, PhoneNum, InvoiceNum, InvoiceDate;
    Rtl::Currency Private; // D22
    QString Limit;         // D28
    Rtl::Currency Total;   // D29, rounded to four decimals
};

// The values of the sheet. AddNds: the report's amounts already carry VAT (the summary was
// built with it), so the totals are not multiplied again and the amount without VAT is
// taken out of it. The operator totals are those the summary itself was built on.
TClient151Values Client151Values(const Classes::CalcPhoneSvod::TPhoneSvod &S, bool AddNds,
                                 Platform::TADOConnection *Detail);

// Puts "Полная детализация" in front with tab colour 14, then the filled client sheet before
// it.
void MergeClient151Workbook(Platform::TWorkbook &Book, const TClient151Values &Values);

} // namespace Korimo::Forms::PhoneDetail
