// Moving about the summary report window built over a small base: the report list, the jump
// between grids, the tab change, the call-detail openings, the context menu, find and charts.

#include "svodreport_kit.h"

#include "analysis/phonesvodcollection.h"
#include "platform/chart/barchart.h"
#include "platform/grid/advstringgrid.h"
#include "reports/phonedetail.h"
#include "reports/svodnavigation.h"
#include "storage/storagevalues.h"
#include "testkit/dialoganswerer.h"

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
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace SvodReportKit;
using Korimo::Forms::SvodReport::TfrmSvodReport;
using Korimo::Forms::SvodReport::TSvodDetailRequest;
using Korimo::Forms::SvodReport::TSvodNavigation;
using Platform::TAdvStringGrid;

// Rows of the simple report over the standard detail: the empty number, A, B, the April
// phone, the footer.
constexpr int RowEmpty = 3, RowA = 4, RowB = 5, RowApril = 6, RowFooter = 7;

class SvodNavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.MakeStandardDetail();
        w = env.Window();
        nav = w->Navigation;
        nav->OnOpenDetail = [this](const TSvodDetailRequest &r) { opened.append(r); };
        nav->OnPopup = [this](QMenu *m) { popups.append(m); };
    }
    void Build(const QStringList &deps = {}, const QStringList &phones = {}) {
        w->CreateReport({}, {}, List(deps), List(phones), List(), false, 10);
    }
    void Tab(QWidget *sheet) { w->PageControlTables->setCurrentWidget(sheet); }
    QStringList Texts(const QMenu *m) const {
        QStringList l;
        for (QAction *a : m->actions())
            l << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return l;
    }

    Env env;
    std::unique_ptr<TfrmSvodReport> w;
    TSvodNavigation *nav = nullptr;
    QList<TSvodDetailRequest> opened;
    QList<QMenu *> popups;
};

TEST_F(SvodNavigationTest, ReportListSkipsSeparatorsAndShowsChartPages) {
    Build();
    QListWidget *list = w->lbReportList;
    // Item 3 is a separator: the next report is shown.
    list->setCurrentRow(3);
    w->lbReportListClick();
    EXPECT_EQ(list->currentRow(), 4);
    EXPECT_EQ(w->PageControlMain->currentWidget(), w->tsTable);
    EXPECT_EQ(w->PageControlTables->currentWidget(), w->tsByPhonesAndShortNumbers);
    EXPECT_EQ(w->FActiveASG, w->ASG_ByPhonesAndShortNumbers);
    // A chart page is a page of the outer control and gets its chart.
    list->setCurrentRow(17);
    w->lbReportListClick();
    EXPECT_EQ(list->currentRow(), 18);
    EXPECT_EQ(w->PageControlMain->currentWidget(), w->tsGraphByPhones);
    EXPECT_EQ(nav->ChartByPhones->Title(), QStringLiteral("Расход: всего"));
    EXPECT_EQ(nav->ChartByPhones->Count(), 4);
    list->setCurrentRow(19);
    w->lbReportListClick();
    EXPECT_EQ(w->PageControlMain->currentWidget(), w->tsGraphByDays);
    // The last item is a separator and shows nothing.
    list->setCurrentRow(20);
    w->lbReportListClick();
    EXPECT_EQ(w->PageControlMain->currentWidget(), w->tsGraphByDays);
    // Choosing a tab selects its report in the list.
    w->PageControlMain->setCurrentWidget(w->tsTable);
    Tab(w->tsLimits);
    EXPECT_EQ(list->currentRow(), 14);
}

// The phones chart follows the simple report when its page is shown by the tab, with the
// first measure already selected, and when the table page is left for another page.
TEST_F(SvodNavigationTest, PhonesChartIsDrawnWhenItsPageIsShownByTheTab) {
    Build();
    ASSERT_EQ(nav->lbGraphics->currentItem()->text(), QStringLiteral("Расход: всего"));
    EXPECT_EQ(nav->ChartByPhones->Count(), 0);
    w->PageControlMain->setCurrentWidget(w->tsGraphByPhones);
    EXPECT_EQ(nav->ChartByPhones->Title(), QStringLiteral("Расход: всего"));
    EXPECT_EQ(nav->ChartByPhones->Count(), 4);
    // A row filtered out of the simple report while the table is shown.
    w->PageControlMain->setCurrentWidget(w->tsTable);
    w->ASG_PROSTOY->HideRow(RowA);
    w->PageControlMain->setCurrentWidget(w->tsGraphByDays);
    EXPECT_EQ(nav->ChartByPhones->Count(), 3);
}

TEST_F(SvodNavigationTest, JumpKeepsThePhone) {
    Build();
    w->ASG_PROSTOY->SetCurrentCell(2, RowB);
    nav->nGoToReportClick(nav->nGoToReportLimits);
    EXPECT_EQ(w->PageControlTables->currentWidget(), w->tsLimits);
    EXPECT_EQ(w->FActiveASG, w->ASG_LIMITS);
    EXPECT_EQ(w->ASG_LIMITS->Cells(1, w->ASG_LIMITS->Row()), QStringLiteral("+7 (916) 000-00-02"));
    EXPECT_EQ(w->lblPhoneNum->text(), QStringLiteral("9160000002"));
    EXPECT_EQ(w->lblAlias->text(), QStringLiteral("Петрова А.С."));
    // The full report has one more caption row: the same phone is found there.
    nav->nGoToReportClick(nav->nGoToReportPolniy);
    EXPECT_EQ(w->ASG_POLNIY->Cells(1, w->ASG_POLNIY->Row()), QStringLiteral("+7 (916) 000-00-02"));
    // From the footer: the target's footer reads the same.
    w->ASG_POLNIY->SetCurrentCell(2, w->ASG_POLNIY->RowCount() - 1);
    nav->nGoToReportClick(nav->nGoToReportProstoy);
    EXPECT_EQ(w->ASG_PROSTOY->Row(), RowFooter);
    // The per-phone list: the first row of the phone.
    w->ASG_PROSTOY->SetCurrentCell(2, RowA);
    nav->nGoToReportClick(nav->nGoToReportServices2);
    EXPECT_EQ(w->FActiveASG, w->ASG_ByServices_Phones2);
    const int listRow = w->ASG_ByServices_Phones2->Row();
    EXPECT_EQ(w->ASG_ByServices_Phones2->Cells(1, listRow), QStringLiteral("+7 (916) 000-00-01"));
    EXPECT_NE(w->ASG_ByServices_Phones2->Cells(1, listRow - 1),
              QStringLiteral("+7 (916) 000-00-01"));
    // The list's footer is empty: from the simple report's footer its first data row.
    nav->nGoToReportClick(nav->nGoToReportProstoy);
    w->ASG_PROSTOY->SetCurrentCell(2, RowFooter);
    nav->nGoToReportClick(nav->nGoToReportServices2);
    EXPECT_EQ(w->ASG_ByServices_Phones2->Row(), w->ASG_ByServices_Phones2->FixedRows());
    // The same grid: nothing happens; an unknown item raises.
    nav->nGoToReportClick(nav->nGoToReportServices2);
    EXPECT_EQ(w->FActiveASG, w->ASG_ByServices_Phones2);
    QAction other;
    EXPECT_THROW(nav->nGoToReportClick(&other), std::exception);
}

TEST_F(SvodNavigationTest, TabChangeSetsCommandsAndLabels) {
    // Buttons the fee and checked-phone commands own, found by name.
    auto *imp = new QPushButton(w.get());
    imp->setObjectName(QStringLiteral("bnImportAP"));
    auto *checked = new QPushButton(w.get());
    checked->setObjectName(QStringLiteral("bnExportCheckedDetails"));
    Build();
    Tab(w->tsPOLNIY);
    EXPECT_FALSE(imp->isHidden());
    EXPECT_TRUE(imp->isEnabled());
    EXPECT_TRUE(nav->nImpExpAP->isVisible());
    Tab(w->tsRouming);
    EXPECT_TRUE(imp->isHidden());
    EXPECT_FALSE(nav->nImpExpAP->isVisible());
    Tab(w->tsByOperAndReg);
    EXPECT_TRUE(w->bnShowDetailByOnePhoneOrDep->isHidden());
    EXPECT_TRUE(checked->isHidden());
    EXPECT_TRUE(w->lblPhoneNum->text().isEmpty());
    Tab(w->tsDEPARTMENT);
    EXPECT_FALSE(w->bnShowDetailByOnePhoneOrDep->isHidden());
    EXPECT_EQ(nav->lblPhoneOrPodrazd->text(), QStringLiteral("Подразд.:"));
    EXPECT_TRUE(nav->lblSotrud->isHidden());
    EXPECT_TRUE(w->lblAlias->isHidden());
    EXPECT_FALSE(w->lblPhoneNum->isHidden());
    Tab(w->tsCUSTOM);
    EXPECT_TRUE(nav->plTools->isHidden());
    EXPECT_TRUE(nav->lblPhoneOrPodrazd->isHidden());
    EXPECT_TRUE(w->lblPhoneNum->isHidden());
    Tab(w->tsPROSTOY);
    EXPECT_FALSE(nav->plTools->isHidden());
    EXPECT_EQ(nav->lblPhoneOrPodrazd->text(), QStringLiteral("Телефон:"));
    EXPECT_FALSE(nav->lblSotrud->isHidden());
    // The go-to item of the active grid is marked.
    EXPECT_FALSE(nav->nGoToReportProstoy->icon().isNull());
    w->ASG_PROSTOY->SetCurrentCell(3, RowA);
    EXPECT_EQ(w->bnShowDetailByOnePhoneOrDep->text(),
              QStringLiteral("Детализация по телефону: 9160000001"));
    EXPECT_EQ(w->bnShowDetailByOnePhoneOrDep->toolTip(),
              QStringLiteral("Детализация по телефону 9160000001 (Иванов И.И.)"));
    // With two details the fee buttons are disabled.
    env.MakeDetail(
        {{PhoneA, "20260501100000", "9031234567", 60, "O", "Исходящий", "CALL", "LOCAL", 1.0}},
        QStringLiteral("Второй"));
    env.Base->SetConnectionString({QStringLiteral("Тест"), QStringLiteral("Второй")});
    Tab(w->tsPOLNIY);
    EXPECT_FALSE(imp->isEnabled());
    // A page of no report raises.
    w->PageControlTables->addTab(new QWidget, QStringLiteral("x"));
    w->PageControlTables->setCurrentIndex(w->PageControlTables->count() - 1);
    EXPECT_THROW(nav->PageControlTablesChange(), std::exception);
}

// The fee items close the context menu, are shown on the full report's tab only and run the
// commands of the fee buttons.
TEST_F(SvodNavigationTest, FeeMenuItemsFollowTheFullReportAndRunTheFeeCommands) {
    Build();
    ASSERT_NE(nav->nImportAP, nullptr);
    ASSERT_NE(nav->nExportAP, nullptr);
    EXPECT_EQ(
        Texts(nav->ppmReports).mid(Texts(nav->ppmReports).size() - 3),
        (QStringList{QStringLiteral("-"), QStringLiteral("Импорт абон.платы и прочих расходов"),
                     QStringLiteral("Экспорт абон.платы и прочих расходов")}));
    EXPECT_FALSE(nav->nImportAP->isVisible());
    Tab(w->tsPOLNIY);
    EXPECT_TRUE(nav->nImportAP->isVisible());
    EXPECT_TRUE(nav->nExportAP->isVisible());
    TestKit::ScriptedDialogs dialogs;
    dialogs.AnswerOpen({});
    dialogs.AnswerSave(std::nullopt);
    nav->nImportAP->trigger();
    nav->nExportAP->trigger();
    ASSERT_EQ(dialogs.Log().size(), 2);
    EXPECT_EQ(dialogs.Log()[0].kind, TestKit::ScriptedDialogs::Kind::OpenFiles);
    EXPECT_EQ(dialogs.Log()[0].filter, QStringLiteral("*.xlsx;*.xls|*.xlsx;*.xls"));
    EXPECT_EQ(dialogs.Log()[1].kind, TestKit::ScriptedDialogs::Kind::SaveFile);
    Tab(w->tsRouming);
    EXPECT_FALSE(nav->nImportAP->isVisible());
    EXPECT_FALSE(nav->nExportAP->isVisible());
}

TEST_F(SvodNavigationTest, OnePhoneDetailOpensWithTheRowsSummary) {
    Build();
    w->ASG_PROSTOY->SetCurrentCell(3, RowA);
    w->ASG_PROSTOY->DblClickCell(3, RowA);
    ASSERT_EQ(opened.size(), 1);
    const TSvodDetailRequest &r = opened[0];
    EXPECT_FALSE(r.Many);
    EXPECT_EQ(r.Suffix, QStringLiteral("+7 (916) 000-00-01"));
    EXPECT_EQ(r.Title, QStringLiteral("+7 (916) 000-00-01 (Иванов И.И.)"));
    EXPECT_EQ(r.Phone, QStringLiteral("9160000001"));
    EXPECT_EQ(r.Svod, w->PhoneSvods().GetSvodByID(QStringLiteral("9160000001")));
    // Enter on the full report's first data row.
    Tab(w->tsPOLNIY);
    const int first = w->ASG_POLNIY->FixedRows();
    w->ASG_POLNIY->SetCurrentCell(3, first);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w->ASG_POLNIY, &enter);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].Svod, w->PhoneSvods().GetSvodByID(QStringLiteral("Empty ID")));
    EXPECT_EQ(opened[1].Title, QString());
    // The fee columns do not open the detail.
    int fee = 0;
    nav->OnFeeEntry = [&](int, int) { ++fee; };
    w->ASG_POLNIY->DblClickCell(48, first);
    EXPECT_EQ(fee, 1);
    EXPECT_EQ(opened.size(), 2);
    // The footer has no summary: a warning and nothing opens.
    TestKit::ScriptedDialogs dialogs;
    Tab(w->tsPROSTOY);
    w->ASG_PROSTOY->SetCurrentCell(3, RowFooter);
    nav->ShowDetailForCurrentRow();
    EXPECT_EQ(opened.size(), 2);
    ASSERT_EQ(dialogs.Log().size(), 1);
    EXPECT_EQ(dialogs.Log()[0].text,
              QStringLiteral("Не удалось найти сводный отчет с идентификатором \"ИТОГО: \""));
    EXPECT_EQ(dialogs.Log()[0].caption, QStringLiteral("Нешататная ситуация"));
}

TEST_F(SvodNavigationTest, AllOrListedPhones) {
    Build();
    w->bnShowDetailByAllPhonesOrChecked->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].Title, QStringLiteral("По всем телефонам"));
    EXPECT_EQ(opened[0].Phone, QStringLiteral("TOTAL"));
    EXPECT_EQ(opened[0].Suffix, QStringLiteral("По выбранным телефонам"));
    EXPECT_EQ(opened[0].Svod->PhoneNum, QStringLiteral("Все телефоны"));
    EXPECT_EQ(opened[0].Svod, w->PhoneSvods().Items(w->PhoneSvods().Count() - 1));

    Build({QStringLiteral("Продажи"), QStringLiteral("Бухгалтерия")});
    // A filtered row is left out.
    w->ASG_PROSTOY->HideRow(w->ASG_PROSTOY->FixedRows() + 1);
    nav->nDetailByAllClick();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[1].Many);
    EXPECT_EQ(opened[1].Title, QStringLiteral("По выбранным телефонам"));
    EXPECT_EQ(opened[1].Phones.size(), 2);
    EXPECT_FALSE(
        opened[1].Phones.contains(w->ASG_PROSTOY->Cells(1, w->ASG_PROSTOY->FixedRows() + 1)));
    EXPECT_EQ(opened[1].Svod->PhoneNum, QStringLiteral("Выбранные телефоны"));
}

TEST_F(SvodNavigationTest, DepartmentDetail) {
    TestKit::ScriptedDialogs dialogs;
    Build();
    Tab(w->tsDEPARTMENT);
    TAdvStringGrid *g = w->ASG_DEPARTMENT;
    ASSERT_EQ(g->Cells(1, 3), QStringLiteral("Без подразделения"));
    ASSERT_EQ(g->Cells(1, 4), QStringLiteral("Продажи"));
    ASSERT_EQ(g->Cells(1, 5), QStringLiteral("Бухгалтерия"));
    // The button shows eight characters of a longer name; the hint and menu item all of it.
    g->SetCurrentCell(2, 5);
    EXPECT_EQ(w->bnShowDetailByOnePhoneOrDep->text(),
              QStringLiteral("Детализация по подразделению: Бухгалте..."));
    EXPECT_EQ(w->bnShowDetailByOnePhoneOrDep->toolTip(),
              QStringLiteral("Детализация по подразделению: Бухгалтерия"));
    EXPECT_EQ(nav->nDepPhonesDetail->text(),
              QStringLiteral("Детализация по подразделению: Бухгалтерия"));
    EXPECT_EQ(w->lblPhoneNum->text(), QStringLiteral("Бухгалтерия"));
    // One employee: the list gets an empty entry.
    w->bnShowDetailByOnePhoneOrDep->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].Many);
    EXPECT_EQ(opened[0].Title, QStringLiteral("Бухгалтерия"));
    EXPECT_EQ(opened[0].Suffix, QStringLiteral("Бухгалтерия"));
    EXPECT_EQ(opened[0].Phones, (QStringList{PhoneB, QString()}));
    EXPECT_EQ(opened[0].Svod, w->DepSvods().GetSvodByID(QStringLiteral("Бухгалтерия")));
    // Every employee of the directory, also one without calls.
    g->SetCurrentCell(2, 4);
    g->DblClickCell(2, 4);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].Phones, (QStringList{PhoneA, PhoneC}));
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
    EXPECT_EQ(popups[0], nav->ppmDepReport);
}

TEST_F(SvodNavigationTest, RealCallDetailWindowOpens) {
    Build();
    nav->OnOpenDetail = nullptr;
    w->ASG_PROSTOY->SetCurrentCell(3, RowB);
    nav->ShowDetailForCurrentRow();
    Korimo::Forms::PhoneDetail::TfrmPhoneDetail *found = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<Korimo::Forms::PhoneDetail::TfrmPhoneDetail *>(top))
            found = d;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->windowTitle(), QStringLiteral("Детализация: +7 (916) 000-00-02"));
    EXPECT_EQ(found->OnePhoneNum(), QString::fromLatin1(PhoneB));
    EXPECT_TRUE(found->IsOnePhoneReport());
    delete found;
}

// Employee A is written with separators in the directory: the call-detail window of a
// department summary gets the number as the detail stores it and lists A's rows.
TEST_F(SvodNavigationTest, DetailByAllNumbersOfADepartmentListsPhonesWrittenWithSeparators) {
    Build({QStringLiteral("Продажи")});
    nav->OnOpenDetail = nullptr;
    nav->nDetailByAllClick();
    Korimo::Forms::PhoneDetail::TfrmPhoneDetail *found = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<Korimo::Forms::PhoneDetail::TfrmPhoneDetail *>(top))
            found = d;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Build().RecordsRead(), 5);
    delete found;
}

TEST_F(SvodNavigationTest, ContextMenuCopyItemsAndDirectoryItem) {
    Build();
    w->ASG_PROSTOY->SetCurrentCell(3, RowA);
    // Column 3 (the personnel number column) of the April phone is empty.
    nav->ActiveASG_RightClickCell(w->ASG_PROSTOY, 3, RowApril);
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups[0], nav->ppmReports);
    EXPECT_EQ(Texts(nav->nCopyMenu), (QStringList{QStringLiteral("9160000009")}));
    nav->ActiveASG_RightClickCell(w->ASG_PROSTOY, 6, RowA);
    EXPECT_EQ(Texts(nav->nCopyMenu),
              (QStringList{QStringLiteral("+7 (916) 000-00-01"), QStringLiteral("Иванов И.И."),
                           QStringLiteral("-"), QStringLiteral("3")}));
    nav->nCopyMenu->actions()[1]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(nav->nD->text(), QStringLiteral("Детализация по телефону +7 (916) 000-00-01"));
    EXPECT_TRUE(nav->nAddOrGoToSotrud->isVisible());
    EXPECT_EQ(nav->nAddOrGoToSotrud->data().toInt(), 2);
    EXPECT_EQ(nav->nAddOrGoToSotrud->text(),
              QStringLiteral("Показать карточку телефона +7 (916) 000-00-01"));
    w->ASG_PROSTOY->SetCurrentCell(3, RowApril);
    nav->ActiveASG_RightClickCell(w->ASG_PROSTOY, 6, RowApril);
    EXPECT_EQ(nav->nAddOrGoToSotrud->data().toInt(), 1);
    EXPECT_EQ(nav->nAddOrGoToSotrud->text(),
              QStringLiteral("Добавить телефон 9160000009 к сотрудникам"));
    // Column 0: the check menu. Row 0: the sort toggle only.
    nav->ActiveASG_RightClickCell(w->ASG_PROSTOY, 0, RowA);
    EXPECT_EQ(popups.last(), nav->ppmCheckPhones);
    const int before = int(popups.size());
    nav->ActiveASG_RightClickCell(w->ASG_PROSTOY, 6, 0);
    EXPECT_EQ(popups.size(), before);
    ASSERT_EQ(w->ASG_PROSTOY->SortIndexes().size(), 1);
    EXPECT_EQ(w->ASG_PROSTOY->Cells(6, RowEmpty), QStringLiteral("1"));
    nav->ActiveASG_RightClickCell(w->ASG_PROSTOY, 6, 0);
    EXPECT_EQ(w->ASG_PROSTOY->SortIndexes()[0].Direction, Platform::TSortDirection::sdDescending);
    EXPECT_EQ(w->ASG_PROSTOY->Cells(6, RowEmpty), QStringLiteral("3"));
    EXPECT_EQ(w->ASG_PROSTOY->Cells(1, RowFooter), QStringLiteral("ИТОГО: "));
}

TEST_F(SvodNavigationTest, FindPanelsSearchTheActiveGrid) {
    Build();
    nav->edFind->setText(QStringLiteral("петрова"));
    EXPECT_EQ(w->ASG_PROSTOY->Row(), RowB);
    EXPECT_EQ(w->ASG_PROSTOY->Col(), 2);
    nav->edFind->setText(QStringLiteral("нет такого"));
    EXPECT_EQ(nav->edFind->palette().color(QPalette::Base), TSvodNavigation::FindMissColor());
    nav->edFind->clear();
    EXPECT_NE(nav->edFind->palette().color(QPalette::Base), TSvodNavigation::FindMissColor());
    // Find next wraps to the first match.
    nav->edFind->setText(QStringLiteral("+7 (916)"));
    EXPECT_EQ(w->ASG_PROSTOY->Row(), RowA);
    nav->bnFind->click();
    EXPECT_EQ(w->ASG_PROSTOY->Row(), RowB);
    nav->bnFind->click();
    EXPECT_EQ(w->ASG_PROSTOY->Row(), RowA);
    // The custom tab's box searches the custom grid with its own text.
    Tab(w->tsCUSTOM);
    w->ASG_CUSTOM->SetColCount(2);
    w->ASG_CUSTOM->SetRowCount(3);
    w->ASG_CUSTOM->SetCells(1, 2, QStringLiteral("Итог по отчету"));
    nav->edFindCustom->setText(QStringLiteral("итог"));
    EXPECT_EQ(w->ASG_CUSTOM->Row(), 2);
    EXPECT_EQ(w->ASG_CUSTOM->Col(), 1);
}

TEST_F(SvodNavigationTest, ChartsFollowTheirButtonsAndAreSaved) {
    Build();
    // The day chart over every phone of the detail: 1, 4, 7, 8, 9, 15 and 31 May, 15 April.
    Platform::TBarChart *days = nav->ChartByDays;
    EXPECT_EQ(days->Title(), QStringLiteral("Расход всех телефонов по дням"));
    ASSERT_EQ(days->Count(), 8);
    for (int i = 0; i < days->Count(); ++i) {
        const bool weekend = days->Label(i).endsWith(QStringLiteral("(сб)")) ||
                             days->Label(i).endsWith(QStringLiteral("(вс)"));
        EXPECT_EQ(days->BarColor(i), weekend ? QColor(255, 0, 0) : QColor(0, 0, 255))
            << days->Label(i).toStdString();
    }
    // Marks follow their toggles.
    nav->bnShowMarksByDays->setChecked(false);
    EXPECT_FALSE(days->MarksVisible());
    nav->bnShowMarksByDays->setChecked(true);
    EXPECT_TRUE(days->MarksVisible());
    // The measure list skips its separators; the labels switch to names.
    nav->lbGraphics->setCurrentRow(4);
    nav->lbGraphicsChange();
    EXPECT_EQ(nav->lbGraphics->currentRow(), 5);
    EXPECT_EQ(nav->ChartByPhones->Title(), QStringLiteral("Количество: всего"));
    EXPECT_EQ(nav->ChartByPhones->Count(), 4);
    w->bnPhoneOrAlias->setChecked(false);
    w->bnHideZeroByPhones->setChecked(true);
    nav->CreateChartByPhones();
    ASSERT_EQ(nav->ChartByPhones->Count(), 4);
    EXPECT_EQ(nav->ChartByPhones->Label(1), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(nav->ChartByPhones->Value(1), 3.0);
    // Saved as an image under the chosen name.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("chart.bmp"));
    TestKit::ScriptedDialogs dialogs;
    dialogs.AnswerSave(file);
    nav->bnSaveGraphByDays->click();
    ASSERT_EQ(dialogs.Log().size(), 1);
    EXPECT_EQ(dialogs.Log()[0].filter, QStringLiteral("*.bmp|*.bmp"));
    QImage saved(file);
    EXPECT_FALSE(saved.isNull());
    EXPECT_GT(saved.width(), 10);
}

} // namespace
