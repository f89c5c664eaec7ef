#pragma once

#include "analysis/calclimits/tcalclimit.h"

namespace Korimo::Classes::CalcPhoneSvod::CalcLimits {

// Base of the calculators that take fees and calls to employees/partners by flags.
class TCalcLimitFlags : public TCalcLimit {
protected:
    bool abon_plata_pay_org = false;
    bool other_plata_pay_org = false;
    bool call_to_sotrud_pay_org = false;
    bool call_to_partner_pay_org = false;
    void ReadFeeFlags(const TSimpleJSON &request);
    void ReadAllFlags(const TSimpleJSON &request);
};

// "A": the employee pays everything that no flag gives the organisation.
class TCalcLimit_All : public TCalcLimitFlags {
public:
    void Process(const TSimpleJSON &request, TSimpleJSON &response) override;

protected:
    void DoSetLimits(const TSimpleJSON &request, TSimpleJSON &response) override;
    void DoProcessCall(const TSimpleJSON &request, TSimpleJSON &response) override;
    void DoGetResult(const TSimpleJSON &request, TSimpleJSON &response) override;
};

// "N": the organisation pays everything but the fees it does not take over.
class TCalcLimit_None : public TCalcLimitFlags {
public:
    void Process(const TSimpleJSON &request, TSimpleJSON &response) override;

protected:
    void DoSetLimits(const TSimpleJSON &request, TSimpleJSON &response) override;
    void DoProcessCall(const TSimpleJSON &request, TSimpleJSON &response) override;
    void DoGetResult(const TSimpleJSON &request, TSimpleJSON &response) override;
};

// "F": one money limit over all counted costs, fees included.
class TCalcLimit_FullCost : public TCalcLimit {
public:
    void Process(const TSimpleJSON &request, TSimpleJSON &response) override;

protected:
    void DoSetLimits(const TSimpleJSON &request, TSimpleJSON &response) override;
    void DoProcessCall(const TSimpleJSON &request, TSimpleJSON &response) override;
    void DoGetResult(const TSimpleJSON &request, TSimpleJSON &response) override;

private:
    Currency FFullCost;
    int limit = 0;
};

// "T": one money limit over the usage that no flag assigns.
class TCalcLimit_TotalCalls : public TCalcLimitFlags {
public:
    void Process(const TSimpleJSON &request, TSimpleJSON &response) override;

protected:
    void DoSetLimits(const TSimpleJSON &request, TSimpleJSON &response) override;
    void DoProcessCall(const TSimpleJSON &request, TSimpleJSON &response) override;
    void DoGetResult(const TSimpleJSON &request, TSimpleJSON &response) override;

private:
    Currency FCallsCost;
    int limit = 0;
};

// "M": money limits for local, long-distance, roaming, messages and internet.
class TCalcLimit_ServicesByMoney : public TCalcLimitFlags {
public:
    void Process(const TSimpleJSON &request, TSimpleJSON &response) override;

protected:
    void DoSetLimits(const TSimpleJSON &request, TSimpleJSON &response) override;
    void DoProcessCall(const TSimpleJSON &request, TSimpleJSON &response) override;
    void DoGetResult(const TSimpleJSON &request, TSimpleJSON &response) override;

private:
    Currency FLocalCost, FMgCost, FRoumCost, FSmsCost, FInternetCost;
    int limit_Local = 0, limit_MG = 0, limit_rouming = 0, limit_SMS = 0, limit_Internet = 0;
};

// "V": the same five limits as volumes (seconds, pieces, bytes).
class TCalcLimit_ServicesByVolume : public TCalcLimitFlags {
public:
    void Process(const TSimpleJSON &request, TSimpleJSON &response) override;
    // Splits cost by the share of volume beyond the limit; the caller zeroes both parts.
    static void SplitByVolumeLimit(qint64 limit, int volume, qint64 &used, Currency &payWorker,
                                   Currency &payEmployer, Currency cost, int &status);
    static void SplitByVolumeLimit(qint64 limit, int volume, quint64 &used, Currency &payWorker,
                                   Currency &payEmployer, Currency cost, int &status);

protected:
    void DoSetLimits(const TSimpleJSON &request, TSimpleJSON &response) override;
    void DoProcessCall(const TSimpleJSON &request, TSimpleJSON &response) override;
    void DoGetResult(const TSimpleJSON &request, TSimpleJSON &response) override;

private:
    qint64 FLocalMinutes = 0, FMgMinutes = 0, FRoumMinutes = 0, FSmsCount = 0;
    quint64 FInternetMb = 0;
    int limit_Local = 0, limit_MG = 0, limit_rouming = 0, limit_SMS = 0;
    qint64 limit_Internet = 0;
};

} // namespace Korimo::Classes::CalcPhoneSvod::CalcLimits
