#include "svodstand_kit.h"

#include "core/globals.h"
#include "reports/svodchartpages.h"
#include "reports/svodcustom.h"
#include "reports/svoddrawmodes.h"
#include "reports/svodfees.h"
#include "reports/svodfilters.h"
#include "reports/svodheader.h"
#include "reports/svodreportlist.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

namespace SvodStandKit {

TStand::TStand(const Korimo::Forms::TWindowContext &Context, THooks Hooks)
    : FContext(Context), FReport(Context.DM, Context.Base, Context.Settings) {
    resize(1000, 640);
    auto *root = new QHBoxLayout(this);
    FReportList = new TSvodReportList(this);
    root->addWidget(FReportList);
    auto *right = new QWidget(this);
    root->addWidget(right, 1);
    auto *rl = new QVBoxLayout(right);
    FDrawModes = new TSvodDrawModes(right);
    FHeader = new TSvodHeader(FDrawModes->Buttons(), right);
    rl->addWidget(FHeader);
    FPages = new QTabWidget(right);
    rl->addWidget(FPages, 1);
    FTablePage = new QWidget(FPages);
    FPages->addTab(FTablePage, QStringLiteral("Сводный отчет"));
    auto *tl = new QVBoxLayout(FTablePage);
    FTables = new TSvodTablePages(FReport, FTablePage);
    tl->addWidget(FTables);
    FCharts = new TSvodChartPages(FReport, *FTables, FPages, this);

    FCustomReports = new TSvodCustomReports(FReport, *this, FTables->Sheet(TSvodGridKind::Custom),
                                            FTables->CustomGrid());
    FColumnFilters = new TSvodColumnFilters(FReport, *FTables, *this);
    FCheckedPhones = new TSvodCheckedPhones(FReport, *FTables, *this, std::move(Hooks.Checked));
    FPages->setCurrentIndex(0);
    FTables->ShowSheet(TSvodGridKind::Prostoy);
    FHeader->ClearRow();
    FTables->BindPresentation(*FDrawModes);
    FNavigation = new TSvodNavigation(FReport, *FTables, *FCharts, *FHeader, *FReportList,
                                      *FCheckedPhones, *this, std::move(Hooks.Navigation));
    auto shown = std::make_shared<QPointer<QWidget>>(FPages->currentWidget());
    connect(FPages, &QTabWidget::currentChanged, this, [this, shown] {
        QWidget *left = *shown;
        *shown = FPages->currentWidget();
        FNavigation->PageControlMainChanging(left, FPages->currentWidget());
    });
    TSvodFees::Install(FReport, *FTables, *FHeader, *FNavigation, *this);
}

TStand::~TStand() {
    FReport.Clear();
}

void TStand::CreateReport(const QString &DateBegin, const QString &DateEnd,
                          TSvodStringList Departments, TSvodStringList ByPhones,
                          TSvodStringList ByServTypes, bool AddNDS, int BaseCallsCount) {
    FReport.Begin(DateBegin, DateEnd, std::move(Departments), std::move(ByPhones),
                  std::move(ByServTypes), AddNDS, BaseCallsCount);
    FReportList->Fill(*FTables, *FCharts);
    FNavigation->lbReportListClick();
    FReport.Clear();
    FHeader->SetNdsCaption(FReport.NdsCaption());
    Korimo::Classes::CalcPhoneSvod::TSvodBuildParams params = FReport.BuildParams();
    params.NDS_FACTOR = AddNDS ? Rtl::Currency::FromRaw(11800) : Rtl::Currency(1);
    params.UseTotalPlataFromDetail = FReport.ChooseOperatorTotals({});
    {
        std::optional<TSvodTablePages::TPaintPause> pause;
        FTables->BuildChosen(params, [&](const QStringList &chosen) {
            FTables->Prepare(int(chosen.size()), FContext.IniFile);
            pause.emplace(*FTables);
        });
        FColumnFilters->BuildColumnFilters();
        FTables->FitCaptionRows(TSvodGridKind::ServicesPhones);
    }
    FTables->FocusActive();
    FReport.End();
    TSvodGridKind active;
    if (FTables->ActiveKind(active)) {
        const int row = FTables->CurrentRow(active);
        FHeader->SetPhoneText(FTables->IsDataRow(active, row) ? FTables->CellAt(active, 1, row)
                                                              : QString());
    }
    FCharts->CreateChartByDays();
    FNavigation->PageControlTablesChange();
}

void TStand::ShowTablePage() {
    FPages->setCurrentWidget(FTablePage);
}

void TStand::ShowSheet(QWidget &Sheet) {
    FPages->setCurrentWidget(&Sheet);
}

const QWidget *TStand::CurrentPage() const {
    return FPages->currentWidget();
}

void TStand::BeginWork() {
    if (FWorkDepth++ == 0)
        FWorkStopped = false;
}

void TStand::EndWork() {
    --FWorkDepth;
}

} // namespace SvodStandKit
