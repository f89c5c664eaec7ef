#pragma once

#include "import/customloader.h"
#include "readers/plainfields.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace Platform {
class TXmlNode;
}

namespace Korimo::Loaders::MTS::XLS {

// The operator's workbook saved as XML Spreadsheet 2003 text (despite the "*.xls" mask): the
// summary sheet gives the charges per phone and the discount texts, the detail sheets the
// calls, the bill sheet the bill number and date of clients 151 and 152.
class TLoader : public TCustomLoader {
public:
    TLoader();

    void LoadDetail(const QString &FileName) override;

    // The field routines, for tests.
    static QString ParseCallDateTime(const QString &Date, const QString &Time);
    static quint32 ParseDuration(const QString &W);
    static quint32 ParseTrafficVolume(const QString &W);
    static QString ServiceToServicePrep(const QString &Service, const QString &Abonent,
                                        const QString &W);
    static QString ServiceToZone(const QString &ZonePC, const QString &ZoneVTK,
                                 const QString &Service);
    static QString ExtractText(const QString &text, const QString &StartMarker,
                               const QString &EndMarker);

private:
    // A child node of a detail row as the call rules read it.
    struct TRowCell {
        bool IsCell = false; // an element, entity reference or instruction named Cell
        bool HasChildren = false;
        bool HasData = false;
        bool DataIsFirst = false; // its first child is the first named Data
        QByteArray DataUtf8;      // the text of its first child named Data
        QByteArray FirstUtf8;     // the text of its first child node
        QString DataText() const { return QString::fromUtf8(DataIsFirst ? FirstUtf8 : DataUtf8); }
        QString FirstText() const { return QString::fromUtf8(FirstUtf8); }
    };
    using TRowCells = std::vector<TRowCell>;

    class TSheetScan;
    class TEventScan;

    // What the summary sheet has said so far of the phone being read.
    struct TSummary {
        QString Phone;
        Rtl::Currency Fee, Services, Vat;
    };

    // Row j of the summary sheet's m nodes.
    void SummaryRow(const Platform::TXmlNode &Row, int j, int m, TSummary &s);
    void ApplySummaryDiscounts(const QString &SheetXml);
    void DetailRow(const TRowCells &Row, QString &phone);
    void ApplyDiscountCorrection(const QString &Discount);

    // The zone, zone 2 and service texts of calls, kept by their bytes; the kinds of the last
    // services and the zones of the last texts, by the texts' ids.
    Korimo::Loaders::PlainFields::TTextCache FTexts[3];
    struct TKind {
        bool Alone = false; // the service alone gives Prep
        QString Prep;
    };
    Korimo::Loaders::PlainFields::TKept<quint32, TKind> FKinds;
    Korimo::Loaders::PlainFields::TKeptZones FZones;
};

} // namespace Korimo::Loaders::MTS::XLS
