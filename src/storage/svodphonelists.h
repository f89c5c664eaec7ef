#pragma once

// What the summary report reads besides the summaries: its phone lists and whether there are
// operator's totals.

#include <QString>
#include <QStringList>

#include <memory>

namespace Platform {
class TADOConnection;
class TSideRead;
} // namespace Platform

namespace Korimo::Classes {
class TBase;
}

namespace Korimo::Storage {

// Every number of the chosen details (also those without calls in any period), each once,
// in byte order; an empty or NULL number gives "".
QStringList SvodDetailPhones(Platform::TADOConnection *Detail, const Classes::TBase &Base);

// SvodDetailPhones read beside the caller's work on the connection where it allows that
// (SQLite files): the reading starts at once and Take gives its answer. Where it cannot
// (Beside false), or when the side reading fails, Take reads on the connection itself; a
// caller then takes the phones before it opens a cursor of its own there, as a server cursor
// would otherwise be read into memory first.
class TSvodDetailPhonesRead {
public:
    TSvodDetailPhonesRead(Platform::TADOConnection *Detail, const Classes::TBase &Base);
    ~TSvodDetailPhonesRead();
    bool Beside() const;
    QStringList Take();

private:
    Platform::TADOConnection *FDetail;
    const Classes::TBase &FBase;
    std::unique_ptr<Platform::TSideRead> FSide;
};

// The directory keys (PhoneNum10) of the employees ("S") of the departments, in key order.
QStringList SvodDepartmentPhones(Platform::TADOConnection *Reestr, const QStringList &Departments);

// Whether the chosen details hold a "TOTAL_PLATA" row with a cost (any period, any phone);
// the reading stops at the first one.
bool SvodHasOperatorTotals(Platform::TADOConnection *Detail, const Classes::TBase &Base);

} // namespace Korimo::Storage
