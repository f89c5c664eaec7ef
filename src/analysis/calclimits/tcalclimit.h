#pragma once

#include "analysis/simplejson.h"
#include "platform/rtl/currency.h"

#include <QString>

namespace Korimo::Classes::CalcPhoneSvod {
class TCallInfo;
class TLimits;
} // namespace Korimo::Classes::CalcPhoneSvod

namespace Korimo::Classes::CalcPhoneSvod::CalcLimits {

using Common::TSimpleJSON;
using Rtl::Currency;

// Abstract limit calculator: answers "SetLimits", "ProcessCall" and "GetResult" requests.
class TCalcLimit {
public:
    virtual ~TCalcLimit() = default;

    virtual void Process(const TSimpleJSON &request, TSimpleJSON &response) = 0;

    // "ProcessCall" of one call without the request and response maps: the answer's reason
    // and parts, exactly as Process would give them for CallInfo's request. False when the
    // calculator takes its calls through Process only (then nothing happened).
    virtual bool ProcessCall(const TCallInfo &CallInfo, QString &PayReason, Currency &PayWorker,
                             Currency &PayEmployer);
    // "SetLimits" of limits of the calculator's own type and "GetResult" without the maps,
    // exactly as Process answers the requests a summary sends for them. False when the
    // calculator takes them through Process only, or the limits are of another type (then
    // nothing happened).
    virtual bool SetLimits(const TLimits &Limits);
    virtual bool GetResult(bool UseTotalPlataFromDetail, Currency &PayWorker, Currency &PayEmployer,
                           Currency &TotalCalculated, Currency &TotalFromDetail);

    void SendRequest(const TSimpleJSON *request) { FinJSON = request; }
    // Runs Process on the pending request; the exchange is synchronous, so the time-out
    // has no effect and the result is always true.
    bool WaitResponse(TSimpleJSON &response, int timeOut);

private:
    const TSimpleJSON *FinJSON = nullptr;
};

// The common frame of the six calculators: echo "ID", dispatch on "NAME", the pass sums and
// the closing; each calculator supplies its limits, call keys, decision list and residual side.
class TCalcLimitFrame : public TCalcLimit {
public:
    // One call's reason and parts, as a decision list gives them.
    struct TDecision {
        QString Reason;
        Currency Worker;
        Currency Employer;
    };

    bool ProcessCall(const TCallInfo &CallInfo, QString &PayReason, Currency &PayWorker,
                     Currency &PayEmployer) override;
    bool SetLimits(const TLimits &Limits) override;
    bool GetResult(bool UseTotalPlataFromDetail, Currency &PayWorker, Currency &PayEmployer,
                   Currency &TotalCalculated, Currency &TotalFromDetail) override;

protected:
    // The frame every calculator's Process follows: echo "ID", run the handler that the
    // command names (case-insensitive), or raise "Неизвестная команда: " with guid.
    void Dispatch(const TSimpleJSON &request, TSimpleJSON &response, const QString &guid);

    // "SetLimits": resets the pass, then ReadLimits.
    void DoSetLimits(const TSimpleJSON &request, TSimpleJSON &response);
    // "ProcessCall": reads "ServicePrep", "Cost" and ReadCallKeys; a zero cost answers an
    // empty reason; otherwise the running totals, Decide, and the pass sums.
    void DoProcessCall(const TSimpleJSON &request, TSimpleJSON &response);
    // "GetResult": the closing with the residual on the calculator's side.
    virtual void DoGetResult(const TSimpleJSON &request, TSimpleJSON &response);

    virtual void ReadLimits(const TSimpleJSON &request) = 0;
    // The limit type the calculator is made for, and the limits a summary's "SetLimits" of
    // that type carries, read from the limits themselves.
    virtual const char *LimitType() const = 0;
    virtual void ReadLimitsOf(const TLimits &limits) = 0;
    virtual void ReadCallKeys(const TSimpleJSON &request) = 0;
    // The same keys from the call itself.
    virtual void ReadCallKeysOf(const TCallInfo &call) = 0;
    // The pass sums and the decision of one call, its keys read.
    TDecision CallDecision(const QString &servicePrep, Currency cost);
    virtual TDecision Decide(const QString &servicePrep, Currency cost) = 0;
    virtual bool ResidualOnWorker() const = 0;

    // Running totals and the two parts of the pass, shared by all calculators.
    Currency FTotalCostFromDetail;
    Currency FTotalCostCalculated;
    Currency FPayWorker;
    Currency FPayEmployer;

    // Closes the pass: residual to one side, the 0.0001 correction, the clamp; answers.
    void CloseResult(const TSimpleJSON &request, TSimpleJSON &response);
    // The closing's parts, without the answer.
    virtual void ClosePass(bool useTotalFromDetail);
};

} // namespace Korimo::Classes::CalcPhoneSvod::CalcLimits
