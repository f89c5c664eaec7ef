#include "forms/wholerowslist.h"

#include <QScrollBar>

namespace Korimo::Classes::Common {

TWholeRowsList::TWholeRowsList(QWidget *Parent) : QListWidget(Parent) {
    // The strip below the rows takes the list's colour.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    QAbstractItemModel *m = model();
    connect(m, &QAbstractItemModel::rowsInserted, this, &TWholeRowsList::FitRows);
    connect(m, &QAbstractItemModel::rowsRemoved, this, &TWholeRowsList::FitRows);
    connect(m, &QAbstractItemModel::modelReset, this, &TWholeRowsList::FitRows);
}

TWholeRowsList::~TWholeRowsList() {
    // The list's own end empties its rows: this is no longer there to fit them.
    disconnect(model(), nullptr, this, nullptr);
}

void TWholeRowsList::FitRows() {
    const int row = count() > 0 ? sizeHintForRow(0) + 2 * spacing() : 0;
    const int rest = viewportMargins().bottom();
    const int shown = viewport()->height() + rest;
    // Only a list that scrolls would show a half row.
    const int wanted = row > 0 && shown > row && count() * row > shown ? shown % row : 0;
    if (wanted != rest)
        setViewportMargins(0, 0, 0, wanted);
}

void TWholeRowsList::resizeEvent(QResizeEvent *Event) {
    QListWidget::resizeEvent(Event);
    FitRows();
}

} // namespace Korimo::Classes::Common
