#pragma once

#include "core/callrec.h"
#include "import/customloader.h"
#include "platform/excel/excelvalue.h"
#include "readers/plainfields.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace Korimo::Loaders {
class TTextLines;
}

// The row rules that the BeeLine readers share: field splitting, the 19-character date-time
// and eight-character duration forms, the service-kind, direction and zone tables, the cut of
// the other party's number and the own-number count. Each reader passes the GUIDs of its own
// raise sites.
namespace Korimo::Loaders::BeeLine::RowRules {

// Splits at every ";": a final ";" gives no field, empty pieces elsewhere count, an empty line
// has none; quotes are not recognised.
QStringList SplitFields(const QString &Line);

// The fields SplitFields gives, as views into Line: at most `most` of them are stored in f;
// the count is that of SplitFields, also when it is above `most`. Fields of f past the count
// are empty.
qsizetype SplitFieldViews(QStringView Line, QStringView *f, qsizetype most);

// Text without its first and last character (the quotes of a quoted field); empty when it is
// shorter than two characters.
QString Unquote(const QString &Text);

// The raise sites of one reader's 19-character date-time form.
struct TDateTimeSites {
    QString Message; // a format with one %s: the text
    QString LengthGuid;
    QString IntegerGuid;
};

// Day, month, year, hours, minutes, seconds at characters 1-2, 4-5, 7-10, 12-13, 15-16, 18-19
// of a 19-character text as the 14 characters yyyymmddhhnnss, which must read as a 64-bit
// integer.
QString ParseCallDateTime19(const QString &Text, const TDateTimeSites &Sites);

struct TDurationSites {
    QString LengthGuid;
    QString NumberGuid;
};

// The eight-character duration hh:mm:ss in seconds; for the service kind "INTERNET" the
// volume in megabytes as bytes instead. An empty duration is 0.
quint32 ParseDuration8(const QString &Duration, const QString &Volume, const QString &ServicePrep,
                       const TDurationSites &Sites);

// Service-kind table A: "gprs" INTERNET, "sms"/"mms" SMS, "звон" CALL, else OTHER.
QString ServiceKindA(const QString &Service);
// Service-kind table B: "sms"/"mms" SMS, "gprs" INTERNET, non-empty CALL, empty OTHER.
QString ServiceKindB(const QString &Service);
// Direction tables A and B: the first word of the table that the lower-cased text contains.
QString DirectionA(const QString &Service);
QString DirectionB(const QString &Service);
// Zone table A: "междугород" MG, else LOCAL.
QString ZoneA(const QString &Text);
// An IP address (exactly three ".") stays whole, any other number keeps its last 10 characters.
QString IpOrLast10(const QString &Abonent);

// What the ten-field layout derives from a call's service and description.
struct TTenFieldService {
    QString Service; // service, a blank, description
    qsizetype ServiceSize = 0;
    QString ServicePrep, Direction;
    bool Intercity = false;
};
using TTenFieldServices = PlainFields::TMemo<TTenFieldService>;

// The call of the ten-field layout that the CSV (variant 2) and the Excel (variant 4) readers
// share: f holds date, time, first and second number, description, service, cost, duration
// and volume in that order. The own number is the phone; the other party is the second number
// unless that is the own number. Rec is filled on top of what it holds; Services keeps what
// the last services gave.
void FillTenFieldCall(Korimo::Types::TCallRec &Rec, const QString &Own, const QStringView *f,
                      const TDateTimeSites &DateTimeSites, const TDurationSites &DurationSites,
                      TTenFieldServices &Services);

// Counts candidate numbers; the most frequent is the own number (among equally frequent ones
// the one counted first), empty when nothing was counted.
class TOwnNumberCounter {
public:
    void Add(const QString &Candidate);
    QString OwnNumber() const;

private:
    QHash<QString, int> FCounts;
    QStringList FOrder;
};

// Text contains Part, without regard to letter case.
bool ContainsNoCase(const QString &Text, const QString &Part);

// The lines of a text file one after the other, decoded (a byte-order mark selects the
// encoding, else Windows-1251); only the line being read is held.
class TFileLines {
public:
    explicit TFileLines(const QString &FileName);
    ~TFileLines();
    TFileLines(const TFileLines &) = delete;
    TFileLines &operator=(const TFileLines &) = delete;

    qsizetype Count() const;
    // The next line; false after the last.
    bool Next(QString &Line);
    // Back to line 0.
    void Rewind();

private:
    std::unique_ptr<TTextLines> FText;
};

// The lines a CSV reader reads, from line 0: those its caller opened already (Opened), else the
// file's own, opened into Own.
TFileLines &OpenLines(const QString &FileName, TFileLines *Opened, std::optional<TFileLines> &Own);

// The columns of a phone's own call workbook (the Excel readers of variants 2 and 3): a call
// row holds a 10-character date in column 1 and its time in column 2, the phone is the file's
// name. A column 0 is none: no other party's second column, no service tail (else the service
// is "service tail"), no volume (the duration is then read as a call's).
struct TSheetLayout {
    QString Name;
    int Duration = 0, Other = 0, OtherElse = 0, Service = 0, ServiceTail = 0, Cost = 0, Volume = 0,
        Zone = 0;
    TDateTimeSites DateTimeSites;
    TDurationSites DurationSites;
};

class TSheetLoader : public TCustomLoader {
public:
    explicit TSheetLoader(TSheetLayout Layout);

    void LoadDetail(const QString &FileName) override;

private:
    TSheetLayout FLayout;
};

// The first sheet of a workbook as the grid importer lays it out: grid row r and column c are
// the sheet's, row 0 is the empty header row; RowCount is the sheet's last used row + 1.
// A file that is no readable workbook raises the workbook reader's error.
Platform::TValueMatrix ReadGrid(const QString &FileName, int &RowCount);

// Sets the process-wide date separator "-", time separator "." and decimal separator ".".
void SetSeparators();

} // namespace Korimo::Loaders::BeeLine::RowRules
