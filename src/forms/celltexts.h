#pragma once

// The texts of the report grids' value cells and the typed values beside them, without widgets:
// the models build their cells with these, the grids show them.

#include "platform/grid/celldata.h"
#include "platform/rtl/currency.h"

#include <QDate>
#include <QString>

namespace Korimo::Classes::Common {

class CellTexts {
public:
    CellTexts() = delete;

    // "" for 0, else thousands separators and no decimals.
    static QString IntToCell(qint64 Value);
    // Digits -1: RoundCost; "" for 0; the process-wide decimal separator, no thousands.
    static QString FloatToCell(Rtl::Currency Value, int Digits = -1);
    // Bytes as kilobytes (bytes / 1024) to four decimals, the value that a kilobyte cell of
    // 0 decimals rounds half away from zero.
    static Rtl::Currency BytesToKb(qint64 Bytes);
    // The kilobytes of Bytes with 0 decimals, as FloatToCell writes them ("" for 0).
    static QString KbToCell(qint64 Bytes);
    // "" for 0, else h:mm:ss (hours may exceed 23).
    static QString SecToCell(quint64 Sec);
    // A bar's length: Value x 100 / Max rounded to the nearest, 0 for a value or maximum of 0
    // or below.
    static int GraphPercentOf(Rtl::Currency Value, Rtl::Currency Max);

    // The typed values of the cells these texts make.
    static Platform::TCellData IntToData(qint64 Value) { return Platform::TCellData::Count(Value); }
    // The decimals of FloatToCell (Value, Digits).
    static Platform::TCellData FloatToData(Rtl::Currency Value, int Digits = -1);
    static Platform::TCellData KbToData(qint64 Bytes) { return FloatToData(BytesToKb(Bytes), 0); }
    static Platform::TCellData SecToData(qint64 Sec) {
        return Platform::TCellData::Seconds(qMax<qint64>(0, Sec));
    }
    // A day as a workbook keeps it; none for an invalid date.
    static Platform::TCellData DateToData(const QDate &Day);
};

} // namespace Korimo::Classes::Common
