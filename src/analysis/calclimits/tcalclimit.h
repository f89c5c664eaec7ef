#pragma once

#include "analysis/simplejson.h"
#include "platform/rtl/currency.h"

#include <QString>

namespace Korimo::Classes::CalcPhoneSvod::CalcLimits {

using Common::TSimpleJSON;
using Rtl::Currency;

// Abstract limit calculator: answers "SetLimits", "ProcessCall" and "GetResult" requests.
class TCalcLimit {
public:
    virtual ~TCalcLimit() = default;

    virtual void Process(const TSimpleJSON &request, TSimpleJSON &response) = 0;

    void SendRequest(const TSimpleJSON *request) { FinJSON = request; }
    // Runs Process on the pending request; the exchange is synchronous, so the time-out
    // has no effect and the result is always true.
    bool WaitResponse(TSimpleJSON &response, int timeOut);

protected:
    // The frame every calculator's Process follows: echo "ID", run the handler that the
    // command names (case-insensitive), or raise "Неизвестная команда: " with guid.
    void Dispatch(const TSimpleJSON &request, TSimpleJSON &response, const QString &guid);
    virtual void DoSetLimits(const TSimpleJSON &request, TSimpleJSON &response) = 0;
    virtual void DoProcessCall(const TSimpleJSON &request, TSimpleJSON &response) = 0;
    virtual void DoGetResult(const TSimpleJSON &request, TSimpleJSON &response) = 0;

    // Running totals and the two parts of the pass, shared by all calculators.
    Currency FTotalCostFromDetail;
    Currency FTotalCostCalculated;
    Currency FPayWorker;
    Currency FPayEmployer;

    void ResetPass();
    // Answers one call: adds the parts to the pass sums and writes the response keys.
    void AnswerCall(TSimpleJSON &response, const QString &reason, Currency payWorker,
                    Currency payEmployer);
    void AnswerZeroCall(TSimpleJSON &response);
    // Closes the pass: residual to one side, the 0.0001 correction, the clamp; answers.
    void CloseResult(const TSimpleJSON &request, TSimpleJSON &response, bool residualOnWorker);
    void WriteResult(TSimpleJSON &response);

private:
    const TSimpleJSON *FinJSON = nullptr;
};

} // namespace Korimo::Classes::CalcPhoneSvod::CalcLimits
