#pragma once

// A popup menu of check-box items that stays open while its items are clicked: a click
// toggles the item's check mark and then calls its handler; Esc or a click outside closes it.

#include <QFrame>
#include <QString>

#include <functional>
#include <vector>

class QScrollArea;
class QScrollBar;

namespace Platform {

class TStickyMenuItems;

struct TStickyMenuItem {
    QString Caption;
    bool Checked = false;
    int Tag = 0;
    std::function<void(TStickyMenuItem &)> OnClick;
};

struct TStickyMenuDrawState {
    bool Selected = false;
};

class TAdvStickyPopupMenu : public QFrame {
    Q_OBJECT
public:
    explicit TAdvStickyPopupMenu(QWidget *parent = nullptr);
    ~TAdvStickyPopupMenu() override;

    void ClearItems();
    TStickyMenuItem &AddItem(const QString &caption, bool checked = false, int tag = 0);
    int ItemCount() const { return int(FItems.size()); }
    TStickyMenuItem &Item(int index) { return FItems[size_t(index)]; }
    const TStickyMenuItem &Item(int index) const { return FItems[size_t(index)]; }

    // Shows the menu with its top left corner at a screen point, sized to its items; OnMenuShow
    // may then change the size.
    void Popup(const QPoint &globalPos);
    // What a click on an item does: toggles its check mark and calls its handler.
    void ClickItem(int index);
    int ItemHeight() const;

    // The vertical scroll bar of the items; shown only when switched on.
    QScrollBar *VerticalScrollBar() const;
    void SetVerticalScrollBar(bool on);
    bool VerticalScrollBarShown() const;

    // The item's text inside its rectangle (its check box is drawn already); without it the
    // caption is drawn.
    using TDrawItem = std::function<void(QPainter &, const TStickyMenuItem &, const QRect &,
                                         const TStickyMenuDrawState &)>;
    // Called when the menu is shown and when it is hidden.
    using TMenuEvent = std::function<void(TAdvStickyPopupMenu &)>;
    void SetOnDrawItem(TDrawItem hook) { FOnDrawItem = std::move(hook); }
    void SetOnMenuShow(TMenuEvent hook) { FOnMenuShow = std::move(hook); }
    void SetOnMenuHide(TMenuEvent hook) { FOnMenuHide = std::move(hook); }
    const TDrawItem &OnDrawItem() const { return FOnDrawItem; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    friend class TStickyMenuItems;
    QSize ContentSize() const;

    TDrawItem FOnDrawItem;
    TMenuEvent FOnMenuShow;
    TMenuEvent FOnMenuHide;
    std::vector<TStickyMenuItem> FItems;
    QScrollArea *FScroll;
    TStickyMenuItems *FView;
};

} // namespace Platform
