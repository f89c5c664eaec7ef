#include "analysis/calclimits/tcalclimit.h"

#include "analysis/calclimits/calclimit_helper.h"
#include "analysis/calclimits/calclimitsprotocol.h"
#include "core/txexception.h"

namespace Korimo::Classes::CalcPhoneSvod::CalcLimits {

namespace P = Constants::CalcLimitsProtocol;
using Exceptions::TxException;

bool TCalcLimit::WaitResponse(TSimpleJSON &response, int)
{
    if (FinJSON)
        Process(*FinJSON, response);
    return true;
}

void TCalcLimit::Dispatch(const TSimpleJSON &request, TSimpleJSON &response, const QString &guid)
{
    const QString id = request.AsString(P::ID);
    const QString name = request.AsString(P::NAME);
    response.Clear();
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

void TCalcLimit::ResetPass()
{
    FTotalCostFromDetail = FTotalCostCalculated = FPayWorker = FPayEmployer = Currency();
}

void TCalcLimit::AnswerCall(TSimpleJSON &response, const QString &reason, Currency payWorker,
                            Currency payEmployer)
{
    FPayWorker += payWorker;
    FPayEmployer += payEmployer;
    response.AddString(P::PayReason, reason);
    response.AddCurrency(P::PayWorker, payWorker);
    response.AddCurrency(P::PayEmployer, payEmployer);
    response.AddString(P::RESPONSE_STATUS, P::STATUS_OK);
}

void TCalcLimit::AnswerZeroCall(TSimpleJSON &response)
{
    response.AddString(P::PayReason, QString());
    response.AddCurrency(P::PayWorker, Currency());
    response.AddCurrency(P::PayEmployer, Currency());
    response.AddString(P::RESPONSE_STATUS, P::STATUS_OK);
}

void TCalcLimit::CloseResult(const TSimpleJSON &request, TSimpleJSON &response,
                             bool residualOnWorker)
{
    using namespace CalcLimit_Helper;
    const Currency total = ChooseTotal(request.AsBool(P::UseTotalPlataFromDetail),
                                       FTotalCostCalculated, FTotalCostFromDetail);
    const Currency residual = total - (FPayWorker + FPayEmployer);
    (residualOnWorker ? FPayWorker : FPayEmployer) += residual;
    FixSplitRounding(FPayWorker, FPayEmployer);
    ClampNegativeToZero(FPayWorker, FPayEmployer);
    WriteResult(response);
}

void TCalcLimit::WriteResult(TSimpleJSON &response)
{
    response.AddCurrency(P::PayWorker, FPayWorker);
    response.AddCurrency(P::PayEmployer, FPayEmployer);
    response.AddCurrency(P::TotalCalculated, FTotalCostCalculated);
    response.AddCurrency(P::TotalFromDetail, FTotalCostFromDetail);
    response.AddString(P::RESPONSE_STATUS, P::STATUS_OK);
}

} // namespace Korimo::Classes::CalcPhoneSvod::CalcLimits
