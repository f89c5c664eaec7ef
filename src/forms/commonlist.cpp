/*
 * Runs a modal pick dialog around a grid that the caller fills and reads through Grid(). Buttons,
 * Enter, Escape and a double click on a data row all end in accept or reject, so the dialog's
 * result tells whether the current row counts as a choice. Clicks on the header sort, and showing
 * the window fits the last column and centres it over its parent.
 */
#include "forms/commonlist.h"

#include "forms/formmethods.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace Korimo::Forms::Lists::CommonList {

TfrmCommonList::TfrmCommonList(QWidget *owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Список"));
    ASG = new Platform::TAdvStringGrid(this);
    ASG->SetFixedCols(0);
    ASG->SetFixedRows(1);
    ASG->setSelectionBehavior(QAbstractItemView::SelectRows);
    bnOk = new QPushButton(QStringLiteral("Выбрать"), this);
    bnCancel = new QPushButton(QStringLiteral("Закрыть"), this);
    Classes::Common::FormMethods::SetObjectNames({
        {ASG, "ASG"},
        {bnOk, "bnOk"},
        {bnCancel, "bnCancel"},
    });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bnOk);
    buttons->addWidget(bnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ASG);
    layout->addLayout(buttons);
    resize(360, 300);
    connect(bnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ASG, &Platform::TAdvStringGrid::DblClickCell, this, [this](int, int row) {
        if (row >= ASG->FixedRows())
            accept();
    });
    // A click on the header row sorts by that column.
    connect(ASG, &Platform::TAdvStringGrid::ClickCell, this, [this](int col, int row) {
        if (row >= ASG->FixedRows() || col < 0)
            return;
        // Repeating the click on an ascending column turns it descending; a new column or a
        // descending one is sorted ascending.
        const bool again = ASG->SortColumn() == col &&
                           ASG->SortDirection() == Platform::TSortDirection::sdAscending;
        ASG->SortByColumn(col, again ? Platform::TSortDirection::sdDescending
                                     : Platform::TSortDirection::sdAscending);
    });
}

void TfrmCommonList::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        bnOk->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        bnCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmCommonList::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Done at show time because the caller sets up the columns after the constructor has run.
    StretchLastColumn();
    if (parentWidget()) {
        const QRect o = parentWidget()->frameGeometry();
        // rect() starts at 0,0, so its centre is half the dialog's size: for an owner centred at
        // 500,400 a 360 x 300 dialog moves to 321,251.
        move(o.center() - rect().center());
    }
}

void TfrmCommonList::StretchLastColumn() {
    if (ASG->ColCount() == 0)
        return;
    int used = 0;
    for (int c = 0; c + 1 < ASG->ColCount(); ++c)
        used += ASG->ColWidths(c);
    const int last = ASG->ColCount() - 1;
    // The last column takes what the others leave: 358 wide with 40 used gives 318. It never gets
    // less than 60, even if the columns then exceed the viewport.
    ASG->SetColWidths(last, qMax(60, ASG->viewport()->width() - used));
}

} // namespace Korimo::Forms::Lists::CommonList
