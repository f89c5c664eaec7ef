/*
 * Classifies charges by their code or zone and divides their cost between worker and employer. The
 * category tests rest on one comparison that ignores case, and the totals and splits build on
 * those tests and on exact Currency arithmetic. The functions hold no state: running sums belong
 * to the caller and are changed through references, so the order of calls decides which charge
 * meets the limit.
 */
#include "analysis/calclimits/calclimit_helper.h"

#include <algorithm>

namespace Korimo::Classes::CalcPhoneSvod::CalcLimits::CalcLimit_Helper {

void IncCurrency(Currency &value, Currency amount) {
    value += amount;
}

bool IsNegativeMoney(Currency value) {
    return value < Currency();
}

namespace {

bool IsAscii(QStringView s) {
    for (const QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

char16_t AsciiUpper(char16_t c) {
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

} // namespace

bool SameTextUpper(const QString &a, const QString &b) {
    // What toUpper does to ASCII, without the two copies. Upper case makes one ASCII unit of
    // an ASCII unit, so texts that differ within their leading ASCII differ, whatever follows.
    const qsizetype n = std::min(a.size(), b.size());
    const QChar *pa = a.constData();
    const QChar *pb = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = pa[i].unicode(), cb = pb[i].unicode();
        // Outside ASCII one unit may become several in upper case ('ß' gives "SS"), so positions
        // no longer line up and the whole texts are compared.
        if (ca >= 0x80 || cb >= 0x80)
            return a.toUpper() == b.toUpper();
        if (AsciiUpper(ca) != AsciiUpper(cb))
            return false;
    }
    if (a.size() == b.size())
        return true;
    // Equal so far: a longer text differs unless upper case changes its length.
    const QString &longer = a.size() > b.size() ? a : b;
    // The common part is ASCII here, so an ASCII tail keeps the lengths different.
    if (IsAscii(QStringView(longer).mid(n)))
        return false;
    return a.toUpper() == b.toUpper();
}

bool IsPlataService(const QString &servicePrep) {
    // No character but '_' folds to '_': a text without one is found at once.
    return servicePrep.contains(QLatin1Char('_')) &&
           servicePrep.contains(QLatin1String("_PLATA"), Qt::CaseInsensitive);
}

bool IsAbonPlata(const QString &servicePrep) {
    return SameTextUpper(servicePrep, QStringLiteral("ABON_PLATA"));
}

bool IsOtherPlata(const QString &servicePrep) {
    return SameTextUpper(servicePrep, QStringLiteral("OTHER_PLATA"));
}

bool IsTotalPlata(const QString &servicePrep) {
    return SameTextUpper(servicePrep, QStringLiteral("TOTAL_PLATA"));
}

// An empty code contains no "_PLATA" and so counts as usage.
bool IsCountedPayment(const QString &servicePrep) {
    // Usage (no fee) is told first: most rows are.
    return !IsPlataService(servicePrep) || IsAbonPlata(servicePrep) || IsOtherPlata(servicePrep);
}

// The service tests look at the charge code and the zone tests below at the zone; both take the
// same pair of arguments.
bool IsInternetService(const QString &servicePrep, const QString &) {
    return SameTextUpper(servicePrep, QStringLiteral("INTERNET"));
}

bool IsSmsService(const QString &servicePrep, const QString &) {
    return SameTextUpper(servicePrep, QStringLiteral("SMS"));
}

bool IsLocalZone(const QString &, const QString &local_MG_roum) {
    return SameTextUpper(local_MG_roum, QStringLiteral("LOCAL"));
}

bool IsMgZone(const QString &, const QString &local_MG_roum) {
    return SameTextUpper(local_MG_roum, QStringLiteral("MG"));
}

bool IsRoumZone(const QString &, const QString &local_MG_roum) {
    return SameTextUpper(local_MG_roum, QStringLiteral("ROUM"));
}

void AccumulateTotals(Currency &fromDetail, Currency &calculated, const QString &servicePrep,
                      Currency cost) {
    // The stated total is kept apart from the summed charges, otherwise the same money would be
    // counted twice. Other uncounted fee codes enter neither sum.
    if (IsTotalPlata(servicePrep))
        fromDetail += cost;
    else if (IsCountedPayment(servicePrep))
        calculated += cost;
}

void SplitByMoneyLimit(int limit, Currency &spent, Currency &payWorker, Currency cost,
                       Currency &payEmployer, int &status) {
    const Currency l = Currency::FromUnits(limit);
    // Without a limit spent is left as it was, since nothing is measured against it.
    if (l < Currency()) {
        payEmployer = cost;
        status = ssNoLimit;
        return;
    }
    // Reaching the limit exactly is still within it.
    if (l >= spent + cost) {
        payEmployer = cost;
        status = ssWithinLimit;
    } else if (spent >= l) {
        payWorker = cost;
        status = ssOverLimit;
    } else {
        // With limit 100, spent 90 and cost 30 the employer pays 10 and the worker 20; spent then
        // becomes 120, so the next positive cost is wholly the worker's.
        payEmployer = l - spent;
        payWorker = cost - payEmployer;
        status = ssCrossesLimit;
    }
    spent += cost;
}

Currency ChooseTotal(bool useFromDetail, Currency calculated, Currency fromDetail) {
    // A stated total of zero is taken as absent, and the calculated one is used even when the flag
    // is set.
    return useFromDetail && fromDetail != Currency() ? fromDetail : calculated;
}

void FixSplitRounding(Currency &payWorker, Currency &payEmployer) {
    const Currency unit = Currency::FromRaw(1);
    // For example 20.0001 and 9.9999 become 20.0000 and 10.0000. The sum is unchanged, and the
    // employer's part is looked at only when the worker's needs no change.
    if (payWorker.Raw() >= 0 && payWorker.Raw() % Currency::Scale == 1) {
        payWorker -= unit;
        payEmployer += unit;
    } else if (payEmployer.Raw() >= 0 && payEmployer.Raw() % Currency::Scale == 1) {
        payEmployer -= unit;
        payWorker += unit;
    }
}

// Each part is clamped alone and nothing moves to the other: -5 and 15 become 0 and 15.
void ClampNegativeToZero(Currency &payWorker, Currency &payEmployer) {
    if (IsNegativeMoney(payWorker))
        payWorker = Currency();
    if (IsNegativeMoney(payEmployer))
        payEmployer = Currency();
}

} // namespace Korimo::Classes::CalcPhoneSvod::CalcLimits::CalcLimit_Helper
