#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QWidget>

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTabBar;
class QToolButton;

namespace Korimo::Forms::Main {

// The tab bar of the child windows under the MDI area: one tab per visible child window, a
// close button on every tab, a list button of the open windows and buttons to the previous
// and next window. Child windows added to the area get their tab by themselves; AddTab gives
// a tab its image from the tab images.
class TMDITabSet : public QWidget {
    Q_OBJECT
public:
    explicit TMDITabSet(QMdiArea *area, QWidget *parent = nullptr);

    // The tab images; an index outside the list gives a tab without image.
    void SetImages(const QList<QIcon> &images) { FImages = images; }
    // Tracks the window (when not yet) and gives its tab the image.
    void AddTab(QMdiSubWindow *window, int imageIndex);

    int TabCount() const;
    QMdiSubWindow *TabWindow(int index) const;
    int IndexOf(const QMdiSubWindow *window) const;
    QTabBar *TabBar() const { return FTabs; }
    QToolButton *ListButton() const { return FList; }
    QToolButton *PrevButton() const { return FPrev; }
    QToolButton *NextButton() const { return FNext; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Track(QMdiSubWindow *window);
    void ShowTab(QMdiSubWindow *window);
    void HideTab(QMdiSubWindow *window);
    void UpdateTab(QMdiSubWindow *window);
    void WindowActivated(QMdiSubWindow *window);
    void FillListMenu();
    QIcon ImageOf(const QMdiSubWindow *window) const;

    QMdiArea *FArea;
    QWidget *FViewport;
    QTabBar *FTabs;
    QToolButton *FList;
    QToolButton *FPrev;
    QToolButton *FNext;
    QMenu *FListMenu;
    QList<QIcon> FImages;
    // The window of each tab, in tab order.
    QList<QPointer<QMdiSubWindow>> FTabWindows;
    // Every tracked window in the order its tab first came: a window shown again (as the
    // area does with maximised windows when another is activated) takes its place back.
    QList<QPointer<QMdiSubWindow>> FOrder;
    bool FSyncing = false;
};

} // namespace Korimo::Forms::Main
