#include "reports/svodreport.h"

#include "analysis/svodbuild.h"
#include "core/commonmethods.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/txexception.h"
#include "forms/flowlayout.h"
#include "forms/formmethods.h"
#include "forms/gridcells.h"
#include "forms/progress.h"
#include "platform/db/query.h"
#include "platform/grid/advstringgrid.h"
#include "platform/ini/memini.h"
#include "reports/svodchartpages.h"
#include "reports/svodchecked.h"
#include "reports/svodcostcorrection.h"
#include "reports/svodcustom.h"
#include "reports/svoddrawmodes.h"
#include "reports/svodfees.h"
#include "reports/svodfilters.h"
#include "reports/svodgrids.h"
#include "reports/svodheader.h"
#include "reports/svodnavigation.h"
#include "reports/svodpresentation.h"
#include "reports/svodreportlist.h"
#include "reports/svodtotals.h"
#include "reports/usetotalplataquestion.h"
#include "reports/warningmessage.h"
#include "storage/datbaseconnections.h"
#include "storage/tbase.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace Korimo::Forms::SvodReport {

using Classes::CalcPhoneSvod::TPhoneSvod;
using Classes::Common::CommonMethods;
using Classes::Common::FormMethods;
using Classes::Common::GridCells;
using Classes::Common::TSettings;
using Classes::Exceptions::TxException;

namespace {

const QString FormSection = QStringLiteral("SvodTable: Form");

} // namespace

TfrmSvodReport::TfrmSvodReport(const TWindowContext &Context, QWidget *Owner, QWidget **MySelf,
                               TSvodReportHooks Hooks)
    : QWidget(Owner), FContext(Context), FMySelf(MySelf), FHooks(std::move(Hooks)),
      FReport(Context.DM, Context.Base, Context.Settings) {
    if (FMySelf)
        *FMySelf = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Сводный отчет"));
    resize(1000, 640);

    auto *root = new QHBoxLayout(this);
    FReportList = new TSvodReportList(this);
    auto *right = new QWidget(this);
    root->addWidget(FReportList);
    root->addWidget(right, 1);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);

    FDrawModes = new TSvodDrawModes(right);
    FHeader = new TSvodHeader(FDrawModes->Buttons(), right);
    rl->addWidget(FHeader);

    FPageControlMain = new QTabWidget(right);
    rl->addWidget(FPageControlMain, 1);
    FtsTable = new QWidget(FPageControlMain);
    FPageControlMain->addTab(FtsTable, QStringLiteral("Сводный отчет"));
    auto *tl = new QVBoxLayout(FtsTable);
    tl->setContentsMargins(0, 0, 0, 0);
    FTables = new TSvodTablePages(FReport, FtsTable);
    tl->addWidget(FTables);
    FCharts = new TSvodChartPages(FReport, *FTables, FPageControlMain, this);

    FTimerViewChangesInReestr = new QTimer(this);
    FTimerViewChangesInReestr->setInterval(1000);
    connect(FTimerViewChangesInReestr, &QTimer::timeout, this,
            [this] { TimerViewChangesInReestrTimer(); });

    connect(FReportList, &QListWidget::itemClicked, this, [this] { lbReportListClick(); });
    FCustomReportsPage = new TSvodCustomReports(
        FReport, *this, FTables->Sheet(TSvodGridKind::Custom), FTables->CustomGrid());
    // They show the state of the active grid.
    FColumnFilters = new TSvodColumnFilters(FReport, *FTables, *this);
    FCheckedPhones = new TSvodCheckedPhones(FReport, *FTables, *this, FHooks.Checked);
    auto *commandBar = new QWidget(FtsTable);
    auto *commands = new Classes::Common::TFlowLayout(commandBar);
    for (QWidget *c : FColumnFilters->Controls() + FCheckedPhones->Buttons())
        commands->addWidget(c);
    tl->addWidget(commandBar);
    FormCreate();
    FTables->BindPresentation(*FDrawModes);
    FNavigation = new TSvodNavigation(FReport, *FTables, *FCharts, *FHeader, *FReportList,
                                      *FCheckedPhones, *this, FHooks.Navigation);
    // Leaving the table page or showing a chart sheet redraws the charts.
    auto shownPage = std::make_shared<QPointer<QWidget>>(FPageControlMain->currentWidget());
    connect(FPageControlMain, &QTabWidget::currentChanged, this, [this, shownPage] {
        QWidget *left = *shownPage;
        *shownPage = FPageControlMain->currentWidget();
        try {
            FNavigation->PageControlMainChanging(left, FPageControlMain->currentWidget());
        } catch (const std::exception &e) {
            TxException::ApplicationException(FNavigation, e);
        }
    });
    TSvodFees::Install(FReport, *FTables, *FHeader, *FNavigation, *this);
}

void TfrmSvodReport::FormCreate() {
    FPageControlMain->setCurrentIndex(0);
    FTables->ShowSheet(TSvodGridKind::Prostoy);
    Platform::TMemIniFile *ini = FContext.IniFile;
    FormMethods::LoadFormPosition(ini, this, FormSection);
    FCharts->LoadSettings(ini);
    FDrawModes->LoadSettings(ini);
    FHeader->ClearRow();
    if (FContext.Base)
        setWindowTitle(windowTitle() + QStringLiteral(": ") +
                       FContext.Base->CurrentDetailsCaption());
    FReportList->LoadWidth(ini);
}

TfrmSvodReport::~TfrmSvodReport() {
    Dialogs::WarningBaseIsChanged::StopBaseChangedWatch(FTimerViewChangesInReestr,
                                                        FWarningMessageForm);
    SaveSettings();
    FReport.Clear();
    if (FMySelf && *FMySelf == this)
        *FMySelf = nullptr;
}

void TfrmSvodReport::SaveSettings() {
    Platform::TMemIniFile *ini = FContext.IniFile;
    if (!ini)
        return;
    FormMethods::SaveFormPosition(ini, this, FormSection);
    FTables->SaveWidths(ini);
    FCharts->SaveSettings(ini);
    FDrawModes->SaveSettings(ini);
    FReportList->SaveWidth(ini);
}

QWidget *TfrmSvodReport::HostWindow() {
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub;
    return this;
}

void TfrmSvodReport::FreeWhenIdle() {
    // A window being replaced shows no notice any more.
    Dialogs::WarningBaseIsChanged::StopBaseChangedWatch(FTimerViewChangesInReestr,
                                                        FWarningMessageForm);
    if (!FReport.Creating()) {
        delete HostWindow();
        return;
    }
    FReport.Stop();
    FFreeWhenIdle = true;
    HostWindow()->hide();
}

void TfrmSvodReport::BeginWork() {
    if (FWorkDepth++ == 0)
        FWorkStopped = false;
}

void TfrmSvodReport::EndWork() {
    if (--FWorkDepth == 0 && FCloseWhenIdle) {
        FCloseWhenIdle = false;
        try {
            close();
        } catch (...) {
        }
    }
}

void TfrmSvodReport::ShowTablePage() {
    FPageControlMain->setCurrentWidget(FtsTable);
}

void TfrmSvodReport::ShowSheet(QWidget &Sheet) {
    FPageControlMain->setCurrentWidget(&Sheet);
}

const QWidget *TfrmSvodReport::CurrentPage() const {
    return FPageControlMain->currentWidget();
}

void TfrmSvodReport::closeEvent(QCloseEvent *event) {
    if (FWorkDepth > 0) {
        // The work is still on the stack: it stops, and the window closes once it returns.
        FWorkStopped = true;
        FCloseWhenIdle = true;
        event->ignore();
        return;
    }
    if (!FReport.Stopped()) {
        event->ignore();
        return;
    }
    if (FReport.Creating()) {
        // Stopped, but the build is still on the stack: the window goes when it returns.
        event->ignore();
        FreeWhenIdle();
        return;
    }
    Dialogs::WarningBaseIsChanged::StopBaseChangedWatch(FTimerViewChangesInReestr,
                                                        FWarningMessageForm);
    event->accept();
}

void TfrmSvodReport::FillReportList() {
    FReportList->Fill(*FTables, *FCharts);
    lbReportListClick();
}

void TfrmSvodReport::lbReportListClick() {
    FNavigation->lbReportListClick();
}

void TfrmSvodReport::CreateReport(const QString &DateBegin, const QString &DateEnd,
                                  TSharedStringList Departments, TSharedStringList ByPhones,
                                  TSharedStringList ByServTypes, bool AddNDS, int BaseCallsCount) {
    FReport.Begin(DateBegin, DateEnd, std::move(Departments), std::move(ByPhones),
                  std::move(ByServTypes), AddNDS, BaseCallsCount);
    FHeader->SetCommandsEnabled(false);
    QStringList phones;
    const auto cleanup = [&] {
        FHeader->SetCommandsEnabled(true);
        FReport.End();
        if (FFreeWhenIdle)
            HostWindow()->deleteLater();
        else
            FTimerViewChangesInReestr->start();
    };
    try {
        FillReportList();
        FReport.Clear();
        phones = CreateAllReports();
        FTables->FocusActive();
    } catch (const std::exception &e) {
        cleanup();
        throw TxException(QStringLiteral("CreateReport: Ошибка при формировании сводных отчетов"),
                          {QStringLiteral("{C3E5A917-4B2D-4F8A-9E61-7D0B2A5C8F34}")}, e);
    }
    cleanup();
    if (FFreeWhenIdle)
        return;
    TSvodGridKind active;
    if (FTables->ActiveKind(active)) {
        const int row = FTables->CurrentRow(active);
        FHeader->SetPhoneText(FTables->IsDataRow(active, row) ? FTables->CellAt(active, 1, row)
                                                              : QString());
    }
    if (FReport.Settings().ClientNumber == 213)
        TSvodCostCorrection::ApplyClientCostCorrection(FReport, *FTables, *this);
    // After each build: the day chart, then the tab's commands and labels.
    FCharts->CreateChartByDays();
    FNavigation->PageControlTablesChange();
    if (phones.size() == 1 && FReport.Settings().IfOnePhoneThenAutoDetail)
        FNavigation->ShowDetailForCurrentRow();
}

void TfrmSvodReport::TimerViewChangesInReestrTimer() {
    if (!FTimerViewChangesInReestr->isActive() ||
        !Dialogs::WarningBaseIsChanged::ReestrChangedAfter(FReport.CreateReportDateTime()))
        return;
    FTimerViewChangesInReestr->stop();
    Dialogs::WarningBaseIsChanged::ShowBaseChangedNotice(
        this, FWarningMessageForm,
        QStringLiteral("\r\nПроизошли изменения в базе данных.\r\nОтчет, возможно, стал НЕ "
                       "актуальным!\r\n"));
}

QStringList TfrmSvodReport::CreateAllReports() {
    using namespace Classes::CalcPhoneSvod;
    QStringList phones;
    bool prepared = false; // the grids are laid out for this report's phones
    std::unique_ptr<Progress::TProgressForm> progress;
    try {
        FHeader->SetNdsCaption(FReport.NdsCaption());

        progress = std::make_unique<Progress::TProgressForm>(
            this, QStringLiteral("Формирование сводных отчетов"), QString(), FReport.StopFlag(),
            QStringLiteral("Остановить формирование отчета?"));
        FProgressForm = progress.get();

        TSvodBuildParams params = FReport.BuildParams();
        params.Progress = progress.get();
        // One choice for this build.
        bool asked = false;
        std::function<bool()> ask;
        if (FHooks.AskOperatorTotals)
            ask = [this, &asked] {
                asked = true;
                return FHooks.AskOperatorTotals(FContext, *this);
            };
        params.UseTotalPlataFromDetail = FReport.ChooseOperatorTotals(ask);
        if (asked) {
            // The answered question leaves the screen before the build holds the events: what
            // it covered is drawn again now.
            QCoreApplication::processEvents();
            window()->repaint();
            progress->Window()->repaint();
        }

        QElapsedTimer shown;
        int n = 0;
        // The bar and the remaining time follow the calls read where their number is known.
        const qint64 calls = FReport.CallsToBuild();
        qint64 callsDone = 0;
        // The phone rows are written with the grids' painting suspended.
        std::optional<TSvodTablePages::TPaintPause> pause;
        phones = FTables->BuildChosen(
            params,
            [&](const QStringList &chosen) {
                n = int(chosen.size());
                FTables->Prepare(n, FContext.IniFile);
                prepared = true;
                pause.emplace(*FTables);
                // The rows are open and sorted by now: the time left follows the phones' work.
                progress->RestartEstimate();
            },
            [&](TPhoneSvod &s, int done) {
                callsDone += s.TotalCallsCount();
                // The window follows the phones a few times a second; the stop is read at each.
                if (done == n || !shown.isValid() || shown.elapsed() >= 100) {
                    progress->ProgressByWork(done, n, callsDone, calls, s.PhoneNum);
                    shown.start();
                }
                if (FHooks.OnPhoneBuilt)
                    FHooks.OnPhoneBuilt(FReport, done - 1);
            });

        progress->Progress(100, 100, QStringLiteral("Подготовка фильтров"),
                           QStringLiteral("Подготовка фильтров"));
        FColumnFilters->BuildColumnFilters();
        FTables->FitCaptionRows(TSvodGridKind::ServicesPhones);
        progress.reset();
        FProgressForm = nullptr;
    } catch (const std::exception &e) {
        progress.reset();
        FProgressForm = nullptr;
        // A build that failed before its phones were chosen leaves no rows of the report
        // before it (the report itself was cleared).
        if (!prepared)
            try {
                FTables->Prepare(0, FContext.IniFile);
            } catch (const std::exception &) {
            }
        throw TxException(
            QStringLiteral("CreateAllReports: Ошибка при формировании сводных отчетов"),
            {QStringLiteral("{5A0E2C7B-91D4-4E3F-B8A6-2C9F7E1D0B53}")}, e);
    }
    return phones;
}

} // namespace Korimo::Forms::SvodReport
