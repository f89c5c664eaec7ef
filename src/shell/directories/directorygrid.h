#pragma once

// What the directory editors' grids share: the search over the data cells, the search box's
// colours, the glyph of the edit button in the current cell, and the phone lists' context menu
// and bottom bar.

#include <QPixmap>
#include <QPoint>
#include <QString>

#include <functional>
#include <initializer_list>

class QLineEdit;
class QMenu;
class QObject;
class QAction;
class QPushButton;
class QWidget;

namespace Platform {
class TAdvStringGrid;
}

namespace Korimo::Forms::DirectoryGrid {

// One column of a directory grid: its caption and design width.
struct TColumn {
    QString Caption;
    int Width;
};
// A directory grid's set-up from its column table: one header row of centred captions over
// RowCount rows, the column "NN" fixed, column Stretch taking the rest of the width, blanks
// sorted last.
void SetUpColumns(Platform::TAdvStringGrid &Grid, std::initializer_list<TColumn> Columns,
                  int Stretch, int RowCount = 1);

// The first data cell (not the header row, not the column "NN") from (col, row) on, left to
// right and row by row, that contains the text without regard to case; (-1, -1) when none.
QPoint FindCell(const Platform::TAdvStringGrid *Grid, const QString &Text, int Col, int Row);
// The search box in the window colour, or light red when nothing was found.
void SetFindColor(QLineEdit *Edit, bool Found);
// The search of the box's text from the start (first) or on from the current cell.
bool FindInGrid(Platform::TAdvStringGrid *Grid, QLineEdit *Edit, bool FromStart);
QPixmap KeyGlyph();

// The phone lists' context menu: "Добавить", "Редактировать", "Удалить".
struct TEditMenu {
    QMenu *Menu;
    QAction *Add, *Edit, *Del;
};
TEditMenu CreateEditMenu(QWidget *Parent);

// The phone lists' bottom bar: add and delete, the search box, find next, export and import.
struct TSearchBar {
    QWidget *Panel;
    QPushButton *Add, *Del, *Find, *Export, *Import;
    QLineEdit *FindEdit;
};
TSearchBar CreateSearchBar(QWidget *Parent);

// What the bar's and the menu's commands run.
struct TEditCommands {
    std::function<void()> Add, Del, Edit, FindChange, FindNext, Export, Import;
};
// Connects the bar and the menu to Commands, Enter in the search box finding next; the
// connections end with Context.
void ConnectEditCommands(QObject *Context, const TSearchBar &Bar, const TEditMenu &Menu,
                         const TEditCommands &Commands);
// Connects the grid's cell button and a double click on a data row to Edit, and a right click
// on a data row to Menu over that cell, made current; the connections end with Context.
void ConnectGridEvents(QObject *Context, Platform::TAdvStringGrid *Grid, QMenu *Menu,
                       const std::function<void(int col, int row)> &Edit);

} // namespace Korimo::Forms::DirectoryGrid
