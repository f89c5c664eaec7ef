#pragma once

// The summary report window "Сводный отчет": one summary per phone of the chosen details over
// a period and the totals, in the report grids of its tabs.

#include "analysis/phonesvodcollection.h"
#include "shell/reportservices.h"
#include "shell/windowcontext.h"

#include <QDateTime>
#include <QHash>
#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;

namespace Platform {
class TAdvStringGrid;
}
namespace Korimo::Forms::Progress {
class TProgressForm;
}

namespace Korimo::Forms::SvodReport {

class TfrmSvodReport;
class TSvodNavigation;
class TSvodCustomReports;
class TSvodColumnFilters;
class TSvodCheckedPhones;

// The steps of the build that other parts of the window supply; an empty hook does nothing.
struct TSvodReportHooks {
    // The operator-totals question: true uses the operator's totals. Without it the
    // calculated totals are used.
    std::function<bool(TfrmSvodReport &)> AskOperatorTotals;
    // The totals tables, department table and operator/region table: prepared before the
    // phones, filled from the total summary after them.
    std::function<void(TfrmSvodReport &)> PrepareTotalsTables;
    std::function<void(TfrmSvodReport &, const Classes::CalcPhoneSvod::TPhoneSvod &Total)>
        FillTotalsTables;
    // Column filters of the grids.
    std::function<void(TfrmSvodReport &)> BuildColumnFilters;
    // After a build: the cost correction of client 213, the chart by days, and the call
    // detail of the one phone built.
    std::function<void(TfrmSvodReport &)> ApplyClientCostCorrection;
    std::function<void(TfrmSvodReport &)> CreateChartByDays;
    std::function<void(TfrmSvodReport &)> ShowDetailForCurrentRow;
};

class TfrmSvodReport : public QWidget, public ISvodReport {
    Q_OBJECT
public:
    // MySelf: the opener's field that holds this window, cleared on destruction (may be null).
    TfrmSvodReport(const TWindowContext &Context, QWidget *Owner, QWidget **MySelf = nullptr);
    ~TfrmSvodReport() override;

    static TSvodReportHooks &Hooks();

    // ISvodReport
    QWidget *Window() override { return this; }
    void CreateReport(const QString &DateBegin, const QString &DateEnd,
                      TSharedStringList Departments, TSharedStringList ByPhones,
                      TSharedStringList ByServTypes, bool AddNDS, int BaseCallsCount) override;
    void FreeWhenIdle() override;

    // Builds all reports for a list of phone IDs.
    void CreateAllReports(const QStringList &Phones, bool AddNDS);
    // The summary ID of a number: cleaned of separators, its last 10 characters; "Empty ID"
    // for the empty number.
    static QString PhoneToSvodID(const QString &Phone);
    // The number as written in the directory while a build runs, else the number itself.
    QString GetPhoneNumAsInReestr(const QString &Phone) const;
    void FillReportList();
    void lbReportListClick();

    const Classes::CalcPhoneSvod::TPhoneSvodCollection &PhoneSvods() const { return FPhoneSvods; }
    Classes::CalcPhoneSvod::TPhoneSvodCollection &DepSvods() { return FDepSvods; }
    const TWindowContext &Context() const { return FContext; }
    bool SvodReportCreating() const { return FSvodReportCreating; }
    bool CreatingReportsIsStopped() const { return FCreatingReportsIsStopped; }
    // The stop the progress window's button gives.
    void StopBuild() { FCreatingReportsIsStopped = true; }
    Progress::TProgressForm *ProgressForm() const { return FProgressForm; }
    const QString &DateBegin() const { return FDateBegin; }
    const QString &DateEnd() const { return FDateEnd; }
    bool AddNDS() const { return FAddNDS; }
    QDateTime CreateReportDateTime() const { return FCreateReportDateTime; }
    const TSharedStringList &Departments() const { return FDepartments; }
    const TSharedStringList &ByPhones() const { return FByPhones; }

    // Work besides the build that pumps events while the window is open (the export, a custom
    // report's program): a close meanwhile stops it, and the window closes once it returned.
    class TWorkScope {
    public:
        explicit TWorkScope(TfrmSvodReport &Window);
        ~TWorkScope();
        TWorkScope(const TWorkScope &) = delete;
        TWorkScope &operator=(const TWorkScope &) = delete;

    private:
        TfrmSvodReport &W;
    };
    bool Working() const { return FWorkDepth > 0; }
    // Set when a close asked the running work to stop; the stop flag of its progress window.
    bool WorkStopped() const { return FWorkStopped; }
    bool *WorkStopFlag() { return &FWorkStopped; }

    // Called after each phone of a build (tests stop the build here); the index counts from 0.
    std::function<void(TfrmSvodReport &, int Done)> OnPhoneBuilt;

    QListWidget *lbReportList;
    QTabWidget *PageControlMain;
    QWidget *tsTable;
    QTabWidget *PageControlTables;
    QWidget *tsGraphByPhones;
    QWidget *tsGraphByDays;
    QLabel *lblNDS;
    QLabel *lblPhoneNum;
    QLabel *lblAlias;
    QPushButton *bnShowDetailByOnePhoneOrDep;
    QPushButton *bnShowDetailByAllPhonesOrChecked;
    QPushButton *bnExportSvodReports;
    QToolButton *bnShowMarks;
    QToolButton *bnPhoneOrAlias;
    QToolButton *bnHideZeroByPhones;
    QToolButton *bnHideZeroByDays;
    QToolButton *bnOnlyGraph;
    QToolButton *bnWideGraph;
    QToolButton *bnTightGraph;
    QToolButton *bnOnlyDigits;
    QTimer *TimerViewChangesInReestr;

    QWidget *tsPROSTOY, *tsPOLNIY, *tsRouming, *tsByPhonesAndShortNumbers, *tsByOperAndReg,
        *tsByServices_Summar, *tsByServices_Phones, *tsByServices_Phones2, *tsByMonth, *tsWeekHour,
        *tsLimits, *tsDEPARTMENT, *tsCUSTOM;
    Platform::TAdvStringGrid *ASG_PROSTOY, *ASG_POLNIY, *ASG_Rouming, *ASG_ByPhonesAndShortNumbers,
        *ASG_ByOperAndReg, *ASG_ByServices_Summar, *ASG_ByServices_Phones, *ASG_ByServices_Phones2,
        *ASG_ByMonth, *ASG_WeekHour, *ASG_LIMITS, *ASG_DEPARTMENT, *ASG_CUSTOM;
    Platform::TAdvStringGrid *FActiveASG = nullptr;
    // Tabs, report list, jumps, call-detail openings, menus, find and charts.
    TSvodNavigation *Navigation = nullptr;
    // The custom reports of tsCUSTOM around ASG_CUSTOM.
    TSvodCustomReports *CustomReportsPage = nullptr;
    // The column filters and the commands on checked phones, with their controls.
    TSvodColumnFilters *ColumnFilters = nullptr;
    TSvodCheckedPhones *CheckedPhones = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void SaveSettings();
    QStringList ChoosePhones() const;
    bool DecideOperatorTotals();
    // The twelve grids with their sections of column widths.
    QList<QPair<Platform::TAdvStringGrid *, QString>> WidthSections() const;
    QWidget *HostWindow();

    TWindowContext FContext;
    QWidget **FMySelf = nullptr;
    QString FDateBegin, FDateEnd;
    TSharedStringList FDepartments, FByPhones, FByServTypes;
    bool FAddNDS = false;
    Classes::CalcPhoneSvod::TPhoneSvodCollection FPhoneSvods;
    Classes::CalcPhoneSvod::TPhoneSvodCollection FDepSvods;
    bool FCreatingReportsIsStopped = true;
    QDateTime FCreateReportDateTime;
    bool FSvodReportCreating = false;
    Progress::TProgressForm *FProgressForm = nullptr;
    int FBaseCallsCount = 0;
    // Directory keys (last CompareDigits characters) to the numbers as written, while a build
    // runs.
    QHash<QString, QString> FReestrNumbers;
    bool FReestrOpen = false;
    bool FFreeWhenIdle = false;
    int FWorkDepth = 0;
    bool FWorkStopped = false;
    bool FCloseWhenIdle = false;
};

} // namespace Korimo::Forms::SvodReport
