#pragma once

// The first page of the call-detail window of client 139, "Ленвико-Транс": a memo to the
// employee with the phone's costs and the cost of calls outside working time, and the same
// page as the first sheet of the call-detail workbook.

#include "platform/rtl/currency.h"
#include "reports/phonedetailpagehost.h"

#include <QString>

namespace Korimo::Classes::PhoneDetail {
class TPhoneDetailGroups;
}

namespace Korimo::Forms::PhoneDetail {

// The caption of the page and the name of its sheet.
inline constexpr const char *Client139Caption = "Ленвико-Транс";
inline constexpr const char *Client139PageName = "Customer_139_Page";
inline constexpr const char *Client139GridName = "Customer_139_ASG";
QString Client139LayoutName();

// Ten digits become "ddd-ddd-dddd"; any other text is returned unchanged.
QString FormatPhone10(const QString &Phone);

struct TClient139Values {
    QString DepName, SotrudName, PhoneNum, DetailPeriod;
    Rtl::Currency EfirCost, AbonPlata, Rouming, TotalCost;
    Rtl::Currency NotWorkTime; // weekday calls from 20:00 to 06:59
    Rtl::Currency NotWorkDays; // Saturday and Sunday calls
    bool HasSvod = false;
};

// The page's figures: the summary's (none when S is null) and the working-hours groups'.
TClient139Values Client139Values(const Classes::CalcPhoneSvod::TPhoneSvod *S,
                                 Classes::PhoneDetail::TPhoneDetailGroups &Groups);

// Fills the placeholders of a grid holding the layout; amounts with RoundCost decimals, zero
// as an empty cell. Without a summary its placeholders keep their layout texts.
void FillClient139Grid(Platform::TAdvStringGrid &Grid, const TClient139Values &Values);

// The client's template sheet, the layout's texts with its formatting, put in front of the
// workbook (a sheet of that name is replaced).
void InsertClient139TemplateSheet(Platform::TWorkbook &Book);

class TClient139Page {
public:
    // Adds the page in front of Host's pages and page list, fills it from the summary S (may
    // be null) and Groups, and shows it.
    TClient139Page(TPhoneDetailPageHost &Host, const Classes::CalcPhoneSvod::TPhoneSvod *S,
                   Classes::PhoneDetail::TPhoneDetailGroups &Groups);

    const Platform::TAdvStringGrid &Grid() const { return *FGrid; }
    // The template sheet in front of Book, the page's values written over it, and that sheet
    // shown on opening.
    void ExportToExcel(Platform::TWorkbook &Book, Classes::Common::IProgress *Progress) const;

private:
    Platform::TAdvStringGrid *FGrid = nullptr;
};

} // namespace Korimo::Forms::PhoneDetail
