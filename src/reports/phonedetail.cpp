/*
 * Builds the call-detail window and drives the one report it shows. The constructor lays out the
 * widgets, creates the pages and gives them callbacks into the window, then FormCreate restores
 * the saved settings. ShowDetailByManyPhones, where the one-phone entry also ends, opens the
 * report, fills the page list, runs the main build through BuildDetail and RunBuild, and then adds
 * what depends on the built data. Events can arrive during a build, so a depth counter and a stop
 * flag put off a close until the outermost build has returned. The destructor saves the settings
 * that FormCreate reads.
 */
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
#include "reports/phonedetailexport.h"
#include "reports/phonedetailfind.h"
#include "reports/phonedetailfulllist.h"
#include "reports/phonedetailgrouppages.h"
#include "reports/phonedetailgroups.h"
#include "reports/phonedetailmenu.h"
#include "reports/phonedetailsheets.h"
#include "reports/warningmessage.h"
#include "storage/datbaseconnections.h"
#include "storage/tbase.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Outside any namespace, as the resource macro needs.
static void InitPhoneDetailResources() {
    // Registers the compiled-in resources by hand; when they are linked from a static library, the
    // linker may otherwise drop their initializer and the icons would not be found.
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

// FormCreate and SaveSettings share this ini section. A changed name would make windows start with
// the defaults, because the saved values would no longer be found.
const QString Section = QStringLiteral("Phone Detail");

} // namespace

QString PhoneDetailWindowId() {
    return QStringLiteral("PhoneDetail");
}

// The order of creation matters: CreateCommands makes FMenu, which WireGrids and FormCreate
// dereference, and FormCreate also needs the pages, the day chart and FExport. The callbacks
// capture this and read the fields when they are called, so some may refer to objects created
// further down.
TfrmPhoneDetail::TfrmPhoneDetail(const TWindowContext &Context, QWidget *Owner,
                                 TfrmPhoneDetail **MySelf, TPhoneDetailServices Services)
    : QWidget(Owner), FContext(Context), FMySelf(MySelf), FServices(std::move(Services)),
      FReport(Context.DM, Context.Base) {
    InitPhoneDetailResources();
    // An accepted close deletes the window, so it has to be created with new, and a pointer to it
    // must not be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *main = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    FlblPhoneNum = new QLabel(this);
    QFont f = FlblPhoneNum->font();
    f.setBold(true);
    FlblPhoneNum->setFont(f);
    FlblNDS = new QLabel(this);
    FbnShowSotrudCard = new QPushButton(QStringLiteral("Показать карточку телефона"), this);
    top->addWidget(FlblPhoneNum);
    top->addWidget(FlblNDS);
    top->addStretch();
    top->addWidget(FbnShowSotrudCard);
    FbnExport = new QPushButton(QStringLiteral("Экспорт в Excel"), this);
    FbnExport->setToolTip(QStringLiteral("Экспорт всех детализаций в Excel"));
    top->addWidget(FbnExport);
    connect(FbnExport, &QPushButton::clicked, this, [this] {
        // Qt does not support exceptions that leave a slot and travel through its event loop, so
        // whatever the export throws is reported here.
        try {
            FExport->bnExportClick();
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
    FbnShowMarks = tool(QStringLiteral("Значения"));
    FbnHideZero = tool(QStringLiteral("Скрыть нулевые"));
    FbnOnlyDigits = tool(QStringLiteral("Цифры"));
    FbnOnlyGraph = tool(QStringLiteral("График"));
    FbnWideGraph = tool(QStringLiteral("Широкий"));
    FbnTightGraph = tool(QStringLiteral("Узкий"));
    // The exclusive group keeps one drawing mode checked at a time. SaveSettings relies on this:
    // it tests three of the buttons and takes the fourth for granted.
    auto *drawGroup = new QButtonGroup(this);
    for (QToolButton *b : {FbnOnlyDigits, FbnOnlyGraph, FbnWideGraph, FbnTightGraph})
        drawGroup->addButton(b);
    drawGroup->setExclusive(true);
    tools->addStretch();
    CreateCommands(*tools);
    main->addLayout(tools);

    auto *body = new QHBoxLayout;
    FlbDetails = new QListWidget(this);
    FlbDetails->setFixedWidth(FListWidthDesign);
    FPageControlMain = new QTabWidget(this);
    // The page list takes the place of the tabs. Its items carry pointers to the tab sheets, so
    // the position of a sheet in the tab widget need not match its row in the list.
    FPageControlMain->tabBar()->hide();
    body->addWidget(FlbDetails);
    body->addWidget(FPageControlMain, 1);
    main->addLayout(body, 1);
    connect(FlbDetails, &QListWidget::currentRowChanged, this, [this] { lbDetailsClick(); });

    FTimerViewChangesInReestr = new QTimer(this);
    // The timer is only configured here; it starts when the opening of a report has ended, with or
    // without success.
    FTimerViewChangesInReestr->setInterval(1000);

    // The pages receive this callback before FExport exists, hence the null test. While an export
    // runs it returns true, and DisplayText passes that on to ShortDurationText.
    auto fullDurations = [this] { return FExport && FExport->Running(); };
    FSheets = new TPhoneDetailSheets(*FPageControlMain, FReport);
    FFullList = new TPhoneDetailFullList(*FPageControlMain, FReport,
                                         {[this] { return GetDrawCellMethod(); }, fullDurations});
    TPhoneDetailGroupPages::THost host;
    host.FillList = [this](Platform::TAdvStringGrid &Grid, TPhoneDetailListRows &Rows) {
        FFullList->Fill(Grid, Rows);
    };
    host.PresentList = [this](Platform::TAdvStringGrid &Grid) { FFullList->Present(Grid); };
    host.RunBuild = [this](const std::function<void(Classes::Common::IProgress *)> &Build) {
        RunBuild(Build);
    };
    // Unlike RunBuild, this shows no progress window and leaves the stop flag alone; it just
    // counts the step as a build, so a close during the step waits for its end.
    host.InBuild = [this](const std::function<void()> &Step) {
        const TBuildScope scope(this);
        Step();
    };
    host.ExportList = [this](Platform::TAdvStringGrid &Grid) {
        FExport->bnExportChoosedAbonentsClick(&Grid);
    };
    host.DisplayText = [fullDurations](int Col, const QString &Text) {
        return TPhoneDetailFullList::ShortDurationText(Col, Text, fullDurations());
    };
    host.DrawMethod = [this] { return GetDrawCellMethod(); };
    FGroups = new TPhoneDetailGroupPages(*FPageControlMain, FReport, FContext.IniFile, host, this);
    const QString chartName = QStringLiteral("tsByDaysGraph");
    FtsByDaysGraph = &InsertPage(FPageControlMain->count(), chartName, chartName, QIcon());
    FDayChart = new TPhoneDetailDayChart(*FtsByDaysGraph, FReport,
                                         [this] { return FGroups->ShownDayKeys(); });
    FDayChart->SetShowMarks(FbnShowMarks->isChecked());
    FDayChart->SetHideZero(FbnHideZero->isChecked());

    TPhoneDetailExport::THost exportHost;
    exportHost.Progress = [this](const Classes::Common::TProgressStart &s) {
        return MakeProgress(s);
    };
    exportHost.InBuild = host.InBuild;
    // Export steps run under InBuild, so a close asked for meanwhile sets this flag instead of
    // closing the window. The export can learn here that the window is due to go.
    exportHost.CloseAsked = [this] { return FCloseWhenBuilt; };
    // The sheets are collected at the time of the call, in this order: phone information and
    // summary, full list, groupings.
    exportHost.Sheets = [this] {
        QList<TPhoneDetailExportSheet> sheets = FSheets->ExportSheets();
        sheets << FFullList->ExportSheet() << FGroups->ExportSheets();
        return sheets;
    };
    FExport = std::make_unique<TPhoneDetailExport>(*this, FReport, FContext, exportHost);
    CreateView();

    WireGrids();
    FormCreate();
}

// A factory supplied in FServices takes precedence over the built-in progress window.
// Start.VarStop points to the caller's stop flag, which must outlive the returned object.
std::unique_ptr<Classes::Common::IProgress>
TfrmPhoneDetail::MakeProgress(const Classes::Common::TProgressStart &Start) {
    if (FServices.Progress)
        return FServices.Progress(Start);
    return std::make_unique<Progress::TProgressForm>(FPageControlMain, Start.Caption, Start.Message,
                                                     Start.VarStop, Start.StopMessage);
}

// Runs last in the constructor, before there is a report. The ini file may be null; the settings
// read here then take the same defaults as for missing keys.
void TfrmPhoneDetail::FormCreate() {
    Platform::TMemIniFile *ini = FContext.IniFile;
    FormMethods::LoadFormPosition(ini, this, Section, false);
    SetCaptionSuffix(QString());
    FDayChart->SelectFirstMeasure();
    FFullList->LoadSettings(ini);
    FGroups->LoadSettings(ini);
    FbnShowMarks->setChecked(ini ? ini->ReadBool(Section, QStringLiteral("ShowMarks"), true)
                                 : true);
    FbnHideZero->setChecked(ini ? ini->ReadBool(Section, QStringLiteral("HideZero"), false)
                                : false);
    const QString draw = ini ? ini->ReadString(Section, QStringLiteral("DrawCellMethod"),
                                               QStringLiteral("OnlyDigits"))
                             : QStringLiteral("OnlyDigits");
    // The names match those SaveSettings writes. An unknown value falls through to digits, so a
    // damaged setting still leaves one button of the group checked.
    if (draw == QLatin1String("OnlyGraph"))
        FbnOnlyGraph->setChecked(true);
    else if (draw == QLatin1String("WideGraph"))
        FbnWideGraph->setChecked(true);
    else if (draw == QLatin1String("TightGraph"))
        FbnTightGraph->setChecked(true);
    else
        FbnOnlyDigits->setChecked(true);
    const int width =
        ini ? ini->ReadInteger(Section, QStringLiteral("List Width"), FListWidthDesign)
            : FListWidthDesign;
    // A saved width of 0 or 1 would leave the list practically invisible, so it becomes 160; a
    // saved 2 or 240 is used as it stands.
    FlbDetails->setFixedWidth(width <= 1 ? 160 : width);

    FGroups->HideSubDetails();
    FPageControlMain->setCurrentIndex(0);
    // These pages must exist before the build, because BuildDetail passes them the records as they
    // are read. The page for client 139 is created after the build instead, from the report's
    // results.
    if (Classes::Common::TSettings::Current().ClientNumber == 175)
        FCustomer175 = std::make_unique<TCustomer175Pages>(PageHost(), *FMenu);
    FExport->SetClient175(FCustomer175.get());
}

void TfrmPhoneDetail::SetCaptionSuffix(const QString &Suffix) {
    setWindowTitle(QStringLiteral("Детализация: ") + Suffix);
}

// Runs on a change of the current row and also by direct call. Without a current item, as in an
// empty list, it leaves the page as it is.
void TfrmPhoneDetail::lbDetailsClick() {
    const QListWidgetItem *item = FlbDetails->currentItem();
    if (!item)
        return;
    // The void pointer must have been stored from a QWidget pointer, as both places that create
    // items do. Storing a pointer of another type could give a wrong address after this cast.
    auto *sheet = static_cast<QWidget *>(item->data(Qt::UserRole).value<void *>());
    // A blank item only separates groups: the item below it is meant.
    if (!sheet && FlbDetails->currentRow() + 1 < FlbDetails->count()) {
        // Changing the row emits currentRowChanged, which enters this method again for the item
        // below, so this call just returns. For example, blank row 2 leads to row 3, the full
        // list.
        FlbDetails->setCurrentRow(FlbDetails->currentRow() + 1);
        return;
    }
    if (sheet) {
        FPageControlMain->setCurrentWidget(sheet);
        PageControlMainChange();
    }
}

QWidget &TfrmPhoneDetail::InsertPage(int Position, const QString &Name, const QString &Caption,
                                     const QIcon &Icon) {
    auto *page = new QWidget(FPageControlMain);
    page->setObjectName(Name);
    // Inserting a tab can change the current index; with signals blocked, this does not look like
    // a page choice while pages are still being set up.
    const QSignalBlocker block(FPageControlMain);
    FPageControlMain->insertTab(Position, page, Icon, Caption);
    return *page;
}

// A null Page makes a separator that the user cannot select and that lbDetailsClick steps over.
// The list takes ownership of the item.
void TfrmPhoneDetail::InsertListItem(int Position, const QString &Text, QWidget *Page) {
    auto *item = new QListWidgetItem(Text);
    item->setData(Qt::UserRole, QVariant::fromValue<void *>(Page));
    if (!Page)
        item->setFlags(Qt::NoItemFlags);
    const QSignalBlocker block(FlbDetails);
    FlbDetails->insertItem(Position, item);
}

// setCurrentRow emits nothing when Row is already current, so the page is also shown by direct
// call. When the row does change, the second pass chooses the same page again.
void TfrmPhoneDetail::ShowListRow(int Row) {
    FlbDetails->setCurrentRow(Row);
    lbDetailsClick();
}

const QWidget *TfrmPhoneDetail::CurrentPage() const {
    return FPageControlMain->currentWidget();
}

void TfrmPhoneDetail::SaveSettings() {
    Platform::TMemIniFile *ini = FContext.IniFile;
    if (!ini)
        return;
    FormMethods::SaveFormPosition(ini, this, Section);
    FFullList->SaveSettings(ini);
    FGroups->SaveSettings(ini);
    ini->WriteInteger(Section, QStringLiteral("List Width"),
                      FormMethods::ListWidthToSave(FlbDetails));
    ini->WriteBool(Section, QStringLiteral("ShowMarks"), FbnShowMarks->isChecked());
    ini->WriteBool(Section, QStringLiteral("HideZero"), FbnHideZero->isChecked());
    ini->WriteString(Section, QStringLiteral("DrawCellMethod"),
                     FbnOnlyGraph->isChecked()    ? QStringLiteral("OnlyGraph")
                     : FbnWideGraph->isChecked()  ? QStringLiteral("WideGraph")
                     : FbnTightGraph->isChecked() ? QStringLiteral("TightGraph")
                                                  : QStringLiteral("OnlyDigits"));
}

// The client pages go first, while the menu, the tab widget and the list they were given still
// exist. SaveSettings can still read the buttons here, since Qt deletes child widgets later, in
// the QWidget destructor. The opener's variable behind FMySelf must outlive the window, as it is
// written last.
TfrmPhoneDetail::~TfrmPhoneDetail() {
    FCustomer175.reset();
    FClient139.reset();
    Dialogs::WarningBaseIsChanged::StopBaseChangedWatch(FTimerViewChangesInReestr,
                                                        FWarningMessageForm);
    SaveSettings();
    if (FMySelf)
        *FMySelf = nullptr;
}

// A close asked for while a build pumps messages waits until the build has returned.
TfrmPhoneDetail::TBuildScope::TBuildScope(TfrmPhoneDetail *Window) : W(Window) {
    ++W->FBuildDepth;
}

// Scopes nest: opening a report holds depth 1 and RunBuild inside it makes 2, so the end of the
// inner scope brings it back to 1 and closes nothing. At 0 a postponed close is carried out, and
// closeEvent then takes its normal path. The exception is swallowed because one leaving a
// destructor would end the program.
TfrmPhoneDetail::TBuildScope::~TBuildScope() {
    if (--W->FBuildDepth == 0 && W->FCloseWhenBuilt) {
        W->FCloseWhenBuilt = false;
        try {
            W->close();
        } catch (...) {
        }
    }
}

// A postponed close comes through here twice: first it is refused with the depth above 0, then
// ~TBuildScope calls close() at depth 0. The stop flag set in the first pass is the same one the
// progress window gets in RunBuild.
void TfrmPhoneDetail::closeEvent(QCloseEvent *event) {
    if (FBuildDepth > 0) {
        // The build is still on the stack: it stops, and the window closes once it returns.
        FReport.StopFlag() = true;
        FCloseWhenBuilt = true;
        event->ignore();
        return;
    }
    // The window goes: its watch shows no notice any more.
    Dialogs::WarningBaseIsChanged::StopBaseChangedWatch(FTimerViewChangesInReestr,
                                                        FWarningMessageForm);
    QWidget::closeEvent(event);
}

// For "TOTAL" the list stays empty, which the shared method takes as all phones. For one number,
// the phone is stored for the card button, which is shown only if the summary marks it as
// InReestr.
void TfrmPhoneDetail::ShowDetailByOnePhone(const QString &DetName, const QString &PhoneNum,
                                           const QString &DateBegin, const QString &DateEnd,
                                           bool AddNDS, TPhoneSvod *PhoneSvod) {
    if (!PhoneSvod)
        throw TxException(QStringLiteral("Не задан свод телефона"),
                          {QStringLiteral("{2E7B9D14-6C3F-4A85-B0D2-9F1E4A7C3B68}")});
    QStringList phones;
    if (PhoneNum != QLatin1String("TOTAL")) {
        FReport.SetOnePhoneNum(PhoneNum);
        FbnShowSotrudCard->setVisible(PhoneSvod->InReestr);
        phones << PhoneNum;
    }
    ShowDetailByManyPhones(DetName, phones, DateBegin, DateEnd, AddNDS, PhoneSvod);
}

void TfrmPhoneDetail::ShowDetailByManyPhones(const QString &DetName, const QStringList &PhoneNums,
                                             const QString &DateBegin, const QString &DateEnd,
                                             bool AddNDS, TPhoneSvod *PhoneSvod) {
    // The flag is set before the report opens and is not reset on failure, so a window whose
    // opening failed refuses a second attempt too.
    if (FReportShown)
        throw TxException(QStringLiteral("Окно детализации уже показывает отчет"),
                          {QStringLiteral("{C7A31E08-4B6D-4F92-8E15-3D9B2A6F0C74}")});
    if (PhoneNums.size() == 1 && !PhoneSvod)
        throw TxException(QStringLiteral("Не задан свод телефона"),
                          {QStringLiteral("{6A2D8F41-3E7B-4C19-9A05-B8E4D1C7F236}")});
    FReportShown = true;
    // The scope is declared outside the try block, so it ends after finish() on both paths. A
    // postponed close therefore comes after the timer has started, and closeEvent can stop the
    // watch again.
    const TBuildScope scope(this);
    CommonMethods::SetBelowNormalPriority();
    // Success and failure both call this; without it on the error path the lowered priority would
    // remain.
    auto finish = [this] {
        CommonMethods::SetNormalPriority();
        FReport.MarkBuilt();
        FTimerViewChangesInReestr->start();
    };
    try {
        FReport.Open(DetName, PhoneNums, DateBegin, DateEnd, AddNDS, PhoneSvod);
        FlblNDS->setText(FReport.NdsCaption());
        FlblPhoneNum->setText(FReport.DetName());
        // The full list hears of the opened report first, because the groupings take their list
        // layout from it in the next step.
        FFullList->ReportOpened();
        FGroups->SetListLayout(FFullList->CustomDetail());
        const TPhoneDetailGroupPages &G = *FGroups;

        FlbDetails->clear();
        // The order is fixed by the row numbers used below: row 1 is the summary, row 2 a
        // separator and row 3 the full list. Inserting an entry near the top means changing those
        // numbers as well.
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
            {QStringLiteral("Графики по дням"), FtsByDaysGraph}};
        for (const auto &[text, sheet] : pages) {
            auto *item = new QListWidgetItem(text, FlbDetails);
            item->setData(Qt::UserRole, QVariant::fromValue<void *>(sheet));
            if (!sheet)
                item->setFlags(Qt::NoItemFlags);
        }
        FormMethods::FitListWidth(FlbDetails);

        FReport.PrepareStatement();

        FGroups->MakeHeaders();
        FSheets->Fill(Classes::Common::TSettings::Current().ClientNumber);
        // The summary is filled before the long build, so the user has something to read
        // meanwhile.
        FlbDetails->setCurrentRow(1);
        lbDetailsClick();
        // Lets the window paint before the build starts. A close handled in here finds the depth
        // at 1 and is postponed, so the window is not deleted under this method.
        QCoreApplication::processEvents();

        FReport.OpenReestr();

        BuildDetail();
        FFullList->Present(FFullList->Grid());

        FFullList->InsertSpacerRows();
        FGroups->InsertSpacerRows();
        FlbDetails->setCurrentRow(3);
        lbDetailsClick();
        // Every header row below the spacer fits its captions.
        FFullList->FitHeaderRows();
        FGroups->FitHeaderRows();
        // Created after the build, because it takes the report's summary and groups, and after the
        // page list is filled, so that its own entry can be inserted among the rows.
        if (Classes::Common::TSettings::Current().ClientNumber == 139) {
            FClient139 =
                std::make_unique<TClient139Page>(PageHost(), FReport.PhoneSvod(), FReport.Groups());
            FExport->SetClient139(FClient139.get());
        }
        if (FCustomer175) {
            FCustomer175->FillASG_По_Абонентам(FReport.PhoneSvod());
            FCustomer175->FillASG_Процент_По_7_дней();
        }
        // Applies the setting that FormCreate restored to the button, now that the grids have
        // rows.
        bnHideZeroClick();
        // Reached only on success; after a failed opening it stays false.
        FKeysActive = true;
        finish();
    } catch (const std::exception &e) {
        finish();
        throw TxException(QStringLiteral("Ошибка при открытии детализации"),
                          {QStringLiteral("{4F9C2A63-8D1E-4B70-A5C3-E6B0D92F1A48}")}, &e);
    }
}

// Control passes through nested callbacks: FGroups->Fill receives the step that runs the build,
// and RunMain inside it receives the step that fills the full list and then completes the pages of
// client 175. All of this must finish before the method returns, as the callbacks capture locals
// by reference.
void TfrmPhoneDetail::BuildDetail() {
    // Times are to be written with a colon whatever the system locale says. The format settings
    // are shared, and the value stays in force after the build.
    Rtl::FormatSettings().TimeSeparator = QLatin1Char(':');
    try {
        FGroups->Fill(
            [&] {
                CommonMethods::wait(100);
                // OnRecord stays empty for other clients; for client 175 it feeds the records to
                // its pages during the same reading, without a second pass over the data.
                TPhoneDetailBuild::TInput in;
                if (FCustomer175)
                    in.OnRecord = [this](const PD::TReadRecord &r) { FCustomer175->AddRecord(r); };
                RunBuild([&](Classes::Common::IProgress *progress) {
                    FReport.RunMain(progress, in, [&] {
                        FFullList->Fill();
                        if (FCustomer175)
                            FCustomer175->AfterCreateReports();
                    });
                });
            },
            Classes::Common::TSettings::Current().AddAbcdefButtons);
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("BuildDetail"),
                          {QStringLiteral("{E2B6C0A9-5F18-4D3B-97E4-1A8C6D2F0B53}")}, &e);
    }
}

// The flag is cleared first, since an earlier stopped build or a refused close may have left it
// true and the new build would stop at once. The progress window gets the address of the same
// flag, so its stop button and closeEvent reach the build in the same way.
void TfrmPhoneDetail::RunBuild(const std::function<void(Classes::Common::IProgress *)> &Build) {
    FReport.StopFlag() = false;
    const std::unique_ptr<Classes::Common::IProgress> progress =
        MakeProgress({QStringLiteral("Формирование детализации"), QStringLiteral("-"),
                      &FReport.StopFlag(), QStringLiteral("Остановить формирование отчета?")});
    const TBuildScope scope(this);
    Build(progress.get());
}

} // namespace Korimo::Forms::PhoneDetail
