#pragma once

// The summary report's model with the window's own pages, commands and build, over a small
// host window in place of the summary window.

#include "reports/svodchecked.h"
#include "reports/svodcomposition.h"
#include "reports/svodnavigation.h"
#include "reports/svodpagehost.h"
#include "reports/svodreportmodel.h"
#include "reports/svodtablepages.h"
#include "shell/windowcontext.h"

#include <QStringList>
#include <QWidget>

namespace SvodStandKit {

using namespace Korimo::Forms::SvodReport;

// What the commands open and show; each empty one takes its default.
using THooks = TSvodComposition::THooks;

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
    TSvodTablePages &Tables() const { return FPages.Tables(); }
    TSvodChartPages &Charts() const { return FPages.Charts(); }
    TSvodHeader &Header() const { return FPages.Header(); }
    TSvodReportList *ReportList() const { return &FPages.ReportList(); }
    TSvodNavigation *Navigation() const { return &FPages.Navigation(); }
    TSvodCheckedPhones *CheckedPhones() const { return &FPages.CheckedPhones(); }
    TSvodColumnFilters *ColumnFilters() const { return &FPages.ColumnFilters(); }
    TSvodCustomReports *CustomReportsPage() const { return &FPages.CustomReports(); }
    // TSvodPageHost
    const Korimo::Forms::TWindowContext &Context() const override { return FContext; }
    QWidget &DialogParent() override { return *this; }
    const QWidget &TablePage() const override { return FPages.TablePage(); }
    void ShowTablePage() override { FPages.ShowTablePage(); }
    void ShowSheet(QWidget &Sheet) override { FPages.ShowSheet(Sheet); }
    const QWidget *CurrentPage() const override { return FPages.CurrentPage(); }
    void BeginWork() override;
    void EndWork() override;
    bool WorkStopped() const override { return FWorkStopped; }
    bool *WorkStopFlag() override { return &FWorkStopped; }

private:
    Korimo::Forms::TWindowContext FContext;
    TSvodReport FReport;
    TSvodComposition FPages;
    int FWorkDepth = 0;
    bool FWorkStopped = false;
};

} // namespace SvodStandKit
