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

// The keys of the drill-down heights, in the order of SubDetails (the short numbers last).
const char *const SubDetailKeys[13] = {"ByAbonDetail",
                                       "ByAbonDirectDetail",
                                       "ByOperatorDetail",
                                       "ByRegionDetail",
                                       "ByOperAndRegDetail",
                                       "ByZonePCDetail",
                                       "ByZoneVTKDetail",
                                       "ByServiceDetail",
                                       "ByDaysDetail",
                                       "ByDaysDirectDetail",
                                       "ByWeekDaysDetail",
                                       "ByHoursDetail",
                                       ""};

QString KBytes(qint64 bytes) {
    return GridCells::FloatToCell(Currency::FromDouble(double(bytes) / 1024.0), 0);
}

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

    ASG_PhoneInfo = AddGridPage(tsPhoneInfo, QStringLiteral("tsPhoneInfo"));
    ASG_Svod = AddGridPage(tsSvodReport, QStringLiteral("tsSvodReport"));
    ASG_FULL = AddGridPage(tsFull, QStringLiteral("tsFull"));
    ASG_FULL_ALL = AddGridPage(tsFullAll, QStringLiteral("tsFullAll"));
    ASG_ByAbonents = AddGridPage(tsByAbonents, QStringLiteral("tsByAbonents"), 0);
    ASG_ByAbonentsAndDirect =
        AddGridPage(tsByAbonentsAndDirect, QStringLiteral("tsByAbonentsAndDirect"), 1);
    ASG_ByShortNumbers = AddGridPage(tsByShortNumbers, QStringLiteral("tsByShortNumbers"), 12);
    ASG_ByOperator = AddGridPage(tsByOperator, QStringLiteral("tsByOperator"), 2);
    ASG_ByRegion = AddGridPage(tsByRegion, QStringLiteral("tsByRegion"), 3);
    ASG_ByOperAndReg = AddGridPage(tsByOperAndReg, QStringLiteral("tsByOperAndReg"), 4);
    ASG_ByZonePC = AddGridPage(tsByZonePC, QStringLiteral("tsByZonePC"), 5);
    ASG_ByZoneVTK = AddGridPage(tsByZoneVTK, QStringLiteral("tsByZoneVTK"), 6);
    ASG_ByService = AddGridPage(tsByService, QStringLiteral("tsByService"), 7);
    ASG_ByDays = AddGridPage(tsByDay, QStringLiteral("tsByDay"), 8);
    ASG_ByDaysAndDirect = AddGridPage(tsByDaysAndDirect, QStringLiteral("tsByDaysAndDirect"), 9);
    ASG_ByWeekDays = AddGridPage(tsByWeekDays, QStringLiteral("tsByWeekDays"), 10);
    ASG_ByHours = AddGridPage(tsByHours, QStringLiteral("tsByHours"), 11);
    AddPage(tsByDaysGraph, QStringLiteral("tsByDaysGraph"));
    FDayChart = new TPhoneDetailDayChart(*tsByDaysGraph, *ASG_ByDaysAndDirect);
    FDayChart->SetShowMarks(bnShowMarks->isChecked());
    FDayChart->SetHideZero(bnHideZero->isChecked());
    CreateView();

    SetFullListCaptions(*ASG_FULL, true);
    SetFullListCaptions(*ASG_FULL_ALL, false);
    SetGroupGridCaptions(*ASG_ByAbonents, *ASG_ByAbonentsAndDirect, *ASG_ByShortNumbers,
                         *ASG_ByOperator, *ASG_ByRegion, *ASG_ByOperAndReg, *ASG_ByZonePC,
                         *ASG_ByZoneVTK, *ASG_ByService, *ASG_ByDays, *ASG_ByDaysAndDirect,
                         *ASG_ByWeekDays, *ASG_ByHours);
    CreateDrillDown();
    FormCreate();
}

QWidget *TfrmPhoneDetail::AddPage(QWidget *&Sheet, const QString &Name) {
    Sheet = new QWidget(PageControlMain);
    Sheet->setObjectName(Name);
    PageControlMain->addTab(Sheet, Name);
    return Sheet;
}

Platform::TAdvStringGrid *TfrmPhoneDetail::AddGridPage(QWidget *&Sheet, const QString &Name,
                                                       int SubDetail) {
    AddPage(Sheet, Name);
    auto *layout = new QVBoxLayout(Sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *grid = new Platform::TAdvStringGrid(Sheet);
    grid->setObjectName(QStringLiteral("ASG_") + Name.mid(2));
    if (SubDetail < 0) {
        layout->addWidget(grid);
        return grid;
    }
    auto *split = new QSplitter(Qt::Vertical, Sheet);
    split->addWidget(grid);
    auto *panel = new QWidget(split);
    auto *pv = new QVBoxLayout(panel);
    pv->setContentsMargins(0, 0, 0, 0);
    auto *pl = new QHBoxLayout;
    TSubDetail &s = SubDetails[size_t(SubDetail)];
    s.Close = new QPushButton(QStringLiteral("Закрыть"), panel);
    s.Export = new QPushButton(QStringLiteral("Экспорт в Excel"), panel);
    pl->addWidget(s.Close);
    pl->addWidget(s.Export);
    pl->addStretch();
    pv->addLayout(pl);
    s.Grid = new Platform::TAdvStringGrid(panel);
    pv->addWidget(s.Grid, 1);
    split->addWidget(panel);
    layout->addWidget(split);
    s.Splitter = split;
    s.Panel = panel;
    s.Key = QLatin1String(SubDetailKeys[SubDetail]);
    return grid;
}

QList<Platform::TAdvStringGrid *> TfrmPhoneDetail::ReportGrids() const {
    return {ASG_FULL,
            ASG_FULL_ALL,
            ASG_ByAbonents,
            ASG_ByAbonentsAndDirect,
            ASG_ByShortNumbers,
            ASG_ByOperator,
            ASG_ByRegion,
            ASG_ByOperAndReg,
            ASG_ByZonePC,
            ASG_ByZoneVTK,
            ASG_ByService,
            ASG_ByDays,
            ASG_ByDaysAndDirect,
            ASG_ByWeekDays,
            ASG_ByHours};
}

QStringList TfrmPhoneDetail::ReportGridSections() {
    QStringList out;
    for (const char *n : {"Full", "Full All", "ByAbonents", "ByAbonentsAndDirect", "ByShortNumbers",
                          "ByOperator", "ByRegion", "ByOperAndReg", "ByZonePC", "ByZoneVTK",
                          "ByService", "ByDays", "ByDaysAndDirect", "ByWeekDays", "ByHours"})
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
    for (TSubDetail &s : SubDetails)
        if (!s.Key.isEmpty())
            s.Height = ini ? ini->ReadInteger(Section, s.Key, 120) : 120;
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

    FCustomDetailASG = std::make_unique<Platform::TAdvStringGrid>();
    HideSubDetails();
    PageControlMain->setCurrentIndex(0);
    GridCells::LoadASGFromResource(*ASG_PhoneInfo, PhoneInfoLayoutName());
    GridCells::LoadASGFromResource(*ASG_Svod, SvodLayoutName());
    if (Classes::Common::TSettings::Current().ClientNumber == 175)
        Customer_175 = std::make_unique<TCustomer175Pages>(*this);
}

void TfrmPhoneDetail::HideSubDetails() {
    for (TSubDetail &s : SubDetails) {
        if (s.Panel) {
            s.Panel->hide();
            if (s.Splitter && s.Splitter->handle(1))
                s.Splitter->handle(1)->hide();
        }
    }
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
    for (TSubDetail &s : SubDetails) {
        if (s.Key.isEmpty())
            continue;
        const int h = s.Panel && s.Panel->isVisible() ? s.Panel->height() : s.Height;
        ini->WriteInteger(Section, s.Key, h);
    }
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
    FCustomDetailASG.reset();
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
        const bool one = FReport.IsOnePhoneReport();
        PageControlMain->setTabVisible(PageControlMain->indexOf(one ? tsFullAll : tsFull), false);
        FCustomDetailASG->CopyLayoutFrom(one ? *ASG_FULL : *ASG_FULL_ALL);

        lbDetails->clear();
        const QList<QPair<QString, QWidget *>> pages = {
            {QStringLiteral("Информация о телефоне"), tsPhoneInfo},
            {QStringLiteral("Сводный отчет"), tsSvodReport},
            {QString(), nullptr},
            {QStringLiteral("Полная детализация"), one ? tsFull : tsFullAll},
            {QStringLiteral("По абонентам"), tsByAbonents},
            {QStringLiteral("По абонентам и направлению"), tsByAbonentsAndDirect},
            {QStringLiteral("Короткие и сервисные номера"), tsByShortNumbers},
            {QStringLiteral("По оператору"), tsByOperator},
            {QStringLiteral("По региону"), tsByRegion},
            {QStringLiteral("По опер-ру и рег-ну"), tsByOperAndReg},
            {QStringLiteral("По предприятию связи"), tsByZonePC},
            {QStringLiteral("По внешней тел.компании"), tsByZoneVTK},
            {QStringLiteral("По сервисам"), tsByService},
            {QStringLiteral("Расход по дням"), tsByDay},
            {QStringLiteral("По дням и направлению"), tsByDaysAndDirect},
            {QStringLiteral("По дням недели"), tsByWeekDays},
            {QStringLiteral("По времени суток"), tsByHours},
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

        MakeDirectionHeaders(*ASG_ByAbonentsAndDirect, *ASG_ByDaysAndDirect);
        if (TPhoneSvod *svod = FReport.PhoneSvod()) {
            ASG_PhoneInfo->BeginUpdate();
            ASG_Svod->BeginUpdate();
            try {
                FillPhoneInfoGrid(*ASG_PhoneInfo, *svod);
                FillSvodGrid(*ASG_Svod, *svod, Classes::Common::TSettings::Current().ClientNumber);
            } catch (...) {
                ASG_PhoneInfo->EndUpdate();
                ASG_Svod->EndUpdate();
                throw;
            }
            ASG_PhoneInfo->EndUpdate();
            ASG_Svod->EndUpdate();
        }
        lbDetails->setCurrentRow(1);
        lbDetailsClick();
        QCoreApplication::processEvents();

        FReport.OpenReestr();

        BuildDetail();
        SetGridPresentation(one ? *ASG_FULL : *ASG_FULL_ALL);

        for (Platform::TAdvStringGrid *g : ReportGrids())
            InsertTopSpacerRow(*g);
        lbDetails->setCurrentRow(3);
        lbDetailsClick();
        // Every header row below the spacer fits its captions.
        for (Platform::TAdvStringGrid *g : ReportGrids())
            for (int r = 1; r < g->FixedRows(); ++r)
                g->AutoSizeRow(r);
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

void TfrmPhoneDetail::FillFullList(Platform::TAdvStringGrid &Grid) {
    FillFullList(Grid, FReport.MainRows());
}

void TfrmPhoneDetail::FillFullList(Platform::TAdvStringGrid &Grid, TListRows &Rows) {
    const TPhoneDetailBuild &B = *Rows.Build;
    const bool one = B.OnePhone();
    const int n = B.Count();
    std::vector<int> &map = Rows.PhysToRow;
    Rows.Numbers.clear();
    Grid.BeginUpdate();
    Grid.SetFixedFooters(0);
    Grid.SetRowCount(1);
    Grid.SetRowCount(n + 2);
    Grid.SetFixedFooters(1);
    map.assign(size_t(n + 8), -1);
    for (int r = 1; r <= n; ++r) {
        const int phys = Grid.PhysRow(r);
        if (phys >= int(map.size()))
            map.resize(size_t(phys) + 1, -1);
        map[size_t(phys)] = r - 1;
    }
    auto indexOf = [&map](int phys) {
        return phys >= 0 && phys < int(map.size()) ? map[size_t(phys)] : -1;
    };
    Grid.SetCellSource(
        [this, indexOf, &B, &Rows](int col, int phys) {
            const int i = indexOf(phys);
            if (i < 0)
                return QString();
            if (col == 0 && phys < int(Rows.Numbers.size()) && Rows.Numbers[size_t(phys)] > 0)
                return QString::number(Rows.Numbers[size_t(phys)]);
            return TPhoneDetailReport::FullCellText(B, col, i);
        },
        [indexOf, &B](int phys) {
            const int i = indexOf(phys);
            return i < 0 ? QColor() : TPhoneDetailBuild::SpravColor(B.Row(i).Letter);
        });
    // Dates of holidays in red.
    Grid.OnGetCellColor = [indexOf, &B, &Grid](int col, int row, QColor &, QColor &font, bool &) {
        if ((col != 1 && col != 2) || !Grid.IsDataRow(row))
            return;
        const int i = indexOf(Grid.PhysRow(row));
        if (i < 0 || B.Row(i).DateTime == 0)
            return;
        const QString day = QString::number(B.Row(i).DateTime).left(8);
        if (CommonMethods::IsItHolyday(
                CommonMethods::SQLDateTimeToDateTime(day + QStringLiteral("010101"))))
            font = Qt::red;
    };
    // The operator icons and lookup buttons are drawn for the shown rows only.
    const auto &settings = Classes::Common::TSettings::Current();
    const bool icons = settings.ShowOperIcons;
    const bool buttons = settings.AddAbcdefButtons;
    const int operCol = one ? 8 : 10;
    const int lookupCol = one ? 4 : 6;
    Grid.OnGetDisplText = [operCol, icons, &Grid, indexOf, &B, this](int col, int row,
                                                                     const QString &text) {
        if (icons && col == operCol && Grid.IsDataRow(row)) {
            const int i = indexOf(Grid.PhysRow(row));
            if (i >= 0 && B.Row(i).Icon != 0)
                return QStringLiteral("      ") + text;
        }
        return ShortDurationText(col, text);
    };
    Grid.OnDrawCell = [=, &Grid, &B, this](QPainter &p, int col, int row, const QRect &rect,
                                           const Platform::TGridDrawState &) {
        if (!Grid.IsDataRow(row))
            return;
        const int i = indexOf(Grid.PhysRow(row));
        if (i < 0)
            return;
        if (const int method = GetDrawCellMethod(); method != 0) {
            const int percent = FullListBarPercent(Grid, col, row);
            if (percent >= 0)
                GridCells::DrawGraphBar(Grid, p, col, row, rect, percent,
                                        Types::TDrawCellMethod(method));
        }
        if (icons && col == operCol && B.Row(i).Icon != 0) {
            const QPixmap icon = OperatorIcon(B.Text(B.Row(i).Icon));
            if (!icon.isNull())
                p.drawPixmap(rect.left() + 2, rect.top() + (rect.height() - icon.height()) / 2,
                             icon);
        }
        if (buttons && col == lookupCol) {
            const QRect b(rect.right() - 17, rect.top() + (rect.height() - 17) / 2, 17, 17);
            p.drawPixmap(b.adjusted(1, 1, -1, -1), InfoGlyph());
        }
    };

    // The total row.
    const int total = n + 1;
    for (int c = 0; c < Grid.ColCount(); ++c)
        Grid.SetCells(c, total, QString());
    const PD::TDetailTotals &t = B.Totals();
    QString duration = GridCells::SecToCell(quint32(t.Seconds));
    if (t.InternetBytes != 0)
        duration += QStringLiteral(" / ") + KBytes(t.InternetBytes) + QStringLiteral(" Кб");
    const QString counts = QStringLiteral("%1/%2").arg(t.CountOut).arg(t.CountIn);
    if (one) {
        GridCells::SetFloatValue(Grid, 14, total, t.Cost, -1);
        Grid.SetCells(3, total, counts);
        Grid.SetCells(12, total, duration);
        GridCells::SetSecValue(Grid, 13, total, int(t.RoundSeconds));
        GridCells::SetFloatValue(Grid, 15, total, t.PayWorker, -1);
        GridCells::SetFloatValue(Grid, 16, total, t.PayEmployer, -1);
        if (!t.OperatorSumNote.isEmpty()) {
            Grid.SetCells(18, total, t.OperatorSumNote);
            Grid.SetFontStyle(18, total, false, true);
        }
    } else {
        GridCells::SetFloatValue(Grid, 16, total, t.Cost, -1);
        Grid.SetCells(5, total, counts);
        Grid.SetCells(14, total, duration);
        GridCells::SetSecValue(Grid, 15, total, int(t.RoundSeconds));
    }
    Grid.SetCells(1, total, QStringLiteral("ИТОГО: "));
    // The bars: each cell's share of its column's largest value over the listed records.
    Rows.MeasureBars(Grid.ColCount());
    Grid.SetSortColumn(1, Platform::TSortDirection::sdAscending);
    Grid.EndUpdate();
}

void TfrmPhoneDetail::BuildDetail() {
    Rtl::FormatSettings().TimeSeparator = QLatin1Char(':');
    const QList<Platform::TAdvStringGrid *> groupGrids = {
        ASG_ByAbonents, ASG_ByAbonentsAndDirect, ASG_ByShortNumbers, ASG_ByOperator,
        ASG_ByRegion,   ASG_ByOperAndReg,        ASG_ByZonePC,       ASG_ByZoneVTK,
        ASG_ByService,  ASG_ByDaysAndDirect,     ASG_ByDays,         ASG_ByWeekDays,
        ASG_ByHours};
    for (Platform::TAdvStringGrid *g : groupGrids)
        g->BeginUpdate();
    Platform::TAdvStringGrid &target = FReport.IsOnePhoneReport() ? *ASG_FULL : *ASG_FULL_ALL;
    auto cleanup = [&] {
        for (Platform::TAdvStringGrid *g : groupGrids)
            g->EndUpdate();
    };
    try {
        CommonMethods::wait(100);
        TPhoneDetailBuild::TInput in;
        if (Customer_175)
            in.OnRecord = [this](const PD::TReadRecord &r) { Customer_175->AddRecord(r); };
        RunBuild([&](Classes::Common::IProgress *progress) {
            FReport.RunMain(progress, in, [&] {
                FillFullList(target);
                if (Customer_175)
                    Customer_175->AfterCreateReports();
            });
        });
        const auto &G = FReport.Groups();
        const bool buttons = Classes::Common::TSettings::Current().AddAbcdefButtons;
        FillByAbonentsGrid(G, *ASG_ByAbonents, buttons);
        FillByAbonentsAndDirectGrid(G, *ASG_ByAbonentsAndDirect, buttons);
        FillByShortNumbersGrid(G, *ASG_ByShortNumbers);
        FillByOperatorGrid(G, *ASG_ByOperator);
        FillByRegionGrid(G, *ASG_ByRegion);
        FillByOperAndRegGrid(G, *ASG_ByOperAndReg);
        FillByZonePCGrid(G, *ASG_ByZonePC);
        FillByZoneVTKGrid(G, *ASG_ByZoneVTK);
        FillByServiceGrid(G, *ASG_ByService);
        FillByDaysAndDirectGrid(G, *ASG_ByDaysAndDirect);
        FillByDaysGrid(G, *ASG_ByDays);
        FillByWeekDaysGrid(G, *ASG_ByWeekDays);
        FillByHoursGrid(G, *ASG_ByHours);
        cleanup();
    } catch (const std::exception &e) {
        cleanup();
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
