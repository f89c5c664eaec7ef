#pragma once

#include "import/customloader.h"
#include "platform/rtl/currency.h"

#include <QString>

#include <set>

namespace Platform {
class TXmlNode;
}

namespace Korimo::Loaders::Tele2::Corporate_XML {

// The operator's corporate XML bill of many subscribers: per subscriber its calls, its fee and
// its total, then a zero charge for every number that had nothing charged.
class TLoader : public TCustomLoader {
public:
    TLoader();

    void LoadDetail(const QString &FileName) override;

    // The field routines, for tests.
    // "dd.mm.yy hh:mm:ss" -> "20yymmddhhmmss".
    static QString ParseCallDateTime(const QString &s);
    // A whole number of seconds (or units) that fits 32 bits without sign.
    static quint32 ParseDuration(const QString &s);
    // "INTERNET" when a volume is other than "0" (empty counts as "0"), else "SMS" or "CALL".
    static QString ServiceToServicePrep(const QString &VolIn, const QString &VolOut,
                                        const QString &Service);
    static QString ServiceToDirection(const QString &Service, Rtl::Currency Cost);

    // Letter case ignored, as the bill's number lists compare.
    struct TCaseInsensitiveLess {
        bool operator()(const QString &a, const QString &b) const {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        }
    };
    using TSortedList = std::set<QString, TCaseInsensitiveLess>;

    // One subscriber node: false when the processing flag stopped the load.
    bool ReadAbonent(const Platform::TXmlNode &Abonent);

private:
    // The same on the service text already lower-cased.
    static QString PrepOfLowered(const QString &VolIn, const QString &VolOut, const QString &Lower);
    static QString DirectionOfLowered(const QString &Lower, Rtl::Currency Cost);
    // From the first call row on: true when at least one call was reported.
    bool ReadTele2Calls(const Platform::TXmlNode &FirstRow);
    // The first child of the total node: true when the total was reported.
    bool ReadTele2Total(const Platform::TXmlNode &Node);
    // Raises the missing-number error unless the subscriber's number is known.
    void RequirePhoneNum() const;
    int Percent() const;

    QString FCurrentPhoneNum;
    int FCurrentAbonentIdx = 0;
    int FAbonentRowsCount = 0;
    // Of the load in progress: all numbers, and the numbers with charges.
    TSortedList FAllNumbers;
    TSortedList FChargedNumbers;
};

} // namespace Korimo::Loaders::Tele2::Corporate_XML
