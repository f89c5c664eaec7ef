/*
 * Keeps a row of tabs in step with the subwindows of an MDI area, in both directions. An event
 * filter on the area's viewport notices new subwindows, and a filter on each tracked subwindow
 * adds, removes or renames its tab as the window is shown, hidden or retitled. Clicks on the tabs,
 * the arrows and the list menu go back to the area as activations. FTabWindows and the tab bar
 * must have the same entries at the same indexes, so they are changed together, with FSyncing set
 * to keep the bar's own signals from activating windows.
 */
#include "shell/mditabset.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>

namespace Korimo::Forms::Main {

namespace {

const char *const kImageProperty = "tx_mdiTabImage";
const char *const kTrackedProperty = "tx_mdiTabTracked";

QToolButton *NewButton(QWidget *parent, QStyle::StandardPixmap pixmap, const QString &hint) {
    auto *b = new QToolButton(parent);
    b->setIcon(parent->style()->standardIcon(pixmap));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

} // namespace

TMDITabSet::TMDITabSet(QMdiArea *area, QWidget *parent) : QWidget(parent), FArea(area) {
    FTabs = new QTabBar(this);
    FTabs->setTabsClosable(true);
    FTabs->setMovable(false);
    FTabs->setExpanding(false);
    FTabs->setDocumentMode(true);
    FTabs->setUsesScrollButtons(true);
    FTabs->setElideMode(Qt::ElideRight);
    FTabs->setShape(QTabBar::RoundedSouth);
    FList = NewButton(this, QStyle::SP_FileDialogListView, QStringLiteral("Список открытых окон"));
    FListMenu = new QMenu(FList);
    FList->setMenu(FListMenu);
    FList->setPopupMode(QToolButton::InstantPopup);
    FPrev = NewButton(this, QStyle::SP_ArrowLeft, QStringLiteral("Предыдущее окно"));
    FNext = NewButton(this, QStyle::SP_ArrowRight, QStringLiteral("Следующее окно"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(1);
    layout->addWidget(FTabs, 1);
    layout->addWidget(FList);
    layout->addWidget(FPrev);
    layout->addWidget(FNext);

    connect(FListMenu, &QMenu::aboutToShow, this, &TMDITabSet::FillListMenu);
    connect(FPrev, &QToolButton::clicked, FArea, &QMdiArea::activatePreviousSubWindow);
    connect(FNext, &QToolButton::clicked, FArea, &QMdiArea::activateNextSubWindow);
    // The bar also emits this when code inserts, removes or selects a tab. FSyncing tells those
    // changes from a choice by the user, and only the latter activates a window.
    connect(FTabs, &QTabBar::currentChanged, this, [this](int index) {
        if (FSyncing)
            return;
        if (QMdiSubWindow *w = TabWindow(index))
            FArea->setActiveSubWindow(w);
    });
    // Only the window is asked to close. Its tab goes when the window is hidden or destroyed, so a
    // window that refuses to close keeps its tab.
    connect(FTabs, &QTabBar::tabCloseRequested, this, [this](int index) {
        if (QMdiSubWindow *w = TabWindow(index))
            w->close();
    });
    connect(FArea, &QMdiArea::subWindowActivated, this, &TMDITabSet::WindowActivated);
    // Windows added to the area later are seen as children of its viewport.
    FViewport = FArea->viewport();
    FViewport->installEventFilter(this);
    // Subwindows already in the area send no ChildAdded any more, so they are picked up here.
    for (QMdiSubWindow *w : FArea->subWindowList())
        Track(w);
}

void TMDITabSet::AddTab(QMdiSubWindow *window, int imageIndex) {
    if (!window)
        return;
    // The image index is stored before Track, because Track may create the tab at once and read
    // it. UpdateTab then covers a window that already had a tab.
    window->setProperty(kImageProperty, imageIndex);
    Track(window);
    UpdateTab(window);
}

int TMDITabSet::TabCount() const {
    return FTabs->count();
}

QMdiSubWindow *TMDITabSet::TabWindow(int index) const {
    // The bar reports index -1 when it has no current tab, and this check turns that into null.
    if (index < 0 || index >= FTabWindows.size())
        return nullptr;
    return FTabWindows.at(index);
}

int TMDITabSet::IndexOf(const QMdiSubWindow *window) const {
    for (int i = 0; i < FTabWindows.size(); ++i)
        if (FTabWindows.at(i) == window)
            return i;
    return -1;
}

bool TMDITabSet::eventFilter(QObject *watched, QEvent *event) {
    // Compared, not asked of the area: it may be part way through its destruction.
    if (watched == FViewport) {
        if (event->type() == QEvent::ChildAdded)
            if (auto *w = qobject_cast<QMdiSubWindow *>(static_cast<QChildEvent *>(event)->child()))
                Track(w);
        // Events are only observed; returning false lets them go on to their object.
        return false;
    }
    if (auto *w = qobject_cast<QMdiSubWindow *>(watched)) {
        switch (event->type()) {
        case QEvent::Show:
            ShowTab(w);
            break;
        case QEvent::Hide:
            HideTab(w);
            break;
        case QEvent::WindowTitleChange:
        case QEvent::WindowIconChange:
            UpdateTab(w);
            break;
        default:
            break;
        }
    }
    return false;
}

void TMDITabSet::Track(QMdiSubWindow *window) {
    // The mark on the window keeps the destroyed signal from being connected twice, since a window
    // can arrive here from the viewport filter, AddTab and WindowActivated.
    if (window->property(kTrackedProperty).toBool())
        return;
    window->setProperty(kTrackedProperty, true);
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, [this](QObject *gone) {
        // A widget announces its end before its guarded pointers clear, and is no longer a
        // subwindow then: its tab is found by the address kept with the tab.
        const quintptr address = quintptr(gone);
        // Going backwards keeps the indexes still to be visited valid after a removal.
        for (int i = int(FTabWindows.size()) - 1; i >= 0; --i)
            if (FTabWindows.at(i).isNull() || FTabs->tabData(i).value<quintptr>() == address) {
                FSyncing = true;
                FTabWindows.removeAt(i);
                FTabs->removeTab(i);
                FSyncing = false;
            }
    });
    // A window that is already visible will send no Show event for this, so its tab is made now.
    if (window->isVisible())
        ShowTab(window);
}

void TMDITabSet::ShowTab(QMdiSubWindow *window) {
    if (IndexOf(window) >= 0)
        return;
    FOrder.removeIf([](const QPointer<QMdiSubWindow> &w) { return w.isNull(); });
    if (!FOrder.contains(window))
        FOrder.append(window);
    // The tab goes before the first one with a later place in FOrder. With A, B, C in FOrder and
    // tabs A and C, B has place 1: A (0) is passed, C (2) stops the loop, and B goes in at index
    // 1.
    const qsizetype place = FOrder.indexOf(window);
    int index = 0;
    while (index < FTabWindows.size() && FOrder.indexOf(FTabWindows.at(index)) < place)
        ++index;
    FSyncing = true;
    FTabWindows.insert(index, window);
    index = FTabs->insertTab(index, ImageOf(window), window->windowTitle());
    // The address is taken as a QObject pointer because that is what the destroyed signal delivers
    // for comparison.
    FTabs->setTabData(index, QVariant::fromValue(quintptr(static_cast<QObject *>(window))));
    const auto side = QTabBar::ButtonPosition(
        style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, FTabs));
    if (QWidget *close = FTabs->tabButton(index, side))
        close->setToolTip(QStringLiteral("Закрыть"));
    // The window may have been activated before it had a tab, when WindowActivated could not
    // select one.
    if (FArea->activeSubWindow() == window)
        FTabs->setCurrentIndex(index);
    FSyncing = false;
}

// FOrder keeps the window, so ShowTab can return the tab to its old place.
void TMDITabSet::HideTab(QMdiSubWindow *window) {
    const int index = IndexOf(window);
    if (index < 0)
        return;
    FSyncing = true;
    FTabWindows.removeAt(index);
    FTabs->removeTab(index);
    FSyncing = false;
}

void TMDITabSet::UpdateTab(QMdiSubWindow *window) {
    const int index = IndexOf(window);
    if (index < 0)
        return;
    FTabs->setTabText(index, window->windowTitle());
    FTabs->setTabIcon(index, ImageOf(window));
}

void TMDITabSet::WindowActivated(QMdiSubWindow *window) {
    // The area reports null when no subwindow is active; the current tab is then left as it is.
    if (!window)
        return;
    Track(window);
    const int index = IndexOf(window);
    if (index < 0)
        return;
    FSyncing = true;
    FTabs->setCurrentIndex(index);
    FSyncing = false;
}

void TMDITabSet::FillListMenu() {
    FListMenu->clear();
    for (int i = 0; i < FTabWindows.size(); ++i) {
        // The guarded pointer is captured by the action, so choosing a window destroyed since the
        // menu was filled does nothing.
        QPointer<QMdiSubWindow> w = FTabWindows.at(i);
        QAction *a = FListMenu->addAction(ImageOf(w), w->windowTitle());
        a->setCheckable(true);
        a->setChecked(FArea->activeSubWindow() == w);
        connect(a, &QAction::triggered, this, [this, w] {
            if (w)
                FArea->setActiveSubWindow(w);
        });
    }
}

// A property that was not set, a negative index or one past the end falls back to the window's own
// icon. With 3 images, index 2 takes the last image and index 3 the window icon.
QIcon TMDITabSet::ImageOf(const QMdiSubWindow *window) const {
    bool ok = false;
    const int index = window->property(kImageProperty).toInt(&ok);
    if (ok && index >= 0 && index < FImages.size())
        return FImages.at(index);
    return window->windowIcon();
}

} // namespace Korimo::Forms::Main
