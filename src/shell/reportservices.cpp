/*
 * Finds and creates the summary report window through the window table, so callers need the
 * ISvodReport interface and not the concrete window class.
 */
#include "shell/reportservices.h"

#include "shell/windowtable.h"

#include <QMdiSubWindow>
#include <QWidget>

namespace Korimo::Forms::SvodReport {

void ISvodReport::FreeWhenIdle() {
    QWidget *w = Window();
    // An MDI sub-window owns the widget inside it, so deleting the frame frees both and leaves no
    // empty frame behind.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
        delete sub;
    else
        delete w;
}

QString SvodReportWindowId() {
    return QStringLiteral("SvodReport");
}

bool SvodReportAvailable() {
    return TWindowTable::Find(SvodReportWindowId()) != nullptr;
}

ISvodReport *CreateSvodReport(const TWindowContext &Context, QWidget *Owner) {
    QWidget *window = TWindowTable::Create(SvodReportWindowId(), Context, Owner);
    if (!window)
        return nullptr;
    auto *report = dynamic_cast<ISvodReport *>(window);
    if (!report)
        delete window;
    return report;
}

} // namespace Korimo::Forms::SvodReport
