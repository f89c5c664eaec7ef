#pragma once

// What the summary report's commands change or read besides the build: phones put into the
// directory, the calls of chosen phones deleted from the chosen details, the client table of
// the amount due.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Platform {
class TADOConnection;
}

namespace Korimo::Classes {
class TBase;
}

namespace Korimo::Storage {

// The rows of reestr_Phones of a directory whose PhoneNum is exactly this number.
int CountReestrPhones(Platform::TADOConnection *Reestr, const QString &PhoneType,
                      const QString &PhoneNum);

// A new directory row with its name (Alias); a key taken raises as a duplicate key.
void InsertReestrPhone(Platform::TADOConnection *Reestr, const QString &PhoneNum10,
                       const QString &PhoneNum, const QString &PhoneType, const QString &Alias);

// The rows deleted from one detail and the numbers (as the detail writes them) they had.
struct TDeletedDetailRows {
    QString DetailName;
    QStringList Numbers;
    int Rows = 0;
};

// Deletes from every chosen detail the rows whose number, as that detail writes it, IsChosen
// accepts (a NULL number is given as ""). Each detail is changed in one transaction of its
// own; a failure raises and leaves that detail and the following ones unchanged. Detail is the
// detail connection (server mode: the details are its tables).
QList<TDeletedDetailRows> DeleteDetailPhones(Platform::TADOConnection *Detail, Classes::TBase &Base,
                                             const std::function<bool(const QString &)> &IsChosen);

// FieldValue of the first row (by id) of Customer_213 on the detail connection whose FieldName
// is FieldName; none when there is no such row. A database without the table raises.
std::optional<QString> Customer213Value(Platform::TADOConnection *Detail, const QString &FieldName);

} // namespace Korimo::Storage
