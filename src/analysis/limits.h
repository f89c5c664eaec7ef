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
    static QString GetDescriptLimitType(const QString &limit_type);
    static bool IsUnlimited(int limit) { return limit < 0; }
    // A new calculator of the type; the caller owns it.
    static std::unique_ptr<CalcLimits::TCalcLimit> CreateClassCalcLimit(const QString &limit_type);
};

} // namespace Korimo::Classes::CalcPhoneSvod
