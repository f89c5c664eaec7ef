#pragma once

// The summary report window "Сводный отчет": one summary per phone of the chosen details over
// a period and the totals, in the report grids of its tabs.

#include "analysis/phonesvodcollection.h"
#include "reports/svodchecked.h"
#include "reports/svodcomposition.h"
#include "reports/svodnavigation.h"
#include "reports/svodpagehost.h"
#include "reports/svodreportmodel.h"
#include "reports/svodtablepages.h"
#include "shell/reportservices.h"
#include "shell/windowcontext.h"

#include <QDateTime>
#include <QHash>
#include <QWidget>

#include <functional>

class QTimer;

namespace Korimo::Forms::Dialogs::WarningBaseIsChanged {
class TWarningMessage;
}

namespace Korimo::Forms::SvodReport {

// What a window asks, opens and reports besides its pages: each empty one takes its default.
struct TSvodReportHooks {
    // The operator-totals question of a build whose setting says to ask, over Parent with the
    // window's context: true uses the operator's totals. Empty: the calculated totals, without
    // asking. The window table's factory gives the question dialog.
    std::function<bool(const TWindowContext &Context, QWidget &Parent)> AskOperatorTotals;
    // Called after each phone of a build with the report; the index counts from 0.
    std::function<void(TSvodReport &Report, int Done)> OnPhoneBuilt;
    // The call-detail openings and the menus of the navigation.
    TSvodNavigation::THooks Navigation;
    // The batch export and the employee card of the checked-phone commands.
    TSvodCheckedPhones::THooks Checked;
};

class TfrmSvodReport : public QWidget, public ISvodReport, private TSvodPageHost {
    Q_OBJECT
public:
    // MySelf: the opener's field that holds this window, cleared on destruction (may be null).
    TfrmSvodReport(const TWindowContext &Context, QWidget *Owner, QWidget **MySelf = nullptr,
                   TSvodReportHooks Hooks = {});
    ~TfrmSvodReport() override;

    // ISvodReport
    QWidget *Window() override { return this; }
    void CreateReport(const QString &DateBegin, const QString &DateEnd,
                      TSharedStringList Departments, TSharedStringList ByPhones,
                      TSharedStringList ByServTypes, bool AddNDS, int BaseCallsCount) override;
    void FreeWhenIdle() override;

    // Builds all reports over the phones the report chooses, which it returns.
    QStringList CreateAllReports();
    void FillReportList();
    void lbReportListClick();

    // The report the window shows.
    TSvodReport &Report() { return FReport; }
    const TSvodReport &Report() const { return FReport; }
    // The thirteen report sheets with their grids.
    TSvodTablePages &Tables() const { return FPages.Tables(); }
    // The two chart sheets with their buttons.
    TSvodChartPages &Charts() const { return FPages.Charts(); }
    // The drawing mode of the grids' in-cell bars.
    TSvodDrawModes &DrawModes() const { return FPages.DrawModes(); }
    // The labels, command buttons and find panel over the sheets.
    TSvodHeader &Header() const { return FPages.Header(); }
    // The list of the sheets at the left ("lbReportList").
    TSvodReportList *ReportList() const { return &FPages.ReportList(); }
    Progress::TProgressForm *ProgressForm() const { return FPages.ProgressForm(); }
    // What the window gives its pages and commands.
    TSvodPageHost &PageHost() { return *this; }
    const TSvodPageHost &PageHost() const { return *this; }

    // The watch for changes of the registry after a build.
    QTimer *TimerViewChangesInReestr() const { return FTimerViewChangesInReestr; }
    // The watch's tick: once the registry has been changed after the build, the notice shows
    // over the window and the watch stops until the next build.
    void TimerViewChangesInReestrTimer();
    // The notice of a changed registry once shown, else null.
    Dialogs::WarningBaseIsChanged::TWarningMessage *WarningMessageForm() const {
        return FWarningMessageForm;
    }

    // Tabs, report list, jumps, call-detail openings, menus and find.
    TSvodNavigation *Navigation() const { return &FPages.Navigation(); }
    // The custom reports of the custom sheet around its grid.
    TSvodCustomReports *CustomReportsPage() const { return &FPages.CustomReports(); }
    // The column filters and the commands on checked phones, with their controls.
    TSvodColumnFilters *ColumnFilters() const { return &FPages.ColumnFilters(); }
    TSvodCheckedPhones *CheckedPhones() const { return &FPages.CheckedPhones(); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // TSvodPageHost: the window's context, its pages and its work.
    const TWindowContext &Context() const override { return FContext; }
    QWidget &DialogParent() override { return *this; }
    const QWidget &TablePage() const override { return FPages.TablePage(); }
    const QWidget *CurrentPage() const override { return FPages.CurrentPage(); }
    void ShowTablePage() override { FPages.ShowTablePage(); }
    void ShowSheet(QWidget &Sheet) override { FPages.ShowSheet(Sheet); }
    bool WorkStopped() const override { return FWorkStopped; }
    bool *WorkStopFlag() override { return &FWorkStopped; }
    void BeginWork() override;
    void EndWork() override;

    void SaveSettings();
    QWidget *HostWindow();
    // The build's question and reports, and its end in the window.
    TSvodBuildHooks BuildHooks();

    TWindowContext FContext;
    QWidget **FMySelf = nullptr;
    QTimer *FTimerViewChangesInReestr = nullptr;
    TSvodReportHooks FHooks;
    TSvodReport FReport;
    // Held in place: the pages' signals may reach it while the window's children go.
    TSvodComposition FPages;
    Dialogs::WarningBaseIsChanged::TWarningMessage *FWarningMessageForm = nullptr;
    bool FFreeWhenIdle = false;
    int FWorkDepth = 0;
    bool FWorkStopped = false;
    bool FCloseWhenIdle = false;
};

} // namespace Korimo::Forms::SvodReport
