#pragma once

// The group grids of the call-detail window: one row per key of a group table, the total row
// from the table "summ".

#include "analysis/phonedetailbuild.h"
#include "core/strkeyarray.h"
#include "platform/rtl/sysutils.h"

#include <QPixmap>

namespace Platform {
class TAdvStringGrid;
struct TCellAdornment;
} // namespace Platform

namespace Korimo::Forms::PhoneDetail {

using Types::TStrKeyArray;
using TGrid = Platform::TAdvStringGrid;
using TGroups = Classes::PhoneDetail::TPhoneDetailGroups;

// Captions of row 0 (row 1 of the two direction grids) of the thirteen grids.
void SetGroupGridCaptions(TGrid &ByAbonents, TGrid &ByAbonentsAndDirect, TGrid &ByShortNumbers,
                          TGrid &ByOperator, TGrid &ByRegion, TGrid &ByOperAndReg, TGrid &ByZonePC,
                          TGrid &ByZoneVTK, TGrid &ByService, TGrid &ByDays, TGrid &ByDaysAndDirect,
                          TGrid &ByWeekDays, TGrid &ByHours);
// The captions of the full list of one phone (19 columns) or of several phones (17).
void SetFullListCaptions(TGrid &Grid, bool OnePhone);

// The two header rows of the direction grids: equal neighbouring group captions of row 0
// merged, the column captions in row 1, the text columns merged over both rows.
void MakeDirectionHeaders(TGrid &ByAbonentsAndDirect, TGrid &ByDaysAndDirect);

// Fillers: one row per key of the group table the grid shows, read from the table's rows (the
// grid keeps them while it shows them), the total row from the table "summ". AddButtons: lookup
// buttons in column 1.
void FillByAbonentsGrid(const TGroups &Groups, TGrid &Grid, bool AddButtons);
void FillByAbonentsAndDirectGrid(const TGroups &Groups, TGrid &Grid, bool AddButtons);
void FillByShortNumbersGrid(const TGroups &Groups, TGrid &Grid);
void FillByOperatorGrid(const TGroups &Groups, TGrid &Grid);
void FillByRegionGrid(const TGroups &Groups, TGrid &Grid);
void FillByOperAndRegGrid(const TGroups &Groups, TGrid &Grid);
void FillByZonePCGrid(const TGroups &Groups, TGrid &Grid);
void FillByZoneVTKGrid(const TGroups &Groups, TGrid &Grid);
void FillByServiceGrid(const TGroups &Groups, TGrid &Grid);
void FillByDaysGrid(const TGroups &Groups, TGrid &Grid);
void FillByDaysAndDirectGrid(const TGroups &Groups, TGrid &Grid);
void FillByWeekDaysGrid(const TGroups &Groups, TGrid &Grid);
void FillByHoursGrid(const TGroups &Groups, TGrid &Grid);

// Shared by the list and group grids: rows whose value in Col is not above zero hidden (Hide)
// or shown again; a spacer row of height 19 inserted above the fixed rows; the header rows
// below the first fitted to the texts.
void SetZeroFilter(TGrid &Grid, int Col, bool Hide);
void InsertSpacerRow(TGrid &Grid);
void FitHeaderRowsOf(TGrid &Grid);

// A day key (yyyymmdd) as a date, and as the day grids' caption dd.mm.yyyy.
Rtl::TDateTime DayOf(const QString &Key);
QString DayCaption(const QString &Key);

// The glyph of the lookup buttons.
QPixmap InfoGlyph();
// The lookup button at the right of a counterpart's cell; the cell's text stays left of it.
Platform::TCellAdornment LookUpButton();
// An operator icon by its name; null when there is none.
QPixmap OperatorIcon(const QString &Name);

} // namespace Korimo::Forms::PhoneDetail
