#include "analysis/svodreestr.h"

#include "platform/db/query.h"

namespace Korimo::Classes::CalcPhoneSvod {

namespace {

constexpr std::array<const char *, TSvodReestr::TextCount> TextColumns = {
    "Alias", "Department", "Posit", "EMail", "TabelNum", "SvodComment", "Comments"};

} // namespace

TSvodReestr::TSvodReestr(Platform::TADOQuery &ADOReestr) : FTypes(ADOReestr), FLimits(ADOReestr) {
    for (size_t k = 0; k < TextColumns.size(); ++k)
        FTexts[k] = ADOReestr.FieldIndex(QString::fromLatin1(TextColumns[k]));
}

bool TSvodReestr::Locate(Platform::TADOQuery &ADOReestr, const QString &Key) const {
    const int recNo = FTypes.FirstRecNo(Key);
    if (recNo <= 0)
        return false;
    ADOReestr.SetRecNo(recNo);
    return true;
}

QString TSvodReestr::Text(const Platform::TADOQuery &ADOReestr, TText Column) const {
    const int i = FTexts[size_t(Column)];
    return i >= 0
               ? ADOReestr.Fields(i).AsString()
               : ADOReestr.FieldByName(QString::fromLatin1(TextColumns[size_t(Column)])).AsString();
}

} // namespace Korimo::Classes::CalcPhoneSvod
