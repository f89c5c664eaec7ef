#pragma once

#include "import/customloader.h"
#include "platform/rtl/currency.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace Korimo::Loaders::MTS::HtmlCommon {

// The account and bill numbers a reader read last; they stay from file to file for the run.
struct TCustomerNumbers {
    QString LicNum;
    QString BillNum;
};

// What tells the two HTML layouts apart.
struct TVariant {
    QString Name;
    QString ReleaseDate;
    // A line, trimmed, equal to one of these starts a phone's block of charges.
    QStringList ChargeHeaders;
    // The words before the number in phone headers: "Сетевой ресурс" / "Абонентский номер".
    QString NumberWord;
    // The lower-case label of the block's total line.
    QString TotalLabel;
    // The block's telephone services also go out as "CALLS_PLATA".
    bool CallsPlata = false;
    // A failed file raises instead of showing the error box.
    bool RaiseOnError = false;
    // The site GUIDs.
    QString GuidDateLength;
    QString GuidDateNumber;
    QString GuidVolume;
    QString GuidCallRow;
    QString GuidCharges;
    QString GuidLoad;
    QString GuidUnknownLayout;
    QString GuidNoDetailConnection;
    TCustomerNumbers *Numbers = nullptr;
};

// The operator's bill and call detail saved as an HTML page, walked line by line.
class TMtsHtmlLoader : public TCustomLoader {
public:
    explicit TMtsHtmlLoader(const TVariant &variant);
    ~TMtsHtmlLoader() override;

    void LoadDetail(const QString &FileName) override;

    // Pages larger than this many bytes go through a temporary file.
    static constexpr qint64 DefaultTempFileThreshold = 157286400;
    static qint64 TempFileThreshold();
    // For tests; a value below 0 restores the default.
    static void SetTempFileThreshold(qint64 bytes);

    // For tests: the streamed page's lines and those of them that are not empty, as its first
    // pass counts them (quick: from the file's bytes at once where it can).
    static void CountPageLines(const QString &fileName, bool quick, qsizetype &lines,
                               qsizetype &nonEmpty);

    // The byte pass before the page becomes lines: CR CR LF and LF followed by "<" lose their
    // first byte to a blank, and a UTF-8 byte-order mark becomes three blanks.
    static void PrepareBytes(QByteArray &data);
    // ">" "<" followed by anything but "/" gets a line break between the two tags.
    static QByteArray SplitTags(const QByteArray &data);

    // Everything through the first start marker dropped, everything from the first end
    // marker after it dropped (an empty or absent marker does nothing), entities decoded,
    // trimmed.
    static QString ExtractText(const QString &text, const QString &startMarker,
                               const QString &endMarker);
    // Trim(CommonMethods::RemoveTags(line)), without its copies for a line with neither a
    // comment nor an entity.
    static QString PlainText(const QString &line);
    // Seconds of "m:ss", "h:mm:ss" or a plain number n (n minutes and n seconds); 0 when
    // the text is none of these.
    static quint32 ParseDuration(const QString &text);
    // Bytes of a volume text ("1,5 Мб", "512 Кб", "2048"); 0 for a text with ":".
    qint64 ParseTrafficVolume(const QString &text) const;
    // "dd.mm.yyyy" (or "d.mm.yyyy") and "hh:mm:ss" (or "h:mm:ss") as yyyymmddhhnnss.
    QString ParseCallDateTime(const QString &date, const QString &time) const;

    // ParseCallDateTime written into result's room.
    void CallDateTimeInto(const QString &date, const QString &time, QString &result) const;

    // The amount due without the 18 % tax, as the client table stores it.
    static QString AmountWithoutVat(Rtl::Currency amount);

private:
    struct TCustomerTables;
    struct TExpressions;
    struct TCellRooms;
    class TPage;

    // Line i, valid while the scan stays on its line.
    const QString &Line(qsizetype i) const;
    QString Cell(qsizetype i) const;
    // Cell(i) written into out's room.
    void CellInto(qsizetype i, QString &out) const;
    static void PlainTextInto(const QString &line, QString &out);

    void LoadLines(const QString &FileName);
    // The page held whole: pages of fewer than 100 lines and UTF-16 pages.
    void LoadWholePage(const QString &FileName, QStringList &Lines);
    // r: the line being read, for the error text.
    void Scan(qsizetype &r);
    void ParseCharges(qsizetype h);
    bool ParseCallRow(qsizetype s);
    void ApplyDiscountCorrection(const QString &text);
    void ReadCustomerFields(qsizetype r);
    void ReadBillNumberAndDate(qsizetype r);
    void ReadAmountDue(qsizetype r);
    // raw: line r, L: the same trimmed.
    void TryPhoneHeaders(qsizetype r, const QString &raw, QStringView L);

    QString ServiceToServicePrep(const QString &volume) const;
    QString ServiceToZone() const;
    Korimo::Types::IClientTableWriter &Writer(Korimo::Types::TClientTable table);

    TVariant FVariant;
    std::unique_ptr<TPage> FPage;
    QString FCurrentPhone;
    bool FUtf8 = false;
    bool FRecognised = false;
    std::unique_ptr<TCustomerTables> FADOCustomer;
    std::unique_ptr<TExpressions> FExpr;
    std::unique_ptr<TCellRooms> FRooms;
};

} // namespace Korimo::Loaders::MTS::HtmlCommon
