#pragma once

// The group grids of the call-detail window: one row per key of a group table, the total row
// from the table "summ".

#include "core/strkeyarray.h"

#include <QPixmap>

namespace Platform {
class TAdvStringGrid;
}

namespace Korimo::Forms::PhoneDetail {

using Types::TStrKeyArray;
using TGrid = Platform::TAdvStringGrid;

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

// Fillers; Summ is the total table ("summ"). AddButtons: lookup buttons in column 1.
void FillByAbonentsGrid(TStrKeyArray &Group, TStrKeyArray &Summ, TGrid &Grid, bool AddButtons);
void FillByAbonentsAndDirectGrid(TStrKeyArray &Group, TStrKeyArray &Summ, TGrid &Grid,
                                 bool AddButtons);
void FillByShortNumbersGrid(TStrKeyArray &Group, TGrid &Grid);
void FillByOperatorGrid(TStrKeyArray &Group, TStrKeyArray &Summ, TGrid &Grid);
void FillByRegionGrid(TStrKeyArray &Group, TStrKeyArray &Summ, TGrid &Grid);
void FillByOperAndRegGrid(TStrKeyArray &Group, TStrKeyArray &Summ, TGrid &Grid);
void FillByZonePCGrid(TStrKeyArray &Group, TStrKeyArray &Summ, TGrid &Grid);
void FillByZoneVTKGrid(TStrKeyArray &Group, TStrKeyArray &Summ, TGrid &Grid);
void FillByServiceGrid(TStrKeyArray &Group, TStrKeyArray &Summ, TGrid &Grid);
void FillByDaysGrid(TStrKeyArray &Group, TStrKeyArray &Summ, TGrid &Grid);
void FillByDaysAndDirectGrid(TStrKeyArray &Group, TStrKeyArray &Summ, TGrid &Grid);
void FillByWeekDaysGrid(TStrKeyArray &Group, TStrKeyArray &Summ, TGrid &Grid);
void FillByHoursGrid(TStrKeyArray &Group, TStrKeyArray &Summ, TGrid &Grid);

// The glyph of the lookup buttons.
QPixmap InfoGlyph();
// An operator icon by its name; null when there is none.
QPixmap OperatorIcon(const QString &Name);

} // namespace Korimo::Forms::PhoneDetail
