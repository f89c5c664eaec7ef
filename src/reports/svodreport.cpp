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
#include "reports/svodchecked.h"
#include "reports/svodcostcorrection.h"
#include "reports/svodcustom.h"
#include "reports/svodfees.h"
#include "reports/svodfilters.h"
#include "reports/svodgrids.h"
#include "reports/svodnavigation.h"
#include "reports/svodpresentation.h"
#include "reports/svodtotals.h"
#include "reports/usetotalplataquestion.h"
#include "reports/warningmessage.h"
#include "storage/datbaseconnections.h"
#include "storage/tbase.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace Korimo::Forms::SvodReport {

using Classes::CalcPhoneSvod::TPhoneSvod;
using Classes::Common::CommonMethods;
using Classes::Common::FormMethods;
using Classes::Common::GridCells;
using Classes::Common::TSettings;
using Classes::Exceptions::TxException;
using Platform::TAdvStringGrid;

namespace {

const QString FormSection = QStringLiteral("SvodTable: Form");
const QString SvodSection = QStringLiteral("SvodReport");

QToolButton *SpeedButton(QWidget *parent, const QString &text, bool group = false) {
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setCheckable(true);
    b->setAutoExclusive(group);
    return b;
}

} // namespace

TfrmSvodReport::TfrmSvodReport(const TWindowContext &Context, QWidget *Owner, QWidget **MySelf)
    : QWidget(Owner), FContext(Context), FMySelf(MySelf),
      FReport(Context.DM, Context.Base, Context.Settings) {
    if (FMySelf)
        *FMySelf = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Сводный отчет"));
    resize(1000, 640);

    auto *root = new QHBoxLayout(this);
    lbReportList = new QListWidget(this);
    auto *right = new QWidget(this);
    root->addWidget(lbReportList);
    root->addWidget(right, 1);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);

    // The header: the labels of the current row, then the buttons; a row that does not fit
    // the window's width goes on in the next line, so no text widens the window.
    auto *header = new QWidget(right);
    header->setObjectName(QStringLiteral("plHeader"));
    auto *top = new Classes::Common::TFlowLayout(header);
    auto *labels = new QWidget(header);
    auto *ll = new QHBoxLayout(labels);
    ll->setContentsMargins(0, 0, 0, 0);
    lblNDS = new QLabel(labels);
    lblPhoneNum = new QLabel(labels);
    lblAlias = new QLabel(labels);
    for (QLabel *l : {lblNDS, lblPhoneNum, lblAlias}) {
        l->setMinimumWidth(1);
        ll->addWidget(l);
    }
    top->addWidget(labels);
    bnShowDetailByOnePhoneOrDep = new QPushButton(QStringLiteral("Детализация"), right);
    bnShowDetailByAllPhonesOrChecked =
        new QPushButton(QStringLiteral("Детализация по всем/отмеченным"), right);
    bnExportSvodReports = new QPushButton(QStringLiteral("Экспорт"), right);
    bnShowMarks = SpeedButton(right, QStringLiteral("Значения"));
    bnPhoneOrAlias = SpeedButton(right, QStringLiteral("Номера"));
    bnHideZeroByPhones = SpeedButton(right, QStringLiteral("Без нулей (телефоны)"));
    bnHideZeroByDays = SpeedButton(right, QStringLiteral("Без нулей (дни)"));
    bnOnlyGraph = SpeedButton(right, QStringLiteral("График"), true);
    bnWideGraph = SpeedButton(right, QStringLiteral("Широкий"), true);
    bnTightGraph = SpeedButton(right, QStringLiteral("Узкий"), true);
    bnOnlyDigits = SpeedButton(right, QStringLiteral("Цифры"), true);
    for (QWidget *w : {static_cast<QWidget *>(bnOnlyDigits), static_cast<QWidget *>(bnOnlyGraph),
                       static_cast<QWidget *>(bnWideGraph), static_cast<QWidget *>(bnTightGraph),
                       static_cast<QWidget *>(bnShowDetailByOnePhoneOrDep),
                       static_cast<QWidget *>(bnShowDetailByAllPhonesOrChecked),
                       static_cast<QWidget *>(bnExportSvodReports)})
        top->addWidget(w);
    rl->addWidget(header);

    PageControlMain = new QTabWidget(right);
    rl->addWidget(PageControlMain, 1);
    tsTable = new QWidget(PageControlMain);
    PageControlMain->addTab(tsTable, QStringLiteral("Сводный отчет"));
    auto *tl = new QVBoxLayout(tsTable);
    tl->setContentsMargins(0, 0, 0, 0);
    PageControlTables = new QTabWidget(tsTable);
    tl->addWidget(PageControlTables);
    const auto tab = [&](QWidget *&sheet, TAdvStringGrid *&grid, const QString &caption) {
        sheet = new QWidget(PageControlTables);
        auto *l = new QVBoxLayout(sheet);
        l->setContentsMargins(0, 0, 0, 0);
        grid = new TAdvStringGrid(sheet);
        l->addWidget(grid);
        PageControlTables->addTab(sheet, caption);
    };
    tab(tsPROSTOY, ASG_PROSTOY, QStringLiteral("Простой отчет"));
    tab(tsPOLNIY, ASG_POLNIY, QStringLiteral("Полный отчет"));
    tab(tsRouming, ASG_Rouming, QStringLiteral("Роуминг"));
    tab(tsByPhonesAndShortNumbers, ASG_ByPhonesAndShortNumbers,
        QStringLiteral("Короткие и сервисные номера"));
    tab(tsByOperAndReg, ASG_ByOperAndReg, QStringLiteral("По оператору и региону"));
    tab(tsByServices_Summar, ASG_ByServices_Summar, QStringLiteral("По сервисам (суммарный)"));
    tab(tsByServices_Phones, ASG_ByServices_Phones, QStringLiteral("По сервисам (телефоны)"));
    tab(tsByServices_Phones2, ASG_ByServices_Phones2, QStringLiteral("По сервисам (телефоны 2)"));
    tab(tsByMonth, ASG_ByMonth, QStringLiteral("По месяцам (без учета АП.)"));
    tab(tsWeekHour, ASG_WeekHour, QStringLiteral("По дням недели и времени суток"));
    tab(tsLimits, ASG_LIMITS, QStringLiteral("Лимиты"));
    tab(tsDEPARTMENT, ASG_DEPARTMENT, QStringLiteral("По подразделениям"));
    tab(tsCUSTOM, ASG_CUSTOM, QStringLiteral("Собственные отчеты"));
    tsGraphByPhones = new QWidget(PageControlMain);
    PageControlMain->addTab(tsGraphByPhones, QStringLiteral("График: Расход по телефонам"));
    tsGraphByDays = new QWidget(PageControlMain);
    PageControlMain->addTab(tsGraphByDays, QStringLiteral("График: Суммарный расход по дням"));
    // The chart pages' buttons; the charts themselves are drawn by the chart commands.
    // Their bars wrap as the header does.
    auto *gp = new QVBoxLayout(tsGraphByPhones);
    auto *gpBarHost = new QWidget(tsGraphByPhones);
    auto *gpBar = new Classes::Common::TFlowLayout(gpBarHost);
    for (QToolButton *b : {bnShowMarks, bnPhoneOrAlias, bnHideZeroByPhones})
        gpBar->addWidget(b);
    gp->addWidget(gpBarHost);
    gp->addStretch(1);
    auto *gd = new QVBoxLayout(tsGraphByDays);
    auto *gdBarHost = new QWidget(tsGraphByDays);
    auto *gdBar = new Classes::Common::TFlowLayout(gdBarHost);
    gdBar->addWidget(bnHideZeroByDays);
    gd->addWidget(gdBarHost);
    gd->addStretch(1);

    TimerViewChangesInReestr = new QTimer(this);
    TimerViewChangesInReestr->setInterval(1000);
    connect(TimerViewChangesInReestr, &QTimer::timeout, this,
            [this] { TimerViewChangesInReestrTimer(); });

    connect(lbReportList, &QListWidget::itemClicked, this, [this] { lbReportListClick(); });
    connect(PageControlTables, &QTabWidget::currentChanged, this, [this](int) {
        FActiveASG = PageControlTables->currentWidget()
                         ? PageControlTables->currentWidget()->findChild<TAdvStringGrid *>()
                         : nullptr;
    });
    CustomReportsPage = new TSvodCustomReports(*this, tsCUSTOM, ASG_CUSTOM);
    // After the active grid follows the tab: they show the state of the active grid.
    ColumnFilters = new TSvodColumnFilters(*this);
    CheckedPhones = new TSvodCheckedPhones(*this);
    auto *commandBar = new QWidget(tsTable);
    auto *commands = new Classes::Common::TFlowLayout(commandBar);
    commands->addWidget(ColumnFilters->lblTableFiltered);
    commands->addWidget(ColumnFilters->bnClearFilters);
    commands->addWidget(CheckedPhones->bnCheckedInSotrud);
    commands->addWidget(CheckedPhones->bnExportCheckedDetails);
    tl->addWidget(commandBar);
    FormCreate();
    Navigation = new TSvodNavigation(*this);
    TSvodFees::Install(*this);
}

void TfrmSvodReport::FormCreate() {
    PageControlMain->setCurrentIndex(0);
    PageControlTables->setCurrentIndex(0);
    FActiveASG = ASG_PROSTOY;
    Platform::TMemIniFile *ini = FContext.IniFile;
    FormMethods::LoadFormPosition(ini, this, FormSection);
    const auto readBool = [&](const QString &section, const QString &key, bool def) {
        return ini ? ini->ReadBool(section, key, def) : def;
    };
    bnShowMarks->setChecked(
        readBool(QStringLiteral("Phone Detail"), QStringLiteral("ShowMarks"), true));
    bnPhoneOrAlias->setChecked(readBool(SvodSection, QStringLiteral("GraphByPhones_Phones"), true));
    bnHideZeroByPhones->setChecked(
        readBool(SvodSection, QStringLiteral("HideZeroByPhones"), false));
    bnHideZeroByDays->setChecked(readBool(SvodSection, QStringLiteral("HideZeroByDays"), false));
    const QString method = ini ? ini->ReadString(SvodSection, QStringLiteral("DrawCellMethod"),
                                                 QStringLiteral("OnlyDigits"))
                               : QStringLiteral("OnlyDigits");
    if (method == QLatin1String("OnlyGraph"))
        bnOnlyGraph->setChecked(true);
    else if (method == QLatin1String("WideGraph"))
        bnWideGraph->setChecked(true);
    else if (method == QLatin1String("TightGraph"))
        bnTightGraph->setChecked(true);
    else
        bnOnlyDigits->setChecked(true);
    lblPhoneNum->clear();
    lblAlias->clear();
    if (FContext.Base)
        setWindowTitle(windowTitle() + QStringLiteral(": ") +
                       FContext.Base->CurrentDetailsCaption());
    const int listWidth =
        ini ? ini->ReadInteger(SvodSection, QStringLiteral("List Width"), 200) : 200;
    lbReportList->setMinimumWidth(0);
    lbReportList->setFixedWidth(listWidth <= 1 ? 200 : listWidth);
}

TfrmSvodReport::~TfrmSvodReport() {
    delete FWarningMessageForm;
    SaveSettings();
    FReport.Clear();
    if (FMySelf && *FMySelf == this)
        *FMySelf = nullptr;
}

QList<QPair<TAdvStringGrid *, QString>> TfrmSvodReport::WidthSections() const {
    const auto s = [](const char *name) { return QString::fromUtf8(name); };
    return {{ASG_PROSTOY, s("SvodTable: Простой")},
            {ASG_POLNIY, s("SvodTable: Полный")},
            {ASG_Rouming, s("SvodTable: Роуминг")},
            {ASG_ByServices_Summar, s("SvodTable: По сервисам (суммарный)")},
            {ASG_ByOperAndReg, s("SvodTable: По оператору и региону")},
            {ASG_ByServices_Phones, s("SvodTable: По сервисам (телефоны) 1")},
            {ASG_ByServices_Phones2, s("SvodTable: По сервисам (телефоны) 2")},
            {ASG_ByPhonesAndShortNumbers, s("SvodTable: По телефонам и коротким номерам")},
            {ASG_ByMonth, s("SvodTable: По месяцам")},
            {ASG_WeekHour, s("SvodTable: По дням недели и времени суток")},
            {ASG_LIMITS, s("SvodTable: Лимиты")},
            {ASG_DEPARTMENT, s("SvodTable: Департаменты")}};
}

void TfrmSvodReport::SaveSettings() {
    Platform::TMemIniFile *ini = FContext.IniFile;
    if (!ini)
        return;
    FormMethods::SaveFormPosition(ini, this, FormSection);
    for (const auto &[grid, section] : WidthSections())
        FormMethods::SaveColWidth(ini, grid, section);
    ini->WriteBool(QStringLiteral("Phone Detail"), QStringLiteral("ShowMarks"),
                   bnShowMarks->isChecked());
    ini->WriteBool(SvodSection, QStringLiteral("GraphByPhones_Phones"),
                   bnPhoneOrAlias->isChecked());
    ini->WriteBool(SvodSection, QStringLiteral("HideZeroByPhones"),
                   bnHideZeroByPhones->isChecked());
    ini->WriteBool(SvodSection, QStringLiteral("HideZeroByDays"), bnHideZeroByDays->isChecked());
    QString method = QStringLiteral("OnlyDigits");
    if (bnOnlyGraph->isChecked())
        method = QStringLiteral("OnlyGraph");
    else if (bnWideGraph->isChecked())
        method = QStringLiteral("WideGraph");
    else if (bnTightGraph->isChecked())
        method = QStringLiteral("TightGraph");
    ini->WriteString(SvodSection, QStringLiteral("DrawCellMethod"), method);
    ini->WriteInteger(SvodSection, QStringLiteral("List Width"),
                      FormMethods::ListWidthToSave(lbReportList));
}

QWidget *TfrmSvodReport::HostWindow() {
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub;
    return this;
}

void TfrmSvodReport::FreeWhenIdle() {
    if (!FReport.Creating()) {
        delete HostWindow();
        return;
    }
    FReport.Stop();
    FFreeWhenIdle = true;
    HostWindow()->hide();
}

TfrmSvodReport::TWorkScope::TWorkScope(TfrmSvodReport &Window) : W(Window) {
    if (W.FWorkDepth++ == 0)
        W.FWorkStopped = false;
}

TfrmSvodReport::TWorkScope::~TWorkScope() {
    if (--W.FWorkDepth == 0 && W.FCloseWhenIdle) {
        W.FCloseWhenIdle = false;
        try {
            W.close();
        } catch (...) {
        }
    }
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
    event->accept();
}

void TfrmSvodReport::FillReportList() {
    lbReportList->clear();
    const QList<QPair<const char *, QWidget *>> items = {
        {"Простой сводный отчет", tsPROSTOY},
        {"Полный сводный отчет", tsPOLNIY},
        {"Роуминг", tsRouming},
        {"", nullptr},
        {"Короткие и сервисные номера", tsByPhonesAndShortNumbers},
        {"По оператору и региону", tsByOperAndReg},
        {"", nullptr},
        {"По сервисам: суммарный", tsByServices_Summar},
        {"По сервисам: телефоны (вар.1)", tsByServices_Phones},
        {"По сервисам: телефоны (вар.2)", tsByServices_Phones2},
        {"", nullptr},
        {"По месяцам (без учета АП.)", tsByMonth},
        {"По дням недели и времени суток", tsWeekHour},
        {"", nullptr},
        {"Лимиты", tsLimits},
        {"", nullptr},
        {"По подразделениям", tsDEPARTMENT},
        {"", nullptr},
        {"График: Расход по телефонам", tsGraphByPhones},
        {"График: Расход по дням", tsGraphByDays},
        {"", nullptr}};
    for (const auto &[text, sheet] : items) {
        auto *item = new QListWidgetItem(QString::fromUtf8(text), lbReportList);
        if (sheet)
            item->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject *>(sheet)));
        else
            item->setFlags(Qt::NoItemFlags);
    }
    FormMethods::FitListWidth(lbReportList);
    lbReportList->setCurrentRow(0);
    lbReportListClick();
}

void TfrmSvodReport::lbReportListClick() {
    Navigation->lbReportListClick();
}

bool TfrmSvodReport::OperatorTotalsQuestion(TfrmSvodReport &Window) {
    Dialogs::UseTotalPlataQuestion::TfrmUseTotalPlataQuestion question(Window.Context(), &Window);
    return question.Execute();
}

void TfrmSvodReport::CreateReport(const QString &DateBegin, const QString &DateEnd,
                                  TSharedStringList Departments, TSharedStringList ByPhones,
                                  TSharedStringList ByServTypes, bool AddNDS, int BaseCallsCount) {
    FReport.Begin(DateBegin, DateEnd, std::move(Departments), std::move(ByPhones),
                  std::move(ByServTypes), AddNDS, BaseCallsCount);
    bnShowDetailByOnePhoneOrDep->setEnabled(false);
    bnShowDetailByAllPhonesOrChecked->setEnabled(false);
    bnExportSvodReports->setEnabled(false);
    QStringList phones;
    const auto cleanup = [&] {
        bnShowDetailByOnePhoneOrDep->setEnabled(true);
        bnShowDetailByAllPhonesOrChecked->setEnabled(true);
        bnExportSvodReports->setEnabled(true);
        FReport.End();
        TimerViewChangesInReestr->start();
        if (FFreeWhenIdle)
            HostWindow()->deleteLater();
    };
    try {
        FillReportList();
        phones = FReport.ChoosePhones();
        FReport.Clear();
        CreateAllReports(phones, FReport.AddNDS());
        if (FActiveASG)
            FActiveASG->setFocus();
    } catch (const std::exception &e) {
        cleanup();
        throw TxException(QStringLiteral("CreateReport: Ошибка при формировании сводных отчетов"),
                          {QStringLiteral("{C3E5A917-4B2D-4F8A-9E61-7D0B2A5C8F34}")}, e);
    }
    cleanup();
    if (FFreeWhenIdle)
        return;
    if (FActiveASG) {
        const int row = FActiveASG->Row();
        lblPhoneNum->setText(row >= FActiveASG->FixedRows() &&
                                     row < FActiveASG->RowCount() - FActiveASG->FixedFooters()
                                 ? FActiveASG->Cells(1, row)
                                 : QString());
    }
    if (Classes::Common::TSettings::Current().ClientNumber == 213)
        TSvodCostCorrection::ApplyClientCostCorrection(*this);
    // After each build: the day chart, then the tab's commands and labels.
    Navigation->CreateChartByDays();
    Navigation->PageControlTablesChange();
    if (phones.size() == 1 && FReport.Settings().IfOnePhoneThenAutoDetail)
        Navigation->ShowDetailForCurrentRow();
}

void TfrmSvodReport::TimerViewChangesInReestrTimer() {
    if (!TimerViewChangesInReestr->isActive() ||
        !Dialogs::WarningBaseIsChanged::ReestrChangedAfter(FReport.CreateReportDateTime()))
        return;
    TimerViewChangesInReestr->stop();
    Dialogs::WarningBaseIsChanged::ShowBaseChangedNotice(
        this, FWarningMessageForm,
        QStringLiteral("\r\nПроизошли изменения в базе данных.\r\nОтчет, возможно, стал НЕ "
                       "актуальным!\r\n"));
}

void TfrmSvodReport::PrepareTotalsTables() {
    TSvodTotals::PrepareOperAndRegGrid(*ASG_ByOperAndReg);
    TSvodTotals::PrepareServicesSummaryGrid(*ASG_ByServices_Summar);
    TSvodTotals::PrepareServicesByPhone2Grid(*ASG_ByServices_Phones2, 0);
    TSvodTotals::PrepareShortNumbersGrid(*ASG_ByPhonesAndShortNumbers, 0);
    TSvodTotals::PrepareDepartmentGrid(*ASG_DEPARTMENT);
    for (TAdvStringGrid *g : {ASG_PROSTOY, ASG_POLNIY, ASG_Rouming, ASG_ByServices_Phones,
                              ASG_ByMonth, ASG_WeekHour, ASG_LIMITS})
        TSvodPresentation::ApplySortStyles(*g, TSvodPresentation::KindOf(*this, g));
}

void TfrmSvodReport::FillTotalsTables(const TPhoneSvod &Total) {
    TSvodTotals::FillOperAndRegTable(*ASG_ByOperAndReg, TOTAL_ROW, Total);
    TSvodTotals::FillServicesSummaryTable(*ASG_ByServices_Summar, PhoneSvods());
    TSvodTotals::FillServicesByPhone2Table(*ASG_ByServices_Phones2, PhoneSvods());
    TSvodTotals::FillShortNumbersTable(*ASG_ByPhonesAndShortNumbers, PhoneSvods());
    TSvodTotals::FillDepartmentTable(*ASG_DEPARTMENT, PhoneSvods(), DepSvods());
    // The sort styles of the month grid follow its month columns.
    TSvodPresentation::ApplySortStyles(*ASG_ByMonth, TSvodGridKind::ByMonth);
}

void TfrmSvodReport::CreateAllReports(const QStringList &Phones, bool AddNDS) {
    using namespace Classes::CalcPhoneSvod;
    const int n = int(Phones.size());
    std::unique_ptr<Progress::TProgressForm> progress;
    try {
        lblNDS->setText(FReport.NdsCaption());
        TSvodGrids::PrepareProstoyGrid(*ASG_PROSTOY, n);
        TSvodGrids::PreparePolniyGrid(*ASG_POLNIY, n);
        TSvodGrids::PrepareRoumingGrid(*ASG_Rouming, n);
        TSvodGrids::PrepareServicesByPhoneGrid(*ASG_ByServices_Phones, n);
        TSvodGrids::PrepareByMonthGrid(*ASG_ByMonth, n);
        TSvodGrids::PrepareWeekHourGrid(*ASG_WeekHour, n);
        TSvodGrids::PrepareLimitsGrid(*ASG_LIMITS, n);
        PrepareTotalsTables();
        for (const auto &[grid, section] : WidthSections())
            FormMethods::LoadColWidth(FContext.IniFile, grid, section, 45);
        const TSettings &settings = FReport.Settings();
        if (settings.FixPhoneSotrud)
            for (TAdvStringGrid *g : {ASG_PROSTOY, ASG_POLNIY, ASG_Rouming, ASG_ByServices_Phones,
                                      ASG_ByServices_Phones2, ASG_ByPhonesAndShortNumbers,
                                      ASG_ByMonth, ASG_WeekHour, ASG_LIMITS})
                if (g->ColCount() >= 3)
                    g->SetFixedCols(3);

        progress = std::make_unique<Progress::TProgressForm>(
            this, QStringLiteral("Формирование сводных отчетов"), QString(), FReport.StopFlag(),
            QStringLiteral("Остановить формирование отчета?"));
        FProgressForm = progress.get();

        TSvodBuildParams params = FReport.BuildParams();
        params.NDS_FACTOR = AddNDS ? Rtl::Currency::FromRaw(11800) : Rtl::Currency(1);
        params.Progress = progress.get();
        // One program-wide choice for this build.
        Korimo::UseOperatorTotals = FReport.DecideOperatorTotals(
            AskOperatorTotals ? std::function<bool()>([this] { return AskOperatorTotals(*this); })
                              : std::function<bool()>());
        params.UseTotalPlataFromDetail = Korimo::UseOperatorTotals;
        const bool after60 = settings.RoundMinutes == Classes::Common::TRoundMinutes::After60;

        QElapsedTimer shown;
        // The phone rows are written with the grids' painting suspended; the widths loaded
        // above are kept by the grids through it.
        const QList<TAdvStringGrid *> phoneGrids = {
            ASG_PROSTOY, ASG_POLNIY,   ASG_Rouming, ASG_ByServices_Phones,
            ASG_ByMonth, ASG_WeekHour, ASG_LIMITS};
        for (TAdvStringGrid *g : phoneGrids) {
            for (int c = 0; c < g->ColCount(); ++c)
                g->SetColWidths(c, g->columnWidth(c));
            g->BeginUpdate();
        }
        struct TResume {
            const QList<TAdvStringGrid *> &Grids;
            ~TResume() {
                for (TAdvStringGrid *g : Grids)
                    g->EndUpdate();
            }
        } resume{phoneGrids};
        FReport.Build(Phones, params, [&](TPhoneSvod &s, int i, int done) {
            // The window follows the phones a few times a second; the stop is read at each.
            if (done == n || !shown.isValid() || shown.elapsed() >= 100) {
                progress->Progress(done, n, s.PhoneNum);
                shown.start();
            }
            if (i >= 0) {
                TSvodGrids::FillProstoyRow(*ASG_PROSTOY, i, s);
                TSvodGrids::FillPolniyRow(*ASG_POLNIY, i, s, after60);
                TSvodGrids::FillRoumingRow(*ASG_Rouming, i, s);
                TSvodGrids::FillServicesByPhoneRow(*ASG_ByServices_Phones, i, s);
                TSvodGrids::FillByMonthRow(*ASG_ByMonth, i, s);
                TSvodGrids::FillWeekHourRow(*ASG_WeekHour, i, s);
                TSvodGrids::FillLimitsRow(*ASG_LIMITS, i, s);
            }
            if (OnPhoneBuilt)
                OnPhoneBuilt(*this, done - 1);
            return true;
        });

        const TPhoneSvod &total = *FReport.Total();
        TSvodGrids::FillProstoyRow(*ASG_PROSTOY, TOTAL_ROW, total);
        TSvodGrids::FillPolniyRow(*ASG_POLNIY, TOTAL_ROW, total, after60);
        TSvodGrids::FillRoumingRow(*ASG_Rouming, TOTAL_ROW, total);
        TSvodGrids::FillServicesByPhoneRow(*ASG_ByServices_Phones, TOTAL_ROW, total);
        TSvodGrids::FillByMonthRow(*ASG_ByMonth, TOTAL_ROW, total);
        TSvodGrids::FillWeekHourRow(*ASG_WeekHour, TOTAL_ROW, total);
        TSvodGrids::FillLimitsRow(*ASG_LIMITS, TOTAL_ROW, total);
        FillTotalsTables(total);

        const auto percents = [](TAdvStringGrid *g, int from, int to) {
            for (int c = from; c <= to && c < g->ColCount(); ++c)
                GridCells::FillPercentValues(*g, c);
        };
        percents(ASG_PROSTOY, 6, 21);
        percents(ASG_POLNIY, 7, 54);
        percents(ASG_Rouming, 8, 19);
        if (ASG_ByMonth->ColCount() > 4)
            percents(ASG_ByMonth, 4, ASG_ByMonth->ColCount() - 1);
        if (ASG_ByServices_Phones->ColCount() > 4)
            percents(ASG_ByServices_Phones, 4, ASG_ByServices_Phones->ColCount() - 1);
        percents(ASG_WeekHour, 3, 38);
        percents(ASG_DEPARTMENT, 2, 15);

        progress->Progress(100, 100, QStringLiteral("Подготовка фильтров"),
                           QStringLiteral("Подготовка фильтров"));
        ColumnFilters->BuildColumnFilters();
        for (int r = 1; r < ASG_ByServices_Phones->FixedRows(); ++r)
            ASG_ByServices_Phones->AutoSizeRow(r);
        progress.reset();
        FProgressForm = nullptr;
    } catch (const std::exception &e) {
        progress.reset();
        FProgressForm = nullptr;
        throw TxException(
            QStringLiteral("CreateAllReports: Ошибка при формировании сводных отчетов"),
            {QStringLiteral("{5A0E2C7B-91D4-4E3F-B8A6-2C9F7E1D0B53}")}, e);
    }
}

} // namespace Korimo::Forms::SvodReport
