#pragma once

#include "import/customloader.h"
#include "platform/rtl/currency.h"
#include "readers/plainfields.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <set>

namespace Platform {
class TXmlNode;
class TXmlPlainNode;
} // namespace Platform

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
        bool operator()(const QString &a, const QString &b) const;
    };
    using TSortedList = std::set<QString, TCaseInsensitiveLess>;

    // The elements of a call row.
    static constexpr int RowFields = 8;

    // One subscriber node: false when the processing flag stopped the load.
    bool ReadAbonent(const Platform::TXmlNode &Abonent);
    bool ReadAbonent(const Platform::TXmlPlainNode &Abonent);

private:
    // What the lower-cased text of a service says: a message, and the direction its words
    // give (null when the cost decides).
    struct TServiceWords {
        bool Message = false;
        QString Direction;
    };
    static TServiceWords WordsOfLowered(const QString &Lower);
    static QString DirectionOf(const TServiceWords &Words, Rtl::Currency Cost);

    // The nodes of a loaded document or of a plain one.
    template <class TNode> bool ReadSubscriber(const TNode &Abonent);
    // From the first call row on: true when at least one call was reported.
    template <class TNode> bool ReadTele2Calls(const TNode &FirstRow);
    // The first child of the total node: true when the total was reported.
    template <class TNode> bool ReadTele2Total(const TNode &Node);
    // Raises the missing-number error unless the subscriber's number is known.
    void RequirePhoneNum() const;
    int Percent() const;

    QString FCurrentPhoneNum;
    int FCurrentAbonentIdx = 0;
    int FAbonentRowsCount = 0;
    // Of the load in progress: all numbers, and the numbers with charges.
    TSortedList FAllNumbers;
    TSortedList FChargedNumbers;
    // A call row's texts (UTF-8), with the room of those not read in place.
    QByteArrayView FRow[RowFields];
    QByteArray FRowRoom[RowFields];
    QString FCallDateTime;
    QString FAbonent;
    // The parser's names of the row's elements in the plain read going on, as they were met.
    const void *FRowNames[RowFields] = {};
    // The few services the calls repeat.
    PlainFields::TTextCache FServices;
    PlainFields::TKept<quint32, TServiceWords, 8> FServiceWords;
};

} // namespace Korimo::Loaders::Tele2::Corporate_XML
