#include "storage/reestrphonetype.h"

#include "core/globals.h"
#include "platform/db/query.h"

namespace Korimo::Classes::Common {

QChar ReestrPhoneType(Platform::TADOQuery &ADOReestr, const QString &PhoneNum, QString &Alias) {
    Alias.clear();
    const QString key = PhoneNum.right(10).right(qMax(0, Korimo::CompareDigits));
    if (!ADOReestr.Locate(QStringLiteral("PhoneNum10"), key))
        return QLatin1Char('-');
    Alias = ADOReestr.FieldByName(QStringLiteral("Alias")).AsString();
    const QString type = ADOReestr.FieldByName(QStringLiteral("phone_type")).AsString();
    return type.isEmpty() ? QLatin1Char('-') : type.at(0);
}

TReestrPhoneTypes::TReestrPhoneTypes(Platform::TADOQuery &ADOReestr) {
    const int keyCol = ADOReestr.FieldByName(QStringLiteral("PhoneNum10")).Index();
    const int typeCol = ADOReestr.FieldByName(QStringLiteral("phone_type")).Index();
    const bool eof = ADOReestr.Eof();
    const bool bof = ADOReestr.Bof();
    const int recNo = ADOReestr.RecNo();
    FTypes.reserve(ADOReestr.RecordCount());
    for (ADOReestr.First(); !ADOReestr.Eof(); ADOReestr.Next()) {
        const QVariant key = ADOReestr.ValueAt(keyCol);
        if (key.isNull())
            continue;
        const QString text = key.toString();
        if (FTypes.contains(text))
            continue;
        const QString type = ADOReestr.Fields(typeCol).AsString();
        FTypes.insert(text, {type.isEmpty() ? QLatin1Char('-') : type.at(0), ADOReestr.RecNo()});
    }
    if (!eof && recNo > 0) {
        if (bof && recNo == 1)
            ADOReestr.First();
        else
            ADOReestr.SetRecNo(recNo);
    }
}

QChar TReestrPhoneTypes::TypeOf(const QString &PhoneNum) const {
    const int digits = qMax(0, Korimo::CompareDigits);
    // right() hands back the text itself when it is short enough: no copy for most numbers.
    const QString key = PhoneNum.right(10).right(digits);
    const auto it = FTypes.constFind(key);
    return it == FTypes.constEnd() ? QLatin1Char('-') : it->Type;
}

int TReestrPhoneTypes::FirstRecNo(const QString &Key) const {
    const auto it = FTypes.constFind(Key);
    return it == FTypes.constEnd() ? 0 : it->RecNo;
}

} // namespace Korimo::Classes::Common
