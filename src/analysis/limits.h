#pragma once

#include <QString>

#include <array>
#include <memory>

namespace Platform {
class TADOQuery;
}

namespace Korimo::Classes::CalcPhoneSvod {

namespace CalcLimits {
class TCalcLimit;
}

// One employee's limit settings as a reestr_Phones row stores them.
class TLimits {
public:
    QString limit_type;
    QString limit_type_descript;
    int limit_money_Full = 0;
    int limit_money_Total = 0;
    int limit_money_Local = 0;
    int limit_money_MG = 0;
    int limit_money_rouming = 0;
    int limit_money_SMS = 0;
    int limit_money_Internet = 0;
    int limit_volume_Local = 0;
    int limit_volume_MG = 0;
    int limit_volume_rouming = 0;
    int limit_volume_SMS = 0;
    int limit_volume_Internet = 0;
    bool call_to_sotrud_pay_org = false;
    bool call_to_partner_pay_org = false;
    bool abon_plata_pay_org = false;
    bool other_plata_pay_org = false;

    bool operator==(const TLimits &) const = default;

    // Reads the current row of an open query with the reestr_Phones columns.
    void SetByDataBase(const Platform::TADOQuery &ADOReestr);
    // The columns SetByDataBase reads, found once for many rows of one open query; an absent
    // one is -1 (reading it raises as SetByDataBase does).
    struct TColumns {
        explicit TColumns(const Platform::TADOQuery &ADOReestr);
        std::array<int, 17> Index;
    };
    // The same as SetByDataBase through columns found before on the same query.
    void SetByDataBase(const Platform::TADOQuery &ADOReestr, const TColumns &Columns);
    // The columns of a limit row in the order TColumns keeps them: the type, the limits, the
    // flags.
    static const std::array<const char *, 17> LimitColumns;
    // Reads a row through Field(k), the field of LimitColumns[k] (IsNull, AsInteger and
    // AsString as a query's field reads them).
    template <class F> void SetByFields(F &&Field);
    static QString GetDescriptLimitType(const QString &limit_type);
    static bool IsUnlimited(int limit) { return limit < 0; }
    // A new calculator of the type; the caller owns it.
    static std::unique_ptr<CalcLimits::TCalcLimit> CreateClassCalcLimit(const QString &limit_type);
};

template <class F> void TLimits::SetByFields(F &&Field) {
    limit_type = Field(0).AsString();
    if (limit_type.isEmpty() || !QStringLiteral("AFMNTV").contains(limit_type.at(0)))
        limit_type = QStringLiteral("A");
    limit_type_descript = GetDescriptLimitType(limit_type);

    int k = 1;
    auto readLimit = [&] {
        const auto f = Field(k++);
        return f.IsNull() ? -1 : f.AsInteger();
    };
    limit_money_Total = readLimit();
    limit_money_Full = readLimit();
    limit_money_Local = readLimit();
    limit_money_MG = readLimit();
    limit_money_rouming = readLimit();
    limit_money_SMS = readLimit();
    limit_money_Internet = readLimit();
    limit_volume_Local = readLimit();
    limit_volume_MG = readLimit();
    limit_volume_rouming = readLimit();
    limit_volume_SMS = readLimit();
    limit_volume_Internet = readLimit();

    auto readFlag = [&] { return Field(k++).AsString() == QLatin1String("Y"); };
    call_to_sotrud_pay_org = readFlag();
    call_to_partner_pay_org = readFlag();
    abon_plata_pay_org = readFlag();
    other_plata_pay_org = readFlag();
}

} // namespace Korimo::Classes::CalcPhoneSvod
