/*
 * Shows a popup list of check boxes that stays open while its items are clicked. The menu owns the
 * items, and the painted child widget reads them through a reference to the menu at each paint, so
 * a changed item needs no more than update(). A left button release in the child is turned into an
 * index and passed to ClickItem, which flips the mark and runs the item's handler. Popup measures
 * the items present at that moment, so they have to be added before it is called.
 */
#include "platform/grid/stickymenu.h"

#include <QApplication>
#include <QHideEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace Platform {

namespace {

constexpr int CheckWidth = 20;
constexpr int Margin = 4;

} // namespace

// The painted list of items inside the scroll area.
class TStickyMenuItems : public QWidget {
public:
    explicit TStickyMenuItems(TAdvStickyPopupMenu &menu) : QWidget(nullptr), FMenu(menu) {
        // Without tracking, move events come only while a button is held, and the highlight would
        // not follow the pointer.
        setMouseTracking(true);
    }
    // Row under the pointer, or -1 for none.
    int FHot = -1;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const int h = FMenu.ItemHeight();
        for (int i = 0; i < FMenu.ItemCount(); ++i) {
            const QRect row(0, i * h, width(), h);
            TStickyMenuItem &item = FMenu.Item(i);
            QStyleOptionButton o;
            // A 13 pixel box centred in the row: a height of 21 puts it 4 pixels below the row's
            // top.
            o.rect = QRect(row.left() + 3, row.top() + (h - 13) / 2, 13, 13);
            o.state = QStyle::State_Enabled | (item.Checked ? QStyle::State_On : QStyle::State_Off);
            style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &o, &p);
            const QRect text = row.adjusted(CheckWidth, 0, 0, 0);
            TStickyMenuDrawState state;
            state.Selected = i == FHot;
            if (FMenu.OnDrawItem()) {
                // Keeps a pen, font or clip set by the hook from leaking into the following rows.
                p.save();
                FMenu.OnDrawItem()(p, item, text, state);
                p.restore();
            } else {
                if (state.Selected)
                    p.fillRect(text, palette().highlight());
                p.drawText(text.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft,
                           item.Caption.trimmed());
            }
        }
    }
    void mouseMoveEvent(QMouseEvent *e) override {
        const int hot = IndexAt(e->position().toPoint());
        // Repaints only when the pointer enters another row, not at each move.
        if (hot != FHot) {
            FHot = hot;
            update();
        }
    }
    void leaveEvent(QEvent *) override {
        FHot = -1;
        update();
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() != Qt::LeftButton)
            return;
        const int i = IndexAt(e->position().toPoint());
        if (i >= 0)
            FMenu.ClickItem(i);
    }

private:
    // The sign of y is tested separately because integer division rounds toward zero: y = -5 with
    // a height of 20 would give row 0.
    int IndexAt(const QPoint &pos) const {
        const int i = pos.y() / FMenu.ItemHeight();
        return pos.y() >= 0 && i < FMenu.ItemCount() ? i : -1;
    }
    TAdvStickyPopupMenu &FMenu;
};

// The view receives *this while the menu is still under construction, which works because its
// constructor only stores the reference.
TAdvStickyPopupMenu::TAdvStickyPopupMenu(QWidget *parent)
    : QFrame(parent, Qt::Popup), FScroll(new QScrollArea(this)),
      FView(new TStickyMenuItems(*this)) {
    setFrameShape(QFrame::StyledPanel);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(1, 1, 1, 1);
    FScroll->setFrameShape(QFrame::NoFrame);
    FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the view fill the viewport, while the minimum size set in Popup keeps it tall enough to
    // scroll when the menu is made smaller.
    FScroll->setWidgetResizable(true);
    FScroll->setWidget(FView);
    l->addWidget(FScroll);
}

TAdvStickyPopupMenu::~TAdvStickyPopupMenu() = default;

void TAdvStickyPopupMenu::ClearItems() {
    FItems.clear();
    // Otherwise a refilled menu would highlight whichever new item took the old index.
    FView->FHot = -1;
    FView->update();
}

// The reference is good only until the next AddItem or ClearItems, since the vector may move its
// items.
TStickyMenuItem &TAdvStickyPopupMenu::AddItem(const QString &caption, bool checked, int tag) {
    TStickyMenuItem item;
    item.Caption = caption;
    item.Checked = checked;
    item.Tag = tag;
    FItems.push_back(std::move(item));
    return FItems.back();
}

int TAdvStickyPopupMenu::ItemHeight() const {
    return fontMetrics().height() + 6;
}

// A widest caption of 100 pixels gives 20 + 100 + 8 + 40 = 168.
QSize TAdvStickyPopupMenu::ContentSize() const {
    int w = 0;
    for (const TStickyMenuItem &item : FItems)
        w = qMax(w, fontMetrics().horizontalAdvance(item.Caption));
    return QSize(CheckWidth + w + 2 * Margin + 40, ItemHeight() * int(FItems.size()));
}

void TAdvStickyPopupMenu::Popup(const QPoint &globalPos) {
    const QSize content = ContentSize();
    FView->setMinimumSize(content);
    // Switched off at each showing, so a hook that wants the bar has to switch it on every time.
    // The hook runs after sizing and before show().
    SetVerticalScrollBar(false);
    resize(content.width() + 2, content.height() + 2);
    move(globalPos);
    if (FOnMenuShow)
        FOnMenuShow(*this);
    show();
}

void TAdvStickyPopupMenu::ClickItem(int index) {
    if (index < 0 || index >= ItemCount())
        return;
    TStickyMenuItem &item = FItems[size_t(index)];
    item.Checked = !item.Checked;
    FView->update();
    // The handler may refill the menu: it gets a copy that outlives that.
    if (item.OnClick) {
        // The handler sees the new check state, but what it changes in its argument does not reach
        // the menu's item.
        TStickyMenuItem copy = item;
        copy.OnClick(copy);
    }
}

QScrollBar *TAdvStickyPopupMenu::VerticalScrollBar() const {
    return FScroll->verticalScrollBar();
}

void TAdvStickyPopupMenu::SetVerticalScrollBar(bool on) {
    FScroll->setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

bool TAdvStickyPopupMenu::VerticalScrollBarShown() const {
    return FScroll->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
}

void TAdvStickyPopupMenu::hideEvent(QHideEvent *event) {
    QFrame::hideEvent(event);
    if (FOnMenuHide)
        FOnMenuHide(*this);
}

} // namespace Platform
