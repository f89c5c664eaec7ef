#pragma once

#include "import/customloader.h"

#include <QDate>

namespace Korimo::Loaders::Megafon::Moscow_Piter_XML {

// The XML call detail of the Moscow and St Petersburg branches: one element per subscriber
// with its charges, its calls at home and its calls in roaming. The bill is read a subscriber
// at a time, as a stream. A failure shows the error box naming the file, without a line.
class TLoader : public TCustomLoader {
public:
    TLoader();
    void LoadDetail(const QString &FileName) override;

    // The private routines of the layout.
    // yyyy-mm-dd hh:nn (16 characters) or mm.dd hh:nn (11, in BillYear) as yyyymmddhhnn00.
    static QString ParseCallDateTime(const QString &Text, const QString &BillYear);
    // "s" and "m" (any case) "SMS", "g" "INTERNET", anything else "CALL".
    static QString ServiceToServicePrep(const QString &Code);
    // "1" "O", anything else "I".
    static QString ServiceToDirection(const QString &Code);
    // The year of a date without one in a bill without its date: the latest year that does
    // not put month and day after Today.
    static QString YearOfUndatedBill(const QString &MonthDay, const QDate &Today);

private:
    struct TSubscriber;
    class TWalk;
};

} // namespace Korimo::Loaders::Megafon::Moscow_Piter_XML
