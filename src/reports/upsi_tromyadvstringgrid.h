#pragma once

// The result grid of the custom reports as scripts see it ("TROMyAdvStringGrid"): the grid's
// size and fixed parts, LoadFromQuery, AutoSizeColumns, Clear and the cell accessors Cells,
// Ints and Floats. Objects are the window's Platform::TAdvStringGrid.

#include <QString>

namespace Platform {
class TAdvStringGrid;
class TADOQuery;
} // namespace Platform
namespace Platform::Pascal {
class Engine;
}

namespace Korimo::Classes::Plugins::TROMyAdvStringGrid {

// Fills the grid from an open query: row 0 (fixed) the trimmed field names, then one row per
// record of trimmed field texts; the query is left at its end. A closed query raises
// TxException and leaves the grid as it was.
void LoadFromQuery(Platform::TAdvStringGrid &Grid, Platform::TADOQuery &Query);
// The automatic width of every column that is not fixed, widened by 1 pixel.
void AutoSizeColumns(Platform::TAdvStringGrid &Grid);
// The cell read as a number: blanks around it are ignored, an empty cell or a lone "-" reads
// 0, other text raises Platform::TGridError.
int Ints(const Platform::TAdvStringGrid &Grid, int Col, int Row);
double Floats(const Platform::TAdvStringGrid &Grid, int Col, int Row);

} // namespace Korimo::Classes::Plugins::TROMyAdvStringGrid

namespace Korimo::Classes::Plugins::uPSI_TROMyAdvStringGrid {

// Needs "TROADOQuery" registered first: LoadFromQuery names it.
void SIRegister_TROMyAdvStringGrid(Platform::Pascal::Engine &CL);
void RIRegister_TROMyAdvStringGrid(Platform::Pascal::Engine &CL);

} // namespace Korimo::Classes::Plugins::uPSI_TROMyAdvStringGrid
