#include "analysis/calclimits/calculators.h"

#include "analysis/calclimits/calclimit_helper.h"
#include "analysis/calclimits/calclimitsprotocol.h"
#include "platform/rtl/format.h"

namespace Korimo::Classes::CalcPhoneSvod::CalcLimits {

namespace P = Constants::CalcLimitsProtocol;
using namespace CalcLimit_Helper;

namespace {

// The parts of one call and its reason, filled by a decision list.
struct TDecision {
    QString Reason;
    Currency Worker;
    Currency Employer;
};

TDecision Nobody(const QString &reason) { return {reason, Currency(), Currency()}; }
TDecision Worker(const QString &reason, Currency cost) { return {reason, cost, Currency()}; }
TDecision Employer(const QString &reason, Currency cost) { return {reason, Currency(), cost}; }
TDecision ByFlag(bool orgPays, const QString &orgReason, const QString &workerReason,
                 Currency cost)
{
    return orgPays ? Employer(orgReason, cost) : Worker(workerReason, cost);
}

// The reason texts of a split, by status.
struct TSplitTexts {
    const char *NoLimit;
    const char *Within;
    QString Crosses;
    const char *Over;
};

TDecision BySplit(const TSplitTexts &texts, int status, Currency worker, Currency employer)
{
    QString reason;
    switch (status) {
    case ssNoLimit: reason = QString::fromUtf8(texts.NoLimit); break;
    case ssWithinLimit: reason = QString::fromUtf8(texts.Within); break;
    case ssCrossesLimit: reason = texts.Crosses; break;
    default: reason = QString::fromUtf8(texts.Over); break;
    }
    return {reason, worker, employer};
}

TDecision MoneySplit(int limit, Currency &spent, Currency cost, const TSplitTexts &texts)
{
    Currency worker, employer;
    int status = 0;
    SplitByMoneyLimit(limit, spent, worker, cost, employer, status);
    return BySplit(texts, status, worker, employer);
}

const QString kNotCounted = QStringLiteral("Неучитываемый платеж.");
const QString kNotCountedNoStop = QStringLiteral("Неучитываемый платеж");
const QString kAbonOrg = QStringLiteral("Абонентскую плату оплачивает организация.");
const QString kAbonWorker = QStringLiteral("Абонентскую плату оплачивает сотрудник.");
const QString kOtherOrg = QStringLiteral("Прочие платежи оплачивает организация.");
const QString kOtherWorker = QStringLiteral("Прочие платежи оплачивает сотрудник.");
const QString kSotrudOrg = QStringLiteral("Вызовы на сотрудников оплачивает организация.");
const QString kSotrudWorker = QStringLiteral("Вызовы на сотрудников оплачивает сотрудник.");
const QString kPartnerOrg = QStringLiteral("Вызовы на партнеров оплачивает организация.");
const QString kPartnerWorker = QStringLiteral("Вызовы на партнеров оплачивает сотрудник.");

// Texts without the full stop, as the per-service calculators give them.
QString NoStop(const QString &s) { return s.left(s.size() - 1); }

// Reads the common call keys; answers a zero-cost call. True when the call goes on.
bool BeginCall(const TSimpleJSON &request, QString &servicePrep,
               Currency &cost)
{
    servicePrep = request.AsString(P::ServicePrep);
    cost = request.AsCurrency(P::Cost);
    return cost != Currency();
}

} // namespace

void TCalcLimitFlags::ReadFeeFlags(const TSimpleJSON &request)
{
    abon_plata_pay_org = request.AsBool(P::abon_plata_pay_org);
    other_plata_pay_org = request.AsBool(P::other_plata_pay_org);
}

void TCalcLimitFlags::ReadAllFlags(const TSimpleJSON &request)
{
    ReadFeeFlags(request);
    call_to_sotrud_pay_org = request.AsBool(P::call_to_sotrud_pay_org);
    call_to_partner_pay_org = request.AsBool(P::call_to_partner_pay_org);
}

// ---- A ----

void TCalcLimit_All::Process(const TSimpleJSON &request, TSimpleJSON &response)
{
    Dispatch(request, response, QStringLiteral("{D5553556-19E6-4788-9113-A518463E1A80}"));
}

void TCalcLimit_All::DoSetLimits(const TSimpleJSON &request, TSimpleJSON &response)
{
    ResetPass();
    ReadAllFlags(request);
    response.AddString(P::RESPONSE_STATUS, P::STATUS_OK);
}

void TCalcLimit_All::DoProcessCall(const TSimpleJSON &request, TSimpleJSON &response)
{
    QString sp;
    Currency cost;
    const bool go = BeginCall(request, sp, cost);
    const bool isWorker = request.AsBool(P::Abonent_IsWorker);
    const bool isPartner = request.AsBool(P::Abonent_IsPartner);
    if (!go)
        return AnswerZeroCall(response);
    AccumulateTotals(FTotalCostFromDetail, FTotalCostCalculated, sp, cost);
    TDecision d;
    if (!IsCountedPayment(sp))
        d = Nobody(kNotCounted);
    else if (IsAbonPlata(sp))
        d = ByFlag(abon_plata_pay_org, kAbonOrg, kAbonWorker, cost);
    else if (IsOtherPlata(sp))
        d = ByFlag(other_plata_pay_org, kOtherOrg, kOtherWorker, cost);
    else if (isWorker)
        d = ByFlag(call_to_sotrud_pay_org, kSotrudOrg, kSotrudWorker, cost);
    else if (!isPartner)
        d = Worker(QStringLiteral("Прочие вызовы оплачивает сотрудник."), cost);
    else
        d = ByFlag(call_to_partner_pay_org, kPartnerOrg, kPartnerWorker, cost);
    AnswerCall(response, d.Reason, d.Worker, d.Employer);
}

void TCalcLimit_All::DoGetResult(const TSimpleJSON &request, TSimpleJSON &response)
{
    CloseResult(request, response, true);
}

// ---- N ----

void TCalcLimit_None::Process(const TSimpleJSON &request, TSimpleJSON &response)
{
    Dispatch(request, response, QStringLiteral("{E0BADDD3-3CCA-419A-B175-1C37ECB1B0A9}"));
}

void TCalcLimit_None::DoSetLimits(const TSimpleJSON &request, TSimpleJSON &response)
{
    ResetPass();
    ReadFeeFlags(request);
    response.AddString(P::RESPONSE_STATUS, P::STATUS_OK);
}

void TCalcLimit_None::DoProcessCall(const TSimpleJSON &request, TSimpleJSON &response)
{
    QString sp;
    Currency cost;
    if (!BeginCall(request, sp, cost))
        return AnswerZeroCall(response);
    AccumulateTotals(FTotalCostFromDetail, FTotalCostCalculated, sp, cost);
    TDecision d;
    if (!IsCountedPayment(sp))
        d = Nobody(kNotCounted);
    else if (IsAbonPlata(sp))
        d = ByFlag(abon_plata_pay_org, kAbonOrg, kAbonWorker, cost);
    else if (!IsOtherPlata(sp))
        d = Employer(QStringLiteral("Все вызовы оплачивает организация."), cost);
    else
        d = ByFlag(other_plata_pay_org, kOtherOrg, kOtherWorker, cost);
    AnswerCall(response, d.Reason, d.Worker, d.Employer);
}

void TCalcLimit_None::DoGetResult(const TSimpleJSON &request, TSimpleJSON &response)
{
    CloseResult(request, response, false);
}

// ---- F ----

void TCalcLimit_FullCost::Process(const TSimpleJSON &request, TSimpleJSON &response)
{
    Dispatch(request, response, QStringLiteral("{38D6642A-69E8-46E0-B9FD-22E2068A0534}"));
}

void TCalcLimit_FullCost::DoSetLimits(const TSimpleJSON &request, TSimpleJSON &response)
{
    ResetPass();
    FFullCost = Currency();
    limit = request.AsInt(P::limit);
    response.AddString(P::RESPONSE_STATUS, P::STATUS_OK);
}

void TCalcLimit_FullCost::DoProcessCall(const TSimpleJSON &request, TSimpleJSON &response)
{
    QString sp;
    Currency cost;
    if (!BeginCall(request, sp, cost))
        return AnswerZeroCall(response);
    AccumulateTotals(FTotalCostFromDetail, FTotalCostCalculated, sp, cost);
    TDecision d;
    if (!IsCountedPayment(sp))
        d = Nobody(kNotCountedNoStop);
    else
        d = MoneySplit(limit, FFullCost, cost,
                       {"Все оплачивает организация", "Лимит не превышен: оплачивает организация",
                        Rtl::Fmt(QStringLiteral("Превышение лимита  (%d руб.)"), limit),
                        "Лимит превышен: оплачивает сотрудник"});
    AnswerCall(response, d.Reason, d.Worker, d.Employer);
}

void TCalcLimit_FullCost::DoGetResult(const TSimpleJSON &request, TSimpleJSON &response)
{
    const Currency total = ChooseTotal(request.AsBool(P::UseTotalPlataFromDetail),
                                       FTotalCostCalculated, FTotalCostFromDetail);
    const Currency l = Currency::FromUnits(limit);
    if (limit < 0 || total <= l) {
        FPayEmployer = total;
        FPayWorker = Currency();
    } else {
        FPayEmployer = l;
        FPayWorker = total - l;
    }
    CloseResult(request, response, false);
}

// ---- T ----

void TCalcLimit_TotalCalls::Process(const TSimpleJSON &request, TSimpleJSON &response)
{
    Dispatch(request, response, QStringLiteral("{F5ABCCC6-2BE1-402C-AB47-223BC2FE2BA5}"));
}

void TCalcLimit_TotalCalls::DoSetLimits(const TSimpleJSON &request, TSimpleJSON &response)
{
    ResetPass();
    FCallsCost = Currency();
    ReadAllFlags(request);
    limit = request.AsInt(P::limit);
    response.AddString(P::RESPONSE_STATUS, P::STATUS_OK);
}

void TCalcLimit_TotalCalls::DoProcessCall(const TSimpleJSON &request, TSimpleJSON &response)
{
    QString sp;
    Currency cost;
    const bool go = BeginCall(request, sp, cost);
    const bool isWorker = request.AsBool(P::Abonent_IsWorker);
    const bool isPartner = request.AsBool(P::Abonent_IsPartner);
    if (!go)
        return AnswerZeroCall(response);
    AccumulateTotals(FTotalCostFromDetail, FTotalCostCalculated, sp, cost);
    TDecision d;
    if (!IsCountedPayment(sp))
        d = Nobody(kNotCounted);
    else if (IsAbonPlata(sp))
        d = ByFlag(abon_plata_pay_org, kAbonOrg, kAbonWorker, cost);
    else if (IsOtherPlata(sp))
        d = ByFlag(other_plata_pay_org, kOtherOrg, kOtherWorker, cost);
    else if (isWorker && call_to_sotrud_pay_org)
        d = Employer(kSotrudOrg, cost);
    else if (isPartner && call_to_partner_pay_org)
        d = Employer(kPartnerOrg, cost);
    else
        d = MoneySplit(limit, FCallsCost, cost,
                       {"Все вызовы оплачивает организация",
                        "Лимит не превышен: оплачивает организация",
                        Rtl::Fmt(QStringLiteral("Превышение лимита на вызовы (%d руб.)"), limit),
                        "Лимит превышен: оплачивает сотрудник"});
    AnswerCall(response, d.Reason, d.Worker, d.Employer);
}

void TCalcLimit_TotalCalls::DoGetResult(const TSimpleJSON &request, TSimpleJSON &response)
{
    CloseResult(request, response, true);
}

// ---- M and V: shared texts ----

namespace {

const TSplitTexts kRoum = {"Все роуминговые вызовы оплачивает организация",
                           "Лимит роуминга не превышен: оплачивает организация", QString(),
                           "Лимит на роуминг превышен: оплачивает сотрудник"};
const TSplitTexts kInternet = {"Интернет оплачивает организация",
                               "Лимит на Интернет не превышен: оплачивает организация", QString(),
                               "Лимит на Интернет превышен: оплачивает сотрудник"};
const TSplitTexts kSms = {"Все СМС оплачивает организация",
                          "Лимит СМС не превышен: оплачивает организация", QString(),
                          "Лимит на СМС/ММС превышен: оплачивает сотрудник"};
const TSplitTexts kMg = {"Все МГ/МН вызовы оплачивает организация",
                         "Лимит на МГ/МН вызовы не превышен: оплачивает организация", QString(),
                         "Лимит на МГ/МН вызовы превышен: оплачивает сотрудник"};
const TSplitTexts kLocal = {"Все местные вызовы оплачивает организация",
                            "Лимит на местные вызовы не превышен: оплачивает организация",
                            QString(), "Лимит на местные вызовы превышен: оплачивает сотрудник"};

TSplitTexts WithCrossing(TSplitTexts texts, const QString &crossing)
{
    texts.Crosses = crossing;
    return texts;
}

// Rules 1 to 3 of the per-service lists; true when one of them decided.
bool ServiceFeeRules(const QString &sp, Currency cost, bool abonOrg, bool otherOrg, TDecision &d)
{
    if (!IsCountedPayment(sp))
        d = Nobody(kNotCountedNoStop);
    else if (IsAbonPlata(sp))
        d = ByFlag(abonOrg, NoStop(kAbonOrg), NoStop(kAbonWorker), cost);
    else if (IsOtherPlata(sp))
        d = ByFlag(otherOrg, NoStop(kOtherOrg), NoStop(kOtherWorker), cost);
    else
        return false;
    return true;
}

} // namespace

// ---- M ----

void TCalcLimit_ServicesByMoney::Process(const TSimpleJSON &request, TSimpleJSON &response)
{
    Dispatch(request, response, QStringLiteral("{AC33AC00-2B7B-4B71-B514-EECD4A956295}"));
}

void TCalcLimit_ServicesByMoney::DoSetLimits(const TSimpleJSON &request, TSimpleJSON &response)
{
    ResetPass();
    FLocalCost = FMgCost = FRoumCost = FSmsCost = FInternetCost = Currency();
    limit_Local = request.AsInt(P::limit_Local);
    limit_MG = request.AsInt(P::limit_MG);
    limit_rouming = request.AsInt(P::limit_rouming);
    limit_SMS = request.AsInt(P::limit_SMS);
    limit_Internet = request.AsInt(P::limit_Internet);
    ReadAllFlags(request);
    response.AddString(P::RESPONSE_STATUS, P::STATUS_OK);
}

void TCalcLimit_ServicesByMoney::DoProcessCall(const TSimpleJSON &request, TSimpleJSON &response)
{
    QString sp;
    Currency cost;
    const bool go = BeginCall(request, sp, cost);
    const QString zone = request.AsString(P::local_MG_roum);
    const bool isWorker = request.AsBool(P::Abonent_IsWorker);
    const bool isPartner = request.AsBool(P::Abonent_IsPartner);
    if (!go)
        return AnswerZeroCall(response);
    AccumulateTotals(FTotalCostFromDetail, FTotalCostCalculated, sp, cost);
    auto crossing = [](const char *what, int lim) {
        return Rtl::Fmt(QStringLiteral("Превышение лимита на ") + QString::fromUtf8(what) +
                            QStringLiteral(" (%d руб.)"),
                        lim);
    };
    TDecision d;
    if (ServiceFeeRules(sp, cost, abon_plata_pay_org, other_plata_pay_org, d)) {
    } else if (IsRoumZone(sp, zone))
        d = MoneySplit(limit_rouming, FRoumCost, cost,
                       WithCrossing(kRoum, crossing("роуминг", limit_rouming)));
    else if (IsInternetService(sp, zone))
        d = MoneySplit(limit_Internet, FInternetCost, cost,
                       WithCrossing(kInternet, crossing("Интернет", limit_Internet)));
    else if (isWorker && call_to_sotrud_pay_org)
        d = Employer(NoStop(kSotrudOrg), cost);
    else if (isPartner && call_to_partner_pay_org)
        d = Employer(NoStop(kPartnerOrg), cost);
    else if (IsSmsService(sp, zone))
        d = MoneySplit(limit_SMS, FSmsCost, cost,
                       WithCrossing(kSms, crossing("СМС/ММС", limit_SMS)));
    else if (IsMgZone(sp, zone))
        d = MoneySplit(limit_MG, FMgCost, cost,
                       WithCrossing(kMg, crossing("МГ/МН вызовы", limit_MG)));
    else if (IsLocalZone(sp, zone))
        d = MoneySplit(limit_Local, FLocalCost, cost,
                       WithCrossing(kLocal, crossing("местные вызовы", limit_Local)));
    else
        d = Worker(QStringLiteral("Все прочие вызовы оплачивает сотрудник"), cost);
    AnswerCall(response, d.Reason, d.Worker, d.Employer);
}

void TCalcLimit_ServicesByMoney::DoGetResult(const TSimpleJSON &request, TSimpleJSON &response)
{
    CloseResult(request, response, false);
}

// ---- V ----

void TCalcLimit_ServicesByVolume::Process(const TSimpleJSON &request, TSimpleJSON &response)
{
    Dispatch(request, response, QStringLiteral("{04E835C1-ADF4-4EE2-B72A-96EFD110CF61}"));
}

namespace {

// cost * over / volume rounded half to even, exactly.
Currency ProportionalPart(Currency cost, qint64 over, qint64 volume)
{
    const __int128 num = __int128(cost.Raw()) * over;
    __int128 q = num / volume;
    __int128 r = num % volume;
    if (r < 0) {
        r = -r;
    }
    const __int128 twice = 2 * r;
    if (twice > volume || (twice == volume && (q % 2 != 0)))
        q += num < 0 ? -1 : 1;
    return Currency::FromRaw(qint64(q));
}

template <typename TUsed>
void VolumeSplit(qint64 limit, int volume, TUsed &used, Currency &payWorker, Currency &payEmployer,
                 Currency cost, int &status)
{
    if (limit < 0) {
        payEmployer = cost;
        status = ssNoLimit;
        return;
    }
    const qint64 u = qint64(used);
    if (u + volume <= limit) {
        payEmployer = cost;
        status = ssWithinLimit;
    } else if (u >= limit) {
        payWorker = cost;
        status = ssOverLimit;
    } else {
        const qint64 over = u + volume - limit;
        payWorker = ProportionalPart(cost, over, volume);
        payEmployer = cost - payWorker;
        status = ssCrossesLimit;
    }
    used = TUsed(u + volume);
}

} // namespace

void TCalcLimit_ServicesByVolume::SplitByVolumeLimit(qint64 limit, int volume, qint64 &used,
                                                     Currency &payWorker, Currency &payEmployer,
                                                     Currency cost, int &status)
{
    VolumeSplit(limit, volume, used, payWorker, payEmployer, cost, status);
}

void TCalcLimit_ServicesByVolume::SplitByVolumeLimit(qint64 limit, int volume, quint64 &used,
                                                     Currency &payWorker, Currency &payEmployer,
                                                     Currency cost, int &status)
{
    VolumeSplit(limit, volume, used, payWorker, payEmployer, cost, status);
}

void TCalcLimit_ServicesByVolume::DoSetLimits(const TSimpleJSON &request, TSimpleJSON &response)
{
    ResetPass();
    FLocalMinutes = FMgMinutes = FRoumMinutes = FSmsCount = 0;
    FInternetMb = 0;
    limit_Local = request.AsInt(P::limit_Local) * 60;
    limit_MG = request.AsInt(P::limit_MG) * 60;
    limit_rouming = request.AsInt(P::limit_rouming) * 60;
    limit_SMS = request.AsInt(P::limit_SMS);
    limit_Internet = qint64(request.AsInt(P::limit_Internet)) * 1024 * 1024;
    ReadAllFlags(request);
    response.AddString(P::RESPONSE_STATUS, P::STATUS_OK);
}

void TCalcLimit_ServicesByVolume::DoProcessCall(const TSimpleJSON &request, TSimpleJSON &response)
{
    QString sp;
    Currency cost;
    const bool go = BeginCall(request, sp, cost);
    const QString zone = request.AsString(P::local_MG_roum);
    const bool isWorker = request.AsBool(P::Abonent_IsWorker);
    const bool isPartner = request.AsBool(P::Abonent_IsPartner);
    const int volume = request.AsInt(P::Duration);
    if (!go)
        return AnswerZeroCall(response);
    AccumulateTotals(FTotalCostFromDetail, FTotalCostCalculated, sp, cost);
    auto split = [&](qint64 lim, auto &used, const TSplitTexts &texts) {
        Currency worker, employer;
        int status = 0;
        SplitByVolumeLimit(lim, volume, used, worker, employer, cost, status);
        return BySplit(texts, status, worker, employer);
    };
    auto minutes = [](const char *what, int seconds) {
        return Rtl::Fmt(QStringLiteral("Превышение лимита на ") + QString::fromUtf8(what) +
                            QStringLiteral(" (%.0f мин.)"),
                        double(seconds) / 60);
    };
    TDecision d;
    if (ServiceFeeRules(sp, cost, abon_plata_pay_org, other_plata_pay_org, d)) {
    } else if (IsRoumZone(sp, zone))
        d = split(limit_rouming, FRoumMinutes,
                  WithCrossing(kRoum, minutes("роуминг", limit_rouming)));
    else if (IsInternetService(sp, zone))
        d = split(limit_Internet, FInternetMb,
                  WithCrossing(kInternet,
                               Rtl::Fmt(QStringLiteral("Превышение лимита на Интернет (%.0f Мб.)"),
                                        double(limit_Internet) / 1024 / 1024)));
    else if (isWorker && call_to_sotrud_pay_org)
        d = Employer(NoStop(kSotrudOrg), cost);
    else if (isPartner && call_to_partner_pay_org)
        d = Employer(NoStop(kPartnerOrg), cost);
    else if (IsSmsService(sp, zone))
        d = split(limit_SMS, FSmsCount,
                  WithCrossing(kSms, Rtl::Fmt(QStringLiteral("Превышение лимита на СМС/ММС (%d шт.)"),
                                              limit_SMS)));
    else if (IsMgZone(sp, zone))
        d = split(limit_MG, FMgMinutes, WithCrossing(kMg, minutes("МГ/МН вызовы", limit_MG)));
    else if (IsLocalZone(sp, zone))
        d = split(limit_Local, FLocalMinutes,
                  WithCrossing(kLocal, minutes("местные вызовы", limit_Local)));
    else
        d = Worker(QStringLiteral("Все прочие вызовы оплачивает сотрудник"), cost);
    AnswerCall(response, d.Reason, d.Worker, d.Employer);
}

void TCalcLimit_ServicesByVolume::DoGetResult(const TSimpleJSON &request, TSimpleJSON &response)
{
    CloseResult(request, response, false);
}

} // namespace Korimo::Classes::CalcPhoneSvod::CalcLimits
