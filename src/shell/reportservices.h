#pragma once

// What the shell asks of the summary report window. The report windows implement it and
// register their factory; until then the load window's report button stays disabled.

#include <QString>
#include <QStringList>

#include <functional>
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
};

// Creates a summary window as a child of Owner (an MDI area's window or null); the window
// frees itself when closed.
using TSvodReportFactory = std::function<ISvodReport *(QWidget *Owner)>;

// The factory of the run; an empty function removes it.
void RegisterSvodReportFactory(TSvodReportFactory factory);
const TSvodReportFactory &SvodReportFactory();
bool HasSvodReportFactory();

} // namespace Korimo::Forms::SvodReport
