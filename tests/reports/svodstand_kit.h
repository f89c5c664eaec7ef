#pragma once

// The summary report's model, pages and commands put together without the summary window:
// a small host window with the table page and the chart sheets, the header and the report
// list, and the build as the window runs it.

#include "reports/svodchecked.h"
#include "reports/svodnavigation.h"
#include "reports/svodpagehost.h"
#include "reports/svodreportmodel.h"
#include "reports/svodtablepages.h"
#include "shell/windowcontext.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class QTabWidget;

namespace Korimo::Forms::SvodReport {
class TSvodChartPages;
class TSvodColumnFilters;
class TSvodCustomReports;
class TSvodDrawModes;
class TSvodHeader;
class TSvodReportList;
} // namespace Korimo::Forms::SvodReport

namespace SvodStandKit {

using namespace Korimo::Forms::SvodReport;

// What the commands open and show; each empty one takes its default.
struct THooks {
    TSvodNavigation::THooks Navigation;
    TSvodCheckedPhones::THooks Checked;
};

class TStand : public QWidget, public TSvodPageHost {
public:
    explicit TStand(const Korimo::Forms::TWindowContext &Context, THooks Hooks = {});
    ~TStand() override;

    // A build over the period and choices, as the window runs it: the grids, the filters,
    // the day chart and the tab's commands; the calculated totals are used.
    void CreateReport(const QString &DateBegin, const QString &DateEnd, TSvodStringList Departments,
                      TSvodStringList ByPhones, TSvodStringList ByServTypes, bool AddNDS,
                      int BaseCallsCount);

    TSvodReport &Report() { return FReport; }
    TSvodTablePages &Tables() const { return *FTables; }
    TSvodChartPages &Charts() const { return *FCharts; }
    TSvodHeader &Header() const { return *FHeader; }
    TSvodReportList *ReportList() const { return FReportList; }
    TSvodNavigation *Navigation() const { return FNavigation; }
    TSvodCheckedPhones *CheckedPhones() const { return FCheckedPhones; }
    TSvodColumnFilters *ColumnFilters() const { return FColumnFilters; }
    TSvodCustomReports *CustomReportsPage() const { return FCustomReports; }
    // TSvodPageHost
    const Korimo::Forms::TWindowContext &Context() const override { return FContext; }
    QWidget &DialogParent() override { return *this; }
    const QWidget &TablePage() const override { return *FTablePage; }
    void ShowTablePage() override;
    void ShowSheet(QWidget &Sheet) override;
    const QWidget *CurrentPage() const override;
    void BeginWork() override;
    void EndWork() override;
    bool WorkStopped() const override { return FWorkStopped; }
    bool *WorkStopFlag() override { return &FWorkStopped; }

private:
    Korimo::Forms::TWindowContext FContext;
    TSvodReport FReport;
    QTabWidget *FPages = nullptr;
    QWidget *FTablePage = nullptr;
    TSvodTablePages *FTables = nullptr;
    TSvodChartPages *FCharts = nullptr;
    TSvodDrawModes *FDrawModes = nullptr;
    TSvodHeader *FHeader = nullptr;
    TSvodReportList *FReportList = nullptr;
    TSvodNavigation *FNavigation = nullptr;
    TSvodCheckedPhones *FCheckedPhones = nullptr;
    TSvodColumnFilters *FColumnFilters = nullptr;
    TSvodCustomReports *FCustomReports = nullptr;
    int FWorkDepth = 0;
    bool FWorkStopped = false;
};

} // namespace SvodStandKit
