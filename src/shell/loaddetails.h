#pragma once

// The load window "Загрузка детализаций": runs a reader over operator files into a detail,
// opens loaded details and sets the filters of the summary report.

#include "import/iloader.h"
#include "import/loaderscollection.h"
#include "shell/recordreceiver.h"
#include "shell/reportservices.h"
#include "shell/windowcontext.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

namespace Korimo::Forms::LoadDetails {

// What the load window asks of the main window; every hook may be empty.
struct TLoadDetailsHost {
    // The caption of the chosen details; the main window shows BaseCaption + " - " + it.
    std::function<void(const QString &DetailsCaption)> SetDetailsCaption;
    // Makes the menu of the administrator tools visible.
    std::function<void()> ShowAdminTools;
    // Puts a new child window (a summary report) into the MDI area with a tab image; when
    // empty the window is shown on its own.
    std::function<void(QWidget *Window, int ImageIndex)> AddChildWindow;
};
TLoadDetailsHost &LoadDetailsHost();

class TfrmLoadDetails : public QWidget {
    Q_OBJECT
public:
    // Context: the base, data module, settings and settings file the window works with.
    // MySelf: the opener's field that holds this window, cleared on destruction. Loaders: the
    // reader table (every registered reader when empty).
    TfrmLoadDetails(QWidget *parent, const Korimo::Forms::TWindowContext &Context,
                    TfrmLoadDetails **MySelf = nullptr,
                    const QList<Korimo::Loaders::TLoadersCollection::TRegistration> &Loaders = {});
    ~TfrmLoadDetails() override;

    // The steady clock (milliseconds) of the time labels; empty: the process's own.
    void SetClock(std::function<qint64()> Clock);

    bool Processing() const { return FProcessing; }
    Korimo::Loaders::ILoaderPtr SelectedLoader() const;
    TRecordReceiver &Receiver() { return *FReceiver; }
    int BaseCallsCount() const { return FBaseCallsCount; }
    const Korimo::Forms::SvodReport::TSharedStringList &SvodByDepartments() const {
        return FSvodByDepartments;
    }
    const Korimo::Forms::SvodReport::TSharedStringList &SvodByPhones() const {
        return FSvodByPhones;
    }
    const Korimo::Forms::SvodReport::TSharedStringList &SvodByServTypes() const {
        return FSvodByServTypes;
    }
    QWidget *SvodReportForm() const { return FSvodReportForm; }

    // The handlers, public so that tests can drive them.
    void lbOperatorClick();
    void SelectLoaderByName(const QString &Name);
    void ResetLoadPanel();
    bool ChooseDetailFiles(QStringList &Files);
    void bnChooseAndLoadClick();
    void RunLoader(const QStringList &Files);
    void UpdateTimeLabels();
    static void FormatMillisecondsLabel(QLabel *Label, qint64 Milliseconds);
    // The box after a file from which the reader delivered nothing and said nothing.
    static QString NothingFoundText(const QString &FileName, const QString &LoaderName);
    // How a load ended: the file it was stopped in (0-based; -1: not stopped), the files whose
    // reader showed an error box, and the load-error text of an error a reader raised about
    // its file (the load ended there).
    struct TLoadEnd {
        int StoppedAt = -1;
        QStringList Failed;
        QString Raised;
    };
    const TLoadEnd &LastLoadEnd() const { return FLoadEnd; }
    // Known: the statistics a load gathered while writing (see TRecordReceiver); none reads
    // them from the chosen details.
    void ShowDetailStatistics(const QStringList &DetailNames,
                              const TDetailStatistics *Known = nullptr);
    void bnOpenDetailClick();
    void bnDepartmentClick();
    void bnPhonesClick();
    void bnAllDepartmentsClick();
    void bnServTypesClick();
    void bnServTypesAllClick();
    void rbPeriodClick();
    void bnCreateSvodReportClick();
    void stUniversal_LinkClick();
    // Runs a handler; its error goes to the error box.
    void Guard(const std::function<void()> &step);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Esc during a load presses the stop button (it asks first).
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *plMain;
    QGroupBox *gbLoadDetails;
    QListWidget *lbOperator;
    QListWidget *lbDetType;
    QPushButton *bnChooseAndLoad;
    QLabel *reChoosedDetails;
    QLabel *stUniversal1;
    QLabel *stUniversal2;
    QLabel *stUniversal_Link;
    QWidget *plLoadProcess;
    QLabel *lblDetailsCount;
    QLabel *lblCurrentPhone;
    QLabel *lblCallsCount;
    QLabel *lblTotalCost;
    QProgressBar *pbLoadProgress;
    QLabel *lblProgressPercent;
    QLabel *lblTimerSpend;
    QLabel *lblTimerLeft;

    QGroupBox *gbOpenDetail;
    QPushButton *bnOpenDetail;
    QWidget *plDetailInfo;
    QLabel *lblBaseDetail;
    QLabel *lblBasePhonesCount;
    QLabel *lblBaseCallsCount;
    QLabel *lblFirstCall;
    QLabel *lblLastCall;

    QGroupBox *gbSvodReport;
    QPushButton *stDepartmentsOrPhones;
    QPushButton *bnPhones;
    QPushButton *bnDepartment;
    QPushButton *bnAllDepartments;
    QPushButton *stServTypes;
    QPushButton *bnServTypes;
    QPushButton *bnServTypesAll;
    QRadioButton *rbAllPeriod;
    QRadioButton *rbChoosePeriod;
    QDateEdit *dtpPeriodStart;
    QDateEdit *dtpPeriodEnd;
    QLabel *lblPo;
    QLabel *lblNoAbonAndOtherPlata;
    QCheckBox *cbAddNDS;
    QPushButton *bnCreateSvodReport;

    QTimer *WorkTimer;

    std::function<qint64()> FClock;
    qint64 TickCount() const { return FClock(); }
    void BuildControls();
    void SetLoadButton(bool stop);
    // After a load, also after an error: priority, timer, the time labels and the buttons.
    void EndLoad();
    // After a stop or a failed file, or when a detail created for the load received nothing:
    // the one box that says what was kept. Removed: the detail was removed again; KeptEmpty:
    // it was created anew and stays empty.
    void ShowLoadEnd(const QStringList &Files, const QString &Detail, bool Removed, bool KeptEmpty);
    void UpdateReportButton();
    void SetPickerRange(const QDate &min, const QDate &max);
    Korimo::DataModules::DatBaseConnections::TfrmDM *DM() const;
    // The context's settings; the defaults without.
    const Korimo::Classes::Common::TSettings &Settings() const;

    TfrmLoadDetails **FMySelf;
    Korimo::Forms::TWindowContext FContext;
    Korimo::Classes::TBase *FBase;
    Korimo::DataModules::DatBaseConnections::TfrmDM *FDM;
    QPointer<QWidget> FSvodReportForm;
    bool FProcessing = false;
    int FBaseCallsCount = 0;
    qint64 FTimerStart = 0;
    int FTimerLeft_ProgressPosition = 0;
    qint64 FTimerLeft_PrevTimeSpend = 0;
    Korimo::Forms::SvodReport::TSharedStringList FSvodByDepartments;
    Korimo::Forms::SvodReport::TSharedStringList FSvodByPhones;
    Korimo::Forms::SvodReport::TSharedStringList FSvodByServTypes;
    std::unique_ptr<Korimo::Loaders::TLoadersCollection> FLoadersCollection;
    QList<Korimo::Loaders::ILoaderPtr> FShownLoaders;
    std::unique_ptr<TRecordReceiver> FReceiver;
    bool FPlaced = false;
    // The dialogs of the reader while it reads a file (see RunLoader), null between files.
    class TReaderDialogs;
    TReaderDialogs *FReaderDialogs = nullptr;
    TLoadEnd FLoadEnd;
};

} // namespace Korimo::Forms::LoadDetails
