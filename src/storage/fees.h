#pragma once

// Fee rows of a detail: rows of the call table with only PhoneNum, ServicePrep and Cost set,
// the subscription fee "ABON_PLATA" and the other charges "OTHER_PLATA", without VAT. They
// are written on the registry connection (the details are reached through it) with bound
// values, each command in one transaction.

#include "platform/rtl/currency.h"

#include <QString>
#include <QVector>

#include <functional>

namespace Platform {
class TADOConnection;
}
namespace Korimo::Classes {
class TBase;
}

namespace Korimo::Storage {

struct TFeeRow {
    QString PhoneNum;
    Rtl::Currency Abon;  // "ABON_PLATA"
    Rtl::Currency Other; // "OTHER_PLATA"
};

class TFees {
public:
    TFees() = delete;

    // The call table, on the registry connection, of the one chosen detail that holds the
    // phone (the only chosen detail needs no look-up). Raises TxException saying why when no
    // chosen detail, or more than one, holds it.
    static QString TableForPhone(Platform::TADOConnection &Reestr, const Classes::TBase &Base,
                                 const QString &PhoneNum);
    // Deletes the phone's rows of Category and its "TOTAL_PLATA" rows and, unless Amount is 0,
    // inserts one row of Category with Amount; one transaction, rolled back and raised on
    // failure.
    static void EnterFee(Platform::TADOConnection &Reestr, const QString &Table,
                         const QString &PhoneNum, const QString &Category, Rtl::Currency Amount);
    // The phones with a fee or other charges other than 0, as the fee workbook lists them
    // (0 where a phone has none of a kind).
    static QVector<TFeeRow> ReadFees(Platform::TADOConnection &Reestr, const QString &Table);

    // The failure of one import row: its index and the cause's message.
    struct TImportFailure {
        int Index = -1;
        QString Message;
    };
    // Per row: deletes the phone's "ABON_PLATA", "OTHER_PLATA" and "TOTAL_PLATA" rows and
    // inserts both amounts (zeros too). All rows in one transaction; a failing row rolls back
    // everything and is returned (Index -1: all stored). OnRow is told each row before it is
    // written.
    static TImportFailure TryImportFees(Platform::TADOConnection &Reestr, const QString &Table,
                                        const QVector<TFeeRow> &Rows,
                                        const std::function<void(int Index)> &OnRow = {});
};

} // namespace Korimo::Storage
