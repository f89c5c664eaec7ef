#pragma once

#include "analysis/calclimits/tcalclimit.h"

namespace Korimo::Classes::CalcPhoneSvod::CalcLimits {

// Base of the calculators that take fees and calls to employees/partners by flags.
class TCalcLimitFlags : public TCalcLimitFrame {
protected:
    bool abon_plata_pay_org = false;
    bool other_plata_pay_org = false;
    bool call_to_sotrud_pay_org = false;
    bool call_to_partner_pay_org = false;
    // The call's counterpart, for the calculators that read it.
    bool FIsWorker = false;
    bool FIsPartner = false;
    void ReadFeeFlags(const TSimpleJSON &request);
    void ReadAllFlags(const TSimpleJSON &request);
    void ReadCounterpart(const TSimpleJSON &request);
    void ReadCounterpartOf(const TCallInfo &call);
    void ReadFeeFlagsOf(const TLimits &limits);
    void ReadAllFlagsOf(const TLimits &limits);
};

// "A": the employee pays everything that no flag gives the organisation.
class TCalcLimit_All : public TCalcLimitFlags {
public:
    void Process(const TSimpleJSON &request, TSimpleJSON &response) override;

protected:
    void ReadLimits(const TSimpleJSON &request) override { ReadAllFlags(request); }
    const char *LimitType() const override { return "A"; }
    void ReadLimitsOf(const TLimits &limits) override { ReadAllFlagsOf(limits); }
    void ReadCallKeys(const TSimpleJSON &request) override { ReadCounterpart(request); }
    void ReadCallKeysOf(const TCallInfo &call) override { ReadCounterpartOf(call); }
    TDecision Decide(const QString &servicePrep, Currency cost) override;
    bool ResidualOnWorker() const override { return true; }
};

// "N": the organisation pays everything but the fees it does not take over.
class TCalcLimit_None : public TCalcLimitFlags {
public:
    void Process(const TSimpleJSON &request, TSimpleJSON &response) override;

protected:
    void ReadLimits(const TSimpleJSON &request) override { ReadFeeFlags(request); }
    const char *LimitType() const override { return "N"; }
    void ReadLimitsOf(const TLimits &limits) override { ReadFeeFlagsOf(limits); }
    void ReadCallKeys(const TSimpleJSON &) override {}
    void ReadCallKeysOf(const TCallInfo &) override {}
    TDecision Decide(const QString &servicePrep, Currency cost) override;
    bool ResidualOnWorker() const override { return false; }
};

// "F": one money limit over all counted costs, fees included.
class TCalcLimit_FullCost : public TCalcLimitFrame {
public:
    void Process(const TSimpleJSON &request, TSimpleJSON &response) override;

protected:
    void ReadLimits(const TSimpleJSON &request) override;
    const char *LimitType() const override { return "F"; }
    void ReadLimitsOf(const TLimits &limits) override;
    void ReadCallKeys(const TSimpleJSON &) override {}
    void ReadCallKeysOf(const TCallInfo &) override {}
    TDecision Decide(const QString &servicePrep, Currency cost) override;
    bool ResidualOnWorker() const override { return false; }
    // The split is made anew from the total alone.
    void ClosePass(bool useTotalFromDetail) override;

private:
    Currency FFullCost;
    int limit = 0;
};

// "T": one money limit over the usage that no flag assigns.
class TCalcLimit_TotalCalls : public TCalcLimitFlags {
public:
    void Process(const TSimpleJSON &request, TSimpleJSON &response) override;

protected:
    void ReadLimits(const TSimpleJSON &request) override;
    const char *LimitType() const override { return "T"; }
    void ReadLimitsOf(const TLimits &limits) override;
    void ReadCallKeys(const TSimpleJSON &request) override { ReadCounterpart(request); }
    void ReadCallKeysOf(const TCallInfo &call) override { ReadCounterpartOf(call); }
    TDecision Decide(const QString &servicePrep, Currency cost) override;
    bool ResidualOnWorker() const override { return true; }

private:
    Currency FCallsCost;
    int limit = 0;
};

// Base of "M" and "V": one limit per kind of service, tried in the same order.
class TCalcLimitServices : public TCalcLimitFlags {
protected:
    QString FZone;
    void ReadCallKeys(const TSimpleJSON &request) override;
    void ReadCallKeysOf(const TCallInfo &call) override;
    TDecision Decide(const QString &servicePrep, Currency cost) override;
    bool ResidualOnWorker() const override { return false; }

    enum TService { svRoum, svInternet, svSms, svMg, svLocal };
    // Splits the cost against the limit of one kind of service.
    virtual TDecision Split(TService service, Currency cost) = 0;
};

// "M": money limits for local, long-distance, roaming, messages and internet.
class TCalcLimit_ServicesByMoney : public TCalcLimitServices {
public:
    void Process(const TSimpleJSON &request, TSimpleJSON &response) override;

protected:
    void ReadLimits(const TSimpleJSON &request) override;
    const char *LimitType() const override { return "M"; }
    void ReadLimitsOf(const TLimits &limits) override;
    TDecision Split(TService service, Currency cost) override;

private:
    Currency FLocalCost, FMgCost, FRoumCost, FSmsCost, FInternetCost;
    int limit_Local = 0, limit_MG = 0, limit_rouming = 0, limit_SMS = 0, limit_Internet = 0;
};

// "V": the same five limits as volumes (seconds, pieces, bytes).
class TCalcLimit_ServicesByVolume : public TCalcLimitServices {
public:
    void Process(const TSimpleJSON &request, TSimpleJSON &response) override;
    // Splits cost by the share of volume beyond the limit; the caller zeroes both parts.
    static void SplitByVolumeLimit(qint64 limit, int volume, qint64 &used, Currency &payWorker,
                                   Currency &payEmployer, Currency cost, int &status);

protected:
    void ReadLimits(const TSimpleJSON &request) override;
    const char *LimitType() const override { return "V"; }
    void ReadLimitsOf(const TLimits &limits) override;
    void ReadCallKeys(const TSimpleJSON &request) override;
    void ReadCallKeysOf(const TCallInfo &call) override;
    TDecision Split(TService service, Currency cost) override;

private:
    int FDuration = 0;
    qint64 FLocalMinutes = 0, FMgMinutes = 0, FRoumMinutes = 0, FSmsCount = 0;
    // Bytes; never negative, kept signed for the common split.
    qint64 FInternetMb = 0;
    int limit_Local = 0, limit_MG = 0, limit_rouming = 0, limit_SMS = 0;
    qint64 limit_Internet = 0;
};

} // namespace Korimo::Classes::CalcPhoneSvod::CalcLimits
