#pragma once

// The call-detail window "Детализация": the calls and charges of one phone, of a list of
// phones or of all phones over a period, with the phone-information and summary sheets, the
// full call list and thirteen groupings. A window shows one report for its whole life.

#include "analysis/phonedetailbuild.h"
#include "core/iprogress.h"
#include "platform/rtl/currency.h"
#include "shell/windowcontext.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolButton;

namespace Platform {
class TAdvStringGrid;
class TADOQuery;
} // namespace Platform

namespace Korimo::Classes::CalcPhoneSvod {
class TPhoneSvod;
}

namespace Korimo::Forms::PhoneDetail {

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

    void HideSubDetails();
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

    const Classes::PhoneDetail::TPhoneDetailBuild &Build() const { return *FBuild; }
    Classes::PhoneDetail::TPhoneDetailGroups &Groups() { return FBuild->Groups(); }
    bool IsOnePhoneReport() const { return FPhoneNums.size() == 1; }
    const QString &OnePhoneNum() const { return FOnePhoneNum; }
    Rtl::Currency NdsFactor() const { return FNDS_FAKTOR; }
    // The bound statement of the open report.
    const QString &DetailSql() const { return FDetailSql; }
    const QVariantList &DetailValues() const { return FDetailValues; }
    bool ReportShown() const { return FReportShown; }

    // Components.
    QTabWidget *PageControlMain;
    QListWidget *lbDetails;
    QLabel *lblPhoneNum;
    QLabel *lblNDS;
    QPushButton *bnShowSotrudCard;
    QListWidget *lbGraphics;
    QToolButton *bnShowMarks;
    QToolButton *bnHideZero;
    QToolButton *bnOnlyDigits;
    QToolButton *bnOnlyGraph;
    QToolButton *bnWideGraph;
    QToolButton *bnTightGraph;
    QTimer *TimerViewChangesInReestr;

    QWidget *tsPhoneInfo, *tsSvodReport, *tsFull, *tsFullAll, *tsByAbonents, *tsByAbonentsAndDirect,
        *tsByShortNumbers, *tsByOperator, *tsByRegion, *tsByOperAndReg, *tsByZonePC, *tsByZoneVTK,
        *tsByService, *tsByDay, *tsByDaysAndDirect, *tsByWeekDays, *tsByHours, *tsByDaysGraph;
    Platform::TAdvStringGrid *ASG_PhoneInfo, *ASG_Svod, *ASG_FULL, *ASG_FULL_ALL, *ASG_ByAbonents,
        *ASG_ByAbonentsAndDirect, *ASG_ByShortNumbers, *ASG_ByOperator, *ASG_ByRegion,
        *ASG_ByOperAndReg, *ASG_ByZonePC, *ASG_ByZoneVTK, *ASG_ByService, *ASG_ByDays,
        *ASG_ByDaysAndDirect, *ASG_ByWeekDays, *ASG_ByHours;
    // The thirteen drill-down panels with their splitters, in the order of the settings keys
    // (the short-number panel last; it has no key).
    struct TSubDetail {
        QSplitter *Splitter = nullptr;
        QWidget *Panel = nullptr;
        QString Key;
        int Height = 120;
    };
    std::array<TSubDetail, 13> SubDetails;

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
    bool StopCreateReport() const { return FStopCreateReport; }
    const QString &DetName() const { return FDetName; }

    // The fifteen report grids in the order of their width sections.
    QList<Platform::TAdvStringGrid *> ReportGrids() const;
    static QStringList ReportGridSections();

private:
    void FormCreate();
    void SaveSettings();
    void FillFullList(Platform::TAdvStringGrid &Grid);
    QString FullCellText(int Col, int Index) const;
    QWidget *AddPage(QWidget *&Sheet, const QString &Name);
    Platform::TAdvStringGrid *AddGridPage(QWidget *&Sheet, const QString &Name, int SubDetail = -1);

    TWindowContext FContext;
    TfrmPhoneDetail **FMySelf;
    Rtl::Currency FNDS_FAKTOR = Rtl::Currency(1);
    QStringList FPhoneNums;
    QString FDetName;
    QString FOnePhoneNum;
    QString FDateBegin, FDateEnd;
    bool FAddNDS = false;
    Classes::CalcPhoneSvod::TPhoneSvod *FPhoneSvod = nullptr;
    std::unique_ptr<Platform::TAdvStringGrid> FCustomDetailASG;
    std::unique_ptr<QStringList> NeedRecordSL;
    bool FStopCreateReport = false;
    bool FIsExportToExcel = false;
    double FCreateReportDateTime = 0;
    bool FReportShown = false;
    QString FDetailSql;
    QString FCountSql;
    QVariantList FDetailValues;
    std::unique_ptr<Classes::PhoneDetail::TPhoneDetailBuild> FBuild;
    std::unique_ptr<Platform::TADOQuery> ADOReestr;
    // The built row of each physical row of the full list, -1 for none.
    std::vector<int> FPhysToRow;
    int FListWidthDesign = 160;
};

} // namespace Korimo::Forms::PhoneDetail
