#pragma once

#include "import/customloader.h"
#include "readers/ukraine/routines.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <memory>

namespace Korimo::Types {
class IClientTableWriter;
}

namespace Korimo::Loaders::Ukraine::MtsCommon {

// The items of a call line cut at its commas (the first ten in Items; a final empty field is
// none), the count of them; -1 when the line holds a double quote or a pair that begins a
// marker ("Ко", "За", "ЗА", "ЩО", "СП", "Пл"), which then take the general road.
int SplitPlainCallLine(QStringView line, std::array<QStringView, 10> &items);
// The Windows-1251 bytes of a line decoded into Out as DecodeLine decodes them.
void DecodeAnsiLine(QByteArrayView bytes, QString &Out);
// The same as SplitPlainCallLine for the line decoded from the Windows-1251 bytes Raw, found
// in its bytes.
int SplitPlainCallBytes(QByteArrayView raw, QStringView line, std::array<QStringView, 10> &items);

// What tells the full reader of the comma-separated corporate bill from its summary variant.
struct TVariant {
    QString Name;
    // Put before the contract text when a contract header names no phone: "К:" / "№ ".
    QString ContractPrefix;
    // Fees, other charges and calls are read too (else only the contracts' totals).
    bool ReadsCharges = false;
    QString GuidNoDetailConnection;
};

// The corporate bill of the Ukrainian MTS operator, one contract after another: a header line
// names the number, the lines below hold its calls and charges, a totals line closes it. For
// the client number 213 each "ЗАГАЛОМ:" line with an amount adds the amount to pay to the
// client table Customer_213 of the detail. A failure shows the error box naming the file and
// the line.
class TMtsCorporateLoader : public TCustomLoader {
public:
    explicit TMtsCorporateLoader(const TVariant &variant);
    ~TMtsCorporateLoader() override;

    void LoadDetail(const QString &FileName) override;

private:
    void Scan(const QString &FileName, qsizetype &i);
    void StoreTotalToPay(const QString &Line);
    void ReadCallLine(const QString &Line, const QString &Phone, int Percent);
    // The call of a line cut into Count items (the first ten in Items), Quoted when the line
    // holds a double quote.
    void ReadCallItems(const std::array<QStringView, 10> &Items, int Count, bool Quoted,
                       const QString &Phone, int Percent);

    TVariant FVariant;
    // What depends on a call's service alone.
    Routines::TServiceMemo<Routines::TMtsService> FServices;
    QString FZone; // the zone of the last call
    // The writer of Customer_213 for one file, made when its first row is stored.
    std::unique_ptr<Korimo::Types::IClientTableWriter> FADOCustomer;
};

} // namespace Korimo::Loaders::Ukraine::MtsCommon
