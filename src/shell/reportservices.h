#pragma once

// What the shell asks of the summary report window. The report windows implement it and
// register their kind (SvodReportWindowId) in the window table; until then the load window's
// report button stays disabled.

#include "shell/windowcontext.h"

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace Korimo::Forms::SvodReport {

// The report filters: an empty list means all. The opener and the window share them, so
// the window reads their current content and they stay alive for as long as either lives.
using TSharedStringList = std::shared_ptr<QStringList>;

// The summary report window "Сводный отчет".
class ISvodReport {
public:
    virtual ~ISvodReport() = default;
    // The window itself: deleting it closes the report.
    virtual QWidget *Window() = 0;
    // Builds every summary over the details the base currently selects. DateBegin and
    // DateEnd are yyyymmdd texts, both empty for the whole loaded period. Errors are raised
    // as TxException "CreateReport: Ошибка при формировании сводных отчетов".
    virtual void CreateReport(const QString &DateBegin, const QString &DateEnd,
                              TSharedStringList Departments, TSharedStringList ByPhones,
                              TSharedStringList ByServTypes, bool AddNDS, int BaseCallsCount) = 0;
    // Frees the window (with its MDI sub-window); a window whose build is running stops it
    // and frees itself once the build has returned.
    virtual void FreeWhenIdle();
};

// The identity of the summary report's kind in the window table. Its factory makes a window
// that implements ISvodReport and frees itself when closed.
QString SvodReportWindowId();

// Whether the window table has the summary report.
bool SvodReportAvailable();
// A new summary window through the table, as a child of Owner (an MDI area's window or
// null); null when the table has none or its window is no ISvodReport (that window is freed).
ISvodReport *CreateSvodReport(const TWindowContext &Context, QWidget *Owner);

} // namespace Korimo::Forms::SvodReport
