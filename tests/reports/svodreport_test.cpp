// The summary report window built over a small base.

#include "svodcommands_kit.h"
#include "svodpages_probe.h"
#include "svodreport_kit.h"

#include "core/globals.h"
#include "core/settings.h"
#include "core/txexception.h"
#include "forms/gridcells.h"
#include "forms/progress.h"
#include "platform/chart/barchart.h"
#include "platform/grid/advstringgrid.h"
#include "platform/grid/cellvalue.h"
#include "platform/ini/memini.h"
#include "reports/registration.h"
#include "reports/svodchartpages.h"
#include "reports/svodcustom.h"
#include "reports/svoddrawmodes.h"
#include "reports/svodgrids.h"
#include "reports/svodreportlist.h"
#include "reports/usetotalplataquestion.h"
#include "reports/warningmessage.h"
#include "shell/loaddetails.h"
#include "shell/windowtable.h"
#include "storage/datbaseconnections.h"
#include "storage/storagevalues.h"
#include "testkit/children.h"
#include "testkit/formanswerer.h"

#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Korimo::Forms::SvodReport::SvodChild;
using Korimo::Forms::SvodReport::TSvodGridKind;
using TestKit::Child;
using namespace SvodReportKit;
using Korimo::Classes::Common::GridCells;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Forms::SvodReport::TfrmSvodReport;
using Platform::TAdvStringGrid;

using SvodReportKit::Column;
using SvodReportKit::Money;

// Every test starts with a fresh environment holding the standard detail. Its eight calls belong
// to four numbers: one to the empty number, three to A, three to B and one to 9160000009. The
// expected counts and percentages below come from these; the two charge rows of A are not counted
// as calls.
class SvodReportTest : public ::testing::Test {
protected:
    void SetUp() override { env.MakeStandardDetail(); }
    // Builds with empty filters unless told otherwise: no period, departments, phones or service
    // types. The fixed false leaves VAT out of the amounts; ReportListAndSettings passes true
    // there to get them with it.
    void Build(TfrmSvodReport &w, const QString &from = {}, const QString &to = {},
               const QStringList &deps = {}, const QStringList &phones = {},
               const QStringList &servTypes = {}) {
        w.CreateReport(from, to, List(deps), List(phones), List(servTypes), false, 10);
    }
    Env env;
    // Once the report windows are registered, the operator-totals question is asked.
    SvodCommandsKit::TInstalledHooks hooks;
};

// Two settings decide by themselves which totals are used, and the question must stay unasked.
// With Ask the hook's answer is taken, so its true shows up in OperatorTotals after exactly one
// call.
TEST_F(SvodReportTest, OperatorTotalsFollowTheSetting) {
    using Korimo::Classes::Common::TWhatCostUseWithLimits;
    // Declared outside the loop because the context holds just a pointer to it, which has to stay
    // valid while each window lives.
    Korimo::Classes::Common::TSettings settings;
    int asked = 0;
    const auto ask = [&](const Korimo::Forms::TWindowContext &, QWidget &) {
        ++asked;
        return true;
    };
    const struct {
        TWhatCostUseWithLimits Setting;
        bool Expected;
        int Asked;
    } cases[] = {{TWhatCostUseWithLimits::UseOperCost, true, 0},
                 {TWhatCostUseWithLimits::UseCalcCost, false, 0},
                 {TWhatCostUseWithLimits::Ask, true, 1}};
    for (const auto &c : cases) {
        settings.WhatCostUseWithLimits = c.Setting;
        // The counter is shared by the three cases, so it starts from zero in each.
        asked = 0;
        auto ctx = env.Context();
        ctx.Settings = &settings;
        Korimo::Forms::SvodReport::TSvodReportHooks h;
        h.AskOperatorTotals = ask;
        TfrmSvodReport w(ctx, nullptr, nullptr, std::move(h));
        // The window lives on the stack; deleting itself on close would free memory it does not
        // own.
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.CreateReport({}, {}, List(), List(), List(), false, 10);
        EXPECT_EQ(w.Report().OperatorTotals(), c.Expected);
        EXPECT_EQ(asked, c.Asked);
    }
}

// The progress of a build over the whole detail follows its calls (the first phone holds 1 of
// its 8), one over chosen phones the phones; the operator-totals question is asked once.
TEST_F(SvodReportTest, ProgressFollowsTheCallsOfTheWholeDetail) {
    Korimo::Classes::Common::TSettings settings;
    settings.WhatCostUseWithLimits = Korimo::Classes::Common::TWhatCostUseWithLimits::Ask;
    auto ctx = env.Context();
    ctx.Settings = &settings;
    // Over the whole detail the empty number comes first with one call of eight: 100 / 8 = 12.5,
    // shown as 12. With four phones chosen each phone weighs the same, so the first gives 100 / 4
    // = 25, however many calls it has.
    const struct {
        const char *what;
        QStringList phones;
        int firstPercent;
    } cases[] = {{"the whole detail", {}, 12},
                 {"chosen phones", {SvodPhoneA, SvodPhoneB, PhoneC, "9160000009"}, 25}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The -1 cannot come from a progress bar in its normal range, so a hook that is not called
        // for the first phone fails the check.
        int asked = 0, firstPercent = -1;
        Korimo::Forms::SvodReport::TSvodReportHooks h;
        // The hooks are moved into the window's constructor before the window has an address to
        // give them. They capture this pointer by reference, and it is set before CreateReport can
        // call them.
        TfrmSvodReport *window = nullptr;
        h.AskOperatorTotals = [&](const Korimo::Forms::TWindowContext &, QWidget &) {
            ++asked;
            return true;
        };
        h.OnPhoneBuilt = [&](Korimo::Forms::SvodReport::TSvodReport &, int done) {
            // The hook counts from zero and runs after the phone has been added to the progress,
            // so 0 already reads the share of the first phone.
            if (done == 0)
                firstPercent =
                    Child<QProgressBar>(window->ProgressForm()->Window(), "ProgressBar")->value();
        };
        TfrmSvodReport w(ctx, nullptr, nullptr, std::move(h));
        window = &w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        w.CreateReport({}, {}, List(), List(c.phones), List(), false, 8);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(firstPercent, c.firstPercent);
    }
}

// Stopping in the hook with done equal to 1 ends the build after the second phone. The empty
// number and A have their figures, the other two rows stay in the grid but blank, and the footer
// sums what was built: 1 + 3 = 4 calls.
TEST_F(SvodReportTest, StopAfterKPhonesKeepsTheRestEmpty) {
    Korimo::Forms::SvodReport::TSvodReportHooks h;
    h.OnPhoneBuilt = [](Korimo::Forms::SvodReport::TSvodReport &r, int done) {
        if (done == 1)
            r.Stop();
    };
    auto w = env.Window(std::move(h));
    Build(*w);
    EXPECT_EQ(Column(*SvodGrid(w->Tables(), TSvodGridKind::Prostoy), 1),
              (QStringList{"", "+7 (916) 000-00-01", "", "", "ИТОГО: "}));
    EXPECT_EQ(Column(*SvodGrid(w->Tables(), TSvodGridKind::Prostoy), 6),
              (QStringList{"1", "3", "", "", "4"}));
    EXPECT_EQ(w->Report().PhoneSvods().Count(), 3);
}

// The two spellings of A's number both come down to the ten digits 9160000001, so the second one
// asks for a summary whose identifier is already taken. The error must reach the caller with the
// message of each level it passed and with their GUIDs.
TEST_F(SvodReportTest, DuplicateSummaryIdFailsTheBuildWithItsChain) {
    env.MakeDetail(
        {
            {"+7 (916) 000-00-01", "20260504100000", "9031234567", 60, "O", "Исходящий", "CALL",
             "LOCAL", 1},
            {"79160000001", "20260504110000", "9031234567", 60, "O", "Исходящий", "CALL", "LOCAL",
             1},
        },
        QStringLiteral("Дубли"));
    auto w = env.Window();
    try {
        Build(*w);
        // Reached when the build returns without an error, which would otherwise let the test pass
        // with nothing checked.
        FAIL() << "no error";
    } catch (const TxException &e) {
        const QString m = Rtl::ExceptionMessage(e);
        EXPECT_TRUE(
            m.contains(QStringLiteral("CreateReport: Ошибка при формировании сводных отчетов")));
        EXPECT_TRUE(m.contains(
            QStringLiteral("CreateAllReports: Ошибка при формировании сводных отчетов")));
        EXPECT_TRUE(m.contains(
            QStringLiteral("Свод с идентификатором \"9160000001\" уже существует в коллекции!")));
        // An ASSERT, since the check of the last GUID but one indexes the list at size - 2.
        ASSERT_GE(e.GUIDs().size(), 2);
        EXPECT_EQ(e.GUIDs().last(), QStringLiteral("{C3E5A917-4B2D-4F8A-9E61-7D0B2A5C8F34}"));
        EXPECT_EQ(e.GUIDs()[e.GUIDs().size() - 2],
                  QStringLiteral("{5A0E2C7B-91D4-4E3F-B8A6-2C9F7E1D0B53}"));
    }
    // A failed build must also clear its building state; a window that still counted as building
    // would refuse to close, as CloseIsRefusedWhileBuilding shows.
    EXPECT_FALSE(w->Report().Creating());
    EXPECT_TRUE(w->close());
}

// A close during the build is refused outright at first. After Stop it still returns false, but it
// is remembered, and the window goes once CreateReport has unwound. Deleting it at once would pull
// the object from under the running build.
TEST_F(SvodReportTest, CloseIsRefusedWhileBuilding) {
    bool refused = false, allowedAfterStop = false;
    Korimo::Forms::SvodReport::TSvodReportHooks h;
    TfrmSvodReport *window = nullptr;
    h.OnPhoneBuilt = [&](Korimo::Forms::SvodReport::TSvodReport &r, int done) {
        if (done == 0) {
            refused = !window->close() && window->isVisible();
        } else if (done == 1) {
            r.Stop();
            // Stopped: the window goes, but only once the build has returned.
            allowedAfterStop = !window->close();
        }
    };
    // Made with new and with its delete-on-close left alone, unlike the windows of env.Window,
    // because the test is about the window freeing itself. The QPointer turns null when that
    // happens.
    QPointer<TfrmSvodReport> w = new TfrmSvodReport(env.Context(), nullptr, nullptr, std::move(h));
    window = w;
    w->show();
    Build(*w);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(allowedAfterStop);
    ASSERT_FALSE(w.isNull()); // freed later, not on the build's stack
    // No event loop runs in the test, so the deferred deletion is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());

    // The plain case for comparison: with the build finished, close is accepted straight away and
    // the window is freed the same way.
    QPointer<TfrmSvodReport> done = new TfrmSvodReport(env.Context(), nullptr);
    Build(*done);
    EXPECT_TRUE(done->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(done.isNull());
}

// The second press comes from inside the first window's build, so two builds are nested on one
// stack. The load window must end up with the second report, complete, while the first is given up
// and freed.
TEST_F(SvodReportTest, SecondReportFromTheLoadWindowDuringABuild) {
    // Registration is global to the process; the Unregister at the end takes the window's entry
    // out again for the tests that follow.
    Korimo::Reports::RegisterReportWindows();
    Korimo::Forms::LoadDetails::TfrmLoadDetails *self = nullptr;
    auto *load = new Korimo::Forms::LoadDetails::TfrmLoadDetails(nullptr, env.Context(), &self);
    load->ShowDetailStatistics({QStringLiteral("Тест")});
    ASSERT_TRUE(Child<QPushButton>(load, "bnCreateSvodReport")->isEnabled());
    QPointer<QWidget> first;
    // While the first build runs (it processes events), the button is pressed again.
    QTimer::singleShot(0, load, [&] {
        // Taken before the click, because afterwards SvodReportForm returns the replacement.
        first = load->SvodReportForm();
        Child<QPushButton>(load, "bnCreateSvodReport")->click();
    });
    Child<QPushButton>(load, "bnCreateSvodReport")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    auto *second = qobject_cast<TfrmSvodReport *>(load->SvodReportForm());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(static_cast<QWidget *>(second), first.data());
    // All four phones and the total of 8 are there, so giving up the first build did not cut the
    // second one short.
    EXPECT_EQ(Column(*SvodGrid(second->Tables(), TSvodGridKind::Prostoy), 6),
              (QStringList{"1", "3", "3", "1", "8"}));
    delete second;
    delete load;
    Korimo::Forms::TWindowTable::Unregister(Korimo::Forms::SvodReport::SvodReportWindowId());
}

// With a registry change due, a window replaced during its build, one replaced while its notice
// shows and one closed during its build watch no more and free their notices.
TEST_F(SvodReportTest, AReplacedOrClosedWindowStopsItsWatchAndNotice) {
    using Korimo::Forms::Dialogs::WarningBaseIsChanged::TWarningMessage;
    // Restores the global time of the last registry change in its destructor, so it is put back
    // even when an ASSERT leaves the test early.
    struct TChanged {
        QDateTime Saved = Korimo::LastReestrBaseChanged;
        ~TChanged() { Korimo::LastReestrBaseChanged = Saved; }
    } changed;
    // An hour ahead is later than the time of any build made here, so a window that is still
    // watching finds a change due at its next tick.
    Korimo::LastReestrBaseChanged = QDateTime::currentDateTime().addSecs(3600);
    Korimo::Reports::RegisterReportWindows();
    Korimo::Forms::LoadDetails::TfrmLoadDetails *self = nullptr;
    auto *load = new Korimo::Forms::LoadDetails::TfrmLoadDetails(nullptr, env.Context(), &self);
    load->ShowDetailStatistics({QStringLiteral("Тест")});
    auto *button = Child<QPushButton>(load, "bnCreateSvodReport");

    QPointer<TfrmSvodReport> first;
    QTimer::singleShot(0, load, [&] {
        first = qobject_cast<TfrmSvodReport *>(load->SvodReportForm());
        button->click();
    });
    button->click();
    ASSERT_FALSE(first.isNull()); // freed later, not on its build's stack
    // The replaced window must neither keep its timer running nor, in the direct tick below, react
    // to a change that is due.
    EXPECT_FALSE(first->TimerViewChangesInReestr()->isActive());
    Korimo::LastReestrBaseChanged = QDateTime::currentDateTime().addSecs(3600);
    first->TimerViewChangesInReestrTimer();
    EXPECT_EQ(first->WarningMessageForm(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    // The notice processes events as it shows; the button pressed then replaces its window.
    QPointer<TfrmSvodReport> second = qobject_cast<TfrmSvodReport *>(load->SvodReportForm());
    ASSERT_FALSE(second.isNull());
    ASSERT_TRUE(second->TimerViewChangesInReestr()->isActive());
    // Queued, so the click waits until events are processed. That happens inside the tick below
    // while the notice is being shown, and the second window is replaced in the middle of its own
    // tick.
    QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
    // The builds wrote to the registry: the change comes after them.
    Korimo::LastReestrBaseChanged = QDateTime::currentDateTime().addSecs(3600);
    second->TimerViewChangesInReestrTimer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
    QPointer<TfrmSvodReport> third = qobject_cast<TfrmSvodReport *>(load->SvodReportForm());
    ASSERT_FALSE(third.isNull());
    // The notice raised by the second window must not turn up under the one that replaced it.
    EXPECT_TRUE(third->findChildren<TWarningMessage *>().isEmpty());
    Korimo::LastReestrBaseChanged = QDateTime::currentDateTime().addSecs(3600);
    third->TimerViewChangesInReestrTimer();
    // Held by a QPointer to see that deleting the window also frees a notice that is still open.
    QPointer<TWarningMessage> notice = third->WarningMessageForm();
    ASSERT_FALSE(notice.isNull());
    delete third;
    EXPECT_TRUE(notice.isNull());
    delete load;
    Korimo::Forms::TWindowTable::Unregister(Korimo::Forms::SvodReport::SvodReportWindowId());

    // Stopped and closed during its build.
    Korimo::Forms::SvodReport::TSvodReportHooks h;
    TfrmSvodReport *window = nullptr;
    h.OnPhoneBuilt = [&](Korimo::Forms::SvodReport::TSvodReport &r, int done) {
        if (done == 0) {
            // Stop comes first, as a close without it is refused and would not be carried out
            // later.
            r.Stop();
            window->close();
        }
    };
    QPointer<TfrmSvodReport> closed =
        new TfrmSvodReport(env.Context(), nullptr, nullptr, std::move(h));
    window = closed;
    closed->show();
    Build(*closed);
    ASSERT_FALSE(closed.isNull());
    // The build returns after the close was asked for, and must not start the watch on a window
    // that is about to be freed.
    EXPECT_FALSE(closed->TimerViewChangesInReestr()->isActive());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
}

// The window shows its outer pages for its commands and tells the navigation of each change:
// the phones chart is drawn when its sheet is shown and when the table page is left.
TEST_F(SvodReportTest, OuterPagesAreShownForTheCommandsAndRedrawThePhonesChart) {
    auto w = env.Window();
    Build(*w);
    auto *chart = SvodChild<Platform::TBarChart>(*w, "ChartByPhones");
    ASSERT_TRUE(chart);
    EXPECT_EQ(w->PageHost().CurrentPage(), &w->PageHost().TablePage());
    // Building the report fills the tables but leaves this chart empty until its sheet is shown.
    EXPECT_EQ(chart->Count(), 0);
    w->PageHost().ShowSheet(*w->Charts().PhonesSheet());
    EXPECT_EQ(w->PageHost().CurrentPage(), w->Charts().PhonesSheet());
    // One bar for each phone row of the table: the empty number, A, B and 9160000009. C has no
    // calls in the detail and gets none.
    EXPECT_EQ(chart->Count(), 4);
    w->PageHost().ShowTablePage();
    EXPECT_EQ(w->PageHost().CurrentPage(), &w->PageHost().TablePage());
    TAdvStringGrid &prostoy = *SvodGrid(w->Tables(), TSvodGridKind::Prostoy);
    // Hiding a row does not itself redraw the chart. Leaving the table page does, even towards the
    // days sheet, so the hidden phone is gone from it: 4 - 1 = 3.
    prostoy.HideRow(prostoy.FixedRows() + 1);
    w->PageHost().ShowSheet(*w->Charts().DaysSheet());
    EXPECT_EQ(chart->Count(), 3);
}

// Runs the settings both ways: values put into the ini before the window is made must show in it,
// and what the window holds when it is destroyed must be back in the ini.
TEST_F(SvodReportTest, ReportListAndSettings) {
    Platform::TMemIniFile ini;
    // Too narrow to be used: the window opens its list at 200 and later saves 200 in place of the
    // 1.
    ini.WriteInteger(QStringLiteral("SvodReport"), QStringLiteral("List Width"), 1);
    ini.WriteString(QStringLiteral("SvodReport"), QStringLiteral("DrawCellMethod"),
                    QStringLiteral("WideGraph"));
    ini.WriteInteger(QStringLiteral("SvodTable: Лимиты"), QStringLiteral("Col2"), 77);
    // Saved widths of a per-phone grid and of the per-phone lists (filled after the phones).
    const QList<QPair<TSvodGridKind, QString>> saved = {
        {TSvodGridKind::Limits, QStringLiteral("SvodTable: Лимиты")},
        {TSvodGridKind::ServicesPhones2, QStringLiteral("SvodTable: По сервисам (телефоны) 2")},
        {TSvodGridKind::ShortNumbers,
         QStringLiteral("SvodTable: По телефонам и коротким номерам")}};
    for (const auto &[kind, section] : saved)
        ini.WriteInteger(section, QStringLiteral("Col3"), 66);
    Korimo::Classes::Common::TSettings settings;
    // Asks for the phone and employee columns to be fixed, which the check for three fixed columns
    // relies on.
    settings.FixPhoneSotrud = true;
    auto ctx = env.Context();
    ctx.IniFile = &ini;
    ctx.Settings = &settings;
    {
        // The inner block ends the window's life before the ini is read again, so the checks after
        // it see the saved state.
        TfrmSvodReport w(ctx, nullptr);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        EXPECT_EQ(w.ReportList()->width(), 200);
        EXPECT_TRUE(SvodChild<QToolButton>(w, "bnWideGraph")->isChecked());
        w.CreateReport({}, {}, List(), List(), List(), true, 10);
        EXPECT_EQ(Part<QLabel>(w, "lblNDS")->text(), QStringLiteral("С добавлением НДС (18%)"));
        EXPECT_EQ(SvodGrid(w.Tables(), TSvodGridKind::Limits)->ColWidths(2), 77);
        // The widths of the per-phone lists are in place only after pending events have run,
        // unlike the Limits width checked just above.
        QCoreApplication::processEvents();
        for (const auto &[kind, section] : saved)
            EXPECT_EQ(SvodGrid(w.Tables(), kind)->ColWidths(3), 66) << qPrintable(section);
        // Number, phone and employee stay in view.
        for (TAdvStringGrid *g : {SvodGrid(w.Tables(), TSvodGridKind::Prostoy),
                                  SvodGrid(w.Tables(), TSvodGridKind::Polniy),
                                  SvodGrid(w.Tables(), TSvodGridKind::Limits),
                                  SvodGrid(w.Tables(), TSvodGridKind::ByMonth)})
            EXPECT_EQ(g->FixedCols(), 3);
        ASSERT_EQ(w.ReportList()->count(), 21);
        QStringList texts;
        for (int i = 0; i < 21; ++i)
            texts << w.ReportList()->item(i)->text();
        EXPECT_EQ(texts[0], QStringLiteral("Простой сводный отчет"));
        EXPECT_EQ(texts[14], QStringLiteral("Лимиты"));
        // These seven entries are blank lines between the groups of reports, but they take up
        // indexes: Limits is item 14 with the blanks counted.
        for (int i : {3, 6, 10, 13, 15, 17, 20})
            EXPECT_TRUE(texts[i].isEmpty()) << i;
        w.ReportList()->setCurrentRow(14);
        // Changing the current row from code is not a click, so the click handler is called
        // directly to open the sheet.
        w.lbReportListClick();
        EXPECT_EQ(SvodTabs(w.Tables())->currentWidget(),
                  SvodSheet(w.Tables(), TSvodGridKind::Limits));
        // Amounts with VAT.
        EXPECT_EQ(SvodGrid(w.Tables(), TSvodGridKind::Prostoy)->Cells(16, 4),
                  GridCells::FloatToCell(Money("118")));
        // Changed last, so that the ini must end with OnlyGraph and not with the WideGraph it was
        // loaded with.
        SvodChild<QToolButton>(w, "bnOnlyGraph")->setChecked(true);
    }
    EXPECT_EQ(ini.ReadString(QStringLiteral("SvodReport"), QStringLiteral("DrawCellMethod"), {}),
              QStringLiteral("OnlyGraph"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("SvodReport"), QStringLiteral("List Width"), 0), 200);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("SvodTable: Лимиты"), QStringLiteral("Col2"), 0), 77);
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("SvodTable: Form")));
}

// The watch after a build: a deletion in the registry shows nothing, an insert shows the
// notice over the window once, and the window frees it when it goes.
TEST_F(SvodReportTest, RegistryChangeAfterTheBuildShowsTheNoticeOnce) {
    // The last change and the report's clock are set to the same moment, a second in the past.
    // Equal times do not count as a change, so the first tick shows nothing, while a statement
    // executed now is later than the build.
    const QDateTime built = QDateTime::currentDateTime().addSecs(-1);
    Korimo::LastReestrBaseChanged = built;
    auto w = env.Window();
    w->Report().Clock = [built] { return built; };
    EXPECT_FALSE(w->TimerViewChangesInReestr()->isActive());
    Build(*w);
    ASSERT_TRUE(w->TimerViewChangesInReestr()->isActive());
    w->TimerViewChangesInReestrTimer();
    EXPECT_EQ(w->WarningMessageForm(), nullptr);
    Platform::TADOConnection &reestr = *env.DM->ADOConnectionReestr;
    reestr.Execute(QStringLiteral("delete from reestr_Phones where PhoneNum10=?"), {PhoneC});
    w->TimerViewChangesInReestrTimer();
    EXPECT_EQ(w->WarningMessageForm(), nullptr);

    reestr.Execute(QStringLiteral("insert into reestr_Phones (PhoneNum10, PhoneNum, phone_type) "
                                  "values (?, ?, ?)"),
                   {PhoneC, PhoneC, QStringLiteral("K")});
    // The window's own timer runs the tick.
    w->TimerViewChangesInReestr()->setInterval(0);
    for (int i = 0; i < 5 && !w->WarningMessageForm(); ++i)
        QCoreApplication::processEvents();
    QPointer<Korimo::Forms::Dialogs::WarningBaseIsChanged::TWarningMessage> notice =
        w->WarningMessageForm();
    ASSERT_FALSE(notice.isNull());
    EXPECT_EQ(notice->Caption(), QStringLiteral("Предупреждение"));
    EXPECT_EQ(Child<QLabel>(notice, "lblMessage")->text(),
              QStringLiteral("\nПроизошли изменения в базе данных.\nОтчет, возможно, стал НЕ "
                             "актуальным!\n"));
    EXPECT_EQ(notice->parentWidget(), w.get());
    // The watch ends with the first notice. A further change and a tick forced by hand must leave
    // the same notice in place and not open another.
    EXPECT_FALSE(w->TimerViewChangesInReestr()->isActive());
    reestr.Execute(QStringLiteral("update reestr_Phones set phone_type=? where PhoneNum10=?"),
                   {QStringLiteral("P"), PhoneC});
    w->TimerViewChangesInReestrTimer();
    EXPECT_EQ(w->WarningMessageForm(), notice.data());
    // The notice is a child of the window and must go with it.
    w.reset();
    EXPECT_TRUE(notice.isNull());
}

// The window fits a 1024 pixels wide screen (less the main window's frame) from the start, and
// choosing a phone with a long name does not widen it.
TEST_F(SvodReportTest, WindowFitsA1024PixelScreenAlsoWithAPhoneChosen) {
    constexpr int Room = 1000;
    auto w = env.Window();
    // The minimum hint is what a layout would force on the window. It is checked before the build,
    // after a phone is chosen and after the program text is opened, since each adds content that
    // could raise it.
    EXPECT_LE(w->minimumSizeHint().width(), Room);
    w->resize(Room, 700);
    w->show();
    Build(*w);
    SvodTabs(w->Tables())->setCurrentWidget(SvodSheet(w->Tables(), TSvodGridKind::Prostoy));
    SvodGrid(w->Tables(), TSvodGridKind::Prostoy)
        ->SetCurrentCell(2, SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->FixedRows() + 1);
    // A name longer than any in the registry is put straight into the label, so the header is
    // tried with more text than the test data gives it.
    Part<QLabel>(*w, "lblAlias")
        ->setText(QStringLiteral("Константинопольский-Великолукский Александр Вениаминович"));
    QCoreApplication::processEvents();
    // Shows that choosing the row really took effect, so the width checks below measure the header
    // in its filled state.
    EXPECT_FALSE(Part<QPushButton>(*w, "bnShowDetailByOnePhoneOrDep")->text().isEmpty());
    EXPECT_LE(w->minimumSizeHint().width(), Room);
    EXPECT_LE(w->width(), Room);
    // Every header button stays inside the window.
    for (QPushButton *b : {Part<QPushButton>(*w, "bnShowDetailByOnePhoneOrDep"),
                           Part<QPushButton>(*w, "bnShowDetailByAllPhonesOrChecked"),
                           Part<QPushButton>(*w, "bnExportSvodReports")}) {
        // The button's rectangle is moved into the window's coordinates, because its own position
        // is relative to its parent.
        const QRect r(b->mapTo(w.get(), QPoint(0, 0)), b->size());
        EXPECT_LE(r.right(), w->width()) << b->text().toStdString();
        // Staying inside the window is not enough: a button squeezed below its minimum hint would
        // cut off its text.
        EXPECT_GE(b->width(), b->minimumSizeHint().width()) << b->text().toStdString();
    }
    // The custom reports' program with its bar of commands.
    SvodTabs(w->Tables())->setCurrentWidget(SvodSheet(w->Tables(), TSvodGridKind::Custom));
    SvodChild<QToolButton>(*w->CustomReportsPage(), "bnShowHideScriptText")->click();
    QCoreApplication::processEvents();
    EXPECT_LE(w->minimumSizeHint().width(), Room);
}

// The per-phone lists get their column filters after they are filled: once the window is idle
// their columns have the widths of what they finally hold, a refit over the same cells keeps
// them.
TEST_F(SvodReportTest, PerPhoneListsFitTheirColumnsToWhatTheyFinallyHold) {
    auto w = env.Window();
    w->show();
    Build(*w);
    QCoreApplication::processEvents();
    for (const TSvodGridKind kind : {TSvodGridKind::ServicesPhones2, TSvodGridKind::ShortNumbers}) {
        SCOPED_TRACE(int(kind));
        TAdvStringGrid &g = *SvodGrid(w->Tables(), kind);
        // Without automatic width the write below would refit nothing, and the comparison would
        // hold for no reason.
        ASSERT_TRUE(g.IsColAutoWidth(4));
        QList<int> shown;
        for (int c = 0; c < g.ColCount(); ++c)
            shown << g.ColWidths(c);
        // Writes back the text already there. The contents stay equal but the grid fits its
        // columns again, so a width that was measured before the filters were added would now
        // change.
        g.SetCells(0, 0, g.Cells(0, 0));
        QCoreApplication::processEvents();
        for (int c = 0; c < g.ColCount(); ++c)
            EXPECT_EQ(g.ColWidths(c), shown[c]) << c;
    }
    TAdvStringGrid &services = *SvodGrid(w->Tables(), TSvodGridKind::ServicesPhones2);
    // Requires more than one row under the header, so that the widths were compared on a list that
    // really holds data.
    EXPECT_GT(services.RowCount(), services.FixedRows() + 1);
}

// The department table's number columns carry in-cell bars against their largest value, and
// each of the three bar modes draws them.
TEST_F(SvodReportTest, DepartmentColumnsCarryBarsThatTheBarModesDraw) {
    auto w = env.Window();
    w->resize(1000, 600);
    w->show();
    Build(*w);
    TAdvStringGrid &g = *SvodGrid(w->Tables(), TSvodGridKind::Department);
    // Gives -1 for a cell without a value object or with one of another type, which keeps a
    // missing bar apart from a bar of zero length.
    const auto percent = [&](int col, int row) {
        auto *v = dynamic_cast<Korimo::Types::TCommonCellValue *>(g.Objects(col, row));
        return v ? int(v->GraphPercent) : -1;
    };
    // Rows: no department (two phones), "Продажи" and "Бухгалтерия" (one each).
    const int first = g.FixedRows();
    ASSERT_EQ(g.Cells(1, first), QStringLiteral("Без подразделения"));
    // Column 2 counts phones, and its bars are scaled to the largest count. The empty number and
    // 9160000009 are not in the registry, so the row without a department has 2 and gives 100; the
    // next has 1 and gives 1 / 2 = 50.
    EXPECT_EQ(percent(2, first), 100);
    EXPECT_EQ(percent(2, first + 1), 50);
    for (int col : {3, 4, 11, 13, 15}) {
        int longest = 0;
        // The last row is the footer and is left out, as it is no department to be compared with
        // the others.
        for (int r = first; r < g.RowCount() - 1; ++r)
            longest = qMax(longest, percent(col, r));
        EXPECT_EQ(longest, 100) << col;
    }
    SvodTabs(w->Tables())->setCurrentWidget(SvodSheet(w->Tables(), TSvodGridKind::Department));
    // Leaves the column room for a bar that can be found in the picture.
    g.SetColWidths(2, 80);
    // Paints the grid into an image and looks for one pixel of exactly the bar colour inside the
    // cell. Events are processed first so that the switched mode is in effect.
    const auto barShown = [&] {
        QCoreApplication::processEvents();
        const QImage shot = g.viewport()->grab().toImage();
        const QRect cell = g.CellRect(2, first);
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (shot.pixelColor(x, y) == GridCells::GraphColor())
                    return true;
        return false;
    };
    SvodChild<QToolButton>(*w, "bnOnlyDigits")->click();
    // Digits alone must give no such pixel. This also proves that the colour does not come from
    // the cell's text or background, which the three checks below depend on.
    EXPECT_FALSE(barShown());
    for (QToolButton *mode :
         {SvodChild<QToolButton>(*w, "bnOnlyGraph"), SvodChild<QToolButton>(*w, "bnWideGraph"),
          SvodChild<QToolButton>(*w, "bnTightGraph")}) {
        mode->click();
        EXPECT_TRUE(barShown()) << mode->text().toStdString();
    }
}

} // namespace

namespace {

// Not a check: with TARVEXA_SCREENSHOT set to a PNG path, the built window is saved there
// (run under a display server for the README's picture).
TEST_F(SvodReportTest, Screenshot) {
    const QString path = qEnvironmentVariable("TARVEXA_SCREENSHOT");
    // Skipped in ordinary runs, so nothing is written unless a path was asked for.
    if (path.isEmpty())
        GTEST_SKIP() << "TARVEXA_SCREENSHOT not set";
    auto w = env.Window();
    w->resize(1280, 560);
    w->show();
    // The period is May 2026, which leaves the single April call of 9160000009 outside it.
    Build(*w, QStringLiteral("20260501"), QStringLiteral("20260531"));
    // Values with wide in-cell bars.
    SvodChild<QToolButton>(*w, "bnWideGraph")->click();
    SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->AutoSizeColumns(45);
    SvodGrid(w->Tables(), TSvodGridKind::Prostoy)->SetCurrentCell(2, 4);
    // Several passes, since handling one event may post others, such as a layout followed by a
    // repaint.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    // Saving returns false when the file cannot be written, and the test then fails.
    EXPECT_TRUE(w->grab().save(path));
}

} // namespace
