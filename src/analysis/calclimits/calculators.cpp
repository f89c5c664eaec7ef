/*
 * Decides for each charge whether the worker or the organization pays, and gives the reason in
 * words. A Decide method sorts out charges that do not count, then applies its own order of fee
 * flags, counterpart flags and limits. Calculators with limits keep running amounts that grow as
 * charges are measured, so the result depends on the order of calls, and reading the limits starts
 * those amounts again from zero. Settings and call data arrive either as JSON or as structures;
 * the paired Read methods fill the same fields and must be changed together.
 */
#include "analysis/calclimits/calculators.h"

#include "analysis/calclimits/calclimit_helper.h"
#include "analysis/calclimits/calclimitsprotocol.h"
#include "analysis/callinfo.h"
#include "analysis/limits.h"
#include "platform/rtl/format.h"

#include <functional>

namespace Korimo::Classes::CalcPhoneSvod::CalcLimits {

namespace P = Constants::CalcLimitsProtocol;
using namespace CalcLimit_Helper;
using TDecision = TCalcLimitFrame::TDecision;

namespace {

// The charge still gets a reason, but both parts are zero, so it adds to nobody's payment.
TDecision Nobody(const QString &reason) {
    return {reason, Currency(), Currency()};
}
TDecision Worker(const QString &reason, Currency cost) {
    return {reason, cost, Currency()};
}
TDecision Employer(const QString &reason, Currency cost) {
    return {reason, Currency(), cost};
}
// The whole cost goes to one side; only limits divide a cost.
TDecision ByFlag(bool orgPays, const QString &orgReason, const QString &workerReason,
                 Currency cost) {
    return orgPays ? Employer(orgReason, cost) : Worker(workerReason, cost);
}

// The reason texts of a split by status: no limit, within, crossing (formatted), over.
struct TSplitTexts {
    QString NoLimit;
    QString Within;
    QString Over;
};

// The crossing text is formatted only for a call that crosses its limit.
using TCrossing = std::function<QString()>;

// Only picks the text: the two amounts were settled by the split and pass through unchanged. The
// status must come from TSplitStatus, as any value not listed is worded as over the limit.
TDecision BySplit(const TSplitTexts &texts, const TCrossing &crossing, int status, Currency worker,
                  Currency employer) {
    QString reason;
    switch (status) {
    case ssNoLimit:
        reason = texts.NoLimit;
        break;
    case ssWithinLimit:
        reason = texts.Within;
        break;
    case ssCrossesLimit:
        reason = crossing();
        break;
    default:
        reason = texts.Over;
        break;
    }
    return {reason, worker, employer};
}

TDecision MoneySplit(int limit, Currency &spent, Currency cost, const TSplitTexts &texts,
                     const TCrossing &crossing) {
    // Both parts have to start at zero because the split assigns only the parts that receive
    // money. The spent reference is the calculator's own running amount, so this call also moves
    // it forward.
    Currency worker, employer;
    int status = 0;
    SplitByMoneyLimit(limit, spent, worker, cost, employer, status);
    return BySplit(texts, crossing, status, worker, employer);
}

const QString kNotCounted = QStringLiteral("Неучитываемый платеж.");
const QString kAbonOrg = QStringLiteral("Абонентскую плату оплачивает организация.");
const QString kAbonWorker = QStringLiteral("Абонентскую плату оплачивает сотрудник.");
const QString kOtherOrg = QStringLiteral("Прочие платежи оплачивает организация.");
const QString kOtherWorker = QStringLiteral("Прочие платежи оплачивает сотрудник.");
const QString kSotrudOrg = QStringLiteral("Вызовы на сотрудников оплачивает организация.");
const QString kSotrudWorker = QStringLiteral("Вызовы на сотрудников оплачивает сотрудник.");
const QString kPartnerOrg = QStringLiteral("Вызовы на партнеров оплачивает организация.");
const QString kPartnerWorker = QStringLiteral("Вызовы на партнеров оплачивает сотрудник.");

// The texts without their full stop, as "F", "M" and "V" give them.
QString NoStop(const QString &s) {
    // Cuts the last character whatever it is, so it suits only texts that end in a full stop and
    // must not be applied twice.
    return s.left(s.size() - 1);
}

// Rules 1 to 3 of "A", "T", "M" and "V" (with or without the full stop); true when decided.
bool FeeRules(const QString &sp, Currency cost, bool abonOrg, bool otherOrg, bool stop,
              TDecision &d) {
    // The decision is written only when a rule applies. On false it is untouched and the charge is
    // known to be usage, so callers can go on to calls and limits without testing for fees again.
    auto text = [stop](const QString &s) { return stop ? s : NoStop(s); };
    if (!IsCountedPayment(sp))
        d = Nobody(text(kNotCounted));
    else if (IsAbonPlata(sp))
        d = ByFlag(abonOrg, text(kAbonOrg), text(kAbonWorker), cost);
    else if (IsOtherPlata(sp))
        d = ByFlag(otherOrg, text(kOtherOrg), text(kOtherWorker), cost);
    else
        return false;
    return true;
}

// F and T each take a copy and put in their own wording for the case without a limit.
const TSplitTexts kLimitTexts = {QStringLiteral(""),
                                 QStringLiteral("Лимит не превышен: оплачивает организация"),
                                 QStringLiteral("Лимит превышен: оплачивает сотрудник")};

} // namespace

void TCalcLimitFlags::ReadFeeFlags(const TSimpleJSON &request) {
    abon_plata_pay_org = request.AsBool(P::abon_plata_pay_org);
    other_plata_pay_org = request.AsBool(P::other_plata_pay_org);
}

void TCalcLimitFlags::ReadAllFlags(const TSimpleJSON &request) {
    ReadFeeFlags(request);
    call_to_sotrud_pay_org = request.AsBool(P::call_to_sotrud_pay_org);
    call_to_partner_pay_org = request.AsBool(P::call_to_partner_pay_org);
}

// The flags as a summary's "SetLimits" carries them (CalcLimit_SetLimits).
void TCalcLimitFlags::ReadFeeFlagsOf(const TLimits &limits) {
    abon_plata_pay_org = limits.abon_plata_pay_org;
    other_plata_pay_org = limits.other_plata_pay_org;
}

void TCalcLimitFlags::ReadAllFlagsOf(const TLimits &limits) {
    ReadFeeFlagsOf(limits);
    call_to_sotrud_pay_org = limits.call_to_sotrud_pay_org;
    call_to_partner_pay_org = limits.call_to_partner_pay_org;
}

// Both fields are assigned on each read, so the flags of the call before do not carry over. Decide
// gets only the code and the cost, which is why these have to be read first.
void TCalcLimitFlags::ReadCounterpart(const TSimpleJSON &request) {
    FIsWorker = request.AsBool(P::Abonent_IsWorker);
    FIsPartner = request.AsBool(P::Abonent_IsPartner);
}

void TCalcLimitFlags::ReadCounterpartOf(const TCallInfo &call) {
    FIsWorker = call.Abonent_IsWorker;
    FIsPartner = call.Abonent_IsPartner;
}

// ---- A ----

void TCalcLimit_All::Process(const TSimpleJSON &request, TSimpleJSON &response) {
    Dispatch(request, response, QStringLiteral("{D5553556-19E6-4788-9113-A518463E1A80}"));
}

TDecision TCalcLimit_All::Decide(const QString &sp, Currency cost) {
    TDecision d;
    if (FeeRules(sp, cost, abon_plata_pay_org, other_plata_pay_org, true, d))
        return d;
    // A counterpart marked both worker and partner is judged by the worker flag alone. Here a flag
    // that is off charges the worker at once, as this calculator has no limit to fall back on.
    if (FIsWorker)
        return ByFlag(call_to_sotrud_pay_org, kSotrudOrg, kSotrudWorker, cost);
    if (!FIsPartner)
        return Worker(QStringLiteral("Прочие вызовы оплачивает сотрудник."), cost);
    return ByFlag(call_to_partner_pay_org, kPartnerOrg, kPartnerWorker, cost);
}

// ---- N ----

void TCalcLimit_None::Process(const TSimpleJSON &request, TSimpleJSON &response) {
    Dispatch(request, response, QStringLiteral("{E0BADDD3-3CCA-419A-B175-1C37ECB1B0A9}"));
}

TDecision TCalcLimit_None::Decide(const QString &sp, Currency cost) {
    if (!IsCountedPayment(sp))
        return Nobody(kNotCounted);
    if (IsAbonPlata(sp))
        return ByFlag(abon_plata_pay_org, kAbonOrg, kAbonWorker, cost);
    // Uncounted charges and the subscription fee are gone by now, so whatever is not the other fee
    // is usage, and the organization pays it regardless of who was called.
    if (!IsOtherPlata(sp))
        return Employer(QStringLiteral("Все вызовы оплачивает организация."), cost);
    return ByFlag(other_plata_pay_org, kOtherOrg, kOtherWorker, cost);
}

// ---- F ----

void TCalcLimit_FullCost::Process(const TSimpleJSON &request, TSimpleJSON &response) {
    Dispatch(request, response, QStringLiteral("{38D6642A-69E8-46E0-B9FD-22E2068A0534}"));
}

void TCalcLimit_FullCost::ReadLimits(const TSimpleJSON &request) {
    // A sum left from earlier charges would use up part of the new limit.
    FFullCost = Currency();
    limit = request.AsInt(P::limit);
}

void TCalcLimit_FullCost::ReadLimitsOf(const TLimits &limits) {
    FFullCost = Currency();
    limit = limits.limit_money_Full;
}

// Fees are not set apart here: they draw on the same limit as calls. With a limit of 500, a
// subscription fee of 300 leaves 200 for everything after it.
TDecision TCalcLimit_FullCost::Decide(const QString &sp, Currency cost) {
    if (!IsCountedPayment(sp))
        return Nobody(NoStop(kNotCounted));
    TSplitTexts texts = kLimitTexts;
    texts.NoLimit = QStringLiteral("Все оплачивает организация");
    return MoneySplit(limit, FFullCost, cost, texts, [this] {
        return Rtl::Fmt(QStringLiteral("Превышение лимита  (%d руб.)"), limit);
    });
}

void TCalcLimit_FullCost::ClosePass(bool useTotalFromDetail) {
    // The final parts are worked out again from the chosen total instead of from the single
    // decisions, because a total taken from the detail may differ from the sum of the charges.
    const Currency total =
        ChooseTotal(useTotalFromDetail, FTotalCostCalculated, FTotalCostFromDetail);
    const Currency l = Currency::FromUnits(limit);
    // A negative limit means none. With limit 500 a total of 620 gives the employer 500 and the
    // worker 120, while a total of exactly 500 is all the employer's.
    if (limit < 0 || total <= l) {
        FPayEmployer = total;
        FPayWorker = Currency();
    } else {
        FPayEmployer = l;
        FPayWorker = total - l;
    }
    // The base step comes last so that it runs with the parts set above.
    TCalcLimitFrame::ClosePass(useTotalFromDetail);
}

// ---- T ----

void TCalcLimit_TotalCalls::Process(const TSimpleJSON &request, TSimpleJSON &response) {
    Dispatch(request, response, QStringLiteral("{F5ABCCC6-2BE1-402C-AB47-223BC2FE2BA5}"));
}

void TCalcLimit_TotalCalls::ReadLimits(const TSimpleJSON &request) {
    FCallsCost = Currency();
    ReadAllFlags(request);
    limit = request.AsInt(P::limit);
}

void TCalcLimit_TotalCalls::ReadLimitsOf(const TLimits &limits) {
    FCallsCost = Currency();
    ReadAllFlagsOf(limits);
    limit = limits.limit_money_Total;
}

TDecision TCalcLimit_TotalCalls::Decide(const QString &sp, Currency cost) {
    TDecision d;
    if (FeeRules(sp, cost, abon_plata_pay_org, other_plata_pay_org, true, d))
        return d;
    // Calls the organization has agreed to pay skip the limit and add nothing to FCallsCost. With
    // the flag off the call is not charged to the worker outright, as in A, but goes on to the
    // partner test and then to the limit.
    if (FIsWorker && call_to_sotrud_pay_org)
        return Employer(kSotrudOrg, cost);
    if (FIsPartner && call_to_partner_pay_org)
        return Employer(kPartnerOrg, cost);
    TSplitTexts texts = kLimitTexts;
    texts.NoLimit = QStringLiteral("Все вызовы оплачивает организация");
    // Only usage reaches this point, so fees never use up the limit on calls.
    return MoneySplit(limit, FCallsCost, cost, texts, [this] {
        return Rtl::Fmt(QStringLiteral("Превышение лимита на вызовы (%d руб.)"), limit);
    });
}

// ---- M and V ----

namespace {

// Rows are picked by the service number: roaming, Internet, SMS, long distance, local.
// kServiceNames and the arrays in both Split methods follow the same order, so a new service has
// to be put at the same place in all of them.
const TSplitTexts kServiceTexts[] = {
    {QStringLiteral("Все роуминговые вызовы оплачивает организация"),
     QStringLiteral("Лимит роуминга не превышен: оплачивает организация"),
     QStringLiteral("Лимит на роуминг превышен: оплачивает сотрудник")},
    {QStringLiteral("Интернет оплачивает организация"),
     QStringLiteral("Лимит на Интернет не превышен: оплачивает организация"),
     QStringLiteral("Лимит на Интернет превышен: оплачивает сотрудник")},
    {QStringLiteral("Все СМС оплачивает организация"),
     QStringLiteral("Лимит СМС не превышен: оплачивает организация"),
     QStringLiteral("Лимит на СМС/ММС превышен: оплачивает сотрудник")},
    {QStringLiteral("Все МГ/МН вызовы оплачивает организация"),
     QStringLiteral("Лимит на МГ/МН вызовы не превышен: оплачивает организация"),
     QStringLiteral("Лимит на МГ/МН вызовы превышен: оплачивает сотрудник")},
    {QStringLiteral("Все местные вызовы оплачивает организация"),
     QStringLiteral("Лимит на местные вызовы не превышен: оплачивает организация"),
     QStringLiteral("Лимит на местные вызовы превышен: оплачивает сотрудник")},
};

// What each limit is called in the crossing text, in service order.
const char *const kServiceNames[] = {"роуминг", "Интернет", "СМС/ММС", "МГ/МН вызовы",
                                     "местные вызовы"};

// The amount format becomes part of the whole format text, so its specifier must suit the type of
// the amount. Service 1 with "%d руб." and 300 gives "Превышение лимита на Интернет (300 руб.)".
QString Crossing(int service, const QString &amountFormat, const Rtl::TVarRec &amount) {
    return Rtl::Format(QStringLiteral("Превышение лимита на ") +
                           QString::fromUtf8(kServiceNames[service]) + QStringLiteral(" (") +
                           amountFormat + QStringLiteral(")"),
                       {amount});
}

} // namespace

void TCalcLimitServices::ReadCallKeys(const TSimpleJSON &request) {
    // The zone is kept in a field because Decide is not given it.
    FZone = request.AsString(P::local_MG_roum);
    ReadCounterpart(request);
}

void TCalcLimitServices::ReadCallKeysOf(const TCallInfo &call) {
    FZone = call.local_MG_roum;
    ReadCounterpartOf(call);
}

TDecision TCalcLimitServices::Decide(const QString &sp, Currency cost) {
    TDecision d;
    if (FeeRules(sp, cost, abon_plata_pay_org, other_plata_pay_org, false, d))
        return d;
    // The zone is tested before the service, so Internet or SMS used in roaming draws on the
    // roaming limit. This and the Internet test also precede the counterpart flags: a roaming call
    // to a colleague is measured even when the organization pays for calls to workers.
    if (IsRoumZone(sp, FZone))
        return Split(svRoum, cost);
    if (IsInternetService(sp, FZone))
        return Split(svInternet, cost);
    // From here on an agreed counterpart takes the charge out of the limits, so the SMS, long
    // distance and local amounts do not grow.
    if (FIsWorker && call_to_sotrud_pay_org)
        return Employer(NoStop(kSotrudOrg), cost);
    if (FIsPartner && call_to_partner_pay_org)
        return Employer(NoStop(kPartnerOrg), cost);
    // Tested before the zones, so a message sent in the "MG" or "LOCAL" zone counts as SMS and not
    // as a call.
    if (IsSmsService(sp, FZone))
        return Split(svSms, cost);
    if (IsMgZone(sp, FZone))
        return Split(svMg, cost);
    if (IsLocalZone(sp, FZone))
        return Split(svLocal, cost);
    // Usage with no known service or zone has no limit of its own, so the worker pays it in full.
    return Worker(QStringLiteral("Все прочие вызовы оплачивает сотрудник"), cost);
}

void TCalcLimit_ServicesByMoney::Process(const TSimpleJSON &request, TSimpleJSON &response) {
    Dispatch(request, response, QStringLiteral("{AC33AC00-2B7B-4B71-B514-EECD4A956295}"));
}

void TCalcLimit_ServicesByMoney::ReadLimits(const TSimpleJSON &request) {
    // Each service has its own amount; what is left of one limit does not help another.
    FLocalCost = FMgCost = FRoumCost = FSmsCost = FInternetCost = Currency();
    limit_Local = request.AsInt(P::limit_Local);
    limit_MG = request.AsInt(P::limit_MG);
    limit_rouming = request.AsInt(P::limit_rouming);
    limit_SMS = request.AsInt(P::limit_SMS);
    limit_Internet = request.AsInt(P::limit_Internet);
    ReadAllFlags(request);
}

void TCalcLimit_ServicesByMoney::ReadLimitsOf(const TLimits &limits) {
    FLocalCost = FMgCost = FRoumCost = FSmsCost = FInternetCost = Currency();
    limit_Local = limits.limit_money_Local;
    limit_MG = limits.limit_money_MG;
    limit_rouming = limits.limit_money_rouming;
    limit_SMS = limits.limit_money_SMS;
    limit_Internet = limits.limit_money_Internet;
    ReadAllFlagsOf(limits);
}

TDecision TCalcLimit_ServicesByMoney::Split(TService service, Currency cost) {
    const int limits[] = {limit_rouming, limit_Internet, limit_SMS, limit_MG, limit_Local};
    // Pointers are used so that the split adds to the field itself and not to a copy.
    Currency *const spent[] = {&FRoumCost, &FInternetCost, &FSmsCost, &FMgCost, &FLocalCost};
    const int limit = limits[service];
    return MoneySplit(limit, *spent[service], cost, kServiceTexts[service], [service, limit] {
        return Crossing(service, QStringLiteral("%d руб."), limit);
    });
}

void TCalcLimit_ServicesByVolume::Process(const TSimpleJSON &request, TSimpleJSON &response) {
    Dispatch(request, response, QStringLiteral("{04E835C1-ADF4-4EE2-B72A-96EFD110CF61}"));
}

void TCalcLimit_ServicesByVolume::ReadLimits(const TSimpleJSON &request) {
    // The amounts are held in the units of Duration, not in those their names suggest: seconds for
    // the three kinds of calls and bytes for Internet.
    FLocalMinutes = FMgMinutes = FRoumMinutes = FSmsCount = FInternetMb = 0;
    // Minutes become seconds, so 5 gives 300. A negative limit stays negative and still means
    // none.
    limit_Local = request.AsInt(P::limit_Local) * 60;
    limit_MG = request.AsInt(P::limit_MG) * 60;
    limit_rouming = request.AsInt(P::limit_rouming) * 60;
    limit_SMS = request.AsInt(P::limit_SMS);
    // Widened before multiplying, since 2048 megabytes are 2147483648 bytes, one more than a
    // 32-bit int holds.
    limit_Internet = qint64(request.AsInt(P::limit_Internet)) * 1024 * 1024;
    ReadAllFlags(request);
}

void TCalcLimit_ServicesByVolume::ReadLimitsOf(const TLimits &limits) {
    FLocalMinutes = FMgMinutes = FRoumMinutes = FSmsCount = FInternetMb = 0;
    limit_Local = limits.limit_volume_Local * 60;
    limit_MG = limits.limit_volume_MG * 60;
    limit_rouming = limits.limit_volume_rouming * 60;
    limit_SMS = limits.limit_volume_SMS;
    limit_Internet = qint64(limits.limit_volume_Internet) * 1024 * 1024;
    ReadAllFlagsOf(limits);
}

void TCalcLimit_ServicesByVolume::ReadCallKeys(const TSimpleJSON &request) {
    TCalcLimitServices::ReadCallKeys(request);
    // This one field is the volume for every service, whether seconds, bytes or a number of
    // messages.
    FDuration = request.AsInt(P::Duration);
}

void TCalcLimit_ServicesByVolume::ReadCallKeysOf(const TCallInfo &call) {
    TCalcLimitServices::ReadCallKeysOf(call);
    FDuration = call.Duration;
}

namespace {

// cost * over / volume rounded half to even, exactly.
Currency ProportionalPart(Currency cost, qint64 over, qint64 volume) {
    // The product of a raw amount and a byte count can exceed 64 bits, so it is formed in 128. The
    // volume must be positive; the crossing branch, the only caller, ensures this because adding
    // the volume there lifts the used amount above the limit.
    const __int128 num = __int128(cost.Raw()) * over;
    __int128 q = num / volume;
    const __int128 r = num % volume;
    const __int128 twice = 2 * (r < 0 ? -r : r);
    // The remainder is doubled to compare it with one half without fractions. Halves go to the
    // even neighbour: raw 5 * 1 / 2 stays at 2, while 7 * 1 / 2 goes from 3 to 4. For a negative
    // cost the step is downwards, away from zero.
    if (twice > volume || (twice == volume && q % 2 != 0))
        q += num < 0 ? -1 : 1;
    return Currency::FromRaw(qint64(q));
}

} // namespace

void TCalcLimit_ServicesByVolume::SplitByVolumeLimit(qint64 limit, int volume, qint64 &used,
                                                     Currency &payWorker, Currency &payEmployer,
                                                     Currency cost, int &status) {
    // As in the money split, the used volume does not grow when there is no limit.
    if (limit < 0) {
        payEmployer = cost;
        status = ssNoLimit;
        return;
    }
    // A volume of zero is within the limit when the limit is exactly used up, but falls to the
    // worker once it has been passed.
    if (used + volume <= limit) {
        payEmployer = cost;
        status = ssWithinLimit;
    } else if (used >= limit) {
        payWorker = cost;
        status = ssOverLimit;
    } else {
        // The worker pays for the share of the volume beyond the limit. With limit 300, used 270,
        // volume 120 and cost 4.00, 90 of the 120 are over, so the worker pays 3.00 and the
        // employer 1.00.
        payWorker = ProportionalPart(cost, used + volume - limit, volume);
        // Taken as the remainder and not rounded separately, so the two parts add up to the cost
        // exactly.
        payEmployer = cost - payWorker;
        status = ssCrossesLimit;
    }
    // The whole volume is added, including the part over the limit, so later charges with volume
    // fall to the worker.
    used += volume;
}

TDecision TCalcLimit_ServicesByVolume::Split(TService service, Currency cost) {
    const qint64 limits[] = {limit_rouming, limit_Internet, limit_SMS, limit_MG, limit_Local};
    qint64 *const used[] = {&FRoumMinutes, &FInternetMb, &FSmsCount, &FMgMinutes, &FLocalMinutes};
    const qint64 limit = limits[service];
    // The limits are turned back into the units they were set in: 104857600 bytes are shown as 100
    // megabytes and 300 seconds as 5 minutes. SMS limits were never scaled and are shown as they
    // are.
    auto crossing = [this, service, limit] {
        if (service == svSms)
            return Crossing(service, QStringLiteral("%d шт."), limit_SMS);
        if (service == svInternet)
            return Crossing(service, QStringLiteral("%.0f Мб."), double(limit) / 1024 / 1024);
        return Crossing(service, QStringLiteral("%.0f мин."), double(limit) / 60);
    };
    Currency worker, employer;
    int status = 0;
    SplitByVolumeLimit(limit, FDuration, *used[service], worker, employer, cost, status);
    return BySplit(kServiceTexts[service], crossing, status, worker, employer);
}

} // namespace Korimo::Classes::CalcPhoneSvod::CalcLimits
