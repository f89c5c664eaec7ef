#pragma once

// The summary report's pages and commands over a host and a model, laid out in the host's
// window: the report list, the header, the table page with the report sheets and the command
// bar, the chart sheets, and the build that fills them.

#include "forms/progress.h"
#include "platform/ini/memini.h"
#include "reports/svodchartpages.h"
#include "reports/svodchecked.h"
#include "reports/svodcustom.h"
#include "reports/svoddrawmodes.h"
#include "reports/svodfilters.h"
#include "reports/svodheader.h"
#include "reports/svodnavigation.h"
#include "reports/svodpagehost.h"
#include "reports/svodreportlist.h"
#include "reports/svodreportmodel.h"
#include "reports/svodtablepages.h"

#include <QStringList>
#include <QTabWidget>
#include <QWidget>

#include <functional>

namespace Korimo::Forms::SvodReport {

// What a build asks and reports beside the pages; each empty one does nothing.
struct TSvodBuildHooks {
    // The operator-totals question of a build whose setting says to ask: true uses the
    // operator's totals. Empty: the calculated totals, without asking.
    std::function<bool()> AskOperatorTotals;
    // Called after each phone of the build; the index counts from 0.
    std::function<void(int Done)> OnPhoneBuilt;
    // Called once the report ended, failed or not; false: the window goes, and the build does
    // nothing more.
    std::function<bool()> Ended;
};

class TSvodComposition {
public:
    // The openings and menus of the navigation, the batch export and the employee card of the
    // checked-phone commands; each empty one takes its default.
    struct THooks {
        TSvodNavigation::THooks Navigation;
        TSvodCheckedPhones::THooks Checked;
    };

    // Lays the pages out in Window, which parents them, with their widths and modes from the
    // settings file of Host's context; Host is what the commands are given.
    TSvodComposition(TSvodReport &Report, TSvodPageHost &Host, QWidget &Window, THooks Hooks);
    TSvodComposition(const TSvodComposition &) = delete;
    TSvodComposition &operator=(const TSvodComposition &) = delete;

    // The widths and modes of the pages into the settings file.
    void SaveSettings(Platform::TMemIniFile &Ini) const;

    // A build over the period and choices: the report list, the phones' rows, the filters,
    // the day chart and the tab's commands and labels. Returns the phones built; empty once
    // Ended said the window goes.
    QStringList CreateReport(const QString &DateBegin, const QString &DateEnd,
                             TSvodStringList Departments, TSvodStringList ByPhones,
                             TSvodStringList ByServTypes, bool AddNDS, int BaseCallsCount,
                             const TSvodBuildHooks &Hooks = {});
    // The phones' rows and the filters of a begun report, with the progress window; returns
    // the phones the report chose.
    QStringList CreateAllReports(const TSvodBuildHooks &Hooks = {});
    // Fills the report list and shows its sheet.
    void FillReportList();

    // The outer pages for the host: the table page ("tsTable"), shows it or Sheet; the page
    // shown.
    QWidget &TablePage() const { return *FTablePage; }
    void ShowTablePage();
    void ShowSheet(QWidget &Sheet);
    const QWidget *CurrentPage() const;

    // The report sheets, the chart sheets, the drawing mode of the bars, the header and the
    // report list.
    TSvodTablePages &Tables() const { return *FTables; }
    TSvodChartPages &Charts() const { return *FCharts; }
    TSvodDrawModes &DrawModes() const { return *FDrawModes; }
    TSvodHeader &Header() const { return *FHeader; }
    TSvodReportList &ReportList() const { return *FReportList; }
    // The progress window of the running build, else null.
    Progress::TProgressForm *ProgressForm() const { return FProgressForm; }
    // The commands: tabs and jumps, the custom reports, the column filters, the checked phones.
    TSvodNavigation &Navigation() const { return *FNavigation; }
    TSvodCustomReports &CustomReports() const { return *FCustomReports; }
    TSvodColumnFilters &ColumnFilters() const { return *FColumnFilters; }
    TSvodCheckedPhones &CheckedPhones() const { return *FCheckedPhones; }

private:
    TSvodReport &FReport;
    TSvodPageHost &FHost;
    QWidget &FWindow;
    QTabWidget *FPages = nullptr;
    QWidget *FTablePage = nullptr;
    TSvodTablePages *FTables = nullptr;
    TSvodChartPages *FCharts = nullptr;
    TSvodDrawModes *FDrawModes = nullptr;
    TSvodHeader *FHeader = nullptr;
    TSvodReportList *FReportList = nullptr;
    TSvodNavigation *FNavigation = nullptr;
    TSvodCustomReports *FCustomReports = nullptr;
    TSvodColumnFilters *FColumnFilters = nullptr;
    TSvodCheckedPhones *FCheckedPhones = nullptr;
    Progress::TProgressForm *FProgressForm = nullptr;
};

} // namespace Korimo::Forms::SvodReport
