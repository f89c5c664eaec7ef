// The filter pickers and the summary report they feed through the report interface.

#include "load_kit.h"
#include "platform/rtl/exception.h"
#include "shell/filterpickers.h"
#include "shell/loaddetails.h"
#include "shell/reportservices.h"
#include "shell/windowtable.h"
#include "testkit/children.h"
#include "testkit/dialoganswerer.h"
#include "testkit/formanswerer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using Korimo::Forms::Lists::TfrmGridPicker;
using Korimo::Forms::Lists::DepartmentsList::TfrmDepList;
using Korimo::Forms::Lists::PhonesInDetail::TfrmPhonesInDetail;
using Korimo::Forms::Lists::ServicesList::TfrmServTypesList;
using Korimo::Forms::LoadDetails::TfrmLoadDetails;
using TestKit::Child;
namespace SR = Korimo::Forms::SvodReport;

namespace {

// Runs the department, phone and service pickers over a small registry and two details, then
// follows the chosen filters from the load window into a stub report. A PickerScript stands in for
// the user: its function receives the picker, ticks or reads rows and returns the dialog result.
// Most scripts sit in a block of their own so that each answers just the picker opened there. The
// counts and sums expected in the tests come from the rows PickerFixture inserts, and StubReport
// keeps the arguments it is given, including the shared lists, so later changes to those lists can
// be seen.
struct PickerScript {
    explicit PickerScript(std::function<int(TfrmGridPicker &)> f) {
        forms.On<TfrmGridPicker>(std::move(f));
    }
    TestKit::FormAnswerer forms;
};

QStringList Column(const TfrmGridPicker &p, int col) {
    QStringList texts;
    // Starts at 1 because row 0 is not data; the texts come back in the order the picker shows
    // them.
    for (int r = 1; r < Child<Platform::TAdvStringGrid>(p, "ASG")->RowCount(); ++r)
        texts << Child<Platform::TAdvStringGrid>(p, "ASG")->Cells(col, r);
    return texts;
}

struct PickerFixture : ::testing::Test {
    LoadKit::Env env;
    TestKit::ScriptedDialogs dialogs;
    void SetUp() override {
        const QString reestr = Korimo::Classes::TBase::ReestrFileName(env.BaseDir);
        // Each entry is number, type, alias and department. Three phones carry Отдел продаж, but
        // one of them has type P, and one phone has a department of blanks only; the department
        // test depends on both exceptions.
        const QList<QStringList> phones = {
            {"9160000001", "S", "Иванов", "Отдел продаж"},
            {"9160000002", "S", "Петров", "Отдел продаж"},
            {"9160000003", "S", "Сидоров", "  "},
            {"9160000004", "S", "Козлов", "Бухгалтерия"},
            {"9160000005", "P", "Партнер", "Отдел продаж"},
        };
        for (const QStringList &p : phones)
            LoadKit::Env::Exec(
                reestr,
                QStringLiteral("insert into reestr_Phones (PhoneNum10, PhoneNum, "
                               "phone_type, Alias, Department) values (?, ?, ?, ?, ?)"),
                {p[0], p[0], p[1], p[2], p[3]});
        env.CreateDetail(QStringLiteral("a"));
        env.CreateDetail(QStringLiteral("b"));
        // Has a number missing from the directory (9160000007) and an ABON_PLATA row without a
        // time. That leaves three calls, on 1 to 3 January 2020, which are the period and the call
        // count the report test expects.
        env.AddDetailRows(QStringLiteral("a"), {{"9160000001", "20200101", "Звонки", "CALL", "1.5"},
                                                {"9160000007", "20200102", "Звонки", "CALL", "2"},
                                                {"9160000001", "20200103", "SMS", "SMS", "0.25"},
                                                {"9160000001", "", "АП", "ABON_PLATA", "300"}});
        env.AddDetailRows(QStringLiteral("b"), {{"9160000004", "20200201", "Звонки", "CALL", "3"}});
    }
    void TearDown() override {
        // Both connections are closed before env goes, so the database files are released when the
        // temporary folder is removed.
        env.DM->ADOConnectionDetail->Close();
        env.DM->ADOConnectionReestr->Close();
    }
};

// A summary window that records what it was asked to build.
class StubReport : public QWidget, public SR::ISvodReport {
public:
    // QPointer turns null when its window is deleted, which is how a test sees that a window was
    // replaced. The list is static and outlives a test, so it has to be cleared before use.
    static inline QList<QPointer<StubReport>> Created;
    QString Begin, End;
    // Kept as the shared lists themselves, not as copies of their contents, so a choice made later
    // in the load window shows up here.
    SR::TSharedStringList Departments, Phones, ServTypes;
    bool AddNDS = false;
    // Stays -1 until CreateReport is called, which keeps a report never built apart from one given
    // a count of 0.
    int BaseCalls = -1;

    StubReport() { Created << this; }
    QWidget *Window() override { return this; }
    void CreateReport(const QString &DateBegin, const QString &DateEnd, SR::TSharedStringList Deps,
                      SR::TSharedStringList ByPhones, SR::TSharedStringList ByServTypes,
                      bool AddNds, int BaseCallsCount) override {
        Begin = DateBegin;
        End = DateEnd;
        Departments = Deps;
        Phones = ByPhones;
        ServTypes = ByServTypes;
        AddNDS = AddNds;
        BaseCalls = BaseCallsCount;
    }
};

} // namespace

TEST_F(PickerFixture, DepartmentsListedTickedAndRenamed) {
    TfrmDepList dlg(nullptr, env.Context());
    // One name that exists and one that does not: the first must open ticked, the second has no
    // row to tick.
    QStringList list{QStringLiteral("Бухгалтерия"), QStringLiteral("Нет такого")};
    {
        PickerScript s([](TfrmGridPicker &p) {
            EXPECT_EQ(Column(p, 1),
                      (QStringList{QStringLiteral("Бухгалтерия"), QStringLiteral("Отдел продаж")}));
            // Отдел продаж shows 2 although three phones carry it, as the phone of type P is not
            // counted. The department made of blanks is not listed at all.
            EXPECT_EQ(Column(p, 2), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
            EXPECT_EQ(p.CheckedNames(), QStringList{QStringLiteral("Бухгалтерия")});
            EXPECT_TRUE(Child<QPushButton>(p, "bnSelect")->isEnabled());
            // This was the only tick, so the Select button must go off until another name is
            // ticked.
            p.CheckName(QStringLiteral("Бухгалтерия"), false);
            EXPECT_FALSE(Child<QPushButton>(p, "bnSelect")->isEnabled());
            p.CheckName(QStringLiteral("Отдел продаж"));
            p.bnSelectClick();
            return p.result();
        });
        ASSERT_TRUE(dlg.QueryList(list));
    }
    // The name that no longer exists is lost on confirm.
    EXPECT_EQ(list, QStringList{QStringLiteral("Отдел продаж")});

    // Single choice with renaming: every directory type carrying the name follows.
    dialogs.AnswerInput(QStringLiteral("  ОТДЕЛ продаж "));
    QString value = QStringLiteral("отдел продаж");
    {
        PickerScript s([](TfrmGridPicker &p) {
            // The cast holds because the only picker opened during this script is the TfrmDepList
            // above; it is needed to reach bnEditClick.
            auto &d = static_cast<TfrmDepList &>(p);
            EXPECT_TRUE(Child<QPushButton>(d, "bnEdit")->isVisibleTo(&d));
            // The value was given in small letters, yet the picker opens on row 2, Отдел продаж,
            // so the name is found without regard to case.
            EXPECT_EQ(Child<Platform::TAdvStringGrid>(d, "ASG")->Row(), 2);
            d.bnEditClick();
            d.bnSelectClick();
            return d.result();
        });
        ASSERT_TRUE(dlg.QueryName(value, true));
    }
    EXPECT_EQ(value, QStringLiteral("ОТДЕЛ продаж"));
    EXPECT_TRUE(dlg.DepNamesChanged());
    // The input box opened with the name as the directory had it, not with the spelling the caller
    // passed in.
    EXPECT_EQ(dialogs.Log().first().value, QStringLiteral("Отдел продаж"));
    env.DM->ADOConnectionReestr->Close();
    // Phone 9160000005 is of type P and was left out of the count of 2, but the rename must reach
    // it too.
    EXPECT_EQ(LoadKit::Env::Rows(Korimo::Classes::TBase::ReestrFileName(env.BaseDir),
                                 QStringLiteral("select PhoneNum10 from reestr_Phones where "
                                                "Department='ОТДЕЛ продаж' order by 1")),
              (QStringList{QStringLiteral("9160000001"), QStringLiteral("9160000002"),
                           QStringLiteral("9160000005")}));
}

TEST_F(PickerFixture, PhonesOfFirstDetailServicesOfAll) {
    // The order matters: phones are taken from the first detail only, services from both.
    env.Base->SetConnectionString({QStringLiteral("a"), QStringLiteral("b")});
    {
        TfrmPhonesInDetail dlg(nullptr, env.Context());
        QStringList list;
        PickerScript s([](TfrmGridPicker &p) {
            // 9160000001 has three rows in the first detail but is listed once, and 9160000004
            // from the second detail is absent. 9160000007 is unknown to the directory, so its
            // alias and department are empty.
            EXPECT_EQ(Column(p, 1),
                      (QStringList{QStringLiteral("9160000001"), QStringLiteral("9160000007")}));
            EXPECT_EQ(Column(p, 2), (QStringList{QStringLiteral("Иванов"), QString()}));
            EXPECT_EQ(Column(p, 3), (QStringList{QStringLiteral("Отдел продаж"), QString()}));
            return int(QDialog::Rejected);
        });
        EXPECT_FALSE(dlg.QueryList(list));
    }
    TfrmServTypesList dlg(nullptr, env.Context());
    QStringList list{QStringLiteral("SMS")};
    PickerScript s([](TfrmGridPicker &p) {
        EXPECT_EQ(Column(p, 1), (QStringList{QStringLiteral("SMS"), QStringLiteral("Звонки")}));
        // Звонки has two calls in the first detail and one in the second, 3 in all, costing 1.5 +
        // 2 + 3 = 6.5. The ABON_PLATA row adds no line of its own.
        EXPECT_EQ(Column(p, 2), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
        EXPECT_EQ(Column(p, 3), (QStringList{QStringLiteral("0.2500"), QStringLiteral("6.5000")}));
        return int(QDialog::Rejected);
    });
    // Cancel leaves the list as it was.
    EXPECT_FALSE(dlg.QueryList(list));
    EXPECT_EQ(list, QStringList{QStringLiteral("SMS")});
}

// Costs summing past the money range: the picker says so in its own box (no error box of an
// unexpected error) and is not shown; the load window's choice stays as it was.
TEST_F(PickerFixture, ServiceCostsPastTheMoneyRangeAreSaidInThePickersOwnBox) {
    QList<QStringList> rows;
    // AddDetailRows passes the cost as a double, which rounds it to 100000000000000. Each row fits
    // the money type, whose limit is about 922337203685477, and so do nine together; the tenth
    // takes the sum past it.
    for (int i = 0; i < 12; ++i)
        rows << QStringList{"9160000001", "20200105", "Межгород", "CALL", "99999999999999.9999"};
    env.AddDetailRows(QStringLiteral("b"), rows);
    env.Base->SetConnectionString({QStringLiteral("b")});
    auto loader = std::make_shared<LoadKit::FakeLoader>();
    // The window stores its own address here and clears it again when destroyed, so the test can
    // delete it through this pointer.
    TfrmLoadDetails *self = nullptr;
    auto *w = new TfrmLoadDetails(nullptr, env.Context(), &self,
                                  {{QStringLiteral("МТС"), [loader] { return loader; }}});
    w->ShowDetailStatistics({QStringLiteral("b")});
    bool shown = false;
    // Would only run if the picker were shown. It rejects at once, so a failure here ends in the
    // flag check and does not wait for a user.
    PickerScript s([&shown](TfrmGridPicker &) {
        shown = true;
        return int(QDialog::Rejected);
    });
    Child<QPushButton>(w, "bnServTypes")->click();
    EXPECT_FALSE(shown);
    // Exactly one box: a second would mean that the error was also reported as an unexpected one.
    // The assertion stops the test before entry 0 of an empty log is read.
    ASSERT_EQ(dialogs.Log().size(), 1);
    EXPECT_EQ(dialogs.Log().at(0).text,
              QStringLiteral("Затраты по типу вызовов \"Межгород\" вне диапазона денежных "
                             "сумм: список типов вызовов не может быть показан."));
    EXPECT_EQ(dialogs.Log().at(0).caption, QStringLiteral("Типы вызовов в детализации"));
    EXPECT_EQ(dialogs.Log().at(0).icon, Platform::MsgIcon::Error);
    // The caption still says "all call types" and the list is empty, so the failed picker left no
    // partial choice behind.
    EXPECT_EQ(Child<QPushButton>(w, "stServTypes")->text(),
              QStringLiteral("По всем типам вызовов"));
    EXPECT_TRUE(w->SvodByServTypes()->isEmpty());
    delete self;
}

TEST_F(PickerFixture, LoadWindowHandsChosenFiltersToReport) {
    auto loader = std::make_shared<LoadKit::FakeLoader>();
    TfrmLoadDetails *self = nullptr;
    auto *w = new TfrmLoadDetails(nullptr, env.Context(), &self,
                                  {{QStringLiteral("МТС"), [loader] { return loader; }}});
    // Starts with no report window registered, whatever was registered before; the button must
    // then be disabled.
    Korimo::Forms::TWindowTable::Unregister(SR::SvodReportWindowId());
    w->ShowDetailStatistics({QStringLiteral("a")});
    EXPECT_FALSE(Child<QPushButton>(w, "bnCreateSvodReport")->isEnabled());

    Korimo::Forms::TWindowKind report;
    report.Id = SR::SvodReportWindowId();
    report.TabImage = 2;
    report.Single = false;
    // Ignores the parent it is offered, so the stub belongs to no other widget and can outlive the
    // load window.
    report.Factory = [](const Korimo::Forms::TWindowContext &, QWidget *) -> QWidget * {
        return new StubReport;
    };
    Korimo::Forms::TWindowTable::Register(report);
    StubReport::Created.clear();
    // Called again after the registration, since the button is expected to be enabled once the
    // statistics are shown anew.
    w->ShowDetailStatistics({QStringLiteral("a")});
    EXPECT_TRUE(Child<QPushButton>(w, "bnCreateSvodReport")->isEnabled());

    {
        PickerScript s([](TfrmGridPicker &p) {
            // Ticked in reverse of the list order; the report later receives Бухгалтерия first, so
            // the result follows the list and not the clicks.
            p.CheckName(QStringLiteral("Отдел продаж"));
            p.CheckName(QStringLiteral("Бухгалтерия"));
            p.bnSelectClick();
            return p.result();
        });
        Child<QPushButton>(w, "bnDepartment")->click();
    }
    // Several names are shown as a count, a single one by its own name, as the service and phone
    // captions below show.
    EXPECT_EQ(Child<QPushButton>(w, "stDepartmentsOrPhones")->text(),
              QStringLiteral("Выбрано подразделений: 2"));
    {
        PickerScript s([](TfrmGridPicker &p) {
            p.CheckName(QStringLiteral("Звонки"));
            p.bnSelectClick();
            return p.result();
        });
        Child<QPushButton>(w, "bnServTypes")->click();
    }
    EXPECT_EQ(Child<QPushButton>(w, "stServTypes")->text(), QStringLiteral("Звонки"));
    Child<QRadioButton>(w, "rbChoosePeriod")->click();
    Child<QPushButton>(w, "bnCreateSvodReport")->click();
    ASSERT_EQ(StubReport::Created.size(), 1);
    StubReport *first = StubReport::Created[0];
    // The period offered is that of the detail's calls, 1 to 3 January 2020; the row with an empty
    // time does not pull the start down.
    EXPECT_EQ(first->Begin, QStringLiteral("20200101"));
    EXPECT_EQ(first->End, QStringLiteral("20200103"));
    EXPECT_EQ(*first->Departments,
              (QStringList{QStringLiteral("Бухгалтерия"), QStringLiteral("Отдел продаж")}));
    EXPECT_TRUE(first->Phones->isEmpty());
    EXPECT_EQ(*first->ServTypes, QStringList{QStringLiteral("Звонки")});
    // The detail has four rows, but the one without a time is no call, so 3 are passed on. The
    // count covers the whole detail and is not reduced by the chosen departments or services.
    EXPECT_EQ(first->BaseCalls, 3);

    // A phone choice clears the departments in the lists the report shares.
    {
        PickerScript s([](TfrmGridPicker &p) {
            p.CheckName(QStringLiteral("9160000007"));
            p.bnSelectClick();
            return p.result();
        });
        Child<QPushButton>(w, "bnPhones")->click();
    }
    EXPECT_EQ(Child<QPushButton>(w, "stDepartmentsOrPhones")->text(), QStringLiteral("9160000007"));
    // The first report was not built again: its list became empty because it is the same list the
    // load window has just cleared.
    EXPECT_TRUE(first->Departments->isEmpty());

    // A second press replaces the first window; the lists outlive the load window.
    Child<QRadioButton>(w, "rbAllPeriod")->click();
    Child<QPushButton>(w, "bnCreateSvodReport")->click();
    ASSERT_EQ(StubReport::Created.size(), 2);
    // The QPointer has gone null, so the earlier window was really deleted and not just hidden.
    EXPECT_TRUE(StubReport::Created[0].isNull());
    StubReport *second = StubReport::Created[1];
    // Choosing the whole period is passed on as two empty bounds, not as the first and last call
    // dates.
    EXPECT_TRUE(second->Begin.isEmpty() && second->End.isEmpty());
    EXPECT_EQ(w->SvodReportForm(), second);
    delete w;
    EXPECT_EQ(self, nullptr);
    // Read after the load window is gone: the report's share keeps the list alive, so it must not
    // depend on the window for it.
    EXPECT_EQ(*second->Phones, QStringList{QStringLiteral("9160000007")});
    // The stub has no parent and the load window did not take it along, so the test deletes it.
    delete second;
    // Takes the stub's factory out of the shared window table, so tests that run later in the same
    // program do not get it.
    Korimo::Forms::TWindowTable::Unregister(SR::SvodReportWindowId());
    EXPECT_EQ(dialogs.Log().size(), 0);
}
