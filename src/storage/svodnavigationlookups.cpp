/*
 * Reads the registry's phone directory with bound values: the sorted keys of one department's
 * employees, and the number of rows with a given phone number.
 */
#include "storage/svodnavigationlookups.h"

#include "platform/db/query.h"

namespace Korimo::Storage {

QStringList SvodDepartmentEmployeeKeys(Platform::TADOConnection *Reestr,
                                       const QString &Department) {
    Platform::TADOQuery q(Reestr);
    q.SetSQL(QStringLiteral("select PhoneNum10 from reestr_Phones where phone_type=? and "
                            "Department = ? order by PhoneNum10"));
    q.AddParameter(QStringLiteral("S"));
    q.AddParameter(Department);
    q.Open();
    QStringList keys;
    for (; !q.Eof(); q.Next())
        keys << q.Fields(0).AsString();
    q.Close();
    return keys;
}

// The phone_type is not looked at, so a number entered once as an employee and once under another
// type counts as 2.
int ReestrPhoneNumCount(Platform::TADOConnection *Reestr, const QString &PhoneNum) {
    Platform::TADOQuery q(Reestr);
    q.SetSQL(QStringLiteral("select count(*) from reestr_Phones where PhoneNum=?"));
    q.AddParameter(PhoneNum);
    q.Open();
    const int n = q.Eof() ? 0 : q.Fields(0).AsInteger();
    q.Close();
    return n;
}

} // namespace Korimo::Storage
