/*
 * Sets up and searches the directory grids, and builds and wires the menu and button bar around
 * them. Nothing is kept here between calls: the grid itself holds the current cell that FindInGrid
 * goes on from, and the builders hand back structs of plain pointers whose widgets belong to the
 * Qt parent. A window first creates its bar and menu, then passes them with its callbacks to
 * ConnectEditCommands and ConnectGridEvents, so a button and the matching menu command run the
 * same function.
 */
#include "shell/directories/directorygrid.h"

#include <QHeaderView>

#include "core/commonmethods.h"
#include "forms/formmethods.h"
#include "platform/grid/advstringgrid.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

namespace Korimo::Forms::DirectoryGrid {

void SetUpColumns(Platform::TAdvStringGrid &Grid, std::initializer_list<TColumn> Columns,
                  int Stretch, int RowCount) {
    Grid.SetColCount(int(Columns.size()));
    // RowCount counts the header too, so the default of 1 gives a grid with captions and no data
    // rows.
    Grid.SetRowCount(RowCount);
    Grid.SetFixedRows(1);
    Grid.SetFixedCols(1);
    int c = 0;
    for (const TColumn &col : Columns) {
        Grid.SetCells(c, 0, col.Caption);
        Grid.SetColWidths(c, col.Width);
        Grid.SetAlignment(c, 0, Qt::AlignCenter);
        ++c;
    }
    // Stretch is a zero-based column index and needs the columns to exist already. The stretched
    // column no longer keeps to the Width set in the loop.
    Grid.horizontalHeader()->setSectionResizeMode(Stretch, QHeaderView::Stretch);
    Grid.SetSortBlanksLast(true);
}

// Only the starting row is entered at Col; later rows begin at column 1. In a grid of 4 columns a
// start at (4, 2) finds no column left in row 2 and goes on at (1, 3).
QPoint FindCell(const Platform::TAdvStringGrid *Grid, const QString &Text, int Col, int Row) {
    for (int r = qMax(1, Row); r < Grid->RowCount(); ++r)
        for (int c = r == Row ? qMax(1, Col) : 1; c < Grid->ColCount(); ++c)
            if (Grid->Cells(c, r).contains(Text, Qt::CaseInsensitive))
                return QPoint(c, r);
    return QPoint(-1, -1);
}

void SetFindColor(QLineEdit *Edit, bool Found) {
    QPalette pal = Edit->palette();
    // The normal colour comes from the application palette, as the box's own may still hold the
    // not-found colour.
    pal.setColor(QPalette::Base, Found ? QApplication::palette().color(QPalette::Base)
                                       : Classes::Common::CommonMethods::IntToColor(12303359));
    Edit->setPalette(pal);
}

bool FindInGrid(Platform::TAdvStringGrid *Grid, QLineEdit *Edit, bool FromStart) {
    const QString text = Edit->text();
    // Every cell contains the empty text, so without this return an emptied box would move the
    // current cell and count as a hit.
    if (text.isEmpty()) {
        SetFindColor(Edit, true);
        return false;
    }
    // Going on starts one column past the current cell, or the same cell would be found again.
    QPoint hit = FromStart ? FindCell(Grid, text, 1, 1)
                           : FindCell(Grid, text, Grid->Col() + 1, qMax(1, Grid->Row()));
    // Past the last cell the search wraps to the top, so a sole match that is already current is
    // found again and still counts as found.
    if (!FromStart && hit.y() < 1)
        hit = FindCell(Grid, text, 1, 1);
    if (hit.y() >= 1)
        Grid->SetCurrentCell(hit.x(), hit.y());
    SetFindColor(Edit, hit.y() >= 1);
    return hit.y() >= 1;
}

QPixmap KeyGlyph() {
    QPixmap p(14, 14);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(0x80, 0x60, 0x00), 2));
    g.drawEllipse(QRectF(1, 1, 6, 6));
    g.drawLine(QPointF(6, 6), QPointF(12, 12));
    g.drawLine(QPointF(10, 10), QPointF(12, 8));
    return p;
}

TEditMenu CreateEditMenu(QWidget *Parent) {
    TEditMenu m;
    m.Menu = new QMenu(Parent);
    m.Add = m.Menu->addAction(QStringLiteral("Добавить"));
    m.Edit = m.Menu->addAction(QStringLiteral("Редактировать"));
    m.Del = m.Menu->addAction(QStringLiteral("Удалить"));
    return m;
}

TSearchBar CreateSearchBar(QWidget *Parent) {
    TSearchBar b;
    b.Panel = new QWidget(Parent);
    auto button = [&b](const QString &text, const QString &hint) {
        auto *bn = new QPushButton(text, b.Panel);
        bn->setToolTip(hint);
        return bn;
    };
    b.Add = button(QStringLiteral("Добавить"), QStringLiteral("Добавить новый телефон"));
    b.Del = button(QStringLiteral("Удалить"), QStringLiteral("Удалить выбранный телефон"));
    b.FindEdit = new QLineEdit(b.Panel);
    b.FindEdit->setToolTip(QStringLiteral("Поиск"));
    b.Find = button(QString(), QStringLiteral("Искать дальше"));
    b.Find->setIcon(b.Panel->style()->standardIcon(QStyle::SP_ArrowForward));
    b.Export = button(QStringLiteral("Экспорт"), QStringLiteral("Экспорт списка в файл Excel"));
    b.Import = button(QStringLiteral("Импорт"), QStringLiteral("Импорт списка из файла Excel"));
    auto *layout = new QHBoxLayout(b.Panel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(b.Add);
    layout->addWidget(b.Del);
    layout->addWidget(b.FindEdit, 1);
    layout->addWidget(b.Find);
    layout->addWidget(b.Export);
    layout->addWidget(b.Import);
    // The names a window's controls of the bar go by.
    Classes::Common::FormMethods::SetObjectNames({{b.Add, "bnAdd"},
                                                  {b.Del, "bnDel"},
                                                  {b.Find, "bnFind"},
                                                  {b.Export, "bnExport"},
                                                  {b.Import, "bnImport"},
                                                  {b.FindEdit, "edFind"}});
    return b;
}

void ConnectEditCommands(QObject *Context, const TSearchBar &Bar, const TEditMenu &Menu,
                         const TEditCommands &Commands) {
    QObject::connect(Bar.Add, &QPushButton::clicked, Context, Commands.Add);
    QObject::connect(Menu.Add, &QAction::triggered, Context, Commands.Add);
    QObject::connect(Bar.Del, &QPushButton::clicked, Context, Commands.Del);
    QObject::connect(Menu.Del, &QAction::triggered, Context, Commands.Del);
    QObject::connect(Menu.Edit, &QAction::triggered, Context, Commands.Edit);
    QObject::connect(Bar.FindEdit, &QLineEdit::textChanged, Context, Commands.FindChange);
    // Enter goes through the button's click, so both take the one connection to FindNext below.
    QObject::connect(Bar.FindEdit, &QLineEdit::returnPressed, Bar.Find, &QPushButton::click);
    QObject::connect(Bar.Find, &QPushButton::clicked, Context, Commands.FindNext);
    QObject::connect(Bar.Export, &QPushButton::clicked, Context, Commands.Export);
    QObject::connect(Bar.Import, &QPushButton::clicked, Context, Commands.Import);
}

void ConnectGridEvents(QObject *Context, Platform::TAdvStringGrid *Grid, QMenu *Menu,
                       const std::function<void(int col, int row)> &Edit) {
    QObject::connect(Grid, &Platform::TAdvStringGrid::ButtonClick, Context, Edit);
    // The lambda keeps its own copy of Edit, since the caller's reference may be gone when the
    // signal comes. Row 0 is the header and opens nothing.
    QObject::connect(Grid, &Platform::TAdvStringGrid::DblClickCell, Context,
                     [Edit](int col, int row) {
                         if (row >= 1)
                             Edit(col, row);
                     });
    QObject::connect(Grid, &Platform::TAdvStringGrid::RightClickCell, Context,
                     [Grid, Menu](int col, int row) {
                         if (row < 1)
                             return;
                         // The clicked cell becomes current before the menu opens, so a command
                         // that works on the current row meets the row under the mouse. popup
                         // returns at once; the commands run later through their own signals.
                         Grid->SetCurrentCell(col, row);
                         Menu->popup(QCursor::pos());
                     });
}

} // namespace Korimo::Forms::DirectoryGrid
