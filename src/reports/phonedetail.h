#pragma once

// The call-detail window "Детализация": the calls and charges of one phone, of a list of
// phones or of all phones over a period, with the phone-information and summary sheets, the
// full call list and thirteen groupings. A window shows one report for its whole life.

#include "analysis/phonedetailbuild.h"
#include "core/iprogress.h"
#include "platform/rtl/currency.h"
#include "reports/phonedetailreport.h"
#include "shell/windowcontext.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSplitter;
class QHBoxLayout;
class QKeyEvent;
class QTabWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace Platform {
class TAdvStringGrid;
class TADOQuery;
class TBarChart;
class TForwardCursor;
} // namespace Platform

namespace Korimo::Forms::Dialogs::WarningBaseIsChanged {
class TWarningMessage;
}

namespace Korimo::Classes::CalcPhoneSvod {
class TPhoneSvod;
}

namespace Korimo::Forms::PhoneDetail {

class TCustomer175Pages;
class TPhoneDetailDayChart;
class TPhoneDetailFind;
class TPhoneDetailFullList;
class TPhoneDetailGroupPages;
class TPhoneDetailSheets;

// The identity of the call-detail window's kind in the window table.
QString PhoneDetailWindowId();

class TfrmPhoneDetail : public QWidget {
    Q_OBJECT
public:
    // MySelf: the opener's variable that refers to this window, cleared when it is destroyed.
    explicit TfrmPhoneDetail(const TWindowContext &Context, QWidget *Owner = nullptr,
                             TfrmPhoneDetail **MySelf = nullptr);
    ~TfrmPhoneDetail() override;

    // One phone, or all phones for "TOTAL". PhoneSvod is required.
    void ShowDetailByOnePhone(const QString &DetName, const QString &PhoneNum,
                              const QString &DateBegin, const QString &DateEnd, bool AddNDS,
                              Classes::CalcPhoneSvod::TPhoneSvod *PhoneSvod);
    // The listed phones (copied): none means all phones, one gives the one-phone report.
    // PhoneSvod (not owned) may be null unless the list holds exactly one phone.
    void ShowDetailByManyPhones(const QString &DetName, const QStringList &PhoneNums,
                                const QString &DateBegin, const QString &DateEnd, bool AddNDS,
                                Classes::CalcPhoneSvod::TPhoneSvod *PhoneSvod);

    // One empty 19-pixel fixed row at the top.
    static void InsertTopSpacerRow(Platform::TAdvStringGrid &Grid);
    // Shows the tab sheet of the selected page-list item.
    void lbDetailsClick();

    // The main build into the full list and the group grids.
    void BuildDetail();

    // Makes the progress of a build; by default the progress window over the pages.
    std::function<std::unique_ptr<Classes::Common::IProgress>(
        const Classes::Common::TProgressStart &)>
        ProgressFactory;

    // The report the window shows.
    TPhoneDetailReport &Report() { return FReport; }
    const TPhoneDetailReport &Report() const { return FReport; }
    const Classes::PhoneDetail::TPhoneDetailBuild &Build() const { return FReport.Build(); }
    Classes::PhoneDetail::TPhoneDetailGroups &Groups() { return FReport.Groups(); }
    bool IsOnePhoneReport() const { return FReport.IsOnePhoneReport(); }
    const QString &OnePhoneNum() const { return FReport.OnePhoneNum(); }
    Rtl::Currency NdsFactor() const { return FReport.NdsFactor(); }
    // The bound statement of the open report.
    const QString &DetailSql() const { return FReport.DetailSql(); }
    const QVariantList &DetailValues() const { return FReport.DetailValues(); }
    bool ReportShown() const { return FReportShown; }

    // Components.
    QTabWidget *PageControlMain;
    QListWidget *lbDetails;
    QLabel *lblPhoneNum;
    QLabel *lblNDS;
    QPushButton *bnShowSotrudCard;
    QToolButton *bnShowMarks;
    QToolButton *bnHideZero;
    QToolButton *bnOnlyDigits;
    QToolButton *bnOnlyGraph;
    QToolButton *bnWideGraph;
    QToolButton *bnTightGraph;
    QTimer *TimerViewChangesInReestr;

    QWidget *tsByDaysGraph;
    // The phone-information and summary sheets.
    TPhoneDetailSheets &PhoneSheets() const { return *FSheets; }
    // The full call lists (one phone, several phones).
    TPhoneDetailFullList &FullList() const { return *FFullList; }
    // The thirteen grouping pages with their drill-down panels.
    TPhoneDetailGroupPages &GroupPages() const { return *FGroups; }
    // The search box over the grid of the shown page.
    TPhoneDetailFind &FindBox() const { return *FFind; }
    using TListRows = TPhoneDetailListRows;
    // The bar length (0..100) of a data cell of a full list or drill-down list, -1 for a cell
    // without a bar (texts, the internet kilobytes, the total row, other grids).
    int FullListBarPercent(const Platform::TAdvStringGrid &Grid, int Col, int Row) const;

    // The pages of client 175; only with that client number.
    std::unique_ptr<TCustomer175Pages> Customer_175;

    // ---- Workbook export (phonedetailexport.cpp) ----
    // A call list with more grid rows than this is not written as a sheet (the question
    // offers a text file); the largest sheet less a few rows, as the export has always kept.
    static constexpr int DefaultMaxExportRows = 1048570;
    int MaxExportRows = DefaultMaxExportRows;
    QPushButton *bnExport = nullptr;
    // "Экспорт в Excel": the proposed name, the save dialog, the export, the offer to open.
    void bnExportClick();
    // The report into the workbook FileName; false when nothing was written (the old file was
    // kept or could not be deleted). FileName may change (client variants).
    bool ExportToExcel(QString &FileName);
    // The drill-down grid's "Экспорт в Excel": "Избранное.xlsx".
    void bnExportChoosedAbonentsClick(Platform::TAdvStringGrid *ASG);
    // The drill-down grid into the sheet "Детализация"; false when nothing was written.
    bool ExportFavoriteToExcel(Platform::TAdvStringGrid &ASG, const QString &FileName);
    bool IsExportToExcel() const { return FIsExportToExcel; }
    bool StopCreateReport() const { return FReport.Stopped(); }
    const QString &DetName() const { return FReport.DetName(); }

    // The two full lists in the order of their width sections.
    QList<Platform::TAdvStringGrid *> ReportGrids() const;
    static QStringList ReportGridSections();

    // ---- Presentation, menus, find (phonedetailcommands.cpp) ----
    void GridRightClick(Platform::TAdvStringGrid &Grid, int Col, int Row);
    void ToggleSortColumn(Platform::TAdvStringGrid &Grid, int Col, int Row);
    void nSortDescClick();
    void nSortAscClick();
    void ppmFull_CopyAbonentToClipboardClick(bool Last10);
    void ppmFull_PhoneAbcdefInfoClick();
    void ppmFull_ChangePhoneTypeClick();
    void bnShowSotrudCardClick();
    // The directory change of one number in every list of the window.
    void ChangePhoneTypeInLists(const QString &PhoneNum10, const QString &PhoneType,
                                const QString &PhoneAlias);
    // The shell's phone card and number lookup; by default the main window's.
    std::function<void(const QString &)> ShowSotrudPhones = &MainWindowSotrudPhones;
    std::function<void(const QString &)> OpenAbcdefBrowser = &MainWindowAbcdefBrowser;
    static void MainWindowSotrudPhones(const QString &PhoneNum);
    static void MainWindowAbcdefBrowser(const QString &PhoneNum);
    QMenu *PPM_FULL = nullptr;
    QAction *nSortDesc = nullptr, *nSortAsc = nullptr, *ppmFull_PhoneAbcdefInfo = nullptr,
            *nHideZero = nullptr, *ppmFull_CopyAbonentToClipboard = nullptr,
            *ppmFull_CopyAbonentToClipboard10 = nullptr, *ppmFull_ChangePhoneType = nullptr;
    Platform::TAdvStringGrid *FRightClickASG = nullptr;
    QString FCopyToClipboard, FCopyToClipboard10;
    // True while the workbook export runs: durations are shown in full.
    bool FIsExportToExcel = false;

    // ---- Pages, hide zero, chart, watch (phonedetailview.cpp) ----
    void PageControlMainChange();
    void SetHideZero(bool Value);
    void bnHideZeroClick();
    // The per-day chart page.
    TPhoneDetailDayChart &DayChart() const { return *FDayChart; }
    void bnShowMarksClick();
    int GetDrawCellMethod() const;
    void bnDrawCellMethodClick();
    void TimerViewChangesInReestrTimer();
    Platform::TAdvStringGrid *FActiveASG = nullptr;
    QLabel *lblZerroHided = nullptr;
    Dialogs::WarningBaseIsChanged::TWarningMessage *FWarningMessageForm = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // While a build runs, closing stops it and the window goes once the build has returned.
    void closeEvent(QCloseEvent *event) override;

private:
    // Wiring of the commands above, from the constructor.
    void CreateCommands(QHBoxLayout &Tools);
    void WireGrids();
    void CreateView();
    // The display text, colours, sort styles and cell drawing of one grid.
    void SetGridPresentation(Platform::TAdvStringGrid &Grid);
    // A duration "0:05:23" shown as "05:23" (in column 2 and further), except while exporting.
    QString ShortDurationText(int Col, const QString &Text) const;
    TListRows *ListRowsOf(const Platform::TAdvStringGrid *Grid);
    const TListRows *ListRowsOf(const Platform::TAdvStringGrid *Grid) const;
    // A build's rows into a list in the full-list layout.
    void FillFullList(Platform::TAdvStringGrid &Grid, TListRows &Rows);
    // Runs a build of the report under the progress window and the build scope.
    void RunBuild(const std::function<void(Classes::Common::IProgress *)> &Build);

    // Marks a build (or a report opening) on the stack; the last one to end carries out a close
    // asked for meanwhile.
    struct TBuildScope {
        explicit TBuildScope(TfrmPhoneDetail *Window);
        ~TBuildScope();
        TBuildScope(const TBuildScope &) = delete;
        TBuildScope &operator=(const TBuildScope &) = delete;
        TfrmPhoneDetail *W;
    };
    void FormCreate();
    void SaveSettings();
    QWidget *AddPage(QWidget *&Sheet, const QString &Name);

    TWindowContext FContext;
    TfrmPhoneDetail **FMySelf;
    TPhoneDetailReport FReport;
    TPhoneDetailDayChart *FDayChart = nullptr;
    TPhoneDetailSheets *FSheets = nullptr;
    TPhoneDetailFullList *FFullList = nullptr;
    TPhoneDetailGroupPages *FGroups = nullptr;
    TPhoneDetailFind *FFind = nullptr;
    int FBuildDepth = 0;
    bool FCloseWhenBuilt = false;
    bool FReportShown = false;
    bool FKeysActive = false;
    int FListWidthDesign = 160;
};

} // namespace Korimo::Forms::PhoneDetail
