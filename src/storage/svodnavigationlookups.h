#pragma once

// Directory look-ups of the summary window's commands.

#include <QString>
#include <QStringList>

namespace Platform {
class TADOConnection;
}

namespace Korimo::Storage {

// The PhoneNum10 keys of the employees ("S") of one department, the department as written,
// in key order.
QStringList SvodDepartmentEmployeeKeys(Platform::TADOConnection *Reestr, const QString &Department);

// How many directory rows have exactly this PhoneNum.
int ReestrPhoneNumCount(Platform::TADOConnection *Reestr, const QString &PhoneNum);

} // namespace Korimo::Storage
