// The summary report without its window: which phones, the operator-totals choice, the build
// of every phone's summary and the total, and the stop.

#include "svodreport_kit.h"

#include "analysis/phonesvod.h"
#include "core/globals.h"
#include "core/settings.h"
#include "reports/svodreportmodel.h"

#include <gtest/gtest.h>

using Korimo::Classes::CalcPhoneSvod::TPhoneSvod;
using Korimo::Classes::Common::TSettings;
using Korimo::Classes::Common::TWhatCostUseWithLimits;
using Korimo::Forms::SvodReport::TSvodReport;
using SvodReportKit::List;

namespace {

// Gives each test its own standard detail data, settings and report. The report holds raw pointers
// into env and Settings, so it is declared last: members are destroyed in reverse order, and the
// report goes before what it points to.
class SvodReportModelTest : public ::testing::Test {
protected:
    void SetUp() override { env.MakeStandardDetail(); }
    // Replaces the report on each call, so a reference kept from an earlier Begin dangles.
    // Settings is passed by address; a test that changes it does so before calling Begin.
    TSvodReport &Begin(const QStringList &deps = {}, const QStringList &phones = {},
                       const QString &from = {}, const QString &to = {}) {
        Report = std::make_unique<TSvodReport>(env.DM.get(), env.Base.get(), &Settings);
        Report->Begin(from, to, List(deps), List(phones), List(), true, 10);
        return *Report;
    }
    SvodReportKit::Env env;
    TSettings Settings;
    std::unique_ptr<TSvodReport> Report;
};

TEST_F(SvodReportModelTest, EveryPhoneAndTheTotalAreBuiltInRowOrder) {
    TSvodReport &r = Begin();
    EXPECT_TRUE(r.Creating());
    EXPECT_FALSE(r.Stopped());
    // Raw currency counts ten-thousandths, so 11800 is a factor of 1.18.
    EXPECT_EQ(r.NdsFactor(), Rtl::Currency::FromRaw(11800));
    const QStringList phones = r.ChoosePhones();
    // "Empty ID" is the summary id of an empty number; the same row shows an empty number in the
    // callback below.
    EXPECT_EQ(phones, (QStringList{"Empty ID", "9160000001", "9160000002", "9160000009"}));
    QStringList seen;
    QList<int> rows;
    // The row counts from 0 and done from 1: the first phone comes with row 0 and done 1. The size
    // check works because the number is appended before it is compared.
    r.Build(phones, r.BuildParams(), [&](TPhoneSvod &s, int row, int done) {
        seen << s.PhoneNumAsInReestr();
        rows << row;
        EXPECT_EQ(done, seen.size());
        return true;
    });
    // The number as the directory writes it while the build runs.
    EXPECT_EQ(seen, (QStringList{"", "+7 (916) 000-00-01", "+7 (916) 000-00-02", "9160000009"}));
    EXPECT_EQ(rows, (QList<int>{0, 1, 2, 3}));
    ASSERT_NE(r.Total(), nullptr);
    EXPECT_EQ(r.Total()->SvodID(), QStringLiteral("TOTAL"));
    EXPECT_EQ(r.Total()->TotalCallsCount(), 8);
    // Four phones and the total, which is kept in the same collection.
    EXPECT_EQ(r.PhoneSvods().Count(), 5);
    // Outside a build the number is its own.
    EXPECT_EQ(r.GetPhoneNumAsInReestr(QStringLiteral("9160000001")), QStringLiteral("9160000001"));
    // Stopped is also true after a normal End, so on its own it doesn't tell that someone broke
    // off the build.
    r.End();
    EXPECT_FALSE(r.Creating());
    EXPECT_TRUE(r.Stopped());
    EXPECT_TRUE(r.CreateReportDateTime().isValid());
}

TEST_F(SvodReportModelTest, ChosenPhonesAndDepartmentsGiveTheirSummaryIds) {
    EXPECT_EQ(Begin({}, {QStringLiteral("9160000002")}).ChoosePhones(),
              QStringList{QStringLiteral("9160000002")});
    // 9160000003 is missing from the list chosen without conditions in the test above, yet
    // choosing its department brings it in.
    EXPECT_EQ(Begin({QStringLiteral("Продажи")}).ChoosePhones(),
              (QStringList{"9160000001", "9160000003"}));
    // The id drops the +7 and the punctuation, so a number written as in the directory and the
    // bare ten digits lead to the same summary.
    EXPECT_EQ(TSvodReport::PhoneToSvodID(QStringLiteral("+7 (916) 000-00-01")),
              QStringLiteral("9160000001"));
    EXPECT_EQ(TSvodReport::PhoneToSvodID(QString()), QStringLiteral("Empty ID"));
}

// Checks both the decision and how often the question is put, since a fixed setting has to decide
// without troubling the user.
TEST_F(SvodReportModelTest, OperatorTotalsFollowTheSettingAndAskOnlyWhenItSaysSo) {
    const struct {
        TWhatCostUseWithLimits Setting;
        bool Answer, Expected;
        int Asked;
    } cases[] = {{TWhatCostUseWithLimits::UseOperCost, false, true, 0},
                 {TWhatCostUseWithLimits::UseCalcCost, true, false, 0},
                 {TWhatCostUseWithLimits::Ask, true, true, 1},
                 {TWhatCostUseWithLimits::Ask, false, false, 1}};
    // For the two fixed settings the prepared answer is the opposite of the expected result, so a
    // decision taken from the question would show up even without the counter.
    for (const auto &c : cases) {
        Settings.WhatCostUseWithLimits = c.Setting;
        int asked = 0;
        EXPECT_EQ(Begin().DecideOperatorTotals([&] {
            ++asked;
            return c.Answer;
        }),
                  c.Expected);
        EXPECT_EQ(asked, c.Asked);
    }
    // Without a question the calculated totals are used.
    Settings.WhatCostUseWithLimits = TWhatCostUseWithLimits::Ask;
    EXPECT_FALSE(Begin().DecideOperatorTotals({}));
}

// Four phones are chosen and the stop comes during the second callback, so the third and fourth
// are not reported.
TEST_F(SvodReportModelTest, StopEndsTheBuildAfterThatPhoneWithTheTotalOfWhatWasRead) {
    TSvodReport &r = Begin();
    int calls = 0;
    r.Build(r.ChoosePhones(), r.BuildParams(), [&](TPhoneSvod &, int, int done) {
        ++calls;
        if (done == 2)
            r.Stop();
        // Still true after Stop, so it is the stop itself that ends the build here and not the
        // callback's result.
        return true;
    });
    EXPECT_EQ(calls, 2);
    ASSERT_NE(r.Total(), nullptr);
    EXPECT_EQ(r.Total()->SvodID(), QStringLiteral("TOTAL"));
}

// Compares the day costs gathered during the build with those of the direct query, for the same
// period. DayCosts has to give the same days whether it takes them from the build or, after a
// stop, from the query.
TEST_F(SvodReportModelTest, TheBuildSumsTheDayCostsOfEveryPhoneAsTheQueryDoes) {
    using Korimo::Classes::CalcPhoneSvod::SvodCostsByDays;
    using Korimo::Classes::CalcPhoneSvod::TSvodDayCost;
    // Turns each day into "date=cost", so that two lists can be compared and a difference is
    // readable in the failure text.
    auto text = [](const QList<TSvodDayCost> &days) {
        QStringList out;
        for (const TSvodDayCost &d : days)
            out << d.CallDate + QLatin1Char('=') + d.Cost.ToString();
        return out;
    };
    const struct {
        QStringList Phones;
        QString From, To;
        bool Stop;
    } cases[] = {
        {{}, {}, {}, false},
        {{QStringLiteral("9160000002")}, {}, {}, false}, // the other phones' days count too
        {{}, QStringLiteral("20260501"), QStringLiteral("20260531"), false},
        {{}, {}, {}, true}, // a stopped build read only part: the query answers
    };
    for (const auto &c : cases) {
        TSvodReport &r = Begin({}, c.Phones, c.From, c.To);
        // The query is given the period but not the chosen phones, which is why the case with one
        // phone still expects the days of all of them.
        const QStringList want =
            text(SvodCostsByDays(env.DM->ADOConnectionDetail, *env.Base, c.From, c.To));
        // In the stopped case the stop is asked for at the first phone, so the costs gathered by
        // then are incomplete.
        r.Build(r.ChoosePhones(), r.BuildParams(), [&](TPhoneSvod &, int, int) {
            if (c.Stop)
                r.Stop();
            return true;
        });
        // Tells which source answered: the build's own sums after a full run, the query after a
        // stopped one.
        EXPECT_EQ(r.HasBuildDayCosts(), !c.Stop) << c.Phones.join(',').toStdString();
        QStringList got = text(r.DayCosts());
        // Both sides are sorted because only the content is compared; the order of days is left
        // open.
        QStringList sorted = want;
        sorted.sort();
        got.sort();
        EXPECT_EQ(got, sorted) << c.Phones.join(',').toStdString() << c.From.toStdString();
        // Two empty lists would also be equal, so the data must hold at least one day for the
        // comparison to mean anything.
        EXPECT_FALSE(want.isEmpty());
    }
}

} // namespace

namespace {

// What a build gives: each phone's number, row and calls, and the total's calls.
QStringList BuiltAs(TSvodReport &r,
                    const std::function<void(const TSvodReport::TOnPhone &)> &build) {
    QStringList out;
    // Each entry is number:row:done:calls, so the second phone of a full build starts with "+7
    // (916) 000-00-01:1:2:". Comparing these strings catches a changed order as well as changed
    // counts.
    build([&](TPhoneSvod &s, int row, int done) {
        out << QStringLiteral("%1:%2:%3:%4")
                   .arg(s.PhoneNumAsInReestr())
                   .arg(row)
                   .arg(done)
                   .arg(s.TotalCallsCount());
        return true;
    });
    // -1 marks a missing total, which would otherwise look like a total with no calls.
    out << QStringLiteral("total %1").arg(r.Total() ? r.Total()->TotalCallsCount() : -1);
    return out;
}

} // namespace

// The build over the phones the report chooses gives what the build over ChoosePhones gives,
// and hears those phones once, before the first phone.
TEST_F(SvodReportModelTest, BuildOverTheChosenPhonesIsTheBuildOverChoosePhones) {
    const struct {
        QStringList Deps, Phones;
        QString From, To;
    } cases[] = {
        {{}, {}, {}, {}},
        {{}, {}, QStringLiteral("20260501"), QStringLiteral("20260531")},
        {{}, {QStringLiteral("9160000002")}, {}, {}},
        {{QStringLiteral("Продажи")}, {}, {}, {}},
    };
    for (const auto &c : cases) {
        TSvodReport &r = Begin(c.Deps, c.Phones, c.From, c.To);
        // The expected result is taken first, through ChoosePhones and Build, on the same report
        // that BuildChosen then uses.
        const QStringList phones = r.ChoosePhones();
        const QStringList want = BuiltAs(
            r, [&](const TSvodReport::TOnPhone &on) { r.Build(phones, r.BuildParams(), on); });
        // Separates the two builds, so that the second is not run on top of the first one's
        // summaries.
        r.Clear();
        // Collects a list per notification, so a repeated one shows as a second element.
        QList<QStringList> chosen;
        bool early = true;
        QStringList returned;
        const QStringList got = BuiltAs(r, [&](const TSvodReport::TOnPhone &on) {
            returned = r.BuildChosen(
                r.BuildParams(), [&](const QStringList &p) { chosen << p; },
                [&](TPhoneSvod &s, int row, int done) {
                    // Stays true only if the phones had been announced exactly once by the time of
                    // each phone's callback; one late or repeated announcement turns it false for
                    // good.
                    early = early && chosen.size() == 1;
                    return on(s, row, done);
                });
        });
        EXPECT_EQ(got, want) << c.Phones.join(',').toStdString();
        EXPECT_EQ(chosen, QList<QStringList>{phones});
        // The returned list has to match the announced one, so a caller may use either.
        EXPECT_EQ(returned, phones);
        EXPECT_TRUE(early);
    }
}
