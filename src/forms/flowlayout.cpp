/*
 * Lays items out from left to right and wraps them into rows. One routine, Arrange, does both the
 * measuring for heightForWidth and the placing for setGeometry, so the height promised to the
 * parent and the one used agree. The item list is shared by all methods, and items that report
 * themselves empty, such as hidden widgets, take neither room nor a gap.
 */
#include "forms/flowlayout.h"

#include <QWidget>
#include <QWidgetItem>

namespace Korimo::Classes::Common {

TFlowLayout::TFlowLayout(QWidget *Parent, int Spacing) : QLayout(Parent) {
    setSpacing(Spacing);
    setContentsMargins(0, 0, 0, 0);
}

TFlowLayout::~TFlowLayout() {
    // takeAt answers null once the list is empty, which ends the loop. The items belong to the
    // layout and are deleted here; the widgets belong to their parent widget.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void TFlowLayout::addItem(QLayoutItem *Item) {
    FItems.append(Item);
}

void TFlowLayout::insertWidget(int Index, QWidget *Widget) {
    // Gives the widget the layout's parent before an item is made for it, as QLayout expects of a
    // layout that builds its own items.
    addChildWidget(Widget);
    auto *item = new QWidgetItem(Widget);
    if (Index < 0 || Index > FItems.size())
        FItems.append(item);
    else
        FItems.insert(Index, item);
    invalidate();
}

int TFlowLayout::count() const {
    return int(FItems.size());
}

QLayoutItem *TFlowLayout::itemAt(int Index) const {
    return Index >= 0 && Index < FItems.size() ? FItems.at(Index) : nullptr;
}

QLayoutItem *TFlowLayout::takeAt(int Index) {
    return Index >= 0 && Index < FItems.size() ? FItems.takeAt(Index) : nullptr;
}

Qt::Orientations TFlowLayout::expandingDirections() const {
    return {};
}

int TFlowLayout::heightForWidth(int Width) const {
    // The height of 0 does no harm, since Arrange reads only the corner and the width of the area.
    return Arrange(QRect(0, 0, Width, 0), false);
}

QSize TFlowLayout::minimumSize() const {
    QSize size;
    // The widest and the tallest item set the minimum, because in the narrowest case each row
    // holds one item.
    for (const QLayoutItem *item : FItems)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TFlowLayout::sizeHint() const {
    // All in one row.
    int width = 0, height = 0, shown = 0;
    for (const QLayoutItem *item : FItems) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = qMax(height, hint.height());
        ++shown;
    }
    if (shown > 1)
        width += spacing() * (shown - 1);
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void TFlowLayout::setGeometry(const QRect &Rect) {
    QLayout::setGeometry(Rect);
    Arrange(Rect, true);
}

int TFlowLayout::Arrange(const QRect &Rect, bool Apply) const {
    const QRect area = Rect.marginsRemoved(contentsMargins());
    const int gap = spacing();
    int x = area.x(), y = area.y(), rowHeight = 0;
    for (QLayoutItem *item : FItems) {
        if (item->isEmpty())
            continue;
        QSize size = item->sizeHint().expandedTo(item->minimumSize());
        // An item wider than the area is cut to it, but never below its own minimum width.
        size.setWidth(qMin(size.width(), qMax(item->minimumSize().width(), area.width())));
        // The first item of a row never wraps, so an oversized one cannot leave an empty row
        // behind. With width 100, gap 6 and three items of 40 by 20, they start at 0, 46 and 92;
        // the third would end at 132 and goes to the next row, giving a height of 20 + 6 + 20 =
        // 46.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + gap;
            rowHeight = 0;
        }
        if (Apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + gap;
        rowHeight = qMax(rowHeight, size.height());
    }
    const QMargins m = contentsMargins();
    return y + rowHeight - Rect.y() + m.bottom();
}

} // namespace Korimo::Classes::Common
