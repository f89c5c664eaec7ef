#pragma once

// The first page of the call-detail window of client 139, "Ленвико-Транс": a memo to the
// employee with the phone's costs and the cost of calls outside working time, and the same
// page as the first sheet of the call-detail workbook.

#include "platform/rtl/currency.h"

#include <QString>

class QWidget;

namespace Platform {
class TAdvStringGrid;
class TWorkbook;
} // namespace Platform

namespace Korimo::Classes::CalcPhoneSvod {
class TPhoneSvod;
}
namespace Korimo::Classes::Common {
class IProgress;
}
namespace Korimo::Classes::PhoneDetail {
class TPhoneDetailGroups;
}

namespace Korimo::Forms::PhoneDetail {

class TfrmPhoneDetail;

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

// Adds the page in front of the window's pages and the page list, fills it from the window's
// summary (may be null) and groups, and shows it.
void CreateClient139Page(TfrmPhoneDetail &Window, const Classes::CalcPhoneSvod::TPhoneSvod *S);

// The client's template sheet, the layout's texts with its formatting, put in front of the
// workbook (a sheet of that name is replaced).
void InsertClient139TemplateSheet(Platform::TWorkbook &Book);

// When the window has the client page: the template sheet in front, the page's values written
// over it, and that sheet shown on opening.
void ExportClient139Sheet(const QWidget &Window, Platform::TWorkbook &Book,
                          Classes::Common::IProgress *Progress);

} // namespace Korimo::Forms::PhoneDetail
