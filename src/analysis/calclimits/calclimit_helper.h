#pragma once

#include "platform/rtl/currency.h"

#include <QString>

// Money splits, category tests and the closing steps shared by the limit calculators.
namespace Korimo::Classes::CalcPhoneSvod::CalcLimits::CalcLimit_Helper {

using Rtl::Currency;

void IncCurrency(Currency &value, Currency amount);
bool IsNegativeMoney(Currency value);
bool SameTextUpper(const QString &a, const QString &b);
bool IsPlataService(const QString &servicePrep);
bool IsAbonPlata(const QString &servicePrep);
bool IsOtherPlata(const QString &servicePrep);
bool IsTotalPlata(const QString &servicePrep);
// Usage rows and the two fee codes count; every other charge code does not.
bool IsCountedPayment(const QString &servicePrep);
bool IsInternetService(const QString &servicePrep, const QString &local_MG_roum);
bool IsSmsService(const QString &servicePrep, const QString &local_MG_roum);
bool IsLocalZone(const QString &servicePrep, const QString &local_MG_roum);
bool IsMgZone(const QString &servicePrep, const QString &local_MG_roum);
bool IsRoumZone(const QString &servicePrep, const QString &local_MG_roum);

void AccumulateTotals(Currency &fromDetail, Currency &calculated, const QString &servicePrep,
                      Currency cost);

// Split statuses of SplitByMoneyLimit and the volume split.
enum TSplitStatus { ssNoLimit = 1, ssWithinLimit = 2, ssCrossesLimit = 3, ssOverLimit = 4 };

// Splits cost against a limit in whole roubles (negative: none); the caller zeroes both parts.
void SplitByMoneyLimit(int limit, Currency &spent, Currency &payWorker, Currency cost,
                       Currency &payEmployer, int &status);
Currency ChooseTotal(bool useFromDetail, Currency calculated, Currency fromDetail);
// Moves a lone 0.0001 from one part to the other.
void FixSplitRounding(Currency &payWorker, Currency &payEmployer);
void ClampNegativeToZero(Currency &payWorker, Currency &payEmployer);

} // namespace Korimo::Classes::CalcPhoneSvod::CalcLimits::CalcLimit_Helper
