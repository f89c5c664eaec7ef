/*
 * Checks how the cost of phone services is divided between employee and organisation under
 * different kinds of limit. Helper functions are tested directly, while the calculators are driven
 * by named requests: SetLimits opens a pass, ProcessCall divides one payment and adds to the
 * running totals, GetResult closes. Since a calculator keeps its spending between requests, the
 * order of the calls in a table decides the expected figures. Further tests cover failed requests,
 * limits read from a database row, and the agreement of the direct ProcessCall with the request
 * form.
 */
#include "analysis/calclimits/calclimit_helper.h"
#include "analysis/calclimits/calculators.h"
#include "analysis/callinfo.h"
#include "analysis/limits.h"
#include "core/txexception.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "storage/schema.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Korimo::Classes::CalcPhoneSvod;
using namespace Korimo::Classes::CalcPhoneSvod::CalcLimits;
using Korimo::Classes::Common::TSimpleJSON;
using Korimo::Classes::Exceptions::TxException;
using Rtl::Currency;

namespace {

// Amounts are written as text so that decimal fractions stay exact. A text that does not parse
// fails the test at this point but still returns a value, so the caller goes on.
Currency LimitsMoney(const char *text) {
    Currency c;
    EXPECT_TRUE(Currency::TryParse(QString::fromLatin1(text), c)) << text;
    return c;
}

// One table row: the payment sent to the calculator, then the answer expected for it. Duration has
// no fixed unit: the volume test uses it as seconds for calls, pieces for SMS and bytes for
// INTERNET.
struct Call {
    const char *ServicePrep;
    const char *Zone;
    const char *Cost;
    int Duration;
    bool Worker;
    bool Partner;
    const char *Reason; // UTF-8
    const char *PayWorker;
    const char *PayEmployer;
};

struct Result {
    const char *PayWorker;
    const char *PayEmployer;
};

// Drives one calculator through the protocol, checking the identifier echo and the status.
class Driver {
public:
    explicit Driver(const QString &type) : FCalc(TLimits::CreateClassCalcLimit(type)) {}

    // Takes the request by value because ID and NAME are added to it. Adding a key twice throws,
    // so without the copy a caller could not send the same map again, as several tests do.
    TSimpleJSON Send(const QString &name, TSimpleJSON request)
    {
        // A fresh number for each request means an answer left over from an earlier one cannot
        // pass the ID check below.
        const QString id = QStringLiteral("{%1}").arg(++FSeq);
        request.AddString(QStringLiteral("ID"), id);
        request.AddString(QStringLiteral("NAME"), name);
        TSimpleJSON response;
        FCalc->SendRequest(&request);
        // EXPECT is used since ASSERT cannot appear in a function that returns a value; after a
        // timeout the checks below run on an incomplete response and fail too.
        EXPECT_TRUE(FCalc->WaitResponse(response, 3000));
        EXPECT_EQ(response.AsString(QStringLiteral("ID")), id);
        EXPECT_EQ(response.AsString(QStringLiteral("RESPONSE_STATUS")), QStringLiteral("OK"));
        return response;
    }

    // Also drops what the calculator has accumulated, so one Driver can go through several
    // independent passes.
    void SetLimits(const TSimpleJSON &limits) { Send(QStringLiteral("SetLimits"), limits); }

    // Sends the rows strictly in table order. Reordering them changes which payment crosses a
    // limit, and with it the expected split of the later rows.
    void Run(const std::vector<Call> &calls)
    {
        for (const Call &c : calls) {
            TCallInfo info;
            info.ServicePrep = QString::fromLatin1(c.ServicePrep);
            info.local_MG_roum = QString::fromLatin1(c.Zone);
            info.Cost = LimitsMoney(c.Cost);
            info.Duration = c.Duration;
            info.Abonent_IsWorker = c.Worker;
            info.Abonent_IsPartner = c.Partner;
            TSimpleJSON request;
            info.ToJSON(request);
            const TSimpleJSON r = Send(QStringLiteral("ProcessCall"), request);
            // Attaches the expected reason to failures of the three checks below, which tells the
            // rows of a table apart.
            SCOPED_TRACE(c.Reason);
            EXPECT_EQ(r.AsString(QStringLiteral("PayReason")), QString::fromUtf8(c.Reason));
            EXPECT_EQ(r.AsCurrency(QStringLiteral("PayWorker")), LimitsMoney(c.PayWorker));
            EXPECT_EQ(r.AsCurrency(QStringLiteral("PayEmployer")), LimitsMoney(c.PayEmployer));
        }
    }

    // The flag asks the calculator to take the bill's own total, gathered from TOTAL_PLATA rows,
    // in place of the sum of the counted payments.
    TSimpleJSON Result(bool useTotalFromDetail)
    {
        TSimpleJSON request;
        request.AddBool(QStringLiteral("UseTotalPlataFromDetail"), useTotalFromDetail);
        return Send(QStringLiteral("GetResult"), request);
    }

    void ExpectResult(bool useTotalFromDetail, const char *worker, const char *employer)
    {
        const TSimpleJSON r = Result(useTotalFromDetail);
        EXPECT_EQ(r.AsCurrency(QStringLiteral("PayWorker")), LimitsMoney(worker));
        EXPECT_EQ(r.AsCurrency(QStringLiteral("PayEmployer")), LimitsMoney(employer));
    }

    // Public on purpose of use: tests send malformed requests through it directly, and move
    // calculators in and out of a Driver.
    std::unique_ptr<TCalcLimit> FCalc;
    int FSeq = 0;
};

// A true flag puts that kind of payment on the organisation. The four arguments share one type, so
// a swapped pair compiles: the order is subscription fee, other payments, calls to employees,
// calls to partners.
TSimpleJSON Flags(bool abon, bool other, bool sotrud, bool partner)
{
    TSimpleJSON m;
    m.AddBool(QStringLiteral("abon_plata_pay_org"), abon);
    m.AddBool(QStringLiteral("other_plata_pay_org"), other);
    m.AddBool(QStringLiteral("call_to_sotrud_pay_org"), sotrud);
    m.AddBool(QStringLiteral("call_to_partner_pay_org"), partner);
    return m;
}

// Adds the limits to a copy of the flags. A limit of -1 means unlimited and 0 leaves nothing to
// the organisation. The unit depends on the calculator: roubles for M; minutes, pieces or
// megabytes for V.
TSimpleJSON ServiceLimits(TSimpleJSON m, int local, int mg, int roum, int sms, int internet)
{
    m.AddInt(QStringLiteral("limit_Local"), local);
    m.AddInt(QStringLiteral("limit_MG"), mg);
    m.AddInt(QStringLiteral("limit_rouming"), roum);
    m.AddInt(QStringLiteral("limit_SMS"), sms);
    m.AddInt(QStringLiteral("limit_Internet"), internet);
    return m;
}

} // namespace

TEST(LimitArithmetic, MoneySplitStatuses)
{
    using namespace CalcLimit_Helper;
    struct Case {
        int Limit;
        const char *Spent, *Cost;
        int Status;
        const char *Worker, *Employer, *SpentAfter;
    };
    // Status 1 is unlimited, 2 within the limit, 3 crossed by this payment, 4 already used up. In
    // the third row 99.5 of 100 is spent and 2 comes in: the organisation pays the remaining 0.5,
    // the employee 1.5, and spent becomes 101.5, the full cost included. Reaching the limit
    // exactly is still status 2, an unlimited payment leaves spent alone, and a refund of 4 lowers
    // it from 10 to 6.
    const Case cases[] = {
        {100, "0", "100", 2, "0", "100", "100"},
        {100, "100", "0.5", 4, "0.5", "0", "100.5"},
        {100, "99.5", "2", 3, "1.5", "0.5", "101.5"},
        {-1, "7", "3", 1, "0", "3", "7"},
        {0, "0", "1", 4, "1", "0", "1"},
        {100, "10", "-4", 2, "0", "-4", "6"},
    };
    for (const Case &c : cases) {
        // Spent is both input and output. The cost is passed between the two result arguments, so
        // their order in the call needs care.
        Currency spent = LimitsMoney(c.Spent), worker, employer;
        int status = 0;
        SplitByMoneyLimit(c.Limit, spent, worker, LimitsMoney(c.Cost), employer, status);
        EXPECT_EQ(status, c.Status) << c.Limit << " " << c.Spent << " " << c.Cost;
        EXPECT_EQ(worker, LimitsMoney(c.Worker));
        EXPECT_EQ(employer, LimitsMoney(c.Employer));
        EXPECT_EQ(spent, LimitsMoney(c.SpentAfter));
    }
}

TEST(LimitArithmetic, ClosingSteps)
{
    using namespace CalcLimit_Helper;
    struct Case {
        const char *W, *E, *W2, *E2;
    };
    // Moves a stray 0.0001 from one side to the other so that both become whole, or at least the
    // side that had it. The sum never changes in these rows: 5.0001 and 2.9999 become 5 and 3,
    // still 8. A negative employee amount is left as it is.
    const Case cases[] = {{"5.0001", "2.9999", "5", "3"},
                          {"0.0001", "7", "0", "7.0001"},
                          {"-5.0001", "3", "-5.0001", "3"},
                          {"2", "4.0001", "2.0001", "4"}};
    for (const Case &c : cases) {
        Currency w = LimitsMoney(c.W), e = LimitsMoney(c.E);
        FixSplitRounding(w, e);
        EXPECT_EQ(w, LimitsMoney(c.W2)) << c.W;
        EXPECT_EQ(e, LimitsMoney(c.E2)) << c.E;
    }
    // The bill's total wins only when it is asked for and not zero; a zero one falls back to the
    // calculated 5.
    EXPECT_EQ(ChooseTotal(true, LimitsMoney("5"), Currency()), LimitsMoney("5"));
    EXPECT_EQ(ChooseTotal(true, LimitsMoney("5"), LimitsMoney("6")), LimitsMoney("6"));
    EXPECT_EQ(ChooseTotal(false, LimitsMoney("5"), LimitsMoney("6")), LimitsMoney("5"));

    // The names ignore case. ABON_PLATA and OTHER_PLATA are real charges, while the totals and tax
    // rows repeat money already counted elsewhere and would double it. PLATA without the
    // underscore is an ordinary payment.
    for (const char *counted : {"CALL", "sms", "abon_plata", "Other_Plata", "PLATA", "OTHER"})
        EXPECT_TRUE(IsCountedPayment(QString::fromLatin1(counted))) << counted;
    for (const char *not_counted : {"TOTAL_PLATA", "CALLS_PLATA", "nds_plata", "DETAIL_PLATA"})
        EXPECT_FALSE(IsCountedPayment(QString::fromLatin1(not_counted))) << not_counted;

    // The bill's total and the counted payments go to separate sums. The 9 of NDS_PLATA must
    // appear in neither.
    Currency fromDetail, calculated;
    AccumulateTotals(fromDetail, calculated, QStringLiteral("total_plata"), LimitsMoney("3"));
    AccumulateTotals(fromDetail, calculated, QStringLiteral("NDS_PLATA"), LimitsMoney("9"));
    AccumulateTotals(fromDetail, calculated, QStringLiteral("CALL"), LimitsMoney("2"));
    EXPECT_EQ(fromDetail, LimitsMoney("3"));
    EXPECT_EQ(calculated, LimitsMoney("2"));
}

TEST(LimitCalculators, AllExpenses)
{
    Driver d(QStringLiteral("A"));
    d.SetLimits(Flags(false, false, false, false));
    // The flags alone decide who pays here, as this calculator has no amount limit. The employee's
    // total is 10 + 5 + 300 = 315; the 1500 of TOTAL_PLATA stays out of it. A payment of zero gets
    // an empty reason, whatever the flags say.
    d.Run({
        {"CALL", "LOCAL", "10", 60, false, true, "Вызовы на партнеров оплачивает сотрудник.", "10", "0"},
        {"CALL", "LOCAL", "5", 60, false, false, "Прочие вызовы оплачивает сотрудник.", "5", "0"},
        {"ABON_PLATA", "", "300", 0, false, false, "Абонентскую плату оплачивает сотрудник.", "300", "0"},
        {"TOTAL_PLATA", "", "1500", 0, false, false, "Неучитываемый платеж.", "0", "0"},
        {"CALL", "LOCAL", "0", 60, false, false, "", "0", "0"},
    });
    d.ExpectResult(false, "315", "0");

    // Starts a new pass, so the 315 above is gone. The organisation pays 7 + 8 + 20 + 100 = 135;
    // closing with the bill's 1500 leaves 1500 - 135 = 1365 for the employee.
    d.SetLimits(Flags(true, true, true, true));
    d.Run({
        {"CALL", "MG", "7", 60, true, false, "Вызовы на сотрудников оплачивает организация.", "0", "7"},
        {"CALL", "MG", "8", 60, false, true, "Вызовы на партнеров оплачивает организация.", "0", "8"},
        {"OTHER_PLATA", "", "20", 0, false, false, "Прочие платежи оплачивает организация.", "0", "20"},
        {"ABON_PLATA", "", "100", 0, false, false, "Абонентскую плату оплачивает организация.", "0", "100"},
        {"TOTAL_PLATA", "", "1500", 0, false, false, "Неучитываемый платеж.", "0", "0"},
    });
    // The bill's total replaces the calculated one; the difference lands on the employee.
    d.ExpectResult(true, "1365", "135");
}

TEST(LimitCalculators, NothingForTheEmployee)
{
    Driver d(QStringLiteral("N"));
    d.SetLimits(Flags(true, false, false, false));
    // Calls go to the organisation although every call flag is off; only the fee and other
    // payments follow their flags. The refund of 50 is answered as -50 for the employee, but at
    // closing it is dropped and not moved over: the organisation stays at 10 + 100 = 110.
    d.Run({
        {"CALL", "LOCAL", "10", 60, false, false, "Все вызовы оплачивает организация.", "0", "10"},
        {"ABON_PLATA", "", "100", 0, false, false, "Абонентскую плату оплачивает организация.", "0", "100"},
        {"OTHER_PLATA", "", "-50", 0, false, false, "Прочие платежи оплачивает сотрудник.", "-50", "0"},
    });
    // A negative employee total is clamped to zero.
    d.ExpectResult(false, "0", "110");
}

TEST(LimitCalculators, FullCostDependsOnTotalOnly)
{
    TSimpleJSON limits;
    limits.AddInt(QStringLiteral("limit"), 1000);
    Driver d(QStringLiteral("F"));
    d.SetLimits(limits);
    // The subscription fee uses up the limit just as calls do. After 700, only 300 of the 400 fits
    // under 1000, so 100 falls to the employee, and the next 100 entirely. TOTAL_PLATA is not
    // charged against the limit.
    d.Run({
        {"CALL", "LOCAL", "700", 60, false, false, "Лимит не превышен: оплачивает организация", "0", "700"},
        {"ABON_PLATA", "", "400", 0, false, false, "Превышение лимита  (1000 руб.)", "100", "300"},
        {"CALL", "LOCAL", "100", 60, false, false, "Лимит превышен: оплачивает сотрудник", "100", "0"},
        {"TOTAL_PLATA", "", "1300", 0, false, false, "Неучитываемый платеж", "0", "0"},
    });
    d.ExpectResult(false, "200", "1000");

    // With -1 the organisation pays in full however much adds up; the earlier pass, already over
    // its limit, has no effect.
    TSimpleJSON unlimited;
    unlimited.AddInt(QStringLiteral("limit"), -1);
    d.SetLimits(unlimited);
    d.Run({{"CALL", "LOCAL", "900", 60, false, false, "Все оплачивает организация", "0", "900"},
           {"CALL", "LOCAL", "900", 60, false, false, "Все оплачивает организация", "0", "900"}});
    d.ExpectResult(false, "0", "1800");
}

TEST(LimitCalculators, TotalCalls)
{
    TSimpleJSON limits = Flags(false, true, true, false);
    limits.AddInt(QStringLiteral("limit"), 300);
    Driver d(QStringLiteral("T"));
    d.SetLimits(limits);
    // Only calls are measured against the 300. After 200, the call for 150 splits into 100 and 50.
    // The call to an employee is paid by its flag even though the limit is used up, and other
    // payments follow their own flag. Totals: 50 + 20 = 70 and 200 + 100 + 30 + 5 = 335.
    d.Run({
        {"CALL", "LOCAL", "200", 60, false, false, "Лимит не превышен: оплачивает организация", "0", "200"},
        {"CALL", "LOCAL", "150", 60, false, false, "Превышение лимита на вызовы (300 руб.)", "50", "100"},
        {"CALL", "LOCAL", "30", 60, true, false, "Вызовы на сотрудников оплачивает организация.", "0", "30"},
        // A partner call whose flag is off is charged against the limit.
        {"CALL", "LOCAL", "20", 60, false, true, "Лимит превышен: оплачивает сотрудник", "20", "0"},
        {"OTHER_PLATA", "", "5", 0, false, false, "Прочие платежи оплачивает организация.", "0", "5"},
    });
    d.ExpectResult(false, "70", "335");
}

TEST(LimitCalculators, ServicesByMoney)
{
    Driver d(QStringLiteral("M"));
    d.SetLimits(ServiceLimits(Flags(false, false, false, true), 10, -1, 5, 1, 0));
    // Each service has its own rouble limit, and the zone is looked at before the service. Roaming
    // INTERNET takes 4 of 5, so the roaming call for 3 splits into 1 and 2, while INTERNET outside
    // roaming meets its limit of 0 at once. The partner call is paid by its flag after the local
    // limit is gone.
    d.Run({
        // Internet in roaming is charged against the roaming limit.
        {"INTERNET", "ROUM", "4", 1024, false, false, "Лимит роуминга не превышен: оплачивает организация", "0", "4"},
        {"CALL", "ROUM", "3", 60, true, false, "Превышение лимита на роуминг (5 руб.)", "2", "1"},
        {"INTERNET", "LOCAL", "2", 1024, false, false, "Лимит на Интернет превышен: оплачивает сотрудник", "2", "0"},
        // A local call to an employee with its flag off counts against the local limit.
        {"CALL", "LOCAL", "12", 60, true, false, "Превышение лимита на местные вызовы (10 руб.)", "2", "10"},
        {"CALL", "LOCAL", "6", 60, false, true, "Вызовы на партнеров оплачивает организация", "0", "6"},
        {"CALL", "MG", "9", 60, false, false, "Все МГ/МН вызовы оплачивает организация", "0", "9"},
        {"SMS", "LOCAL", "1", 1, false, false, "Лимит СМС не превышен: оплачивает организация", "0", "1"},
        {"SMS", "LOCAL", "1", 1, false, false, "Лимит на СМС/ММС превышен: оплачивает сотрудник", "1", "0"},
        {"OTHER", "", "3", 0, false, false, "Все прочие вызовы оплачивает сотрудник", "3", "0"},
        {"ABON_PLATA", "", "50", 0, false, false, "Абонентскую плату оплачивает сотрудник", "50", "0"},
        {"CALLS_PLATA", "", "50", 0, false, false, "Неучитываемый платеж", "0", "0"},
    });
    d.ExpectResult(false, "60", "31");
}

TEST(LimitCalculators, ServicesByVolume)
{
    Driver d(QStringLiteral("V"));
    d.SetLimits(ServiceLimits(Flags(false, false, false, false), 10, 1, -1, 1, 3000));
    // The limits count volume and the cost is shared in proportion to it. After 8 of 10 minutes, a
    // call of 4 minutes is 2 over, so its cost of 4 splits evenly. An SMS row with Duration 0 uses
    // nothing, which leaves the next one, of 2 pieces, half covered. The long-distance call is 30
    // of 90 seconds over: 7 / 3 gives 2.3333, and the organisation takes the remaining 4.6667.
    d.Run({
        {"CALL", "LOCAL", "8", 480, false, false, "Лимит на местные вызовы не превышен: оплачивает организация", "0", "8"},
        {"CALL", "LOCAL", "4", 240, false, false, "Превышение лимита на местные вызовы (10 мин.)", "2", "2"},
        {"CALL", "LOCAL", "1", 30, false, false, "Лимит на местные вызовы превышен: оплачивает сотрудник", "1", "0"},
        {"CALL", "ROUM", "50", 600, false, false, "Все роуминговые вызовы оплачивает организация", "0", "50"},
        // 3000 MB exceeds 32 bits; 2,000 MB then 1,500 MB crosses it by 500 MB.
        {"INTERNET", "", "20", 2000 * 1024 * 1024, false, false, "Лимит на Интернет не превышен: оплачивает организация", "0", "20"},
        {"INTERNET", "", "3", 1500 * 1024 * 1024, false, false, "Превышение лимита на Интернет (3000 Мб.)", "1", "2"},
        {"SMS", "LOCAL", "1", 0, false, false, "Лимит СМС не превышен: оплачивает организация", "0", "1"},
        {"SMS", "LOCAL", "1", 2, false, false, "Превышение лимита на СМС/ММС (1 шт.)", "0.5", "0.5"},
        {"CALL", "MG", "7", 90, false, false, "Превышение лимита на МГ/МН вызовы (1 мин.)", "2.3333", "4.6667"},
    });
    d.ExpectResult(false, "6.8333", "88.1667");
}

TEST(LimitCalculators, VolumeSplitRoundsHalfToEven)
{
    Currency w, e;
    int status = 0;
    // Usage is 64-bit since byte counts add up: the two INTERNET rows above each fit an int, but
    // their sum, 3,670,016,000, does not.
    qint64 used = 0;
    // 0.0003 * 1 / 2 = 0.00015 -> 0.0002 (even)
    TCalcLimit_ServicesByVolume::SplitByVolumeLimit(1, 2, used, w, e, Currency::FromRaw(3),
                                                    status);
    // One of two units is over the limit, hence status 3. The employee's share is the one rounded,
    // from 1.5 raw units to 2; the organisation gets the remainder, 3 - 2 = 1, so the parts still
    // add up to the cost.
    EXPECT_EQ(status, 3);
    EXPECT_EQ(w.Raw(), 2);
    EXPECT_EQ(e.Raw(), 1);
    EXPECT_EQ(used, 2);
}

TEST(LimitProtocol, ErrorsAndCommandCase)
{
    Driver d(QStringLiteral("T"));
    TSimpleJSON limits = Flags(false, false, false, false);
    limits.AddInt(QStringLiteral("limit"), 100);
    d.Send(QStringLiteral("setlimits"), limits); // the command name ignores case
    // Leaves 60 in the pass, a mark that shows below whether a failed request has kept or cleared
    // the totals.
    d.Run({{"CALL", "LOCAL", "60", 60, false, false, "Лимит не превышен: оплачивает организация", "0", "60"}});

    struct Case {
        const char *Type, *Guid;
    };
    // Each calculator type tags its errors with its own identifier, so the same bad command can be
    // traced to the class that refused it.
    const Case cases[] = {{"A", "{D5553556-19E6-4788-9113-A518463E1A80}"},
                          {"N", "{E0BADDD3-3CCA-419A-B175-1C37ECB1B0A9}"},
                          {"F", "{38D6642A-69E8-46E0-B9FD-22E2068A0534}"},
                          {"T", "{F5ABCCC6-2BE1-402C-AB47-223BC2FE2BA5}"},
                          {"M", "{AC33AC00-2B7B-4B71-B514-EECD4A956295}"},
                          {"V", "{04E835C1-ADF4-4EE2-B72A-96EFD110CF61}"}};
    for (const Case &c : cases) {
        auto calc = TLimits::CreateClassCalcLimit(QString::fromLatin1(c.Type));
        TSimpleJSON request, response;
        request.AddString(QStringLiteral("ID"), QStringLiteral("x"));
        request.AddString(QStringLiteral("NAME"), QStringLiteral("Reset"));
        // Sending does not report the unknown command; the exception comes from WaitResponse,
        // which is why only that call is inside the try block.
        calc->SendRequest(&request);
        try {
            calc->WaitResponse(response, 3000);
            ADD_FAILURE() << "no error for " << c.Type;
        } catch (const TxException &e) {
            EXPECT_EQ(e.GUIDs(), QStringList{QString::fromLatin1(c.Guid)});
            EXPECT_TRUE(e.Message().endsWith(QStringLiteral("Неизвестная команда: Reset")));
        }
        // The ID is echoed before the command is looked up, so it is in the response even on
        // failure, and no status has been written.
        EXPECT_EQ(response.Keys(), QStringList{QStringLiteral("ID")});
    }

    // An unknown command leaves the pass as it was; a key in the wrong case is absent.
    TSimpleJSON bad;
    bad.AddString(QStringLiteral("id"), QStringLiteral("x"));
    bad.AddString(QStringLiteral("NAME"), QStringLiteral("GetResult"));
    TSimpleJSON response;
    // Goes past Driver::Send, which would add a proper ID and then expect the status OK.
    d.FCalc->SendRequest(&bad);
    EXPECT_THROW(d.FCalc->WaitResponse(response, 3000), Rtl::EListError);
    d.ExpectResult(false, "0", "60");

    // A missing limit key fails after the reset.
    TSimpleJSON noLimit = Flags(false, false, false, false);
    // ID and NAME are correct this time, so that the absent "limit" key is the only cause of the
    // exception.
    noLimit.AddString(QStringLiteral("ID"), QStringLiteral("y"));
    noLimit.AddString(QStringLiteral("NAME"), QStringLiteral("SetLimits"));
    d.FCalc->SendRequest(&noLimit);
    EXPECT_THROW(d.FCalc->WaitResponse(response, 3000), Rtl::EListError);
    // The 60 from before is gone: after a failed SetLimits the old totals cannot be relied on, and
    // the limits must be set again.
    d.ExpectResult(false, "0", "0");

    TSimpleJSON dup;
    dup.AddInt(QStringLiteral("k"), 1);
    // A repeated key is refused, not overwritten, even when the map is still being built.
    EXPECT_THROW(dup.AddInt(QStringLiteral("k"), 2), Rtl::EListError);
}

TEST(LimitProtocol, ClearedCallInfo)
{
    TCallInfo info;
    info.ServicePrep = QStringLiteral("CALL");
    info.Cost = LimitsMoney("5");
    info.Clear();
    TSimpleJSON m;
    info.ToJSON(m);
    // Clearing leaves a single space in phone_type, not an empty text, so code that compares it
    // with an empty string would take a cleared record for a filled one.
    EXPECT_EQ(m.AsString(QStringLiteral("phone_type")), QStringLiteral(" "));
    EXPECT_EQ(m.AsCurrency(QStringLiteral("Cost")), Currency());
    // Pins the number of keys in a call message; a field added to ToJSON needs this count changed
    // too.
    EXPECT_EQ(m.Count(), 12);
    for (const char *t : {"A", "N", "F", "T", "M", "V"}) {
        Driver d(QString::fromLatin1(t));
        // The map holds the keys of all six types at once, both the single limit and the limits by
        // service. Keys that a calculator does not use do no harm, whereas a missing one would
        // throw.
        TSimpleJSON limits = ServiceLimits(Flags(false, false, false, false), 1, 1, 1, 1, 1);
        limits.AddInt(QStringLiteral("limit"), 1);
        d.SetLimits(limits);
        TSimpleJSON r = d.Send(QStringLiteral("ProcessCall"), m);
        EXPECT_EQ(r.AsString(QStringLiteral("PayReason")), QString()) << t;
        EXPECT_EQ(r.AsCurrency(QStringLiteral("PayWorker")), Currency()) << t;
        EXPECT_EQ(r.AsCurrency(QStringLiteral("PayEmployer")), Currency()) << t;
    }
}

TEST(EmployeeLimits, ReadFromRegistryRow)
{
    QTemporaryDir dir;
    Platform::TADOConnection conn(QStringLiteral("limits_test"));
    conn.SetDatabaseFile(dir.filePath(QStringLiteral("r.sqlite")), true);
    conn.Execute(QStringLiteral(
        "create table reestr_Phones (limit_type text, limit_money_Total int, limit_money_Full int,"
        " limit_money_Local int, limit_money_MG int, limit_money_rouming int,"
        " limit_money_SMS int, limit_money_Internet int, limit_volume_Local int,"
        " limit_volume_MG int, limit_volume_rouming int, limit_volume_SMS int,"
        " limit_volume_Internet int, call_to_sotrud_pay_org text, call_to_partner_pay_org text,"
        " abon_plata_pay_org text, other_plata_pay_org text, n int)"));
    // The first row gives the limits distinct values, so a column read into the wrong field shows
    // up. It also mixes NULL with 0 and 'Y' with 'y' to separate cases that are easily confused.
    conn.Execute(QStringLiteral(
        "insert into reestr_Phones values (NULL,1,2,NULL,0,3,4,5,6,7,8,9,10,'Y','y','N',NULL,1),"
        " ('m',1,1,1,1,1,1,1,1,1,1,1,1,'Y','Y','Y','Y',2), ('V',1,1,1,1,1,1,1,1,1,1,1,1,"
        "NULL,NULL,NULL,NULL,3)"));
    Platform::TADOQuery q(&conn);
    q.SetSQL(QStringLiteral("select * from reestr_Phones order by n"));
    q.Open();
    // One object is refilled from row to row, so each read has to replace the type and its
    // description left by the previous row.
    TLimits l;
    l.SetByDataBase(q);
    EXPECT_EQ(l.limit_type, QStringLiteral("A"));
    EXPECT_EQ(l.limit_type_descript, QStringLiteral("Все расходы"));
    // NULL means no limit and becomes -1, while a stored 0 stays 0, a limit that allows nothing.
    EXPECT_EQ(l.limit_money_Local, -1);
    EXPECT_EQ(l.limit_money_MG, 0);
    EXPECT_EQ(l.limit_money_Full, 2);
    EXPECT_EQ(l.limit_volume_Internet, 10);
    // Only a capital 'Y' sets a flag; 'y', 'N' and NULL all read as false.
    EXPECT_TRUE(l.call_to_sotrud_pay_org);
    EXPECT_FALSE(l.call_to_partner_pay_org);
    EXPECT_FALSE(l.abon_plata_pay_org);
    EXPECT_FALSE(l.other_plata_pay_org);
    q.Next();
    l.SetByDataBase(q);
    EXPECT_EQ(l.limit_type, QStringLiteral("A")); // lower case is not a type
    q.Next();
    l.SetByDataBase(q);
    EXPECT_EQ(l.limit_type, QStringLiteral("V"));
    EXPECT_EQ(l.limit_type_descript, QStringLiteral("Превышение объема услуг (мин, шт, мб)"));

    EXPECT_FALSE(TLimits::IsUnlimited(0));
    EXPECT_TRUE(TLimits::IsUnlimited(-1));
    // The temporary owning the calculator lives until the end of this expression, so the cast
    // pointer may be compared here but not kept.
    EXPECT_NE(dynamic_cast<TCalcLimit_ServicesByMoney *>(
                  TLimits::CreateClassCalcLimit(QStringLiteral("M")).get()),
              nullptr);
    // The factory throws on an unknown type, unlike SetByDataBase, which falls back to A. The
    // identifier is taken from the end of the list, so the check does not depend on how many there
    // are.
    try {
        TLimits::CreateClassCalcLimit(QString());
        ADD_FAILURE();
    } catch (const TxException &e) {
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("Не удалось распознать лимит типа \"\"")));
        EXPECT_EQ(e.GUIDs().last(), QStringLiteral("{9E632D88-B8C7-41C8-AF18-35EF376E5802}"));
    }
    EXPECT_THROW(TLimits::GetDescriptLimitType(QStringLiteral("a")), TxException);
}

TEST(EmployeeLimits, SampleDirectoryFlagsReadAsStored)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("reestr.sqlite"));
    Korimo::Storage::TSchema::CreateReestrDatabase(file, true);
    Platform::TADOConnection conn(QStringLiteral("limits_sample_test"));
    conn.SetDatabaseFile(file);
    Platform::TADOQuery q(&conn);
    q.SetSQL(QStringLiteral("select * from reestr_Phones where PhoneNum10 = ?"));
    q.AddParameter(QStringLiteral("9160000103"));
    q.Open();
    // SetByDataBase reads the query's current row, so the test stops here if the sample number is
    // not in the directory.
    ASSERT_FALSE(q.Eof());
    TLimits l;
    l.SetByDataBase(q);
    EXPECT_EQ(l.limit_type, QStringLiteral("A"));
    EXPECT_TRUE(l.call_to_sotrud_pay_org);
    EXPECT_FALSE(l.call_to_partner_pay_org);
    EXPECT_TRUE(l.abon_plata_pay_org);
    EXPECT_FALSE(l.other_plata_pay_org);
}

// The built-in calculators answer a call through the typed path exactly as through the maps,
// call by call and in the closing, limits crossed and fees included.
TEST(LimitProtocol, TypedCallsEqualTheMapProtocol) {
    // The limits are a few units only, since the generated costs stay below 2.5 each; over 200
    // payments the running totals get past them.
    const struct {
        const char *Type;
        TSimpleJSON Limits;
    } types[] = {
        {"A", Flags(true, false, true, false)},
        {"N", Flags(false, true, false, false)},
        {"F",
         [] {
             TSimpleJSON m;
             m.AddInt(QStringLiteral("limit"), 7);
             return m;
         }()},
        {"T",
         [] {
             TSimpleJSON m = Flags(false, false, true, true);
             m.AddInt(QStringLiteral("limit"), 5);
             return m;
         }()},
        {"M", ServiceLimits(Flags(true, true, false, true), 3, 2, 1, 1, 2)},
        {"V", ServiceLimits(Flags(false, false, true, false), 2, 1, 1, 3, 1)},
    };
    // Includes uncounted totals, PLATA without an underscore and a lower-case "call", so both
    // paths must also agree on names that need special treatment.
    const char *services[] = {"CALL",        "SMS",         "INTERNET",  "OTHER", "ABON_PLATA",
                              "OTHER_PLATA", "TOTAL_PLATA", "NDS_PLATA", "PLATA", "call"};
    const char *zones[] = {"LOCAL", "MG", "ROUM", "", "local"};
    for (const auto &t : types) {
        SCOPED_TRACE(t.Type);
        Driver maps(QString::fromLatin1(t.Type));
        std::unique_ptr<TCalcLimit> typed =
            TLimits::CreateClassCalcLimit(QString::fromLatin1(t.Type));
        maps.SetLimits(t.Limits);
        {
            // The second calculator is lent to a temporary Driver, because limits are set only by
            // request here. It is moved back afterwards, before the Driver is destroyed along with
            // whatever it holds.
            Driver setter(QString::fromLatin1(t.Type));
            setter.FCalc = std::move(typed);
            setter.SetLimits(t.Limits);
            typed = std::move(setter.FCalc);
        }
        // The multipliers 7 and 3 share no factor with the table sizes 10 and 5, so every service
        // and every zone comes up, in a sequence that is the same on each run.
        for (int i = 0; i < 200; ++i) {
            SCOPED_TRACE(i);
            TCallInfo info;
            info.ServicePrep = QString::fromLatin1(services[(i * 7) % 10]);
            info.local_MG_roum = QString::fromLatin1(zones[(i * 3) % 5]);
            // Every eleventh cost is zero, to reach the empty answer; the others are raw units of
            // 0.0001, at most 2.4999.
            info.Cost = Currency::FromRaw(i % 11 == 0 ? 0 : (i * 3371) % 25000);
            // The extra 3,000,000 makes INTERNET volumes matter: at i = 26 the payment is INTERNET
            // with 3,000,162 bytes, more than the 1 MB that type V allows.
            info.Duration = (i * 37) % 400 + (i % 13 == 0 ? 3000000 : 0);
            info.Abonent_IsWorker = i % 5 == 0;
            info.Abonent_IsPartner = i % 7 == 0;
            TSimpleJSON request;
            info.ToJSON(request);
            const TSimpleJSON r = maps.Send(QStringLiteral("ProcessCall"), request);
            QString reason;
            Currency worker, employer;
            // Both calculators get the same payment at each step, so their totals grow in parallel
            // and a difference shows at the step where it arises. True means the direct path was
            // taken, and without it the comparison below would be meaningless.
            ASSERT_TRUE(typed->ProcessCall(info, reason, worker, employer));
            EXPECT_EQ(reason, r.AsString(QStringLiteral("PayReason")));
            EXPECT_EQ(worker, r.AsCurrency(QStringLiteral("PayWorker")));
            EXPECT_EQ(employer, r.AsCurrency(QStringLiteral("PayEmployer")));
        }
        // Closing is compared with and without the bill's total, on the totals that the two paths
        // have built up. The typed calculator is lent to a Driver again, as GetResult goes by
        // request.
        for (const bool fromDetail : {false, true}) {
            const TSimpleJSON a = maps.Result(fromDetail);
            Driver closer(QString::fromLatin1(t.Type));
            closer.FCalc = std::move(typed);
            const TSimpleJSON b = closer.Result(fromDetail);
            typed = std::move(closer.FCalc);
            for (const char *key :
                 {"PayWorker", "PayEmployer", "TotalCalculated", "TotalFromDetail"})
                EXPECT_EQ(a.AsCurrency(QString::fromLatin1(key)),
                          b.AsCurrency(QString::fromLatin1(key)))
                    << key;
        }
    }
}

// A calculator of the protocol alone (one from outside) is still asked through the maps.
TEST(LimitProtocol, OutsideCalculatorHasNoTypedPath) {
    class TMapsOnly : public TCalcLimit {
    public:
        void Process(const TSimpleJSON &, TSimpleJSON &) override {}
    } calc;
    // The starting values differ from the defaults, so that even a write of an empty text or a
    // zero would be noticed. When ProcessCall returns false the caller may not use these results
    // and has to send the request instead.
    QString reason = QStringLiteral("untouched");
    Currency worker = Currency::FromRaw(1), employer = Currency::FromRaw(2);
    EXPECT_FALSE(calc.ProcessCall(TCallInfo(), reason, worker, employer));
    EXPECT_EQ(reason, QStringLiteral("untouched"));
    EXPECT_EQ(worker, Currency::FromRaw(1));
    EXPECT_EQ(employer, Currency::FromRaw(2));
}

// The comparison of texts in upper case answers as comparing their toUpper() copies, on the
// way without copies (ASCII) and off it.
TEST(LimitArithmetic, UpperCaseComparisonIsThatOfTheUpperCaseCopies)
{
    using namespace CalcLimit_Helper;
    // Upper case can change the length: "ß" becomes "SS", so texts of different length may be
    // equal and a length check alone is valid only for ASCII. Some rows leave ASCII after a
    // matching start, one needs a surrogate pair, and "ё" against "Е" must stay different.
    const std::pair<QString, QString> cases[] = {
        {"sms", "SMS"},
        {"Sms", "SMT"},
        {"SMS", "SMSX"},
        {"SMSX", "SMS"},
        {"", ""},
        {"", "A"},
        {"abon_plata", "ABON_PLATA"},
        {"local", "LOCAL "},
        {QStringLiteral("ЛОКАЛ"), QStringLiteral("локал")},
        {QStringLiteral("Ёж"), QStringLiteral("ёЖ")},
        {QStringLiteral("ё"), QStringLiteral("Е")},
        {QStringLiteral("straße"), QStringLiteral("STRASSE")},
        {QStringLiteral("ß"), QStringLiteral("SS")},
        {QStringLiteral("ﬀ"), QStringLiteral("FF")},
        {QStringLiteral("SM"), QStringLiteral("SMﬀ")},
        {QStringLiteral("ſms"), QStringLiteral("SMS")},
        {QStringLiteral("xms"), QStringLiteral("ſMS")},
        {QStringLiteral("rouм"), QStringLiteral("ROUM")},
        {QStringLiteral("aé"), QStringLiteral("AÉ")},
        {QStringLiteral("ab"), QStringLiteral("abc")},
        {QString::fromUcs4(U"a𐐨"), QString::fromUcs4(U"A𐐀")},
    };
    for (const auto &[a, b] : cases) {
        SCOPED_TRACE((a + QLatin1Char('|') + b).toStdString());
        // The expected answer is computed from the copies, so a new row needs only the two texts.
        // The swapped call matters because the non-ASCII character may be on either side.
        EXPECT_EQ(SameTextUpper(a, b), a.toUpper() == b.toUpper());
        EXPECT_EQ(SameTextUpper(b, a), a.toUpper() == b.toUpper());
    }
    // Covers a match after Cyrillic letters, an earlier underscore that leads nowhere, a text that
    // ends too soon, and a full-width underscore, which is a different character and must not
    // match.
    for (const QString &prep :
         {QStringLiteral("ABON_PLATA"), QStringLiteral("x_plata"), QStringLiteral("PLATA"),
          QStringLiteral(""), QStringLiteral("_PLAT"), QStringLiteral("ОПЛАТА_PLATA"),
          QStringLiteral("＿PLATA"), QStringLiteral("a_b_plAta")}) {
        SCOPED_TRACE(prep.toStdString());
        EXPECT_EQ(IsPlataService(prep),
                  prep.contains(QLatin1String("_PLATA"), Qt::CaseInsensitive));
    }
}
