// Presentation of the call-detail grids: sort styles, alignment, colours, display text, cell
// drawing; the right-click menus with their commands; the search box.

#include "reports/phonedetail.h"

#include "analysis/svodbuild.h"
#include "core/commonmethods.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/txexception.h"
#include "forms/formmethods.h"
#include "forms/gridcells.h"
#include "platform/grid/advstringgrid.h"
#include "platform/grid/cellvalue.h"
#include "reports/client175pages.h"
#include "reports/phonedetailfind.h"
#include "reports/phonedetailfulllist.h"
#include "reports/phonetypechange.h"
#include "shell/mainform.h"
#include "storage/datbaseconnections.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace Korimo::Forms::PhoneDetail {

using Classes::Common::CommonMethods;
using Classes::Common::FormMethods;
using Classes::Common::GridCells;
using Korimo::Classes::Exceptions::TxException;
using Platform::TSortStyle;

void TfrmPhoneDetail::MainWindowSotrudPhones(const QString &PhoneNum) {
    if (Main::frmMain)
        Main::frmMain->ShowSotrudPhones(PhoneNum);
}

void TfrmPhoneDetail::MainWindowAbcdefBrowser(const QString &PhoneNum) {
    if (Main::frmMain)
        Main::frmMain->OpenAbcdefBrowser(PhoneNum);
}

namespace {

struct TColorBand {
    int From, To;
    QColor Color;
};

// The rules of one grid: sort styles by column (others: Rest), right-aligned columns,
// background bands of the data rows, and whether the total row takes the window colour.
struct TRules {
    QMap<int, TSortStyle> Styles;
    TSortStyle Rest = Platform::ssAutomatic;
    int RightFrom = -1, RightTo = -1; // RightTo -1: to the last column
    QList<TColorBand> Bands;
    bool PlainTotal = false;
    bool Weekday = false; // column 2 compares weekday names
    bool FullList = false;
    bool OnePhone = false;
    bool WeekendNames = false; // column 1 red on Saturday and Sunday
};

TRules ZoneRules(bool plainTotal) {
    TRules r;
    r.Styles = {{0, Platform::ssNumeric},  {1, Platform::ssAlphabetic}, {2, Platform::ssFinancial},
                {3, Platform::ssCustom},   {4, Platform::ssFinancial},  {5, Platform::ssFinancial},
                {6, Platform::ssFinancial}};
    r.RightFrom = 2;
    r.RightTo = 6;
    r.PlainTotal = plainTotal;
    return r;
}

} // namespace

QString TfrmPhoneDetail::ShortDurationText(int Col, const QString &Text) const {
    return TPhoneDetailFullList::ShortDurationText(Col, Text, FIsExportToExcel);
}

void TfrmPhoneDetail::SetGridPresentation(Platform::TAdvStringGrid &Grid) {
    TRules r;
    const bool drill = Grid.objectName().endsWith(QLatin1String("Detail"));
    const Platform::TAdvStringGrid *full = FFullList->ASG_FULL();
    const bool onePhone = FReport.IsOnePhoneReport() || (!drill && &Grid == full);
    if (&Grid == full || (drill && onePhone)) {
        r.FullList = true;
        r.OnePhone = true;
        r.Styles = {{0, Platform::ssFinancial},  {1, Platform::ssDate},
                    {3, Platform::ssAlphabetic}, {12, Platform::ssAlphabetic},
                    {14, Platform::ssFinancial}, {15, Platform::ssFinancial},
                    {16, Platform::ssFinancial}};
        r.Weekday = !drill;
        r.RightFrom = 12;
        r.RightTo = 16;
    } else if (&Grid == FFullList->ASG_FULL_ALL() || drill) {
        r.FullList = true;
        r.Styles = {{0, Platform::ssFinancial},
                    {16, Platform::ssFinancial},
                    {1, Platform::ssDate},
                    {14, Platform::ssAlphabetic}};
        r.Weekday = !drill;
        r.RightFrom = 14;
        r.RightTo = 16;
    } else if (&Grid == ASG_ByAbonents) {
        r.Styles = {{0, Platform::ssNumeric},   {6, Platform::ssFinancial},
                    {7, Platform::ssCustom},    {8, Platform::ssFinancial},
                    {9, Platform::ssFinancial}, {10, Platform::ssFinancial}};
        r.RightFrom = 6;
        r.RightTo = 10;
        r.PlainTotal = true;
    } else if (&Grid == ASG_ByAbonentsAndDirect) {
        r.Styles = {{1, Platform::ssAlphabetic}, {2, Platform::ssAlphabetic},
                    {3, Platform::ssAlphabetic}, {9, Platform::ssCustom},
                    {10, Platform::ssCustom},    {11, Platform::ssCustom},
                    {12, Platform::ssCustom}};
        r.Rest = Platform::ssFinancial;
        r.RightFrom = 6;
        r.Bands = {{6, 8, QColor(234, 244, 255)},
                   {13, 15, QColor(234, 244, 255)},
                   {9, 12, QColor(221, 255, 221)},
                   {16, 18, QColor(221, 255, 221)},
                   {19, 21, QColor(255, 255, 215)}};
        r.PlainTotal = true;
    } else if (&Grid == ASG_ByShortNumbers) {
        r.Styles = {{0, Platform::ssNumeric},
                    {1, Platform::ssAlphabetic},
                    {2, Platform::ssFinancial},
                    {3, Platform::ssFinancial}};
        r.RightFrom = 2;
    } else if (&Grid == ASG_ByOperator || &Grid == ASG_ByRegion || &Grid == ASG_ByOperAndReg) {
        r.Styles = {{0, Platform::ssNumeric},   {1, Platform::ssAlphabetic},
                    {2, Platform::ssFinancial}, {3, Platform::ssCustom},
                    {4, Platform::ssFinancial}, {5, Platform::ssFinancial}};
        r.RightFrom = 2;
        r.RightTo = 5;
    } else if (&Grid == ASG_ByZonePC || &Grid == ASG_ByZoneVTK || &Grid == ASG_ByService) {
        r = ZoneRules(false);
    } else if (&Grid == ASG_ByDays) {
        r.Styles = {{0, Platform::ssNumeric},   {1, Platform::ssAlphabetic},
                    {3, Platform::ssFinancial}, {4, Platform::ssCustom},
                    {5, Platform::ssFinancial}, {6, Platform::ssFinancial},
                    {7, Platform::ssFinancial}};
        r.Weekday = true;
        r.RightFrom = 3;
        r.RightTo = 7;
    } else if (&Grid == ASG_ByDaysAndDirect) {
        r.Styles = {{1, Platform::ssAlphabetic},
                    {6, Platform::ssCustom},
                    {7, Platform::ssCustom},
                    {8, Platform::ssCustom},
                    {9, Platform::ssCustom}};
        r.Rest = Platform::ssFinancial;
        r.Weekday = true;
        r.RightFrom = 2;
        r.Bands = {{3, 5, QColor(234, 244, 255)},
                   {10, 12, QColor(234, 244, 255)},
                   {6, 9, QColor(221, 255, 221)},
                   {13, 15, QColor(221, 255, 221)},
                   {16, 18, QColor(255, 255, 215)}};
        r.PlainTotal = true;
    } else if (&Grid == ASG_ByWeekDays) {
        r = ZoneRules(true);
        r.WeekendNames = true;
    } else if (&Grid == ASG_ByHours) {
        r = ZoneRules(true);
    } else {
        return;
    }

    for (int c = 0; c < Grid.ColCount(); ++c) {
        const TSortStyle style = r.Styles.value(c, r.Rest);
        Grid.SetSortStyle(c, style);
        if (style == Platform::ssCustom)
            Grid.SetCustomCompare(c, [](const QString &a, const QString &b) {
                return GridCells::TimeCustomCompare(a, b);
            });
    }
    if (r.Weekday) {
        Grid.SetSortStyle(2, Platform::ssRaw);
        Grid.SetRawCompare(2, [](const Platform::TCellRef &a, const Platform::TCellRef &b) {
            return GridCells::IntCustomCompare(CommonMethods::StrDayOfWeekToInt(a.Text),
                                               CommonMethods::StrDayOfWeekToInt(b.Text));
        });
    }
    Platform::TAdvStringGrid *g = &Grid;
    Grid.OnGetAlignment = [g, r](int col, int row, Qt::Alignment &align) {
        if (row < g->FixedRows())
            align = Qt::AlignCenter;
        else if (col >= r.RightFrom && r.RightFrom >= 0 && (r.RightTo < 0 || col <= r.RightTo))
            align = Qt::AlignRight | Qt::AlignVCenter;
    };
    if (r.FullList) {
        // The full-list filler keeps its own colour hook (holidays); the bands come first.
        auto previous = Grid.OnGetCellColor;
        const bool one = r.OnePhone;
        Grid.OnGetCellColor = [g, previous, one](int col, int row, QColor &bg, QColor &font,
                                                 bool &bold) {
            if (one && row >= g->FixedRows() && col >= g->FixedCols()) {
                if (col >= 15 && col <= 18)
                    bg = QColor(223, 244, 255);
                if (col == 17)
                    font = Qt::gray;
            }
            if (previous)
                previous(col, row, bg, font, bold);
        };
        return;
    }
    Grid.OnGetDisplText = [this](int col, int, const QString &text) {
        return ShortDurationText(col, text);
    };
    Grid.OnDrawCell = [this, g](QPainter &p, int col, int row, const QRect &rect,
                                const Platform::TGridDrawState &state) {
        GridCells::DrawCellWithGraph(*g, p, col, row, rect, state,
                                     Types::TDrawCellMethod(GetDrawCellMethod()));
    };
    Grid.OnGetCellColor = [g, r](int col, int row, QColor &bg, QColor &font, bool &) {
        if (row >= 1)
            for (const TColorBand &b : r.Bands)
                if (col >= b.From && col <= b.To)
                    bg = b.Color;
        if (r.WeekendNames && col == 1 && row >= g->FixedRows()) {
            const int d = [&] {
                for (int i = 6; i <= 7; ++i)
                    if (g->Cells(1, row) == CommonMethods::IntToDayOfWeekFull(i))
                        return i;
                return 0;
            }();
            if (d != 0)
                font = Qt::red;
        }
        if (r.PlainTotal && row == g->RowCount() - 1 && row != 0)
            bg = g->palette().color(QPalette::Base);
    };
}

void TfrmPhoneDetail::CreateCommands(QHBoxLayout &Tools) {
    lblZerroHided = new QLabel(QStringLiteral("Нулевые расходы скрыты"), this);
    QPalette lp = lblZerroHided->palette();
    lp.setColor(QPalette::WindowText, Qt::red);
    lblZerroHided->setPalette(lp);
    lblZerroHided->hide();
    Tools.addWidget(lblZerroHided);
    FFind = new TPhoneDetailFind(*this, Tools);
    connect(bnShowSotrudCard, &QPushButton::clicked, this, [this] { bnShowSotrudCardClick(); });

    PPM_FULL = new QMenu(this);
    nSortDesc = PPM_FULL->addAction(QStringLiteral("Сортировка по убыванию"));
    nSortAsc = PPM_FULL->addAction(QStringLiteral("Сортировка по возрастанию"));
    PPM_FULL->addSeparator();
    ppmFull_PhoneAbcdefInfo = PPM_FULL->addAction(QString());
    PPM_FULL->addSeparator();
    nHideZero = PPM_FULL->addAction(QStringLiteral("Скрыть с нулевыми затратами"));
    nHideZero->setCheckable(true);
    PPM_FULL->addSeparator();
    ppmFull_CopyAbonentToClipboard = PPM_FULL->addAction(QString());
    ppmFull_CopyAbonentToClipboard10 = PPM_FULL->addAction(QString());
    PPM_FULL->addSeparator();
    ppmFull_ChangePhoneType =
        PPM_FULL->addAction(QStringLiteral("Изменить принадлежность телефона"));
    connect(nSortDesc, &QAction::triggered, this, [this] { nSortDescClick(); });
    connect(nSortAsc, &QAction::triggered, this, [this] { nSortAscClick(); });
    connect(ppmFull_PhoneAbcdefInfo, &QAction::triggered, this,
            [this] { ppmFull_PhoneAbcdefInfoClick(); });
    connect(ppmFull_CopyAbonentToClipboard, &QAction::triggered, this,
            [this] { ppmFull_CopyAbonentToClipboardClick(false); });
    connect(ppmFull_CopyAbonentToClipboard10, &QAction::triggered, this,
            [this] { ppmFull_CopyAbonentToClipboardClick(true); });
    connect(ppmFull_ChangePhoneType, &QAction::triggered, this,
            [this] { ppmFull_ChangePhoneTypeClick(); });
    connect(nHideZero, &QAction::triggered, this, [this] { SetHideZero(nHideZero->isChecked()); });
}

void TfrmPhoneDetail::WireGrids() {
    // Every report and drill-down grid: its rules, its right click, its cell buttons and the
    // widths of the drill-down grids.
    QList<Platform::TAdvStringGrid *> grids = ReportGrids();
    for (TSubDetail &s : SubDetails)
        grids << s.Grid;
    for (Platform::TAdvStringGrid *g : grids) {
        SetGridPresentation(*g);
        connect(g, &Platform::TAdvStringGrid::RightClickCell, this,
                [this, g](int col, int row) { GridRightClick(*g, col, row); });
        connect(g, &Platform::TAdvStringGrid::ButtonClick, this,
                [this, g](int col, int row) { OpenAbcdefBrowser(g->Cells(col, row)); });
        // The lookup glyph that the full lists draw in the number column.
        connect(g, &Platform::TAdvStringGrid::ClickCell, this, [this, g](int col, int row) {
            if (!ListRowsOf(g) || !g->IsDataRow(row) ||
                !Classes::Common::TSettings::Current().AddAbcdefButtons)
                return;
            const bool one = ListRowsOf(g)->Build->OnePhone();
            if (col != (one ? 4 : 6))
                return;
            const QRect cell = g->CellRect(col, row);
            const QPoint at = g->viewport()->mapFromGlobal(QCursor::pos());
            if (QRect(cell.right() - 17, cell.top(), 18, cell.height()).contains(at))
                OpenAbcdefBrowser(g->Cells(col, row));
        });
        connect(g->horizontalHeader(), &QHeaderView::sectionResized, this, [this, g] {
            for (int r = 1; r < g->FixedRows(); ++r)
                g->AutoSizeRow(r);
            if (g->objectName().endsWith(QLatin1String("Detail")) && FContext.IniFile)
                FormMethods::SaveColWidth(FContext.IniFile, g,
                                          QStringLiteral("Phone Detail: SubDetails"));
        });
    }
}

TfrmPhoneDetail::TListRows *TfrmPhoneDetail::ListRowsOf(const Platform::TAdvStringGrid *Grid) {
    if (FFullList->IsList(Grid))
        return &FReport.MainRows();
    for (int i = 0; i < int(SubDetails.size()); ++i)
        if (SubDetails[size_t(i)].Grid == Grid)
            return &FReport.DrillDownRows(i);
    return nullptr;
}

const TfrmPhoneDetail::TListRows *
TfrmPhoneDetail::ListRowsOf(const Platform::TAdvStringGrid *Grid) const {
    return const_cast<TfrmPhoneDetail *>(this)->ListRowsOf(Grid);
}

void TfrmPhoneDetail::ToggleSortColumn(Platform::TAdvStringGrid &Grid, int Col, int Row) {
    if (Row != 0)
        return;
    try {
        Grid.ToggleSortIndex(Col);
    } catch (const std::exception &e) {
        throw TxException(QString(), {QStringLiteral("{38AA5369-7106-4E18-99C1-FCCA538C696B}")},
                          &e);
    }
}

void TfrmPhoneDetail::GridRightClick(Platform::TAdvStringGrid &Grid, int Col, int Row) {
    FRightClickASG = &Grid;
    ToggleSortColumn(Grid, Col, Row);
    if (Row < Grid.FixedRows())
        return;
    Grid.SetCurrentCell(Col, Row);
    const QPoint at = QCursor::pos();
    auto numberMenu = [&](const QString &number, const QString &number10) {
        FCopyToClipboard = number;
        FCopyToClipboard10 = number10;
        const QString caption = QStringLiteral("Копировать %1 в буфер обмена");
        ppmFull_CopyAbonentToClipboard->setText(caption.arg(FCopyToClipboard));
        ppmFull_CopyAbonentToClipboard10->setText(caption.arg(FCopyToClipboard10));
        ppmFull_CopyAbonentToClipboard->setVisible(true);
        ppmFull_CopyAbonentToClipboard10->setVisible(!FCopyToClipboard10.isEmpty() &&
                                                     ppmFull_CopyAbonentToClipboard10->text() !=
                                                         ppmFull_CopyAbonentToClipboard->text());
        ppmFull_ChangePhoneType->setVisible(true);
        ppmFull_PhoneAbcdefInfo->setText(
            QStringLiteral("Информация по телефону %1").arg(FCopyToClipboard));
        ppmFull_PhoneAbcdefInfo->setVisible(true);
        PPM_FULL->popup(at);
    };
    if (TListRows *rows = ListRowsOf(&Grid)) {
        const QString n = Grid.Cells(rows->Build->OnePhone() ? 4 : 6, Row);
        numberMenu(n, n.right(10));
        return;
    }
    if (Col == 0) {
        if (SubDetailOf(&Grid) >= 0)
            ppm_CheckAll->popup(at);
        return;
    }
    if (&Grid == ASG_ByAbonents || &Grid == ASG_ByAbonentsAndDirect) {
        numberMenu(Grid.Cells(1, Row), QString());
        return;
    }
    if (&Grid == ASG_ByZonePC || &Grid == ASG_ByZoneVTK || &Grid == ASG_ByService)
        return;
    for (QAction *a : {ppmFull_CopyAbonentToClipboard, ppmFull_CopyAbonentToClipboard10,
                       ppmFull_ChangePhoneType, ppmFull_PhoneAbcdefInfo})
        a->setVisible(false);
    PPM_FULL->popup(at);
}

void TfrmPhoneDetail::nSortDescClick() {
    if (!FRightClickASG)
        return;
    const int col = qMax(0, FRightClickASG->Col());
    FRightClickASG->SortByColumn(col, Platform::TSortDirection::sdDescending);
    FRightClickASG->SortIndexes() = {{col, Platform::TSortDirection::sdDescending}};
}

void TfrmPhoneDetail::nSortAscClick() {
    if (!FRightClickASG)
        return;
    const int col = qMax(0, FRightClickASG->Col());
    FRightClickASG->SortByColumn(col, Platform::TSortDirection::sdAscending);
    FRightClickASG->SortIndexes() = {{col, Platform::TSortDirection::sdAscending}};
}

void TfrmPhoneDetail::ppmFull_CopyAbonentToClipboardClick(bool Last10) {
    QApplication::clipboard()->setText(Last10 ? FCopyToClipboard10 : FCopyToClipboard);
}

void TfrmPhoneDetail::ppmFull_PhoneAbcdefInfoClick() {
    OpenAbcdefBrowser(FCopyToClipboard);
}

void TfrmPhoneDetail::bnShowSotrudCardClick() {
    ShowSotrudPhones(FReport.OnePhoneNum());
}

void TfrmPhoneDetail::ppmFull_ChangePhoneTypeClick() {
    if (!FContext.DM)
        return;
    QString type, alias;
    Helpers::PhoneTypeChange::TfrmPhoneTypeChange dialog(FContext.DM->ADOConnectionReestr);
    if (!dialog.Query(FCopyToClipboard, type, alias))
        return;
    // Rows are matched by their cleaned key, so the typed number is cleaned the same way.
    ChangePhoneTypeInLists(CommonMethods::PhoneNumTo10(FCopyToClipboard), type, alias);
}

void TfrmPhoneDetail::ChangePhoneTypeAndAliasInGrid(Platform::TAdvStringGrid &Grid,
                                                    const QString &PhoneNum,
                                                    const QString &PhoneType,
                                                    const QString &PhoneAlias, int NumCol,
                                                    int TypeCol, int AliasCol) {
    const QString name = PhoneType.isEmpty() ? QString() : CommonMethods::PhoneSpravName(PhoneType);
    const QString alias = PhoneType.isEmpty() ? QString() : PhoneAlias;
    const QColor color = CommonMethods::PhoneSpravColor(PhoneType);
    Grid.BeginUpdate();
    for (int r = 0; r < Grid.RowCount(); ++r) {
        if (CommonMethods::PhoneNumTo10(Grid.Cells(NumCol, r)) != PhoneNum)
            continue;
        Grid.SetCells(TypeCol, r, name);
        Grid.SetCells(AliasCol, r, alias);
        Grid.SetRowColor(r, color);
    }
    Grid.EndUpdate();
}

void TfrmPhoneDetail::ChangePhoneTypeInLists(const QString &PhoneNum10, const QString &PhoneType,
                                             const QString &PhoneAlias) {
    const char letter = PhoneType.isEmpty() ? '-' : PhoneType.at(0).toLatin1();
    const QString alias = PhoneType.isEmpty() ? QString() : PhoneAlias;
    // The lists in the full-list layout read their rows from their builds: the full list of
    // one or several phones and every drill-down grid.
    FReport.SetAbonentDirectory(PhoneNum10, letter, alias);
    FFullList->Refresh();
    for (TSubDetail &s : SubDetails)
        s.Grid->viewport()->update();
    ChangePhoneTypeAndAliasInGrid(*ASG_ByAbonents, PhoneNum10, PhoneType, PhoneAlias, 1, 3, 2);
    ChangePhoneTypeAndAliasInGrid(*ASG_ByAbonentsAndDirect, PhoneNum10, PhoneType, PhoneAlias, 1, 3,
                                  2);
    if (Customer_175)
        Customer_175->ChangePhoneTypeAndAliasInGrids(PhoneNum10, PhoneType, PhoneAlias);
    // Later drill-downs classify by the directories as they are now.
    FReport.ReopenReestr();
}

} // namespace Korimo::Forms::PhoneDetail
