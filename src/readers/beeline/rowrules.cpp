#include "readers/beeline/rowrules.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/textlines.h"
#include "platform/excel/excelreader.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"

namespace Korimo::Loaders::BeeLine::RowRules {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;

namespace {

const QString DurationMessage = QStringLiteral("Направильный формат длительности звонка: %s");

// Delphi's Copy: characters from the 1-based position, fewer at the end of the text.
QString Copy(const QString &s, int from, int count) {
    return s.mid(from - 1, count);
}

struct Word {
    const char16_t *Text;
    const QString &Direction;
};

QString FirstDirection(const QString &Service, std::initializer_list<Word> Table) {
    const QString s = Service.toLower();
    for (const Word &w : Table)
        if (s.contains(QStringView(w.Text)))
            return w.Direction;
    return CC::DIR_OUT;
}

} // namespace

QStringList SplitFields(const QString &Line) {
    QStringList fields = Line.split(QLatin1Char(';'));
    if (Line.isEmpty() || Line.endsWith(QLatin1Char(';')))
        fields.removeLast();
    return fields;
}

qsizetype SplitFieldViews(QStringView Line, QStringView *f, qsizetype most) {
    for (qsizetype k = 0; k < most; ++k)
        f[k] = QStringView();
    if (Line.isEmpty())
        return 0;
    qsizetype count = 0, from = 0;
    const qsizetype n = Line.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && Line[i] != u';')
            continue;
        if (i == n && from == n) // a final ";" gives no field
            break;
        if (count < most)
            f[count] = Line.mid(from, i - from);
        ++count;
        from = i + 1;
    }
    return count;
}

QString Unquote(const QString &Text) {
    return Text.size() < 2 ? QString() : Text.mid(1, Text.size() - 2);
}

QString ParseCallDateTime19(const QString &Text, const TDateTimeSites &Sites) {
    if (Text.size() != 19)
        throw TxException::CreateFmt(Sites.Message, {Text}, {Sites.LengthGuid});
    const QString result = Copy(Text, 7, 4) + Copy(Text, 4, 2) + Copy(Text, 1, 2) +
                           Copy(Text, 12, 2) + Copy(Text, 15, 2) + Copy(Text, 18, 2);
    qint64 value = 0;
    if (!Rtl::TryStrToInt64(result, value))
        throw TxException::CreateFmt(Sites.Message, {Text}, {Sites.IntegerGuid});
    return result;
}

quint32 ParseDuration8(const QString &Duration, const QString &Volume, const QString &ServicePrep,
                       const TDurationSites &Sites) {
    if (ServicePrep == CC::SP_INTERNET)
        return quint32((CommonMethods::MyStrToFloat(Volume) * qint64(1024 * 1024)).Trunc());
    if (Duration.isEmpty())
        return 0;
    if (Duration.size() != 8)
        throw TxException::CreateFmt(DurationMessage, {Duration}, {Sites.LengthGuid});
    int h = 0, m = 0, s = 0;
    if (!Rtl::TryStrToInt(Copy(Duration, 1, 2), h) || !Rtl::TryStrToInt(Copy(Duration, 4, 2), m) ||
        !Rtl::TryStrToInt(Copy(Duration, 7, 2), s))
        throw TxException::CreateFmt(DurationMessage, {Duration}, {Sites.NumberGuid});
    return quint32(h * 3600 + m * 60 + s);
}

QString ServiceKindA(const QString &Service) {
    const QString s = Service.toLower();
    if (s.contains(QLatin1String("gprs")))
        return CC::SP_INTERNET;
    if (s.contains(QLatin1String("sms")) || s.contains(QLatin1String("mms")))
        return CC::SP_SMS;
    if (s.contains(QStringLiteral("звон")))
        return CC::SP_CALL;
    return CC::SP_OTHER;
}

QString ServiceKindB(const QString &Service) {
    const QString s = Service.toLower();
    if (s.contains(QLatin1String("sms")) || s.contains(QLatin1String("mms")))
        return CC::SP_SMS;
    if (s.contains(QLatin1String("gprs")))
        return CC::SP_INTERNET;
    return s.isEmpty() ? CC::SP_OTHER : CC::SP_CALL;
}

QString DirectionA(const QString &Service) {
    return FirstDirection(Service, {{u"передача", CC::DIR_OUT},
                                    {u"исходя", CC::DIR_OUT},
                                    {u"входящ", CC::DIR_IN},
                                    {u"прием", CC::DIR_IN},
                                    {u"вх", CC::DIR_IN},
                                    {u"исх", CC::DIR_OUT},
                                    {u"(up)", CC::DIR_OUT},
                                    {u"(down)", CC::DIR_IN}});
}

QString DirectionB(const QString &Service) {
    return FirstDirection(Service, {{u"передача", CC::DIR_OUT},
                                    {u"исходя", CC::DIR_OUT},
                                    {u"входящ", CC::DIR_IN},
                                    {u"прием", CC::DIR_IN},
                                    {u"вх.", CC::DIR_IN},
                                    {u"исх.", CC::DIR_OUT},
                                    {u"вх/", CC::DIR_IN},
                                    {u"исх/", CC::DIR_OUT},
                                    {u"(up)", CC::DIR_OUT},
                                    {u"(down)", CC::DIR_IN}});
}

QString ZoneA(const QString &Text) {
    return Text.toLower().contains(QStringLiteral("междугород")) ? CC::ZONE_MG : CC::ZONE_LOCAL;
}

QString IpOrLast10(const QString &Abonent) {
    if (CommonMethods::CharCount(Abonent, QLatin1Char('.')) == 3)
        return Abonent;
    return Abonent.right(10);
}

void FillTenFieldCall(Korimo::Types::TCallRec &Rec, const QString &Own, const QString *f,
                      const TDateTimeSites &DateTimeSites, const TDurationSites &DurationSites) {
    Rec.PhoneNum = Own;
    Rec.Abonent = f[3] != Own ? f[3] : f[2];
    Rec.AbonentPrep = IpOrLast10(Rec.Abonent);
    Rec.CallDateTime = ParseCallDateTime19(f[0] + QLatin1Char(' ') + f[1], DateTimeSites);
    Rec.Service = f[5] + QLatin1Char(' ') + f[4];
    Rec.ServicePrep = ServiceKindA(Rec.Service);
    Rec.Direction = DirectionA(Rec.Service);
    Rec.Duration = ParseDuration8(f[7], f[8], Rec.ServicePrep, DurationSites);
    Rec.Cost = CommonMethods::MyStrToFloat(f[6]);
    Rec.local_MG_roum = ZoneA(f[5]);
}

void TOwnNumberCounter::Add(const QString &Candidate) {
    auto it = FCounts.find(Candidate);
    if (it == FCounts.end()) {
        FCounts.insert(Candidate, 1);
        FOrder.append(Candidate);
    } else {
        ++it.value();
    }
}

QString TOwnNumberCounter::OwnNumber() const {
    QString best;
    int bestCount = 0;
    for (const QString &c : FOrder) {
        const int n = FCounts.value(c);
        if (n > bestCount) {
            best = c;
            bestCount = n;
        }
    }
    return best;
}

bool ContainsNoCase(const QString &Text, const QString &Part) {
    return Text.toLower().contains(Part.toLower());
}

TFileLines::TFileLines(const QString &FileName) : FText(std::make_unique<TTextLines>()) {
    FText->LoadFromFile(FileName, false);
}

TFileLines::~TFileLines() = default;

qsizetype TFileLines::Count() const {
    return FText->Count();
}

bool TFileLines::Next(QString &Line) {
    QByteArrayView bytes;
    if (!FText->Next(bytes))
        return false;
    Line = FText->Decode(bytes);
    return true;
}

void TFileLines::Rewind() {
    FText->Rewind();
}

Platform::TValueMatrix ReadGrid(const QString &FileName, int &RowCount) {
    const Platform::TExcelReader reader(FileName);
    const Platform::TSheetData sheet = reader.ReadSheet(1);
    RowCount = sheet.LastRow + 1;
    return sheet.Matrix();
}

void SetSeparators() {
    Rtl::TFormatSettings &fs = Rtl::FormatSettings();
    fs.DateSeparator = QLatin1Char('-');
    fs.TimeSeparator = QLatin1Char('.');
    fs.DecimalSeparator = QLatin1Char('.');
}

} // namespace Korimo::Loaders::BeeLine::RowRules
