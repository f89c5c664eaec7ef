/*
 * Turns the texts of call rows into record fields, for text lines and for Excel sheets. Text
 * loaders take lines from TFileLines, cut them at ";" and pass ten views to FillTenFieldCall,
 * which sets the record's fields in an order that matters, since later ones read earlier ones.
 * TSheetLoader walks a grid instead, with a layout that says which column holds what. Both roads
 * share the date, duration and service rules below; the ten-field road adds quick reads for plain
 * digits and falls back to the shared parsers, so errors come from one place.
 */
#include "readers/beeline/rowrules.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/charscan.h"
#include "import/separators.h"
#include "import/textlines.h"
#include "platform/excel/excelreader.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"

#include <QFileInfo>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Korimo::Loaders::BeeLine::RowRules {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;

namespace {

const QString DurationMessage = QStringLiteral("Направильный формат длительности звонка: %s");

// Pascal's Copy: characters from the 1-based position, fewer at the end of the text.
QString Copy(const QString &s, int from, int count) {
    return s.mid(from - 1, count);
}

// Direction is a reference, so an entry needs a string that outlives the table.
struct Word {
    const char16_t *Text;
    const QString &Direction;
};

// The order of the table decides, not the place in the text: the first entry found anywhere in s
// wins. The words are lower-case, so s must be too. A text with none of them counts as outgoing.
QString FirstDirectionOfLower(const QString &s, std::initializer_list<Word> Table) {
    for (const Word &w : Table)
        if (s.contains(QStringView(w.Text)))
            return w.Direction;
    return CC::DIR_OUT;
}

QString FirstDirection(const QString &Service, std::initializer_list<Word> Table) {
    return FirstDirectionOfLower(Service.toLower(), Table);
}

// The long words stand before the short ones on purpose: "исходящий вход" meets "исходя" first and
// is outgoing, while with "вх" in front it would be incoming.
const std::initializer_list<Word> DirectionTableA = {
    {u"передача", CC::DIR_OUT}, {u"исходя", CC::DIR_OUT}, {u"входящ", CC::DIR_IN},
    {u"прием", CC::DIR_IN},     {u"вх", CC::DIR_IN},      {u"исх", CC::DIR_OUT},
    {u"(up)", CC::DIR_OUT},     {u"(down)", CC::DIR_IN}};

const QString Intercity = QStringLiteral("междугород");

// Service-kind table A over a lower-case text.
QString ServiceKindOfLower(const QString &s) {
    // Tested first, so a text with both "gprs" and "sms" is internet here; ServiceKindB decides
    // the same text the other way.
    if (s.contains(QLatin1String("gprs")))
        return CC::SP_INTERNET;
    if (s.contains(QLatin1String("sms")) || s.contains(QLatin1String("mms")))
        return CC::SP_SMS;
    if (s.contains(QStringLiteral("звон")))
        return CC::SP_CALL;
    return CC::SP_OTHER;
}

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

// A final ";" closes the last field and opens no new one: "a;b;" gives 2 fields, "a;b" also 2,
// "a;;" gives "a" and an empty one, and an empty line gives none.
QStringList SplitFields(const QString &Line) {
    QStringList fields = Line.split(QLatin1Char(';'));
    if (Line.isEmpty() || Line.endsWith(QLatin1Char(';')))
        fields.removeLast();
    return fields;
}

// Returns the full number of fields even above most, though only the first most are stored, so a
// caller with room for 10 still sees 11 and can refuse the line. The views are valid only as long
// as the text behind Line.
qsizetype SplitFieldViews(QStringView Line, QStringView *f, qsizetype most) {
    const char16_t *p = Line.utf16();
    const qsizetype n = Line.size();
    qsizetype count = 0, from = 0;
    // A field ends at each ";"; a present field, empty or not, views the line.
    const auto cut = [&](qsizetype at) {
        if (count < most)
            f[count] = QStringView(p + from, at - from);
        ++count;
        from = at + 1;
    };
    qsizetype i = 0;
#ifdef __SSE2__
    // The ";" of eight characters at a time, in one pass over the line.
    const __m128i semicolon = _mm_set1_epi16(short(u';'));
    // Runs only while eight whole characters remain, so the load never reads past the line; the
    // loop after it takes the rest.
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(v, semicolon)));
        while (mask != 0) {
            // The mask has two bits for each 16-bit character: a ";" at place 3 of the block sets
            // bits 6 and 7, the lowest set bit is 6, and 6 / 2 gives 3 again.
            cut(i + qsizetype(__builtin_ctz(mask)) / 2);
            mask &= mask - 1; // the two bits of one character
            mask &= mask - 1;
        }
    }
#endif
    for (; i < n; ++i)
        if (p[i] == u';')
            cut(i);
    if (from < n) // a final ";" gives no field, an empty line none
        cut(n);
    // Fields the line lacks become null views, so none is left pointing into an earlier line.
    for (qsizetype k = count; k < most; ++k)
        f[k] = QStringView();
    return count;
}

// Drops the first and last character whatever they are, without checking for quotes; a text under
// two characters gives a null string.
QString Unquote(const QString &Text) {
    return Text.size() < 2 ? QString() : Text.mid(1, Text.size() - 2);
}

// Only the length and the 14 places taken are checked, not the separators or the calendar:
// "02.07.2014 09:05:07" and "02/07/2014 09:05:07" both give "20140702090507".
QString ParseCallDateTime19(const QString &Text, const TDateTimeSites &Sites) {
    if (Text.size() != 19)
        throw TxException::CreateFmt(Sites.Message, {Rtl::OutsideText(Text)}, {Sites.LengthGuid});
    // Digits in every place taken are the result as they stand; other texts are read below.
    static constexpr int From[14] = {6, 7, 8, 9, 3, 4, 0, 1, 11, 12, 14, 15, 17, 18};
    char16_t r[14];
    bool digits = true;
    for (int k = 0; k < 14; ++k) {
        r[k] = Text[From[k]].unicode();
        digits = digits && IsDigit(QChar(r[k]));
    }
    if (digits)
        return QString(reinterpret_cast<const QChar *>(r), 14);
    const QString result = Copy(Text, 7, 4) + Copy(Text, 4, 2) + Copy(Text, 1, 2) +
                           Copy(Text, 12, 2) + Copy(Text, 15, 2) + Copy(Text, 18, 2);
    // The number itself is not used; the conversion only decides whether the 14 characters are
    // accepted as they stand.
    qint64 value = 0;
    if (!Rtl::TryStrToInt64(result, value))
        throw TxException::CreateFmt(Sites.Message, {Rtl::OutsideText(Text)}, {Sites.IntegerGuid});
    return result;
}

quint32 ParseDuration8(const QString &Duration, const QString &Volume, const QString &ServicePrep,
                       const TDurationSites &Sites) {
    if (ServicePrep == CC::SP_INTERNET)
        return quint32((CommonMethods::MyStrToFloat(Volume) * qint64(1024 * 1024)).Trunc());
    if (Duration.isEmpty())
        return 0;
    if (Duration.size() != 8)
        throw TxException::CreateFmt(DurationMessage, {Rtl::OutsideText(Duration)},
                                     {Sites.LengthGuid});
    int h = 0, m = 0, s = 0;
    if (!Rtl::TryStrToInt(Copy(Duration, 1, 2), h) || !Rtl::TryStrToInt(Copy(Duration, 4, 2), m) ||
        !Rtl::TryStrToInt(Copy(Duration, 7, 2), s))
        throw TxException::CreateFmt(DurationMessage, {Rtl::OutsideText(Duration)},
                                     {Sites.NumberGuid});
    return quint32(h * 3600 + m * 60 + s);
}

QString ServiceKindA(const QString &Service) {
    return ServiceKindOfLower(Service.toLower());
}

// Unlike table A, a text that names no known kind is a call, and only an empty one is "other". The
// message words are tested before "gprs".
QString ServiceKindB(const QString &Service) {
    const QString s = Service.toLower();
    if (s.contains(QLatin1String("sms")) || s.contains(QLatin1String("mms")))
        return CC::SP_SMS;
    if (s.contains(QLatin1String("gprs")))
        return CC::SP_INTERNET;
    return s.isEmpty() ? CC::SP_OTHER : CC::SP_CALL;
}

QString DirectionA(const QString &Service) {
    return FirstDirection(Service, DirectionTableA);
}

// The short words need a point or slash after them here, so a bare "вх" inside another word does
// not decide the direction.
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
    return Text.toLower().contains(Intercity) ? CC::ZONE_MG : CC::ZONE_LOCAL;
}

// Three points mark an IP address, which is kept whole; "71234567890" is cut to "1234567890", and
// a shorter text stays as it is.
QString IpOrLast10(const QString &Abonent) {
    if (CommonMethods::CharCount(Abonent, QLatin1Char('.')) == 3)
        return Abonent;
    return Abonent.right(10);
}

namespace {

// Date and time as the 19-character text "dd.mm.yyyy hh:mm:ss" would give them, written into
// Into: all digits where the 14 are taken read at once; any other text goes through
// ParseCallDateTime19.
void TenFieldDateTime(QStringView Date, QStringView Time, const TDateTimeSites &Sites,
                      QString &Into) {
    // The sum of the lengths is what counts, so the joined text fills t exactly; it need not be
    // split 10 and 8.
    if (Date.size() + 1 + Time.size() == 19) {
        char16_t t[19];
        for (qsizetype k = 0; k < Date.size(); ++k)
            t[k] = Date[k].unicode();
        t[Date.size()] = u' ';
        for (qsizetype k = 0; k < Time.size(); ++k)
            t[Date.size() + 1 + k] = Time[k].unicode();
        static constexpr int From[14] = {6, 7, 8, 9, 3, 4, 0, 1, 11, 12, 14, 15, 17, 18};
        char16_t r[14];
        bool digits = true;
        for (int k = 0; k < 14; ++k) {
            r[k] = t[From[k]];
            digits = digits && IsDigit(QChar(r[k]));
        }
        if (digits) {
            Korimo::Types::SetText(Into, QStringView(r, 14));
            return;
        }
    }
    QString text;
    text.reserve(Date.size() + 1 + Time.size());
    text.append(Date).append(QLatin1Char(' ')).append(Time);
    Into = ParseCallDateTime19(text, Sites);
}

// IpOrLast10 as a view of Abonent.
QStringView IpOrLast10View(QStringView Abonent) {
    // The result points into Abonent, which must stay unchanged while the view is in use.
    return Abonent.count(u'.') == 3 ? Abonent : Abonent.right(10);
}

// The common duration hh:mm:ss of digits read at once; any other text goes through
// ParseDuration8.
quint32 TenFieldDuration(QStringView Duration, QStringView Volume, const QString &ServicePrep,
                         const TDurationSites &Sites) {
    // Internet calls skip the quick read, as their value comes from Volume in ParseDuration8.
    if (ServicePrep != CC::SP_INTERNET) {
        if (Duration.isEmpty())
            return 0;
        if (Duration.size() == 8 && IsDigit(Duration[0]) && IsDigit(Duration[1]) &&
            IsDigit(Duration[3]) && IsDigit(Duration[4]) && IsDigit(Duration[6]) &&
            IsDigit(Duration[7])) {
            const auto two = [&](int k) {
                return (Duration[k].unicode() - u'0') * 10 + (Duration[k + 1].unicode() - u'0');
            };
            return quint32(two(0) * 3600 + two(3) * 60 + two(6));
        }
    }
    return ParseDuration8(Duration.toString(), Volume.toString(), ServicePrep, Sites);
}

} // namespace

// Expects ten views without quotes. The order of the steps matters: AbonentPrep is made from
// Abonent, and the duration depends on ServicePrep.
void FillTenFieldCall(Korimo::Types::TCallRec &Rec, const QString &Own, const QStringView *f,
                      const TDateTimeSites &DateTimeSites, const TDurationSites &DurationSites,
                      TTenFieldServices &Services) {
    using Korimo::Types::SetText;
    SetText(Rec.PhoneNum, Own);
    // The other party is field 3 unless that is the own number, then field 2; when both are the
    // own number, it is the own number.
    SetText(Rec.Abonent, f[3] != Own ? f[3] : f[2]);
    SetText(Rec.AbonentPrep, IpOrLast10View(Rec.Abonent));
    TenFieldDateTime(f[0], f[1], DateTimeSites, Rec.CallDateTime);
    const QStringView name = f[5], description = f[4];
    const TTenFieldService &kind = Services.Get(
        [&](const TTenFieldService &k) {
            const QStringView s(k.Service);
            // The size of the name is part of the key because the zone is judged by the name
            // alone: "a b" with "c" and "a" with "b c" both join to "a b c" but must be kept
            // apart.
            return k.ServiceSize == name.size() &&
                   s.size() == name.size() + 1 + description.size() && s.startsWith(name) &&
                   s.endsWith(description);
        },
        [&] {
            TTenFieldService k;
            k.Service.reserve(name.size() + 1 + description.size());
            k.Service.append(name).append(QLatin1Char(' ')).append(description);
            k.ServiceSize = name.size();
            // One lower-case copy serves the kind, direction and zone tables; the zone reads
            // the copy's first part when lowering kept every character one character.
            const QString lower = k.Service.toLower();
            k.ServicePrep = ServiceKindOfLower(lower);
            k.Direction = FirstDirectionOfLower(lower, DirectionTableA);
            k.Intercity = lower.size() == k.Service.size()
                              ? QStringView(lower).left(name.size()).contains(Intercity)
                              : name.toString().toLower().contains(Intercity);
            return k;
        });
    SetText(Rec.Service, kind.Service);
    SetText(Rec.ServicePrep, kind.ServicePrep);
    SetText(Rec.Direction, kind.Direction);
    Rec.Duration = TenFieldDuration(f[7], f[8], Rec.ServicePrep, DurationSites);
    Rec.Cost = PlainFields::Cost(f[6]);
    SetText(Rec.local_MG_roum, kind.Intercity ? CC::ZONE_MG : CC::ZONE_LOCAL);
}

// FOrder records each candidate once, at its first appearance, so that OwnNumber can settle ties
// by it.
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
        // Strictly greater, so the candidate met first wins a tie: after A, B, B, A both have 2
        // and A is returned. With nothing counted the result is a null string.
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

// Defined here, where TTextLines is a complete type, as std::unique_ptr needs to delete it.
TFileLines::~TFileLines() = default;

qsizetype TFileLines::Count() const {
    return FText->Count();
}

// Returns false at the end and leaves Line as it was. A successful call replaces the text of Line,
// so views taken into it before must no longer be used.
bool TFileLines::Next(QString &Line) {
    QByteArrayView bytes;
    if (!FText->Next(bytes))
        return false;
    if (bytes.isEmpty() || FText->Encoding() != Platform::TextEncoding::Windows1251) {
        Line = FText->Decode(bytes);
        return true;
    }
    FText->Decode(bytes, Line); // into the buffer the last line left
    return true;
}

void TFileLines::Rewind() {
    FText->Rewind();
}

TFileLines &OpenLines(const QString &FileName, TFileLines *Opened, std::optional<TFileLines> &Own) {
    TFileLines &lines = Opened ? *Opened : Own.emplace(FileName);
    lines.Rewind();
    return lines;
}

// The layout is moved into FLayout before the body runs, so the name must be read from FLayout and
// not from the parameter.
TSheetLoader::TSheetLoader(TSheetLayout Layout) : FLayout(std::move(Layout)) {
    SetLoaderInfo(FLayout.Name, QStringLiteral("09.07.2014"), QString(), QStringLiteral("*.xls"),
                  QStringLiteral("*.xls|*.xls|*.*|*.*"));
}

// Each accepted row goes through the shared rules into the one record. In the layout, column 0 for
// OtherElse, ServiceTail or Volume means the sheet has no such column.
void TSheetLoader::LoadDetail(const QString &FileName) {
    const TSheetLayout &c = FLayout;
    int i = 0;
    try {
        SetSeparators();
        // The own number comes from the file's name without its last extension: "71234567890.xls"
        // gives "71234567890".
        const QString phone = QFileInfo(FileName).completeBaseName();
        int rowCount = 0;
        const Platform::TValueMatrix m = ReadGrid(FileName, rowCount);
        Korimo::Types::TCallRec &rec = CallRec();
        for (i = 0; i < rowCount && IsProcessing(); ++i) {
            // Only a row with ten characters in column 1, the length of a date dd.mm.yyyy, is
            // taken as a call. Its time must then have eight characters, or ParseCallDateTime19
            // raises and the load ends.
            if (m.Text(i, 1).size() != 10)
                continue;
            rec.Clear();
            rec.PhoneNum = phone;
            rec.CallDateTime = ParseCallDateTime19(m.Text(i, 1) + QLatin1Char(' ') + m.Text(i, 2),
                                                   c.DateTimeSites);
            const QString other = m.Text(i, c.Other);
            rec.Abonent = c.OtherElse == 0 || !other.isEmpty() ? other : m.Text(i, c.OtherElse);
            rec.AbonentPrep = IpOrLast10(rec.Abonent);
            rec.Service = c.ServiceTail == 0
                              ? m.Text(i, c.Service)
                              : m.Text(i, c.Service) + QLatin1Char(' ') + m.Text(i, c.ServiceTail);
            // Kind and direction are read from the joined service text, so the tail column can
            // decide them too.
            rec.ServicePrep = ServiceKindB(rec.Service);
            rec.Direction = DirectionB(rec.Service);
            // Without a volume column the kind is passed as a call, so an internet row still has
            // its duration read as a time instead of a volume from an empty text.
            rec.Duration =
                c.Volume == 0
                    ? ParseDuration8(m.Text(i, c.Duration), QString(), CC::SP_CALL, c.DurationSites)
                    : ParseDuration8(m.Text(i, c.Duration), m.Text(i, c.Volume), rec.ServicePrep,
                                     c.DurationSites);
            rec.Cost = CommonMethods::MyStrToFloat(m.Text(i, c.Cost));
            rec.local_MG_roum = ZoneA(m.Text(i, c.Zone));
            LoadCallBack(&rec, LinePercent(i, rowCount));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, i, e);
    }
}

Platform::TValueMatrix ReadGrid(const QString &FileName, int &RowCount) {
    const Platform::TExcelReader reader(FileName);
    const Platform::TSheetData sheet = reader.ReadSheet(1);
    // LastRow is an index, so one is added to make a count: a LastRow of 41 gives 42, and a loop
    // below RowCount still reaches row 41.
    RowCount = sheet.LastRow + 1;
    return sheet.Matrix();
}

void SetSeparators() {
    // The qualified name is needed: this function hides the outer one of the same name, and a
    // plain call would find only the version without parameters.
    Korimo::Loaders::SetSeparators('-', '.', '.');
}

} // namespace Korimo::Loaders::BeeLine::RowRules
