#include "shell/reportservices.h"

#include "shell/windowtable.h"

#include <QWidget>

namespace Korimo::Forms::SvodReport {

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
