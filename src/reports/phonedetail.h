#pragma once

// The call-detail window "Детализация": the calls and charges of one phone, of a list of
// phones or of all phones over a period, with the phone-information and summary sheets, the
// full call list and thirteen groupings. A window shows one report for its whole life.

#include "core/iprogress.h"
#include "reports/phonedetailpagehost.h"
#include "reports/phonedetailreport.h"
#include "reports/phonedetailservices.h"
#include "shell/windowcontext.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QCloseEvent;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;

namespace Korimo::Forms::Dialogs::WarningBaseIsChanged {
class TWarningMessage;
}

namespace Korimo::Classes::CalcPhoneSvod {
class TPhoneSvod;
}

namespace Korimo::Forms::PhoneDetail {

class TClient139Page;
class TCustomer175Pages;
class TPhoneDetailDayChart;
class TPhoneDetailExport;
class TPhoneDetailFind;
class TPhoneDetailFullList;
class TPhoneDetailGridMenu;
class TPhoneDetailGridPage;
class TPhoneDetailGroupPages;
class TPhoneDetailSheets;

// The identity of the call-detail window's kind in the window table.
QString PhoneDetailWindowId();

class TfrmPhoneDetail : public QWidget, private TPhoneDetailPageHost {
    Q_OBJECT
public:
    // MySelf: the opener's variable that refers to this window, cleared when it is destroyed.
    explicit TfrmPhoneDetail(const TWindowContext &Context, QWidget *Owner = nullptr,
                             TfrmPhoneDetail **MySelf = nullptr,
                             TPhoneDetailServices Services = {});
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
    bool ReportShown() const { return FReportShown; }
    // The caption: "Детализация: " and the suffix.
    void SetCaptionSuffix(const QString &Suffix);

    // The report the window shows.
    TPhoneDetailReport &Report() { return FReport; }
    const TPhoneDetailReport &Report() const { return FReport; }

    // The pages and commands.
    TPhoneDetailSheets &PhoneSheets() const { return *FSheets; }
    TPhoneDetailFullList &FullList() const { return *FFullList; }
    TPhoneDetailGroupPages &GroupPages() const { return *FGroups; }
    TPhoneDetailDayChart &DayChart() const { return *FDayChart; }
    TPhoneDetailFind &FindBox() const { return *FFind; }
    TPhoneDetailGridMenu &GridMenu() const { return *FMenu; }
    TPhoneDetailExport &Export() const { return *FExport; }
    // The pages of client 175; only with that client number.
    TCustomer175Pages *Customer_175() const { return FCustomer175.get(); }
    // The page of client 139; only with that client number, once a report is shown.
    TClient139Page *Client139() const { return FClient139.get(); }
    // The page whose grid the search and the drawing mode act on; null for none.
    TPhoneDetailGridPage *ActivePage() const { return FActivePage; }

    // Widgets.
    QTabWidget *PageControlMain() const { return FPageControlMain; }
    QListWidget *lbDetails() const { return FlbDetails; }
    QLabel *lblPhoneNum() const { return FlblPhoneNum; }
    QLabel *lblNDS() const { return FlblNDS; }
    QLabel *lblZerroHided() const { return FlblZerroHided; }
    QPushButton *bnShowSotrudCard() const { return FbnShowSotrudCard; }
    QPushButton *bnExport() const { return FbnExport; }
    QToolButton *bnShowMarks() const { return FbnShowMarks; }
    QToolButton *bnHideZero() const { return FbnHideZero; }
    QToolButton *bnOnlyDigits() const { return FbnOnlyDigits; }
    QToolButton *bnOnlyGraph() const { return FbnOnlyGraph; }
    QToolButton *bnWideGraph() const { return FbnWideGraph; }
    QToolButton *bnTightGraph() const { return FbnTightGraph; }
    QTimer *TimerViewChangesInReestr() const { return FTimerViewChangesInReestr; }
    QWidget *tsByDaysGraph() const { return FtsByDaysGraph; }

    // Shows the tab sheet of the selected page-list item.
    void lbDetailsClick();
    // Zero-cost rows hidden (or shown again) on every page.
    void SetHideZero(bool Value);
    void bnHideZeroClick();
    // The watch over the directories: the notice once they changed after the build.
    void TimerViewChangesInReestrTimer();
    Dialogs::WarningBaseIsChanged::TWarningMessage *WarningMessageForm() const {
        return FWarningMessageForm;
    }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // While a build runs, closing stops it and the window goes once the build has returned.
    void closeEvent(QCloseEvent *event) override;

private:
    // The places of the client pages.
    QWidget &InsertPage(int Position, const QString &Name, const QString &Caption,
                        const QIcon &Icon) override;
    void InsertListItem(int Position, const QString &Text, QWidget *Page) override;
    void ShowListRow(int Row) override;
    const QWidget *CurrentPage() const override;
    TPhoneDetailPageHost &PageHost() { return *this; }

    // Wiring of the commands, from the constructor.
    void CreateCommands(QHBoxLayout &Tools);
    void WireGrids();
    void CreateView();
    // The main build into the full list and the group grids.
    void BuildDetail();
    // Runs a build of the report under the progress window and the build scope.
    void RunBuild(const std::function<void(Classes::Common::IProgress *)> &Build);
    std::unique_ptr<Classes::Common::IProgress>
    MakeProgress(const Classes::Common::TProgressStart &Start);
    // The directory change of one number in every list of the window.
    void ChangePhoneTypeInLists(const QString &PhoneNum10, const QString &PhoneType,
                                const QString &PhoneAlias);
    void PageControlMainChange();
    void bnShowMarksClick();
    int GetDrawCellMethod() const;
    void bnDrawCellMethodClick();
    void bnShowSotrudCardClick();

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

    TWindowContext FContext;
    TfrmPhoneDetail **FMySelf;
    TPhoneDetailServices FServices;
    TPhoneDetailReport FReport;

    QTabWidget *FPageControlMain = nullptr;
    QListWidget *FlbDetails = nullptr;
    QLabel *FlblPhoneNum = nullptr;
    QLabel *FlblNDS = nullptr;
    QLabel *FlblZerroHided = nullptr;
    QPushButton *FbnShowSotrudCard = nullptr;
    QPushButton *FbnExport = nullptr;
    QToolButton *FbnShowMarks = nullptr;
    QToolButton *FbnHideZero = nullptr;
    QToolButton *FbnOnlyDigits = nullptr;
    QToolButton *FbnOnlyGraph = nullptr;
    QToolButton *FbnWideGraph = nullptr;
    QToolButton *FbnTightGraph = nullptr;
    QTimer *FTimerViewChangesInReestr = nullptr;
    QWidget *FtsByDaysGraph = nullptr;

    TPhoneDetailDayChart *FDayChart = nullptr;
    TPhoneDetailSheets *FSheets = nullptr;
    TPhoneDetailFullList *FFullList = nullptr;
    TPhoneDetailGroupPages *FGroups = nullptr;
    TPhoneDetailFind *FFind = nullptr;
    TPhoneDetailGridMenu *FMenu = nullptr;
    std::unique_ptr<TPhoneDetailExport> FExport;
    std::unique_ptr<TCustomer175Pages> FCustomer175;
    std::unique_ptr<TClient139Page> FClient139;
    TPhoneDetailGridPage *FActivePage = nullptr;
    Dialogs::WarningBaseIsChanged::TWarningMessage *FWarningMessageForm = nullptr;
    int FBuildDepth = 0;
    bool FCloseWhenBuilt = false;
    bool FReportShown = false;
    bool FKeysActive = false;
    int FListWidthDesign = 160;
};

} // namespace Korimo::Forms::PhoneDetail
