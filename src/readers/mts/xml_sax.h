#pragma once

#include "import/customloader.h"
#include "import/mysaxreader.h"
#include "readers/plainfields.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

namespace Korimo::Loaders::MTS::XML_SAX {

// The operator's XML bill read as a stream of events: payments ("rp") become charges, the
// call detail of each phone ("ds") becomes calls. Only the chain of open elements is kept.
class TLoader : public TCustomLoader {
public:
    // Levels 0 .. MaxLevel of the chain of open elements.
    static constexpr int MaxLevel = 50;

    TLoader();
    ~TLoader() override;

    void LoadDetail(const QString &FileName) override;

    // The field routines, for tests.
    static QString ParseCallDateTime(const QString &d, const QString &t);
    static quint32 ParseDuration(const QString &du);
    static quint32 ParseTrafficVolume(const QString &du);
    static QString ServiceToServicePrep(const QString &s);
    static QString ServiceToZone(const QString &ZonePC, const QString &ZoneVTK,
                                 const QString &Service);
    static QString AbonentToAbonentPrep(const QString &n);
    static QString AbonentToDirection(const QString &n);
    static QString ExtractText(const QString &text, const QString &BeginMarker,
                               const QString &EndMarker);
    // A "name=value" list read by name without regard to letter case; empty when absent.
    static QString AttributeValue(const QStringList &Attributes, const QString &Name);

private:
    enum TWhatFunctionNeed { fNone, fAbonPlata, fCalls };
    struct TChainEntry {
        // The parser's text of the name, valid during the parse.
        QByteArrayView Name;
        QStringList Attributes;
    };

    bool HandleSaxEvent(int Kind, const void *Record);
    bool HandleSaxError(int Kind, const QString &Message, int Line, int Column);
    void HandlePaymentsSection(int Kind);
    void HandleCallsSection(int Kind);
    // The attributes a call reads, in this order: d, t, n, zp, zv, s, c, du.
    enum { aD, aT, aN, aZp, aZv, aS, aC, aDu, aCount };
    void FindCallAttributes(int *at);
    // The walk over the attributes when their names are not those of the call before (at
    // holds -1 for each).
    void MapCallAttributes(int *at);
    void FillCallFromAttributes();
    // An attribute of the element whose start is being handled, as AttributeValue reads it.
    QString Attribute(const char *Name) const;
    void ApplyDiscountCorrection(const QString &m);
    void ReadBillNumberAndDate(const QString &FileName);
    // The name of the open element at a level, empty outside the chain.
    QByteArrayView ElementName(int Level) const;

    Korimo::Classes::MySaxReader::TMySaxReader FXMLReader;
    QFile *FDetailFS = nullptr;
    qint64 FDetailSize = 0; // taken once: asking the file at every event costs a system call
    // The percentage of the last stream position seen; the position moves once per chunk.
    qint64 FProgressPos = -1;
    int FProgressPercent = 0;
    QString FCurrentPhoneNum;
    // The zone, zone 2 and service texts of calls, kept by their bytes.
    Korimo::Loaders::PlainFields::TTextCache FTexts[3];
    // The kinds of the last services and the zones of the last texts, by the texts' ids.
    Korimo::Loaders::PlainFields::TKept<quint32, QString> FPreps;
    Korimo::Loaders::PlainFields::TKeptZones FZones;
    // Where a call's attributes stand, by the parser's keys of the names of the last call
    // element; valid within one parse.
    static constexpr int KeyedAttributes = 16;
    const void *FNameKeys[KeyedAttributes] = {};
    int FNameKeyCount = -1;
    int FCallSlots[aCount] = {};
    TWhatFunctionNeed FWhatFunctionNeed = fNone;
    QString FExceptionMessage;
    int FCurrentElementLevel = -1;
    // The element of the start event being handled; null outside one.
    const Platform::TSaxElement *FStartedElement = nullptr;
    std::array<TChainEntry, MaxLevel + 1> FElementsChain;
};

} // namespace Korimo::Loaders::MTS::XML_SAX
