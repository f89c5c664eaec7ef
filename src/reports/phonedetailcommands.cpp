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
#include "reports/phonedetailgrouppages.h"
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

// The rules of a list grid: sort styles by column (others: Rest) and right-aligned columns.
struct TRules {
    QMap<int, TSortStyle> Styles;
    TSortStyle Rest = Platform::ssAutomatic;
    int RightFrom = -1, RightTo = -1; // RightTo -1: to the last column
    bool Weekday = false;             // column 2 compares weekday names
    bool FullList = false;
    bool OnePhone = false;
};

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
    } else {
        return;
    }

    GridCells::SetSortsAndAlignment(Grid, r.Styles, r.Rest, r.Weekday, r.RightFrom, r.RightTo);
    Platform::TAdvStringGrid *g = &Grid;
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
    // Every report and drill-down grid: its rules, its right click and its cell buttons.
    QList<Platform::TAdvStringGrid *> grids = ReportGrids();
    grids << FGroups->Grids() << FGroups->DetailGrids();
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
    }
    // The full lists fit their header rows to new widths (the grouping pages fit their own).
    for (Platform::TAdvStringGrid *g : ReportGrids())
        connect(g->horizontalHeader(), &QHeaderView::sectionResized, this, [g] {
            for (int r = 1; r < g->FixedRows(); ++r)
                g->AutoSizeRow(r);
        });
}

TfrmPhoneDetail::TListRows *TfrmPhoneDetail::ListRowsOf(const Platform::TAdvStringGrid *Grid) {
    if (FFullList->IsList(Grid))
        return &FReport.MainRows();
    const int i = FGroups->DetailIndexOf(Grid);
    return i >= 0 ? &FReport.DrillDownRows(i) : nullptr;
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
        FGroups->PopupCheckAll(Grid, at);
        return;
    }
    const TPhoneDetailGroupPages &G = *FGroups;
    if (&Grid == G.ASG_ByAbonents() || &Grid == G.ASG_ByAbonentsAndDirect()) {
        numberMenu(Grid.Cells(1, Row), QString());
        return;
    }
    if (&Grid == G.ASG_ByZonePC() || &Grid == G.ASG_ByZoneVTK() || &Grid == G.ASG_ByService())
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

void TfrmPhoneDetail::ChangePhoneTypeInLists(const QString &PhoneNum10, const QString &PhoneType,
                                             const QString &PhoneAlias) {
    const char letter = PhoneType.isEmpty() ? '-' : PhoneType.at(0).toLatin1();
    const QString alias = PhoneType.isEmpty() ? QString() : PhoneAlias;
    // The lists in the full-list layout read their rows from their builds: the full list of
    // one or several phones and every drill-down grid.
    FReport.SetAbonentDirectory(PhoneNum10, letter, alias);
    FFullList->Refresh();
    FGroups->ChangePhoneType(PhoneNum10, PhoneType, PhoneAlias);
    if (Customer_175)
        Customer_175->ChangePhoneTypeAndAliasInGrids(PhoneNum10, PhoneType, PhoneAlias);
    // Later drill-downs classify by the directories as they are now.
    FReport.ReopenReestr();
}

} // namespace Korimo::Forms::PhoneDetail
