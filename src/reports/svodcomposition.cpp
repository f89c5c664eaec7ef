/*
 * Builds the page widgets inside the given window, wires them together and runs a report build
 * through them. CreateReport brackets the build with the model's Begin and End and keeps the
 * header's commands disabled in between; CreateAllReports does the work, the table pages filling a
 * row per phone through callbacks while the progress window follows. The column filters come after
 * the rows, then the client correction, the day chart and the tab's labels, as each of these works
 * on finished rows.
 */
#include "reports/svodcomposition.h"

#include "analysis/svodbuild.h"
#include "core/settings.h"
#include "core/txexception.h"
#include "forms/flowlayout.h"
#include "forms/progress.h"
#include "reports/svodchartpages.h"
#include "reports/svodcostcorrection.h"
#include "reports/svodcustom.h"
#include "reports/svoddrawmodes.h"
#include "reports/svodfees.h"
#include "reports/svodfilters.h"
#include "reports/svodheader.h"
#include "reports/svodreportlist.h"
#include "shell/windowcontext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace Korimo::Forms::SvodReport {

using Classes::CalcPhoneSvod::TPhoneSvod;
using Classes::Exceptions::TxException;

// The order of creation matters: the header takes the buttons of the drawing modes, the charts and
// commands take the tables, and the navigation takes references to nearly all of them, so it comes
// near the end.
TSvodComposition::TSvodComposition(TSvodReport &Report, TSvodPageHost &Host, QWidget &Window,
                                   THooks Hooks)
    : FReport(Report), FHost(Host), FWindow(Window) {
    auto *root = new QHBoxLayout(&Window);
    FReportList = new TSvodReportList(&Window);
    auto *right = new QWidget(&Window);
    root->addWidget(FReportList);
    root->addWidget(right, 1);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);

    FDrawModes = new TSvodDrawModes(right);
    FHeader = new TSvodHeader(FDrawModes->Buttons(), right);
    rl->addWidget(FHeader);

    FPages = new QTabWidget(right);
    rl->addWidget(FPages, 1);
    FTablePage = new QWidget(FPages);
    FPages->addTab(FTablePage, QStringLiteral("Сводный отчет"));
    auto *tl = new QVBoxLayout(FTablePage);
    tl->setContentsMargins(0, 0, 0, 0);
    FTables = new TSvodTablePages(FReport, FTablePage);
    tl->addWidget(FTables);
    FCharts = new TSvodChartPages(FReport, *FTables, FPages, &Window);

    // FNavigation is read at the click, not now, so the connection may be made before the
    // navigation exists. The lambda holds this, so the composition has to live as long as the list
    // can be clicked.
    QObject::connect(FReportList, &QListWidget::itemClicked, &Window,
                     [this] { FNavigation->lbReportListClick(); });
    FCustomReports = new TSvodCustomReports(FReport, Host, FTables->Sheet(TSvodGridKind::Custom),
                                            FTables->CustomGrid());
    // They show the state of the active grid.
    FColumnFilters = new TSvodColumnFilters(FReport, *FTables, Host);
    FCheckedPhones = new TSvodCheckedPhones(FReport, *FTables, Host, std::move(Hooks.Checked));
    auto *commandBar = new QWidget(FTablePage);
    auto *commands = new Classes::Common::TFlowLayout(commandBar);
    for (QWidget *c : FColumnFilters->Controls() + FCheckedPhones->Buttons())
        commands->addWidget(c);
    tl->addWidget(commandBar);

    // The first page is chosen before currentChanged is connected below, so this choice does not
    // run the page-change handler.
    FPages->setCurrentIndex(0);
    FTables->ShowSheet(TSvodGridKind::Prostoy);
    Platform::TMemIniFile *ini = Host.Context().IniFile;
    FCharts->LoadSettings(ini);
    FDrawModes->LoadSettings(ini);
    FHeader->ClearRow();
    FReportList->LoadWidth(ini);

    FTables->BindPresentation(*FDrawModes);
    FNavigation = new TSvodNavigation(FReport, *FTables, *FCharts, *FHeader, *FReportList,
                                      *FCheckedPhones, Host, std::move(Hooks.Navigation));
    // Leaving the table page or showing a chart sheet redraws the charts.
    QTabWidget *pages = FPages;
    TSvodNavigation *navigation = FNavigation;
    // currentChanged arrives when the new page is already current, so the page being left has to
    // be remembered here. The holder is shared because the lambda is const and may be copied, and
    // QPointer turns null if the remembered page is destroyed.
    auto shownPage = std::make_shared<QPointer<QWidget>>(pages->currentWidget());
    QObject::connect(pages, &QTabWidget::currentChanged, &Window, [pages, navigation, shownPage] {
        QWidget *left = *shownPage;
        *shownPage = pages->currentWidget();
        // An exception must not pass out of a slot into Qt's event loop, so it is reported here.
        // The remembered page is already updated, so the next change still starts from the right
        // one.
        try {
            navigation->PageControlMainChanging(left, pages->currentWidget());
        } catch (const std::exception &e) {
            TxException::ApplicationException(navigation, e);
        }
    });
    TSvodFees::Install(FReport, *FTables, *FHeader, *FNavigation, Host);
}

void TSvodComposition::SaveSettings(Platform::TMemIniFile &Ini) const {
    FTables->SaveWidths(&Ini);
    FCharts->SaveSettings(&Ini);
    FDrawModes->SaveSettings(&Ini);
    FReportList->SaveWidth(&Ini);
}

void TSvodComposition::ShowTablePage() {
    FPages->setCurrentWidget(FTablePage);
}

void TSvodComposition::ShowSheet(QWidget &Sheet) {
    FPages->setCurrentWidget(&Sheet);
}

const QWidget *TSvodComposition::CurrentPage() const {
    return FPages->currentWidget();
}

// The click handler is called directly after filling, so the sheet shown follows the list's
// selection without a user's click.
void TSvodComposition::FillReportList() {
    FReportList->Fill(*FTables, *FCharts);
    FNavigation->lbReportListClick();
}

// Ended is called once on either path: after a failure its answer is ignored, since the exception
// leaves anyway; after success false ends the method at once.
QStringList TSvodComposition::CreateReport(const QString &DateBegin, const QString &DateEnd,
                                           TSvodStringList Departments, TSvodStringList ByPhones,
                                           TSvodStringList ByServTypes, bool AddNDS,
                                           int BaseCallsCount, const TSvodBuildHooks &Hooks) {
    FReport.Begin(DateBegin, DateEnd, std::move(Departments), std::move(ByPhones),
                  std::move(ByServTypes), AddNDS, BaseCallsCount);
    FHeader->SetCommandsEnabled(false);
    QStringList phones;
    // Commands are enabled and the model's report is ended before the hook runs, so the hook finds
    // the build closed. Without a hook the answer is true.
    const auto ended = [&] {
        FHeader->SetCommandsEnabled(true);
        FReport.End();
        return !Hooks.Ended || Hooks.Ended();
    };
    try {
        FillReportList();
        FReport.Clear();
        phones = CreateAllReports(Hooks);
        FTables->FocusActive();
    } catch (const std::exception &e) {
        ended();
        throw TxException(QStringLiteral("CreateReport: Ошибка при формировании сводных отчетов"),
                          {QStringLiteral("{C3E5A917-4B2D-4F8A-9E61-7D0B2A5C8F34}")}, e);
    }
    // After false the window is going, so no page or member may be touched below this line.
    if (!ended())
        return {};
    TSvodGridKind active;
    // The header shows column 1 of the current row, but only for a data row; on a caption or
    // footer row the text is cleared.
    if (FTables->ActiveKind(active)) {
        const int row = FTables->CurrentRow(active);
        FHeader->SetPhoneText(FTables->IsDataRow(active, row) ? FTables->CellAt(active, 1, row)
                                                              : QString());
    }
    // Runs after the build because it rewrites finished cells, and before the chart and labels are
    // refreshed.
    if (FReport.Settings().ClientNumber == 213)
        TSvodCostCorrection::ApplyClientCostCorrection(FReport, *FTables, FHost);
    // After each build: the day chart, then the tab's commands and labels.
    FCharts->CreateChartByDays();
    FNavigation->PageControlTablesChange();
    return phones;
}

// Chooses the phones, lays out the grids for them, fills one row per phone and then builds the
// filters. Both ways out close the progress window and clear FProgressForm.
QStringList TSvodComposition::CreateAllReports(const TSvodBuildHooks &Hooks) {
    using namespace Classes::CalcPhoneSvod;
    QStringList phones;
    bool prepared = false; // the grids are laid out for this report's phones
    Platform::TMemIniFile *ini = FHost.Context().IniFile;
    std::unique_ptr<Progress::TProgressForm> progress;
    try {
        FHeader->SetNdsCaption(FReport.NdsCaption());

        progress = std::make_unique<Progress::TProgressForm>(
            &FWindow, QStringLiteral("Формирование сводных отчетов"), QString(), FReport.StopFlag(),
            QStringLiteral("Остановить формирование отчета?"));
        // A borrowed pointer for ProgressForm(); the local progress owns the window, so the two
        // are reset together.
        FProgressForm = progress.get();

        TSvodBuildParams params = FReport.BuildParams();
        params.Progress = progress.get();
        // One choice for this build.
        bool asked = false;
        // Stays empty without a hook. Otherwise asked records whether the question was really put,
        // as the model decides whether to call it.
        std::function<bool()> ask;
        if (Hooks.AskOperatorTotals)
            ask = [&Hooks, &asked] {
                asked = true;
                return Hooks.AskOperatorTotals();
            };
        params.UseTotalPlataFromDetail = FReport.ChooseOperatorTotals(ask);
        if (asked) {
            // The answered question leaves the screen before the build holds the events: what
            // it covered is drawn again now.
            QCoreApplication::processEvents();
            FWindow.window()->repaint();
            progress->Window()->repaint();
        }

        QElapsedTimer shown;
        int n = 0;
        // The bar and the remaining time follow the calls read where their number is known.
        const qint64 calls = FReport.CallsToBuild();
        qint64 callsDone = 0;
        // The phone rows are written with the grids' painting suspended.
        std::optional<TSvodTablePages::TPaintPause> pause;
        // The first callback runs once the phones are chosen and sets n and the layout; the second
        // runs after each phone and relies on that n.
        phones = FTables->BuildChosen(
            params,
            [&](const QStringList &chosen) {
                n = int(chosen.size());
                FTables->Prepare(n, ini);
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
                if (Hooks.OnPhoneBuilt)
                    Hooks.OnPhoneBuilt(done - 1);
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
                FTables->Prepare(0, ini);
            } catch (const std::exception &) {
            }
        throw TxException(
            QStringLiteral("CreateAllReports: Ошибка при формировании сводных отчетов"),
            {QStringLiteral("{5A0E2C7B-91D4-4E3F-B8A6-2C9F7E1D0B53}")}, e);
    }
    return phones;
}

} // namespace Korimo::Forms::SvodReport
