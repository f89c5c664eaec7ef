#pragma once

// What the directory editors' grids share: the search over the data cells, the search box's
// colours and the glyph of the edit button in the current cell.

#include <QPixmap>
#include <QPoint>
#include <QString>

class QLineEdit;

namespace Platform {
class TAdvStringGrid;
}

namespace Korimo::Forms::DirectoryGrid {

// The first data cell (not the header row, not the column "NN") from (col, row) on, left to
// right and row by row, that contains the text without regard to case; (-1, -1) when none.
QPoint FindCell(const Platform::TAdvStringGrid *Grid, const QString &Text, int Col, int Row);
// The search box in the window colour, or light red when nothing was found.
void SetFindColor(QLineEdit *Edit, bool Found);
// The search of the box's text from the start (first) or on from the current cell.
bool FindInGrid(Platform::TAdvStringGrid *Grid, QLineEdit *Edit, bool FromStart);
QPixmap KeyGlyph();

} // namespace Korimo::Forms::DirectoryGrid
