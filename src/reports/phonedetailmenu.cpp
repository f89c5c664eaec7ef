/*
 * Search and sort helpers for a grid, and the context menu that the call-detail grids pop up. The
 * menu's actions are created once; each popup then sets their captions and visibility for the
 * clicked cell. PopupNumber stores the number in two forms, and the copy, lookup and type-change
 * commands read them back later. Sorting goes to FClicked, while lookup, zero hiding and the
 * result of a type change go out through the FHost callbacks, each skipped when unset.
 */
#include "reports/phonedetailmenu.h"

#include "core/commonmethods.h"
#include "core/txexception.h"
#include "platform/grid/advstringgrid.h"
#include "reports/phonedetailpage.h"
#include "reports/phonetypechange.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>

namespace Korimo::Forms::PhoneDetail {

using Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;

bool GridCommands::Find(Platform::TAdvStringGrid &Grid, const QString &Text, bool Next) {
    QPoint found(-1, -1);
    if (Next)
        found = Grid.FindNext();
    // Reached for a new search, and also when FindNext has no further hit; with Wrap set, the
    // search then starts over with Text. An x below zero means nothing was found.
    if (found.x() < 0) {
        Platform::TFindParams params;
        params.Wrap = true;
        found = Grid.FindFirst(Text, params);
    }
    return found.x() >= 0;
}

void GridCommands::SortByCurrentColumn(Platform::TAdvStringGrid *Grid,
                                       Platform::TSortDirection Direction) {
    if (!Grid)
        return;
    // Without a current column Col() may be negative; -1 becomes 0, so the first column is sorted.
    const int col = qMax(0, Grid->Col());
    Grid->SortByColumn(col, Direction);
    // The index list is replaced by this one column, so the grid's sort state matches the order
    // just applied and earlier sort columns are dropped.
    Grid->SortIndexes() = {{col, Direction}};
}

void GridCommands::ToggleSortOnTitle(Platform::TAdvStringGrid &Grid, int Col, int Row) {
    if (Row != 0)
        return;
    try {
        Grid.ToggleSortIndex(Col);
    } catch (const std::exception &e) {
        // The caught exception is passed on as the cause, with an identifier that marks this
        // place.
        throw TxException(QString(), {QStringLiteral("{38AA5369-7106-4E18-99C1-FCCA538C696B}")},
                          &e);
    }
}

TPhoneDetailGridMenu::TPhoneDetailGridMenu(QWidget &Parent, Platform::TADOConnection *Reestr,
                                           THost Host)
    : QObject(&Parent), FReestr(Reestr), FHost(std::move(Host)) {
    FMenu = new QMenu(&Parent);
    FMenu->setObjectName(QStringLiteral("PPM_FULL"));
    FSortDesc = FMenu->addAction(QStringLiteral("Сортировка по убыванию"));
    FSortAsc = FMenu->addAction(QStringLiteral("Сортировка по возрастанию"));
    FMenu->addSeparator();
    // The empty captions here and below are filled by PopupNumber, since they contain the clicked
    // number.
    FAbcdefInfo = FMenu->addAction(QString());
    FMenu->addSeparator();
    FHideZero = FMenu->addAction(QStringLiteral("Скрыть с нулевыми затратами"));
    FHideZero->setCheckable(true);
    FMenu->addSeparator();
    FCopy = FMenu->addAction(QString());
    FCopy10 = FMenu->addAction(QString());
    FMenu->addSeparator();
    FChangeType = FMenu->addAction(QStringLiteral("Изменить принадлежность телефона"));
    connect(FSortDesc, &QAction::triggered, this, [this] { nSortDescClick(); });
    connect(FSortAsc, &QAction::triggered, this, [this] { nSortAscClick(); });
    connect(FAbcdefInfo, &QAction::triggered, this, [this] { ppmFull_PhoneAbcdefInfoClick(); });
    connect(FCopy, &QAction::triggered, this,
            [this] { ppmFull_CopyAbonentToClipboardClick(false); });
    connect(FCopy10, &QAction::triggered, this,
            [this] { ppmFull_CopyAbonentToClipboardClick(true); });
    connect(FChangeType, &QAction::triggered, this, [this] { ppmFull_ChangePhoneTypeClick(); });
    // A checkable action changes its state before triggered is emitted, so isChecked() is already
    // the new setting.
    connect(FHideZero, &QAction::triggered, this, [this] {
        if (FHost.HideZero)
            FHost.HideZero(FHideZero->isChecked());
    });
}

void TPhoneDetailGridMenu::PopupNumber(const QString &Number, const QString &Number10,
                                       const QPoint &At, bool PageCommands) {
    FCopyToClipboard = Number;
    FCopyToClipboard10 = Number10;
    const QString caption = QStringLiteral("Копировать %1 в буфер обмена");
    FCopy->setText(caption.arg(FCopyToClipboard));
    FCopy10->setText(caption.arg(FCopyToClipboard10));
    FCopy->setVisible(true);
    // The second copy command is shown only if it would copy something different: 79000000000 with
    // 9000000000 shows both, two equal numbers show one.
    FCopy10->setVisible(!FCopyToClipboard10.isEmpty() && FCopy10->text() != FCopy->text());
    FChangeType->setVisible(true);
    FAbcdefInfo->setText(QStringLiteral("Информация по телефону %1").arg(FCopyToClipboard));
    FAbcdefInfo->setVisible(true);
    // Drops the handler left by an earlier popup; otherwise they would pile up on the menu, which
    // is reused.
    QObject::disconnect(FMenuClosed);
    if (!PageCommands) {
        const QList<QAction *> hidden = {FSortDesc, FSortAsc, FHideZero};
        for (QAction *a : hidden)
            a->setVisible(false);
        // popup() returns at once, so the hidden commands can be restored only when the menu
        // closes. The list is captured by value because the local one is gone by then.
        FMenuClosed = connect(FMenu, &QMenu::aboutToHide, FMenu, [hidden] {
            for (QAction *a : hidden)
                a->setVisible(true);
        });
    }
    FMenu->popup(At);
}

void TPhoneDetailGridMenu::PopupPlain(const QPoint &At) {
    // The stored numbers stay unchanged, so the commands that use them are hidden.
    for (QAction *a : {FCopy, FCopy10, FChangeType, FAbcdefInfo})
        a->setVisible(false);
    FMenu->popup(At);
}

void TPhoneDetailGridMenu::LookUp(const QString &PhoneNum) const {
    if (FHost.LookUp)
        FHost.LookUp(PhoneNum);
}

void TPhoneDetailGridMenu::nSortDescClick() {
    if (FClicked)
        FClicked->SortClicked(Platform::TSortDirection::sdDescending);
}

void TPhoneDetailGridMenu::nSortAscClick() {
    if (FClicked)
        FClicked->SortClicked(Platform::TSortDirection::sdAscending);
}

void TPhoneDetailGridMenu::ppmFull_CopyAbonentToClipboardClick(bool Last10) {
    QApplication::clipboard()->setText(Last10 ? FCopyToClipboard10 : FCopyToClipboard);
}

void TPhoneDetailGridMenu::ppmFull_PhoneAbcdefInfoClick() {
    LookUp(FCopyToClipboard);
}

void TPhoneDetailGridMenu::ppmFull_ChangePhoneTypeClick() {
    if (!FReestr)
        return;
    QString type, alias;
    Helpers::PhoneTypeChange::TfrmPhoneTypeChange dialog(FReestr);
    // A false result ends the command before the host is told of any change.
    if (!dialog.Query(FCopyToClipboard, type, alias))
        return;
    // Rows are matched by their cleaned key, so the typed number is cleaned the same way.
    if (FHost.PhoneTypeChanged)
        FHost.PhoneTypeChanged(CommonMethods::PhoneNumTo10(FCopyToClipboard), type, alias);
}

} // namespace Korimo::Forms::PhoneDetail
