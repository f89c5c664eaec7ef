#pragma once

// Moving about the summary report window: the tab change and what it shows, the report list,
// the jump between grids at the same phone, the current-row labels, the call-detail windows
// for a phone, for the listed or all phones and for a department, the context menus, sorting,
// the two find panels.

#include "reports/phonedetailrequest.h"
#include "reports/svodpagehost.h"
#include "reports/svodtablepages.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QToolButton;
class QWidget;

namespace Platform {
class TAdvStringGrid;
class TBarChart;
} // namespace Platform
namespace Korimo::Classes::CalcPhoneSvod {
class TPhoneSvod;
}

namespace Korimo::Forms::SvodReport {

class TSvodCheckedPhones;
class TSvodChartPages;
class TSvodHeader;
class TSvodReport;
class TSvodReportList;

using TSvodDetailRequest = PhoneDetail::TPhoneDetailRequest;

class TSvodNavigation : public QObject {
    Q_OBJECT
public:
    // The openings and menus; each empty one takes its default.
    struct THooks {
        // The call-detail window opened by the commands; empty: a call-detail window opens.
        std::function<void(const TSvodDetailRequest &)> OpenDetail;
        // Shows a menu; empty: at the mouse.
        std::function<void(QMenu *)> Popup;
    };
    // The menus and the custom sheet's find panel are made as children of the host's window.
    TSvodNavigation(TSvodReport &Report, TSvodTablePages &Tables, TSvodChartPages &Charts,
                    TSvodHeader &Header, TSvodReportList &ReportList, TSvodCheckedPhones &Checked,
                    TSvodPageHost &Host, THooks Hooks);
    ~TSvodNavigation() override;

    void PageControlTablesChange();
    // The outer page changes from Left to Shown: leaving the table page rebuilds the phones
    // chart (it follows the simple report's order and filter), as does showing that chart.
    void PageControlMainChanging(QWidget *Left, QWidget *Shown);
    void lbReportListClick();
    // Target: one of the go-to items.
    void nGoToReportClick(QAction *Item);
    void ActiveASG_RowChanging(int NewRow);
    void ShowDetailForCurrentRow();
    void nDetailByAllClick();
    void ShowDepartmentDetail();
    void ActiveASG_RightClickCell(TSvodGridKind Kind, int Col, int Row);
    void ASG_DEPARTMENTRightClickCell(int Col, int Row);
    void ToggleSortColumn(TSvodGridKind Kind, int Col, int Row);
    void SortActive(bool Descending);
    // Double click and Enter on a grid.
    void GridDblClick(TSvodGridKind Kind, int Col, int Row);
    void GridEnter(TSvodGridKind Kind, int Col, int Row);

    // Adds an item named Name to the end of the context menu, shown while sheet Kind is the
    // current one (the fee commands after "nImpExpAP").
    QAction *AddSheetCommand(const QString &Text, const QString &Name, TSvodGridKind Kind);

private:
    void OpenDetail(const TSvodDetailRequest &Request);
    void Popup(QMenu *Menu);
    // The check menu, its delete item following the checked-phone commands.
    void ShowCheckMenu();

    TSvodReport &FReport;
    TSvodTablePages &FTables;
    TSvodChartPages &FCharts;
    TSvodHeader &FHeader;
    TSvodReportList &FReportList;
    TSvodCheckedPhones &FChecked;
    TSvodPageHost &FHost;
    THooks FHooks;
    QLineEdit *edFindCustom;
    QPushButton *bnFindCustom;
    QMenu *ppmReports, *ppmDepReport;
    QAction *nCopyToClipboard, *nCopyToClipboardLine, *nSortDesc, *nSortAsc, *nHideZero,
        *nGoToReportProstoy, *nGoToReportPolniy, *nGoToReportServices, *nGoToReportServices2,
        *nGoToReportShortNumbers, *nGoToReportMonthes, *nGoToReportWeekHour, *nGoToReportLimits,
        *nD, *nAddOrGoToSotrud, *nImpExpAP, *nDepPhonesDetail;
    QMenu *nGoToReport;
    QMenu *nCopyMenu;
    // The items AddSheetCommand added, with their sheets.
    QList<QPair<QAction *, TSvodGridKind>> FSheetCommands;

signals:
    // Double click or Enter on the full report's fee columns 48 and 49 (the fee commands take
    // it); no call detail opens there.
    void FeeEntry(int Col, int Row);
};

} // namespace Korimo::Forms::SvodReport
