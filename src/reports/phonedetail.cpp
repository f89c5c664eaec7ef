#include "reports/phonedetail.h"

#include "analysis/phonesvod.h"
#include "analysis/svodbuild.h"
#include "core/commonmethods.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/txexception.h"
#include "forms/formmethods.h"
#include "forms/gridcells.h"
#include "forms/progress.h"
#include "platform/db/connection.h"
#include "platform/db/forwardcursor.h"
#include "platform/db/query.h"
#include "platform/grid/advstringgrid.h"
#include "platform/ini/memini.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"
#include "reports/client139.h"
#include "reports/client175pages.h"
#include "reports/phonedetaildaychart.h"
#include "reports/phonedetailfind.h"
#include "reports/phonedetailfulllist.h"
#include "reports/phonedetailgrouppages.h"
#include "reports/phonedetailgroups.h"
#include "reports/phonedetailsheets.h"
#include "reports/warningmessage.h"
#include "storage/datbaseconnections.h"
#include "storage/storagevalues.h"
#include "storage/tbase.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Outside any namespace, as the resource macro needs.
static void InitPhoneDetailResources() {
    Q_INIT_RESOURCE(phonedetail);
}

namespace Korimo::Forms::PhoneDetail {

using Classes::CalcPhoneSvod::TPhoneSvod;
using Classes::Common::CommonMethods;
using Classes::Common::FormMethods;
using Classes::Common::GridCells;
using Classes::PhoneDetail::TDetailRow;
using Classes::PhoneDetail::TPhoneDetailBuild;
using Classes::PhoneDetail::TRecordKind;
namespace PD = Classes::PhoneDetail;
using Korimo::Classes::Exceptions::TxException;
using Rtl::Currency;

namespace {

const QString Section = QStringLiteral("Phone Detail");

} // namespace

QString PhoneDetailWindowId() {
    return QStringLiteral("PhoneDetail");
}

TfrmPhoneDetail::TfrmPhoneDetail(const TWindowContext &Context, QWidget *Owner,
                                 TfrmPhoneDetail **MySelf)
    : QWidget(Owner), FContext(Context), FMySelf(MySelf), FReport(Context.DM, Context.Base) {
    InitPhoneDetailResources();
    setAttribute(Qt::WA_DeleteOnClose);
    ProgressFactory = [this](const Classes::Common::TProgressStart &s) {
        return std::unique_ptr<Classes::Common::IProgress>(
            std::make_unique<Progress::TProgressForm>(PageControlMain, s.Caption, s.Message,
                                                      s.VarStop, s.StopMessage));
    };

    auto *main = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    lblPhoneNum = new QLabel(this);
    QFont f = lblPhoneNum->font();
    f.setBold(true);
    lblPhoneNum->setFont(f);
    lblNDS = new QLabel(this);
    bnShowSotrudCard = new QPushButton(QStringLiteral("Показать карточку телефона"), this);
    top->addWidget(lblPhoneNum);
    top->addWidget(lblNDS);
    top->addStretch();
    top->addWidget(bnShowSotrudCard);
    bnExport = new QPushButton(QStringLiteral("Экспорт в Excel"), this);
    bnExport->setToolTip(QStringLiteral("Экспорт всех детализаций в Excel"));
    top->addWidget(bnExport);
    connect(bnExport, &QPushButton::clicked, this, [this] {
        try {
            bnExportClick();
        } catch (...) {
            TxException::ApplicationException(this, std::current_exception());
        }
    });
    main->addLayout(top);

    auto *tools = new QHBoxLayout;
    auto tool = [&](const QString &text) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setCheckable(true);
        tools->addWidget(b);
        return b;
    };
    bnShowMarks = tool(QStringLiteral("Значения"));
    bnHideZero = tool(QStringLiteral("Скрыть нулевые"));
    bnOnlyDigits = tool(QStringLiteral("Цифры"));
    bnOnlyGraph = tool(QStringLiteral("График"));
    bnWideGraph = tool(QStringLiteral("Широкий"));
    bnTightGraph = tool(QStringLiteral("Узкий"));
    auto *drawGroup = new QButtonGroup(this);
    for (QToolButton *b : {bnOnlyDigits, bnOnlyGraph, bnWideGraph, bnTightGraph})
        drawGroup->addButton(b);
    drawGroup->setExclusive(true);
    tools->addStretch();
    CreateCommands(*tools);
    main->addLayout(tools);

    auto *body = new QHBoxLayout;
    lbDetails = new QListWidget(this);
    lbDetails->setFixedWidth(FListWidthDesign);
    PageControlMain = new QTabWidget(this);
    PageControlMain->tabBar()->hide();
    body->addWidget(lbDetails);
    body->addWidget(PageControlMain, 1);
    main->addLayout(body, 1);
    connect(lbDetails, &QListWidget::currentRowChanged, this, [this] { lbDetailsClick(); });

    TimerViewChangesInReestr = new QTimer(this);
    TimerViewChangesInReestr->setInterval(1000);

    FSheets = new TPhoneDetailSheets(*PageControlMain, FReport);
    FFullList = new TPhoneDetailFullList(
        *PageControlMain, FReport,
        {[this] { return GetDrawCellMethod(); }, [this] { return FIsExportToExcel; }});
    TPhoneDetailGroupPages::THost host;
    host.FillList = [this](Platform::TAdvStringGrid &Grid, TListRows &Rows) {
        FillFullList(Grid, Rows);
    };
    host.PresentList = [this](Platform::TAdvStringGrid &Grid) { SetGridPresentation(Grid); };
    host.RunBuild = [this](const std::function<void(Classes::Common::IProgress *)> &Build) {
        RunBuild(Build);
    };
    host.InBuild = [this](const std::function<void()> &Step) {
        const TBuildScope scope(this);
        Step();
    };
    host.ExportList = [this](Platform::TAdvStringGrid &Grid) {
        bnExportChoosedAbonentsClick(&Grid);
    };
    host.DisplayText = [this](int Col, const QString &Text) {
        return ShortDurationText(Col, Text);
    };
    host.DrawMethod = [this] { return GetDrawCellMethod(); };
    FGroups = new TPhoneDetailGroupPages(*PageControlMain, FReport, FContext.IniFile, host, this);
    AddPage(tsByDaysGraph, QStringLiteral("tsByDaysGraph"));
    FDayChart = new TPhoneDetailDayChart(*tsByDaysGraph, *FGroups->ASG_ByDaysAndDirect());
    FDayChart->SetShowMarks(bnShowMarks->isChecked());
    FDayChart->SetHideZero(bnHideZero->isChecked());
    CreateView();

    WireGrids();
    FormCreate();
}

QWidget *TfrmPhoneDetail::AddPage(QWidget *&Sheet, const QString &Name) {
    Sheet = new QWidget(PageControlMain);
    Sheet->setObjectName(Name);
    PageControlMain->addTab(Sheet, Name);
    return Sheet;
}

QList<Platform::TAdvStringGrid *> TfrmPhoneDetail::ReportGrids() const {
    return {FFullList->ASG_FULL(), FFullList->ASG_FULL_ALL()};
}

QStringList TfrmPhoneDetail::ReportGridSections() {
    QStringList out;
    for (const char *n : {"Full", "Full All"})
        out << QStringLiteral("Phone Detail: ") + QLatin1String(n);
    return out;
}

void TfrmPhoneDetail::FormCreate() {
    Platform::TMemIniFile *ini = FContext.IniFile;
    FormMethods::LoadFormPosition(ini, this, Section, false);
    setWindowTitle(QStringLiteral("Детализация: ") + Korimo::PhoneDetailCaptionSuffix);
    FDayChart->SelectFirstMeasure();
    const QList<Platform::TAdvStringGrid *> grids = ReportGrids();
    const QStringList sections = ReportGridSections();
    for (int i = 0; i < grids.size(); ++i)
        FormMethods::LoadColWidth(ini, grids[i], sections[i], 45);
    FGroups->LoadSettings(ini);
    bnShowMarks->setChecked(ini ? ini->ReadBool(Section, QStringLiteral("ShowMarks"), true) : true);
    bnHideZero->setChecked(ini ? ini->ReadBool(Section, QStringLiteral("HideZero"), false) : false);
    const QString draw = ini ? ini->ReadString(Section, QStringLiteral("DrawCellMethod"),
                                               QStringLiteral("OnlyDigits"))
                             : QStringLiteral("OnlyDigits");
    if (draw == QLatin1String("OnlyGraph"))
        bnOnlyGraph->setChecked(true);
    else if (draw == QLatin1String("WideGraph"))
        bnWideGraph->setChecked(true);
    else if (draw == QLatin1String("TightGraph"))
        bnTightGraph->setChecked(true);
    else
        bnOnlyDigits->setChecked(true);
    const int width =
        ini ? ini->ReadInteger(Section, QStringLiteral("List Width"), FListWidthDesign)
            : FListWidthDesign;
    lbDetails->setFixedWidth(width <= 1 ? 160 : width);

    FGroups->HideSubDetails();
    PageControlMain->setCurrentIndex(0);
    if (Classes::Common::TSettings::Current().ClientNumber == 175)
        Customer_175 = std::make_unique<TCustomer175Pages>(*this);
}

void TfrmPhoneDetail::InsertTopSpacerRow(Platform::TAdvStringGrid &Grid) {
    Grid.InsertRows(0, 1);
    Grid.SetFixedRows(Grid.FixedRows() + 1);
    Grid.SetRowHeights(0, 19);
}

void TfrmPhoneDetail::lbDetailsClick() {
    const QListWidgetItem *item = lbDetails->currentItem();
    if (!item)
        return;
    auto *sheet = static_cast<QWidget *>(item->data(Qt::UserRole).value<void *>());
    // A blank item only separates groups: the item below it is meant.
    if (!sheet && lbDetails->currentRow() + 1 < lbDetails->count()) {
        lbDetails->setCurrentRow(lbDetails->currentRow() + 1);
        return;
    }
    if (sheet) {
        PageControlMain->setCurrentWidget(sheet);
        PageControlMainChange();
    }
}

void TfrmPhoneDetail::SaveSettings() {
    Platform::TMemIniFile *ini = FContext.IniFile;
    if (!ini)
        return;
    FormMethods::SaveFormPosition(ini, this, Section);
    const QList<Platform::TAdvStringGrid *> grids = ReportGrids();
    const QStringList sections = ReportGridSections();
    for (int i = 0; i < grids.size(); ++i)
        FormMethods::SaveColWidth(ini, grids[i], sections[i]);
    FGroups->SaveSettings(ini);
    ini->WriteInteger(Section, QStringLiteral("List Width"), FormMethods::ListWidthToSave(lbDetails));
    ini->WriteBool(Section, QStringLiteral("ShowMarks"), bnShowMarks->isChecked());
    ini->WriteBool(Section, QStringLiteral("HideZero"), bnHideZero->isChecked());
    ini->WriteString(Section, QStringLiteral("DrawCellMethod"),
                     bnOnlyGraph->isChecked()    ? QStringLiteral("OnlyGraph")
                     : bnWideGraph->isChecked()  ? QStringLiteral("WideGraph")
                     : bnTightGraph->isChecked() ? QStringLiteral("TightGraph")
                                                 : QStringLiteral("OnlyDigits"));
}

TfrmPhoneDetail::~TfrmPhoneDetail() {
    Customer_175.reset();
    delete FWarningMessageForm;
    SaveSettings();
    if (FMySelf)
        *FMySelf = nullptr;
}

// A close asked for while a build pumps messages waits until the build has returned.
TfrmPhoneDetail::TBuildScope::TBuildScope(TfrmPhoneDetail *Window) : W(Window) {
    ++W->FBuildDepth;
}

TfrmPhoneDetail::TBuildScope::~TBuildScope() {
    if (--W->FBuildDepth == 0 && W->FCloseWhenBuilt) {
        W->FCloseWhenBuilt = false;
        try {
            W->close();
        } catch (...) {
        }
    }
}

void TfrmPhoneDetail::closeEvent(QCloseEvent *event) {
    if (FBuildDepth > 0) {
        // The build is still on the stack: it stops, and the window closes once it returns.
        FReport.StopFlag() = true;
        FCloseWhenBuilt = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

int TfrmPhoneDetail::FullListBarPercent(const Platform::TAdvStringGrid &Grid, int Col,
                                        int Row) const {
    const TListRows *rows = ListRowsOf(&Grid);
    if (!rows || !Grid.IsDataRow(Row))
        return -1;
    return TPhoneDetailReport::BarPercent(*rows, Col, Grid.PhysRow(Row));
}

void TfrmPhoneDetail::ShowDetailByOnePhone(const QString &DetName, const QString &PhoneNum,
                                           const QString &DateBegin, const QString &DateEnd,
                                           bool AddNDS, TPhoneSvod *PhoneSvod) {
    if (!PhoneSvod)
        throw TxException(QStringLiteral("Не задан свод телефона"),
                          {QStringLiteral("{2E7B9D14-6C3F-4A85-B0D2-9F1E4A7C3B68}")});
    QStringList phones;
    if (PhoneNum != QLatin1String("TOTAL")) {
        FReport.SetOnePhoneNum(PhoneNum);
        bnShowSotrudCard->setVisible(PhoneSvod->InReestr);
        phones << PhoneNum;
    }
    ShowDetailByManyPhones(DetName, phones, DateBegin, DateEnd, AddNDS, PhoneSvod);
}

void TfrmPhoneDetail::ShowDetailByManyPhones(const QString &DetName, const QStringList &PhoneNums,
                                             const QString &DateBegin, const QString &DateEnd,
                                             bool AddNDS, TPhoneSvod *PhoneSvod) {
    if (FReportShown)
        throw TxException(QStringLiteral("Окно детализации уже показывает отчет"),
                          {QStringLiteral("{C7A31E08-4B6D-4F92-8E15-3D9B2A6F0C74}")});
    if (PhoneNums.size() == 1 && !PhoneSvod)
        throw TxException(QStringLiteral("Не задан свод телефона"),
                          {QStringLiteral("{6A2D8F41-3E7B-4C19-9A05-B8E4D1C7F236}")});
    FReportShown = true;
    const TBuildScope scope(this);
    CommonMethods::SetBelowNormalPriority();
    auto finish = [this] {
        CommonMethods::SetNormalPriority();
        FReport.MarkBuilt();
        TimerViewChangesInReestr->start();
    };
    try {
        FReport.Open(DetName, PhoneNums, DateBegin, DateEnd, AddNDS, PhoneSvod);
        lblNDS->setText(FReport.NdsCaption());
        lblPhoneNum->setText(FReport.DetName());
        FFullList->ReportOpened();
        FGroups->SetListLayout(FFullList->CustomDetail());
        const TPhoneDetailGroupPages &G = *FGroups;

        lbDetails->clear();
        const QList<QPair<QString, QWidget *>> pages = {
            {QStringLiteral("Информация о телефоне"), FSheets->tsPhoneInfo()},
            {QStringLiteral("Сводный отчет"), FSheets->tsSvodReport()},
            {QString(), nullptr},
            {QStringLiteral("Полная детализация"), FFullList->Sheet()},
            {QStringLiteral("По абонентам"), G.tsByAbonents()},
            {QStringLiteral("По абонентам и направлению"), G.tsByAbonentsAndDirect()},
            {QStringLiteral("Короткие и сервисные номера"), G.tsByShortNumbers()},
            {QStringLiteral("По оператору"), G.tsByOperator()},
            {QStringLiteral("По региону"), G.tsByRegion()},
            {QStringLiteral("По опер-ру и рег-ну"), G.tsByOperAndReg()},
            {QStringLiteral("По предприятию связи"), G.tsByZonePC()},
            {QStringLiteral("По внешней тел.компании"), G.tsByZoneVTK()},
            {QStringLiteral("По сервисам"), G.tsByService()},
            {QStringLiteral("Расход по дням"), G.tsByDay()},
            {QStringLiteral("По дням и направлению"), G.tsByDaysAndDirect()},
            {QStringLiteral("По дням недели"), G.tsByWeekDays()},
            {QStringLiteral("По времени суток"), G.tsByHours()},
            {QString(), nullptr},
            {QStringLiteral("Графики по дням"), tsByDaysGraph}};
        for (const auto &[text, sheet] : pages) {
            auto *item = new QListWidgetItem(text, lbDetails);
            item->setData(Qt::UserRole, QVariant::fromValue<void *>(sheet));
            if (!sheet)
                item->setFlags(Qt::NoItemFlags);
        }
        FormMethods::FitListWidth(lbDetails);

        FReport.PrepareStatement();

        FGroups->MakeHeaders();
        FSheets->Fill(Classes::Common::TSettings::Current().ClientNumber);
        lbDetails->setCurrentRow(1);
        lbDetailsClick();
        QCoreApplication::processEvents();

        FReport.OpenReestr();

        BuildDetail();
        SetGridPresentation(FFullList->Grid());

        for (Platform::TAdvStringGrid *g : ReportGrids())
            InsertTopSpacerRow(*g);
        FGroups->InsertSpacerRows();
        lbDetails->setCurrentRow(3);
        lbDetailsClick();
        // Every header row below the spacer fits its captions.
        for (Platform::TAdvStringGrid *g : ReportGrids())
            for (int r = 1; r < g->FixedRows(); ++r)
                g->AutoSizeRow(r);
        FGroups->FitHeaderRows();
        if (Classes::Common::TSettings::Current().ClientNumber == 139)
            CreateClient139Page(*this, FReport.PhoneSvod());
        if (Customer_175) {
            Customer_175->FillASG_По_Абонентам(FReport.PhoneSvod());
            Customer_175->FillASG_Процент_По_7_дней();
        }
        bnHideZeroClick();
        FKeysActive = true;
        finish();
    } catch (const std::exception &e) {
        finish();
        throw TxException(QStringLiteral("Ошибка при открытии детализации"),
                          {QStringLiteral("{4F9C2A63-8D1E-4B70-A5C3-E6B0D92F1A48}")}, &e);
    }
}

void TfrmPhoneDetail::FillFullList(Platform::TAdvStringGrid &Grid, TListRows &Rows) {
    FFullList->Fill(Grid, Rows);
}

void TfrmPhoneDetail::BuildDetail() {
    Rtl::FormatSettings().TimeSeparator = QLatin1Char(':');
    try {
        FGroups->Fill(
            [&] {
                CommonMethods::wait(100);
                TPhoneDetailBuild::TInput in;
                if (Customer_175)
                    in.OnRecord = [this](const PD::TReadRecord &r) { Customer_175->AddRecord(r); };
                RunBuild([&](Classes::Common::IProgress *progress) {
                    FReport.RunMain(progress, in, [&] {
                        FFullList->Fill();
                        if (Customer_175)
                            Customer_175->AfterCreateReports();
                    });
                });
            },
            Classes::Common::TSettings::Current().AddAbcdefButtons);
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("BuildDetail"),
                          {QStringLiteral("{E2B6C0A9-5F18-4D3B-97E4-1A8C6D2F0B53}")}, &e);
    }
}

void TfrmPhoneDetail::RunBuild(const std::function<void(Classes::Common::IProgress *)> &Build) {
    FReport.StopFlag() = false;
    const std::unique_ptr<Classes::Common::IProgress> progress =
        ProgressFactory({QStringLiteral("Формирование детализации"), QStringLiteral("-"),
                         &FReport.StopFlag(), QStringLiteral("Остановить формирование отчета?")});
    const TBuildScope scope(this);
    Build(progress.get());
}

} // namespace Korimo::Forms::PhoneDetail
