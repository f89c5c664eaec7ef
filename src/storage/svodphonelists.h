#pragma once

// What the summary report reads besides the summaries: its phone lists and whether there are
// operator's totals.

#include <QString>
#include <QStringList>

namespace Platform {
class TADOConnection;
}

namespace Korimo::Classes {
class TBase;
}

namespace Korimo::Storage {

// Every number of the chosen details (also those without calls in any period), each once,
// in byte order; an empty or NULL number gives "".
QStringList SvodDetailPhones(Platform::TADOConnection *Detail, const Classes::TBase &Base);

// The directory keys (PhoneNum10) of the employees ("S") of the departments, in key order.
QStringList SvodDepartmentPhones(Platform::TADOConnection *Reestr, const QStringList &Departments);

// Whether the chosen details hold a "TOTAL_PLATA" row with a cost (any period, any phone);
// the reading stops at the first one.
bool SvodHasOperatorTotals(Platform::TADOConnection *Detail, const Classes::TBase &Base);

} // namespace Korimo::Storage
