/*
 * Takes over the extension button of a tool bar: a left click, or Space, Return or Enter, opens a
 * menu of the commands that have no room, and the button's own handling does not run.
 * FoldCommandsIntoMenu finds the button and hangs an event filter on it; filter and menu are
 * children of the bar and go with it. Each opening refills the same menu from the bar's current
 * actions, so width changes need no tracking.
 */
#include "shell/toolbarfold.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace Korimo::Forms::Main {

namespace {

class TToolBarFold : public QObject {
public:
    TToolBarFold(QToolBar *Bar, QToolButton *Extension)
        : QObject(Bar), FBar(Bar), FExtension(Extension), FMenu(new QMenu(Bar)) {
        Extension->installEventFilter(this);
    }

    QMenu *Menu() const { return FMenu; }

    bool eventFilter(QObject *Watched, QEvent *Event) override {
        if (Watched != FExtension)
            return false;
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent *>(Event)->button() != Qt::LeftButton)
                return false;
            Popup();
            return true;
        case QEvent::MouseButtonRelease:
            // The press was consumed, so its release is kept from the button too.
            return static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(Event)->key();
            if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)
                return false;
            Popup();
            return true;
        }
        default:
            return false;
        }
    }

private:
    void Popup() {
        FMenu->clear();
        for (QAction *a : FBar->actions()) {
            const QWidget *shown = FBar->widgetForAction(a);
            // A visible action whose widget is not visible is one that did not fit; a command
            // hidden on purpose fails the first test and stays out of the menu.
            if (!a->isVisible() || !shown || shown->isVisible())
                continue;
            if (a->isSeparator()) {
                if (!FMenu->isEmpty())
                    FMenu->addSeparator();
                continue;
            }
            if (auto *wa = qobject_cast<QWidgetAction *>(a)) {
                auto *button = qobject_cast<QToolButton *>(wa->defaultWidget());
                if (button && button->menu()) {
                    // The button's own menu becomes the submenu, so its entries are not copied; a
                    // widget action without such a menu is left out.
                    QAction *sub = FMenu->addMenu(button->menu());
                    sub->setIcon(button->icon());
                    sub->setText(button->toolTip());
                }
                continue;
            }
            // The bar's own action is shared, so its enabled and checked state match; clear() does
            // not delete it, as the menu is not its owner.
            FMenu->addAction(a);
        }
        if (!FMenu->isEmpty())
            FMenu->popup(FExtension->mapToGlobal(FExtension->rect().bottomLeft()));
    }

    QToolBar *FBar;
    QToolButton *FExtension;
    QMenu *FMenu;
};

} // namespace

QMenu *FoldCommandsIntoMenu(QToolBar *Bar) {
    auto *extension = Bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"),
                                                    Qt::FindDirectChildrenOnly);
    if (!extension)
        return nullptr;
    return (new TToolBarFold(Bar, extension))->Menu();
}

} // namespace Korimo::Forms::Main
