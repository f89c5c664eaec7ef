#pragma once

// Moving about the summary report window: the tab change and what it shows, the report list,
// the jump between grids at the same phone, the current-row labels, the call-detail windows
// for a phone, for the listed or all phones and for a department, the context menus, sorting,
// the two find panels.

#include <QColor>
#include <QObject>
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

class TfrmSvodReport;

// What a call-detail window is opened with.
struct TSvodDetailRequest {
    QString Suffix; // the caption suffix of the new window
    QString Title;
    bool Many = false;  // ShowDetailByManyPhones with Phones, else ShowDetailByOnePhone
    QString Phone;      // one phone (or "TOTAL")
    QStringList Phones; // many phones
    QString DateBegin, DateEnd;
    bool AddNDS = false;
    Classes::CalcPhoneSvod::TPhoneSvod *Svod = nullptr;
};

class TSvodNavigation : public QObject {
    Q_OBJECT
public:
    explicit TSvodNavigation(TfrmSvodReport &Window);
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
    void ActiveASG_RightClickCell(Platform::TAdvStringGrid *Grid, int Col, int Row);
    void ASG_DEPARTMENTRightClickCell(int Col, int Row);
    void ToggleSortColumn(Platform::TAdvStringGrid &Grid, int Col, int Row);
    void SortActive(bool Descending);
    // Find: a change of the box's text searches from the start; Next goes on.
    void FindChange(QLineEdit *Box);
    void FindNext(QLineEdit *Box);
    // Double click and Enter on a grid.
    void GridDblClick(Platform::TAdvStringGrid *Grid, int Col, int Row);
    void GridEnter(Platform::TAdvStringGrid *Grid);
    static QColor FindMissColor() { return QColor(255, 187, 187); }

    // The call-detail window opened by the commands; tests record the request instead.
    std::function<void(const TSvodDetailRequest &)> OnOpenDetail;
    // Shows a menu at the mouse; tests record it instead.
    std::function<void(QMenu *)> OnPopup;
    // The fee entry of the full report's columns 48 and 49 (the fee commands bind it).
    std::function<void(int Col, int Row)> OnFeeEntry;

    QLabel *lblPhoneOrPodrazd;
    QLabel *lblSotrud;
    QWidget *plTools;
    QLineEdit *edFind;
    QPushButton *bnFind;
    QLineEdit *edFindCustom;
    QPushButton *bnFindCustom;
    QMenu *ppmReports, *ppmCheckPhones, *ppmDepReport;
    QAction *nCopyToClipboard, *nCopyToClipboardLine, *nSortDesc, *nSortAsc, *nHideZero,
        *nGoToReportProstoy, *nGoToReportPolniy, *nGoToReportServices, *nGoToReportServices2,
        *nGoToReportShortNumbers, *nGoToReportMonthes, *nGoToReportWeekHour, *nGoToReportLimits,
        *nD, *nAddOrGoToSotrud, *nImpExpAP, *nDepPhonesDetail;
    // The fee commands after nImpExpAP; the fee commands add them.
    QAction *nImportAP = nullptr, *nExportAP = nullptr;
    QMenu *nGoToReport;
    QMenu *nCopyMenu;

private:
    void OpenDetail(const TSvodDetailRequest &Request);
    void Popup(QMenu *Menu);
    void BindGrid(Platform::TAdvStringGrid *Grid);
    bool eventFilter(QObject *Object, QEvent *Event) override;

    TfrmSvodReport &W;
};

} // namespace Korimo::Forms::SvodReport
