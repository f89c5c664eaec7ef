/*
 * Runs one pass of a limit calculation: setting the limits zeroes four running sums, each call
 * adds to them, and the closing makes the two parts add up to the chosen total. Requests come
 * either as maps through Dispatch or as typed calls to SetLimits, ProcessCall and GetResult. Both
 * ways meet in CallDecision and ClosePass, so they share the same sums and arithmetic. Limits must
 * be set before the first call, and the result taken after the last one.
 */
#include "analysis/calclimits/tcalclimit.h"

#include "analysis/calclimits/calclimit_helper.h"
#include "analysis/calclimits/calclimitsprotocol.h"
#include "analysis/callinfo.h"
#include "analysis/limits.h"
#include "core/txexception.h"

namespace Korimo::Classes::CalcPhoneSvod::CalcLimits {

namespace P = Constants::CalcLimitsProtocol;
using Exceptions::TxException;

bool TCalcLimit::ProcessCall(const TCallInfo &, QString &, Currency &, Currency &) {
    return false;
}

bool TCalcLimit::SetLimits(const TLimits &) {
    return false;
}

bool TCalcLimit::GetResult(bool, Currency &, Currency &, Currency &, Currency &) {
    return false;
}

// Uses the pointer left by SendRequest, which is neither owned nor reset here, so the request must
// outlive this call. With no request pending the response stays untouched and the result is still
// true.
bool TCalcLimit::WaitResponse(TSimpleJSON &response, int) {
    if (FinJSON)
        Process(*FinJSON, response);
    return true;
}

void TCalcLimitFrame::Dispatch(const TSimpleJSON &request, TSimpleJSON &response,
                               const QString &guid) {
    const QString id = request.AsString(P::ID);
    const QString name = request.AsString(P::NAME);
    response.Clear();
    // Added before the command is matched, so the answer already holds the ID when an unknown
    // command throws.
    response.AddString(P::ID, id);
    if (name.compare(P::CMD_SetLimits, Qt::CaseInsensitive) == 0)
        DoSetLimits(request, response);
    else if (name.compare(P::CMD_ProcessCall, Qt::CaseInsensitive) == 0)
        DoProcessCall(request, response);
    else if (name.compare(P::CMD_GetResult, Qt::CaseInsensitive) == 0)
        DoGetResult(request, response);
    else
        throw TxException(QStringLiteral("Неизвестная команда: ") + name, {guid});
}

void TCalcLimitFrame::DoSetLimits(const TSimpleJSON &request, TSimpleJSON &response) {
    // Zeroing all four sums lets one calculator serve several passes without carrying amounts
    // over.
    FTotalCostFromDetail = FTotalCostCalculated = FPayWorker = FPayEmployer = Currency();
    ReadLimits(request);
    response.AddString(P::RESPONSE_STATUS, P::STATUS_OK);
}

bool TCalcLimitFrame::SetLimits(const TLimits &Limits) {
    // The type is compared before anything is reset, so limits of another type leave a running
    // pass intact.
    if (Limits.limit_type != QLatin1String(LimitType()))
        return false;
    FTotalCostFromDetail = FTotalCostCalculated = FPayWorker = FPayEmployer = Currency();
    ReadLimitsOf(Limits);
    return true;
}

bool TCalcLimitFrame::GetResult(bool UseTotalPlataFromDetail, Currency &PayWorker,
                                Currency &PayEmployer, Currency &TotalCalculated,
                                Currency &TotalFromDetail) {
    ClosePass(UseTotalPlataFromDetail);
    PayWorker = FPayWorker;
    PayEmployer = FPayEmployer;
    TotalCalculated = FTotalCostCalculated;
    TotalFromDetail = FTotalCostFromDetail;
    return true;
}

TCalcLimitFrame::TDecision TCalcLimitFrame::CallDecision(const QString &servicePrep,
                                                         Currency cost) {
    TDecision d;
    // Only an exact zero is skipped, leaving the sums alone and the reason empty; a negative cost
    // still reaches the totals and Decide.
    if (cost != Currency()) {
        CalcLimit_Helper::AccumulateTotals(FTotalCostFromDetail, FTotalCostCalculated, servicePrep,
                                           cost);
        d = Decide(servicePrep, cost);
        FPayWorker += d.Worker;
        FPayEmployer += d.Employer;
    }
    return d;
}

bool TCalcLimitFrame::ProcessCall(const TCallInfo &CallInfo, QString &PayReason,
                                  Currency &PayWorker, Currency &PayEmployer) {
    // The keys must be stored before CallDecision, because Decide receives only the service and
    // the cost and finds the rest in the calculator's fields.
    ReadCallKeysOf(CallInfo);
    TDecision d = CallDecision(CallInfo.ServicePrep, CallInfo.Cost);
    PayReason = std::move(d.Reason);
    PayWorker = d.Worker;
    PayEmployer = d.Employer;
    return true;
}

void TCalcLimitFrame::DoProcessCall(const TSimpleJSON &request, TSimpleJSON &response) {
    const QString servicePrep = request.AsString(P::ServicePrep);
    const Currency cost = request.AsCurrency(P::Cost);
    ReadCallKeys(request);
    const TDecision d = CallDecision(servicePrep, cost);
    response.AddString(P::PayReason, d.Reason);
    response.AddCurrency(P::PayWorker, d.Worker);
    response.AddCurrency(P::PayEmployer, d.Employer);
    response.AddString(P::RESPONSE_STATUS, P::STATUS_OK);
}

void TCalcLimitFrame::DoGetResult(const TSimpleJSON &request, TSimpleJSON &response) {
    CloseResult(request, response);
}

void TCalcLimitFrame::ClosePass(bool useTotalFromDetail) {
    using namespace CalcLimit_Helper;
    const Currency total =
        ChooseTotal(useTotalFromDetail, FTotalCostCalculated, FTotalCostFromDetail);
    // Whatever the calls left unassigned goes to one side. With a total of 100, worker 30 and
    // employer 50, the residual 20 makes the worker's part 50 if ResidualOnWorker is true, else
    // the employer's 70. A total below the assigned sum gives a negative residual, which lowers
    // that side; hence the clamp comes last.
    const Currency residual = total - (FPayWorker + FPayEmployer);
    (ResidualOnWorker() ? FPayWorker : FPayEmployer) += residual;
    FixSplitRounding(FPayWorker, FPayEmployer);
    ClampNegativeToZero(FPayWorker, FPayEmployer);
}

void TCalcLimitFrame::CloseResult(const TSimpleJSON &request, TSimpleJSON &response) {
    // Closing changes both parts, so it has to precede the lines that write them to the answer.
    ClosePass(request.AsBool(P::UseTotalPlataFromDetail));
    response.AddCurrency(P::PayWorker, FPayWorker);
    response.AddCurrency(P::PayEmployer, FPayEmployer);
    response.AddCurrency(P::TotalCalculated, FTotalCostCalculated);
    response.AddCurrency(P::TotalFromDetail, FTotalCostFromDetail);
    response.AddString(P::RESPONSE_STATUS, P::STATUS_OK);
}

} // namespace Korimo::Classes::CalcPhoneSvod::CalcLimits
