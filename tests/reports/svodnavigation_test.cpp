// Moving about the summary report built over a small base: the report list, the jump
// between grids, the tab change, the call-detail openings, the context menu and find.

#include "svodpages_probe.h"
#include "svodreport_kit.h"
#include "svodstand_kit.h"

#include "analysis/phonesvodcollection.h"
#include "forms/editbox.h"
#include "platform/chart/barchart.h"
#include "platform/grid/advstringgrid.h"
#include "reports/phonedetail.h"
#include "reports/svodchartpages.h"
#include "reports/svodheader.h"
#include "reports/svodnavigation.h"
#include "reports/svodreportlist.h"
#include "storage/storagevalues.h"
#include "testkit/dialoganswerer.h"
#include "testkit/formanswerer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Korimo::Forms::SvodReport::SvodChild;
using Korimo::Forms::SvodReport::TSvodGridKind;
using namespace SvodReportKit;
using Korimo::Forms::SvodReport::TSvodDetailRequest;
using Korimo::Forms::SvodReport::TSvodNavigation;
using Platform::TAdvStringGrid;
using SvodStandKit::TStand;

// Rows of the simple report over the standard detail: the empty number, A, B, the April
// phone, the footer.
constexpr int RowEmpty = 3, RowA = 4, RowB = 5, RowApril = 6, RowFooter = 7;

class SvodNavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.MakeStandardDetail();
        SvodStandKit::THooks h;
        h.Navigation.OpenDetail = [this](const TSvodDetailRequest &r) { opened.append(r); };
        h.Navigation.Popup = [this](QMenu *m) { popups.append(m); };
        w = std::make_unique<TStand>(env.Context(), std::move(h));
        nav = w->Navigation();
    }
    // A window whose commands open real call-detail windows.
    void OpenRealDetails() {
        w = std::make_unique<TStand>(env.Context());
        nav = w->Navigation();
    }
    void Build(const QStringList &deps = {}, const QStringList &phones = {}) {
        w->CreateReport({}, {}, List(deps), List(phones), List(), false, 10);
    }
    void Tab(QWidget *sheet) { SvodTabs(w->Tables())->setCurrentWidget(sheet); }
    // The window's menu items and menus by their object names.
    QAction *Item(const char *name) const { return SvodChild<QAction>(*w, name); }
    QMenu *Menu(const char *name) const { return SvodChild<QMenu>(*w, name); }
    QStringList Texts(const QMenu *m) const {
        QStringList l;
        for (QAction *a : m->actions())
            l << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return l;
    }

    Env env;
    std::unique_ptr<TStand> w;
    TSvodNavigation *nav = nullptr;
    QList<TSvodDetailRequest> opened;
    QList<QMenu *> popups;
};

TEST_F(SvodNavigationTest, ReportListSkipsSeparatorsAndShowsChartPages) {
    Build();
    QListWidget *list = w->ReportList();
    // Item 3 is a separator: the next report is shown.
    list->setCurrentRow(3);
    nav->lbReportListClick();
    EXPECT_EQ(list->currentRow(), 4);
    EXPECT_EQ(w->CurrentPage(), &w->TablePage());
    EXPECT_EQ(SvodTabs(w->Tables())->currentWidget(),
              SvodSheet(w->Tables(), TSvodGridKind::ShortNumbers));
    EXPECT_EQ(SvodActiveGrid(w->Tables()), SvodGrid(w->Tables(), TSvodGridKind::ShortNumbers));
    // A chart page is a page of the outer control and gets its chart.
    list->setCurrentRow(17);
    nav->lbReportListClick();
    EXPECT_EQ(list->currentRow(), 18);
    EXPECT_EQ(w->CurrentPage(), w->Charts().PhonesSheet());
    auto *chart = SvodChild<Platform::TBarChart>(*w, "ChartByPhones");
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->Title(), QStringLiteral("Расход: всего"));
    EXPECT_EQ(chart->Count(), 4);
    list->setCurrentRow(19);
    nav->lbReportListClick();
    EXPECT_EQ(w->CurrentPage(), w->Charts().DaysSheet());
    // The last item is a separator and shows nothing.
    list->setCurrentRow(20);
    nav->lbReportListClick();
    EXPECT_EQ(w->CurrentPage(), w->Charts().DaysSheet());
    // Choosing a tab selects its report in the list.
    w->ShowTablePage();
    Tab(SvodSheet(w->Tables(), TSvodGridKind::Limits));
    EXPECT_EQ(list->currentRow(), 14);
}

// The phones chart follows the simple report when its page is shown by the tab, with the
// first measure already selected, and when the table page is left for another page.
TEST_F(SvodNavigationTest, PhonesChartIsDrawnWhenItsPageIsShownByTheTab) {
    Build();
    auto *measures = SvodChild<QListWidget>(*w, "lbGraphics");
    auto *chart = SvodChild<Platform::TBarChart>(*w, "ChartByPhones");
    ASSERT_TRUE(measures && chart);
    ASSERT_EQ(measures->currentItem()->text(), QStringLiteral("Расход: всего"));
    EXPECT_EQ(chart->Count(), 0);
    w->ShowSheet(*w->Charts().PhonesSheet());
    EXPECT_EQ(chart->Title(), QStringLiteral("Расход: всего"));
    EXPECT_EQ(chart->Count(), 4);
    // A row filtered out of the simple report while the table is shown.
    w->ShowTablePage();
    SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->HideRow(RowA);
    w->ShowSheet(*w->Charts().DaysSheet());
    EXPECT_EQ(chart->Count(), 3);
}

TEST_F(SvodNavigationTest, JumpKeepsThePhone) {
    Build();
    SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->SetCurrentCell(2, RowB);
    nav->nGoToReportClick(Item("nGoToReportLimits"));
    EXPECT_EQ(SvodTabs(w->Tables())->currentWidget(),
              SvodSheet(w->Tables(), TSvodGridKind::Limits));
    EXPECT_EQ(SvodActiveGrid(w->Tables()), SvodGrid(w->Tables(), TSvodGridKind::Limits));
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Limits)
                  ->Cells(1, SvodGrid(w->Tables(), TSvodGridKind::Limits)->Row()),
              QStringLiteral("+7 (916) 000-00-02"));
    EXPECT_EQ(w->Header().PhoneText(), QStringLiteral("9160000002"));
    EXPECT_EQ(w->Header().AliasText(), QStringLiteral("Петрова А.С."));
    // The full report has one more caption row: the same phone is found there.
    nav->nGoToReportClick(Item("nGoToReportPolniy"));
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Polniy)
                  ->Cells(1, SvodGrid(w->Tables(), TSvodGridKind::Polniy)->Row()),
              QStringLiteral("+7 (916) 000-00-02"));
    // From the footer: the target's footer reads the same.
    SvodGrid(w->Tables(), TSvodGridKind::Polniy)
        ->SetCurrentCell(2, SvodGrid(w->Tables(), TSvodGridKind::Polniy)->RowCount() - 1);
    nav->nGoToReportClick(Item("nGoToReportProstoy"));
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->Row(), RowFooter);
    // The per-phone list: the first row of the phone.
    SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->SetCurrentCell(2, RowA);
    nav->nGoToReportClick(Item("nGoToReportServices2"));
    EXPECT_EQ(SvodActiveGrid(w->Tables()), SvodGrid(w->Tables(), TSvodGridKind::ServicesPhones2));
    const int listRow = SvodGrid(w->Tables(), TSvodGridKind::ServicesPhones2)->Row();
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::ServicesPhones2)->Cells(1, listRow),
              QStringLiteral("+7 (916) 000-00-01"));
    EXPECT_NE(SvodGrid(w->Tables(), TSvodGridKind::ServicesPhones2)->Cells(1, listRow - 1),
              QStringLiteral("+7 (916) 000-00-01"));
    // The list's footer is empty: from the simple report's footer its first data row.
    nav->nGoToReportClick(Item("nGoToReportProstoy"));
    SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->SetCurrentCell(2, RowFooter);
    nav->nGoToReportClick(Item("nGoToReportServices2"));
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::ServicesPhones2)->Row(),
              SvodGrid(w->Tables(), TSvodGridKind::ServicesPhones2)->FixedRows());
    // The same grid: nothing happens; an unknown item raises.
    nav->nGoToReportClick(Item("nGoToReportServices2"));
    EXPECT_EQ(SvodActiveGrid(w->Tables()), SvodGrid(w->Tables(), TSvodGridKind::ServicesPhones2));
    QAction other;
    EXPECT_THROW(nav->nGoToReportClick(&other), std::exception);
}

TEST_F(SvodNavigationTest, TabChangeSetsCommandsAndLabels) {
    // A button of the fee commands; the checked phones' own export button.
    QPushButton *imp = SvodChild<QPushButton>(*w, "bnImportAP");
    QPushButton *checked = SvodChild<QPushButton>(*w, "bnExportCheckedDetails");
    ASSERT_TRUE(imp && checked);
    Build();
    Tab(SvodSheet(w->Tables(), TSvodGridKind::Polniy));
    EXPECT_FALSE(imp->isHidden());
    EXPECT_TRUE(imp->isEnabled());
    EXPECT_TRUE(Item("nImpExpAP")->isVisible());
    // The tab of the shown sheet is marked, the others are not.
    const auto mark = [&](int tab) {
        return SvodTabs(w->Tables())->tabIcon(tab).pixmap(12, 12).toImage().pixel(6, 6);
    };
    EXPECT_NE(mark(1), mark(0));
    EXPECT_EQ(mark(0), mark(2));
    Tab(SvodSheet(w->Tables(), TSvodGridKind::Rouming));
    EXPECT_TRUE(imp->isHidden());
    EXPECT_FALSE(Item("nImpExpAP")->isVisible());
    Tab(SvodSheet(w->Tables(), TSvodGridKind::OperAndReg));
    EXPECT_TRUE(Part<QPushButton>(*w, "bnShowDetailByOnePhoneOrDep")->isHidden());
    EXPECT_TRUE(checked->isHidden());
    EXPECT_TRUE(w->Header().PhoneText().isEmpty());
    Tab(SvodSheet(w->Tables(), TSvodGridKind::Department));
    EXPECT_FALSE(Part<QPushButton>(*w, "bnShowDetailByOnePhoneOrDep")->isHidden());
    EXPECT_EQ(Part<QLabel>(*w, "lblPhoneOrPodrazd")->text(), QStringLiteral("Подразд.:"));
    EXPECT_TRUE(Part(*w, "lblSotrud")->isHidden());
    EXPECT_TRUE(Part<QLabel>(*w, "lblAlias")->isHidden());
    EXPECT_FALSE(Part(*w, "lblPhoneNum")->isHidden());
    Tab(SvodSheet(w->Tables(), TSvodGridKind::Custom));
    EXPECT_TRUE(Part(*w, "plTools")->isHidden());
    EXPECT_TRUE(Part<QLabel>(*w, "lblPhoneOrPodrazd")->isHidden());
    EXPECT_TRUE(Part(*w, "lblPhoneNum")->isHidden());
    Tab(SvodSheet(w->Tables(), TSvodGridKind::Prostoy));
    EXPECT_FALSE(Part(*w, "plTools")->isHidden());
    EXPECT_EQ(Part<QLabel>(*w, "lblPhoneOrPodrazd")->text(), QStringLiteral("Телефон:"));
    EXPECT_FALSE(Part(*w, "lblSotrud")->isHidden());
    // The go-to item of the active grid is marked.
    EXPECT_FALSE(Item("nGoToReportProstoy")->icon().isNull());
    SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->SetCurrentCell(3, RowA);
    EXPECT_EQ(Part<QPushButton>(*w, "bnShowDetailByOnePhoneOrDep")->text(),
              QStringLiteral("Детализация по телефону: 9160000001"));
    EXPECT_EQ(Part<QPushButton>(*w, "bnShowDetailByOnePhoneOrDep")->toolTip(),
              QStringLiteral("Детализация по телефону 9160000001 (Иванов И.И.)"));
    // With two details the fee buttons are disabled.
    env.MakeDetail(
        {{SvodPhoneA, "20260501100000", "9031234567", 60, "O", "Исходящий", "CALL", "LOCAL", 1.0}},
        QStringLiteral("Второй"));
    env.Base->SetConnectionString({QStringLiteral("Тест"), QStringLiteral("Второй")});
    Tab(SvodSheet(w->Tables(), TSvodGridKind::Polniy));
    EXPECT_FALSE(imp->isEnabled());
    // A page of no report raises.
    SvodTabs(w->Tables())->addTab(new QWidget, QStringLiteral("x"));
    SvodTabs(w->Tables())->setCurrentIndex(SvodTabs(w->Tables())->count() - 1);
    EXPECT_THROW(nav->PageControlTablesChange(), std::exception);
}

// The fee items close the context menu, are shown on the full report's tab only and run the
// commands of the fee buttons.
TEST_F(SvodNavigationTest, FeeMenuItemsFollowTheFullReportAndRunTheFeeCommands) {
    Build();
    ASSERT_NE(Item("nImportAP"), nullptr);
    ASSERT_NE(Item("nExportAP"), nullptr);
    EXPECT_EQ(
        Texts(Menu("ppmReports")).mid(Texts(Menu("ppmReports")).size() - 3),
        (QStringList{QStringLiteral("-"), QStringLiteral("Импорт абон.платы и прочих расходов"),
                     QStringLiteral("Экспорт абон.платы и прочих расходов")}));
    EXPECT_FALSE(Item("nImportAP")->isVisible());
    Tab(SvodSheet(w->Tables(), TSvodGridKind::Polniy));
    EXPECT_TRUE(Item("nImportAP")->isVisible());
    EXPECT_TRUE(Item("nExportAP")->isVisible());
    TestKit::ScriptedDialogs dialogs;
    dialogs.AnswerOpen({});
    dialogs.AnswerSave(std::nullopt);
    Item("nImportAP")->trigger();
    Item("nExportAP")->trigger();
    ASSERT_EQ(dialogs.Log().size(), 2);
    EXPECT_EQ(dialogs.Log()[0].kind, TestKit::ScriptedDialogs::Kind::OpenFiles);
    EXPECT_EQ(dialogs.Log()[0].filter, QStringLiteral("*.xlsx;*.xls|*.xlsx;*.xls"));
    EXPECT_EQ(dialogs.Log()[1].kind, TestKit::ScriptedDialogs::Kind::SaveFile);
    Tab(SvodSheet(w->Tables(), TSvodGridKind::Rouming));
    EXPECT_FALSE(Item("nImportAP")->isVisible());
    EXPECT_FALSE(Item("nExportAP")->isVisible());
}

TEST_F(SvodNavigationTest, OnePhoneDetailOpensWithTheRowsSummary) {
    Build();
    SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->SetCurrentCell(3, RowA);
    SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->DblClickCell(3, RowA);
    ASSERT_EQ(opened.size(), 1);
    const TSvodDetailRequest &r = opened[0];
    EXPECT_FALSE(r.Many);
    EXPECT_EQ(r.Suffix, QStringLiteral("+7 (916) 000-00-01"));
    EXPECT_EQ(r.Title, QStringLiteral("+7 (916) 000-00-01 (Иванов И.И.)"));
    EXPECT_EQ(r.Phone, QStringLiteral("9160000001"));
    EXPECT_EQ(r.Svod, w->Report().PhoneSvods().GetSvodByID(QStringLiteral("9160000001")));
    // Enter on the full report's first data row.
    Tab(SvodSheet(w->Tables(), TSvodGridKind::Polniy));
    const int first = SvodGrid(w->Tables(), TSvodGridKind::Polniy)->FixedRows();
    SvodGrid(w->Tables(), TSvodGridKind::Polniy)->SetCurrentCell(3, first);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(SvodGrid(w->Tables(), TSvodGridKind::Polniy), &enter);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].Svod, w->Report().PhoneSvods().GetSvodByID(QStringLiteral("Empty ID")));
    EXPECT_EQ(opened[1].Title, QString());
    // The fee columns do not open the detail: the fee entry starts (and is cancelled here).
    int fee = 0, feeForms = 0;
    QObject::connect(nav, &TSvodNavigation::FeeEntry, [&](int, int) { ++fee; });
    {
        TestKit::FormAnswerer forms;
        forms.On<Korimo::Forms::Editors::EditBox::TfrmEditBox>([&](QDialog &) {
            ++feeForms;
            return int(QDialog::Rejected);
        });
        SvodGrid(w->Tables(), TSvodGridKind::Polniy)->DblClickCell(48, first);
    }
    EXPECT_EQ(fee, 1);
    EXPECT_EQ(feeForms, 1);
    EXPECT_EQ(opened.size(), 2);
    // The footer has no summary: a warning and nothing opens.
    TestKit::ScriptedDialogs dialogs;
    Tab(SvodSheet(w->Tables(), TSvodGridKind::Prostoy));
    SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->SetCurrentCell(3, RowFooter);
    nav->ShowDetailForCurrentRow();
    EXPECT_EQ(opened.size(), 2);
    ASSERT_EQ(dialogs.Log().size(), 1);
    EXPECT_EQ(dialogs.Log()[0].text,
              QStringLiteral("Не удалось найти сводный отчет с идентификатором \"ИТОГО: \""));
    EXPECT_EQ(dialogs.Log()[0].caption, QStringLiteral("Нешататная ситуация"));
}

// A click on a caption or on the footer leaves the chosen phone as it was: the detail opens
// for it, not for the caption's text.
TEST_F(SvodNavigationTest, ClicksOnCaptionsAndTheFooterKeepThePhone) {
    Build();
    w->resize(1000, 600);
    w->show();
    TAdvStringGrid *g = SvodGrid(w->Tables(), TSvodGridKind::Prostoy);
    g->SetCurrentCell(3, RowA);
    QCoreApplication::processEvents();
    for (const int row : {1, 2, RowFooter}) {
        const QPoint at = g->viewport()->geometry().topLeft() + g->CellRect(1, row).center();
        QWidget *over = g->childAt(at);
        ASSERT_NE(over, nullptr);
        QTest::mouseClick(over, Qt::LeftButton, {}, over->mapFrom(g, at));
    }
    EXPECT_EQ(g->Row(), RowA);
    TestKit::ScriptedDialogs dialogs;
    nav->ShowDetailForCurrentRow();
    EXPECT_TRUE(dialogs.Log().isEmpty());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].Phone, QStringLiteral("9160000001"));
}

TEST_F(SvodNavigationTest, AllOrListedPhones) {
    Build();
    Part<QPushButton>(*w, "bnShowDetailByAllPhonesOrChecked")->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].Title, QStringLiteral("По всем телефонам"));
    EXPECT_EQ(opened[0].Phone, QStringLiteral("TOTAL"));
    EXPECT_EQ(opened[0].Suffix, QStringLiteral("По выбранным телефонам"));
    EXPECT_EQ(opened[0].Svod->PhoneNum, QStringLiteral("Все телефоны"));
    EXPECT_EQ(opened[0].Svod, w->Report().PhoneSvods().Items(w->Report().PhoneSvods().Count() - 1));

    Build({QStringLiteral("Продажи"), QStringLiteral("Бухгалтерия")});
    // A filtered row is left out.
    SvodGrid(w->Tables(), TSvodGridKind::Prostoy)
        ->HideRow(SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->FixedRows() + 1);
    nav->nDetailByAllClick();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[1].Many);
    EXPECT_EQ(opened[1].Title, QStringLiteral("По выбранным телефонам"));
    EXPECT_EQ(opened[1].Phones.size(), 2);
    EXPECT_FALSE(opened[1].Phones.contains(
        SvodGrid(w->Tables(), TSvodGridKind::Prostoy)
            ->Cells(1, SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->FixedRows() + 1)));
    EXPECT_EQ(opened[1].Svod->PhoneNum, QStringLiteral("Выбранные телефоны"));
}

TEST_F(SvodNavigationTest, DepartmentDetail) {
    TestKit::ScriptedDialogs dialogs;
    Build();
    Tab(SvodSheet(w->Tables(), TSvodGridKind::Department));
    TAdvStringGrid *g = SvodGrid(w->Tables(), TSvodGridKind::Department);
    ASSERT_EQ(g->Cells(1, 3), QStringLiteral("Без подразделения"));
    ASSERT_EQ(g->Cells(1, 4), QStringLiteral("Продажи"));
    ASSERT_EQ(g->Cells(1, 5), QStringLiteral("Бухгалтерия"));
    // The button shows eight characters of a longer name; the hint and menu item all of it.
    g->SetCurrentCell(2, 5);
    EXPECT_EQ(Part<QPushButton>(*w, "bnShowDetailByOnePhoneOrDep")->text(),
              QStringLiteral("Детализация по подразделению: Бухгалте..."));
    EXPECT_EQ(Part<QPushButton>(*w, "bnShowDetailByOnePhoneOrDep")->toolTip(),
              QStringLiteral("Детализация по подразделению: Бухгалтерия"));
    EXPECT_EQ(Item("nDepPhonesDetail")->text(),
              QStringLiteral("Детализация по подразделению: Бухгалтерия"));
    EXPECT_EQ(w->Header().PhoneText(), QStringLiteral("Бухгалтерия"));
    // One employee: the list gets an empty entry.
    Part<QPushButton>(*w, "bnShowDetailByOnePhoneOrDep")->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].Many);
    EXPECT_EQ(opened[0].Title, QStringLiteral("Бухгалтерия"));
    EXPECT_EQ(opened[0].Suffix, QStringLiteral("Бухгалтерия"));
    EXPECT_EQ(opened[0].Phones, (QStringList{SvodPhoneB, QString()}));
    EXPECT_EQ(opened[0].Svod, w->Report().DepSvods().GetSvodByID(QStringLiteral("Бухгалтерия")));
    // Every employee of the directory, also one without calls.
    g->SetCurrentCell(2, 4);
    g->DblClickCell(2, 4);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].Phones, (QStringList{SvodPhoneA, PhoneC}));
    // The phones without a department: a notice.
    g->SetCurrentCell(2, 3);
    nav->ShowDepartmentDetail();
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(dialogs.MessageTexts(),
              (QStringList{QStringLiteral("По телефонам не входящим ни в одно подразделение "
                                          "детализацию построить (пока) нельзя")}));
    // The department menu from a data row.
    nav->ASG_DEPARTMENTRightClickCell(3, 4);
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups[0], Menu("ppmDepReport"));
}

TEST_F(SvodNavigationTest, RealCallDetailWindowOpens) {
    OpenRealDetails();
    Build();
    SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->SetCurrentCell(3, RowB);
    nav->ShowDetailForCurrentRow();
    Korimo::Forms::PhoneDetail::TfrmPhoneDetail *found = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<Korimo::Forms::PhoneDetail::TfrmPhoneDetail *>(top))
            found = d;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->windowTitle(), QStringLiteral("Детализация: +7 (916) 000-00-02"));
    EXPECT_EQ(found->Report().OnePhoneNum(), QString::fromLatin1(SvodPhoneB));
    EXPECT_TRUE(found->Report().IsOnePhoneReport());
    delete found;
}

// Employee A is written with separators in the directory: the call-detail window of a
// department summary gets the number as the detail stores it and lists A's rows.
TEST_F(SvodNavigationTest, DetailByAllNumbersOfADepartmentListsPhonesWrittenWithSeparators) {
    OpenRealDetails();
    Build({QStringLiteral("Продажи")});
    nav->nDetailByAllClick();
    Korimo::Forms::PhoneDetail::TfrmPhoneDetail *found = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<Korimo::Forms::PhoneDetail::TfrmPhoneDetail *>(top))
            found = d;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Report().Build().RecordsRead(), 5);
    delete found;
}

TEST_F(SvodNavigationTest, ContextMenuCopyItemsAndDirectoryItem) {
    Build();
    SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->SetCurrentCell(3, RowA);
    // Column 3 (the personnel number column) of the April phone is empty.
    nav->ActiveASG_RightClickCell(TSvodGridKind::Prostoy, 3, RowApril);
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups[0], Menu("ppmReports"));
    EXPECT_EQ(Texts(Menu("nCopyMenu")), (QStringList{QStringLiteral("9160000009")}));
    nav->ActiveASG_RightClickCell(TSvodGridKind::Prostoy, 6, RowA);
    EXPECT_EQ(Texts(Menu("nCopyMenu")),
              (QStringList{QStringLiteral("+7 (916) 000-00-01"), QStringLiteral("Иванов И.И."),
                           QStringLiteral("-"), QStringLiteral("3")}));
    Menu("nCopyMenu")->actions()[1]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(Item("nD")->text(), QStringLiteral("Детализация по телефону +7 (916) 000-00-01"));
    EXPECT_TRUE(Item("nAddOrGoToSotrud")->isVisible());
    EXPECT_EQ(Item("nAddOrGoToSotrud")->data().toInt(), 2);
    EXPECT_EQ(Item("nAddOrGoToSotrud")->text(),
              QStringLiteral("Показать карточку телефона +7 (916) 000-00-01"));
    SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->SetCurrentCell(3, RowApril);
    nav->ActiveASG_RightClickCell(TSvodGridKind::Prostoy, 6, RowApril);
    EXPECT_EQ(Item("nAddOrGoToSotrud")->data().toInt(), 1);
    EXPECT_EQ(Item("nAddOrGoToSotrud")->text(),
              QStringLiteral("Добавить телефон 9160000009 к сотрудникам"));
    // Column 0: the check menu. Row 0: the sort toggle only.
    nav->ActiveASG_RightClickCell(TSvodGridKind::Prostoy, 0, RowA);
    EXPECT_EQ(popups.last(), Menu("ppmCheckPhones"));
    EXPECT_EQ(popups.last()->actions().first()->text(), QStringLiteral("Отметить все телефоны"));
    EXPECT_EQ(Item("nDelCheckedPhones")->isEnabled(),
              SvodChild<QPushButton>(*w, "bnExportCheckedDetails")->isEnabled());
    const int before = int(popups.size());
    nav->ActiveASG_RightClickCell(TSvodGridKind::Prostoy, 6, 0);
    EXPECT_EQ(popups.size(), before);
    ASSERT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->SortIndexes().size(), 1);
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->Cells(6, RowEmpty),
              QStringLiteral("1"));
    nav->ActiveASG_RightClickCell(TSvodGridKind::Prostoy, 6, 0);
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->SortIndexes()[0].Direction,
              Platform::TSortDirection::sdDescending);
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->Cells(6, RowEmpty),
              QStringLiteral("3"));
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->Cells(1, RowFooter),
              QStringLiteral("ИТОГО: "));
}

TEST_F(SvodNavigationTest, FindPanelsSearchTheActiveGrid) {
    Build();
    Part<QLineEdit>(*w, "edFind")->setText(QStringLiteral("петрова"));
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->Row(), RowB);
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->Col(), 2);
    Part<QLineEdit>(*w, "edFind")->setText(QStringLiteral("нет такого"));
    EXPECT_EQ(Part<QLineEdit>(*w, "edFind")->palette().color(QPalette::Base),
              Korimo::Forms::SvodReport::FindMissColor());
    Part<QLineEdit>(*w, "edFind")->clear();
    EXPECT_NE(Part<QLineEdit>(*w, "edFind")->palette().color(QPalette::Base),
              Korimo::Forms::SvodReport::FindMissColor());
    // Find next wraps to the first match.
    Part<QLineEdit>(*w, "edFind")->setText(QStringLiteral("+7 (916)"));
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->Row(), RowA);
    Part<QPushButton>(*w, "bnFind")->click();
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->Row(), RowB);
    Part<QPushButton>(*w, "bnFind")->click();
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->Row(), RowA);
    // The custom tab's box searches the custom grid with its own text.
    Tab(SvodSheet(w->Tables(), TSvodGridKind::Custom));
    SvodGrid(w->Tables(), TSvodGridKind::Custom)->SetColCount(2);
    SvodGrid(w->Tables(), TSvodGridKind::Custom)->SetRowCount(3);
    SvodGrid(w->Tables(), TSvodGridKind::Custom)->SetCells(1, 2, QStringLiteral("Итог по отчету"));
    SvodChild<QLineEdit>(*w, "edFindCustom")->setText(QStringLiteral("итог"));
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Custom)->Row(), 2);
    EXPECT_EQ(SvodGrid(w->Tables(), TSvodGridKind::Custom)->Col(), 1);
}

} // namespace
