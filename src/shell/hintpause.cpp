#include "shell/hintpause.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPointer>
#include <QToolTip>
#include <QWidget>

namespace Korimo::Forms {

namespace {

int gPause = THintHidePause::DefaultMs;

// Shows a widget's own tool tip for the pause; widgets that make their tips themselves
// (no tool tip text of their own) are left to do so.
class THintFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        const QString text = w->toolTip();
        if (text.isEmpty() || w->toolTipDuration() > 0)
            return false;
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text, w, QRect(), gPause);
        return true;
    }
};

QPointer<THintFilter> gFilter;

} // namespace

void THintHidePause::Set(int ms) {
    gPause = ms;
    if (!gFilter && qApp) {
        gFilter = new THintFilter(qApp);
        qApp->installEventFilter(gFilter);
    }
}

int THintHidePause::Get() {
    return gPause;
}

} // namespace Korimo::Forms
