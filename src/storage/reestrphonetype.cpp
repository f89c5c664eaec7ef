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

} // namespace Korimo::Classes::Common
