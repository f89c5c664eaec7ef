/*
 * Fills an employee's limits from a row of a query and turns the limit type letter into a
 * description or a calculator. Both loaders hand SetByFields a function that finds a field by its
 * position in LimitColumns; they differ only in how the column is located. The type letter read
 * there is what the two lookups at the end expect.
 */
#include "analysis/limits.h"

#include "analysis/calclimits/calculators.h"
#include "core/txexception.h"
#include "platform/db/query.h"
#include "platform/rtl/outsidetext.h"

namespace Korimo::Classes::CalcPhoneSvod {

using Exceptions::TxException;

// The position in this list is the key shared by the loaders and TColumns::Index: 0 is the limit
// type, 12 the internet volume, 13 to 16 the flags. Reordering or inserting a name shifts what
// each position yields, so SetByFields must change with it.
const std::array<const char *, 17> TLimits::LimitColumns = {"limit_type",
                                                            "limit_money_Total",
                                                            "limit_money_Full",
                                                            "limit_money_Local",
                                                            "limit_money_MG",
                                                            "limit_money_rouming",
                                                            "limit_money_SMS",
                                                            "limit_money_Internet",
                                                            "limit_volume_Local",
                                                            "limit_volume_MG",
                                                            "limit_volume_rouming",
                                                            "limit_volume_SMS",
                                                            "limit_volume_Internet",
                                                            "call_to_sotrud_pay_org",
                                                            "call_to_partner_pay_org",
                                                            "abon_plata_pay_org",
                                                            "other_plata_pay_org"};

// Looks up each column by name on every call, which suits a single row; for many rows the overload
// with TColumns avoids the repeated search.
void TLimits::SetByDataBase(const Platform::TADOQuery &ADOReestr) {
    SetByFields([&](int k) { return ADOReestr.FieldByName(QString::fromLatin1(LimitColumns[k])); });
}

// Resolves the names once per query. The indexes hold only for a query with the same column
// layout.
TLimits::TColumns::TColumns(const Platform::TADOQuery &ADOReestr) {
    for (size_t k = 0; k < LimitColumns.size(); ++k)
        Index[k] = ADOReestr.FieldIndex(QString::fromLatin1(LimitColumns[k]));
}

void TLimits::SetByDataBase(const Platform::TADOQuery &ADOReestr, const TColumns &Columns) {
    SetByFields([&](int k) {
        const int i = Columns.Index[size_t(k)];
        // A negative index means the column was not found beforehand; the lookup by name then
        // treats it just as the other overload does.
        return i >= 0 ? ADOReestr.Fields(i)
                      : ADOReestr.FieldByName(QString::fromLatin1(LimitColumns[size_t(k)]));
    });
}

// The comparison is exact and case-sensitive, so "a" or an empty type ends in the exception, not
// in a default text.
QString TLimits::GetDescriptLimitType(const QString &t) {
    if (t == QLatin1String("A"))
        return QStringLiteral("Все расходы");
    if (t == QLatin1String("N"))
        return QStringLiteral("Ничего (все оплачивает организация)");
    if (t == QLatin1String("T"))
        return QStringLiteral("Превышение затрат без учета аб/пл. (руб.)");
    if (t == QLatin1String("F"))
        return QStringLiteral("Превышение затрат с учетом аб/пл (руб.)");
    if (t == QLatin1String("M"))
        return QStringLiteral("Превышение затрат на услуги (руб.)");
    if (t == QLatin1String("V"))
        return QStringLiteral("Превышение объема услуг (мин, шт, мб)");
    throw TxException(QStringLiteral("Невозможно определить тип лимитов для сотрудника"),
                      {QStringLiteral("{ACE8752F-8696-4800-9ACB-0E433F67180F}")});
}

// Returns a new calculator owned by the caller, with no limits read yet. Each letter equals the
// LimitType() of the class created, which is why that object's SetLimits accepts limits of the
// same type. A new type needs a branch here, one in GetDescriptLimitType and a matching
// LimitType().
std::unique_ptr<CalcLimits::TCalcLimit> TLimits::CreateClassCalcLimit(const QString &t) {
    using namespace CalcLimits;
    if (t == QLatin1String("A"))
        return std::make_unique<TCalcLimit_All>();
    if (t == QLatin1String("N"))
        return std::make_unique<TCalcLimit_None>();
    if (t == QLatin1String("T"))
        return std::make_unique<TCalcLimit_TotalCalls>();
    if (t == QLatin1String("F"))
        return std::make_unique<TCalcLimit_FullCost>();
    if (t == QLatin1String("M"))
        return std::make_unique<TCalcLimit_ServicesByMoney>();
    if (t == QLatin1String("V"))
        return std::make_unique<TCalcLimit_ServicesByVolume>();
    throw TxException::CreateFmt(QStringLiteral("Не удалось распознать лимит типа \"%s\""),
                                 {Rtl::OutsideText(t)},
                                 {QStringLiteral("{9E632D88-B8C7-41C8-AF18-35EF376E5802}")});
}

} // namespace Korimo::Classes::CalcPhoneSvod
