#include "readers/beeline/csv_var_1.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/charscan.h"
#include "platform/regexpr/regexpr.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "readers/beeline/rowrules.h"
#include "readers/plainfields.h"

#include <array>
#include <charconv>
#include <limits>
#include <optional>

namespace Korimo::Loaders::BeeLine::CSV::var_1 {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;

namespace {

const QString TimeNotRecognised = QStringLiteral("Не удалось распознать время: !");

QString TwoDigits(const QString &s) {
    return s.size() == 1 ? QLatin1Char('0') + s : s;
}

// Text that is exactly h:m:s with one or two digits a part, the common form of the time and
// the duration: the parts in v and their digits as two characters each in two. Any other text
// takes the expression's road.
bool ShortClock(QStringView text, int (&v)[3], char16_t (&two)[6]) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    for (int part = 0; part < 3; ++part) {
        if (part > 0) {
            if (i >= n || text[i] != u':')
                return false;
            ++i;
        }
        const qsizetype from = i;
        while (i < n && i - from < 3 && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        const qsizetype digits = i - from;
        if (digits < 1 || digits > 2)
            return false;
        const char16_t d1 = text[from].unicode();
        const char16_t d2 = digits == 2 ? text[from + 1].unicode() : u'\0';
        two[2 * part] = digits == 2 ? d1 : u'0';
        two[2 * part + 1] = digits == 2 ? d2 : d1;
        v[part] = (two[2 * part] - u'0') * 10 + (two[2 * part + 1] - u'0');
    }
    return i == n;
}

// A date of 10 characters (day first) or a long date "Wed Jul 02 09:05:07 MSK 2014", and a
// time h:m:s, as the 14 characters yyyymmddhhnnss.
// The short form: a 10-character date (dd.mm.yyyy) and a short clock, as 14 characters in c;
// digits tells whether the date's eight characters are all ASCII digits.
bool ShortCallDateTime(QStringView DateView, QStringView TimeView, char16_t (&c)[14],
                       bool &digits) {
    int v[3];
    char16_t two[6];
    if (DateView.size() != 10 || !ShortClock(TimeView, v, two))
        return false;
    const int from[8] = {6, 7, 8, 9, 3, 4, 0, 1};
    digits = true;
    for (int k = 0; k < 8; ++k) {
        c[k] = DateView[from[k]].unicode();
        digits = digits && c[k] >= u'0' && c[k] <= u'9';
    }
    for (int k = 0; k < 6; ++k)
        c[8 + k] = two[k];
    return true;
}

// The letters of a long date's names: ASCII letters, at least one.
bool AsciiWord(QStringView t) {
    for (const QChar c : t)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    return !t.isEmpty();
}

// Exactly n ASCII digits.
bool AsciiDigits(QStringView t, qsizetype n) {
    if (t.size() != n)
        return false;
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// A long date "Www Mmm dd hh:nn:ss ZZZ yyyy" whose names are ASCII letters, one blank between
// its six parts: the month's name, the day and the year, as the long date's expression finds
// them in it.
bool LongDateParts(QStringView t, QStringView &Month, QStringView &Day, QStringView &Year) {
    QStringView parts[6];
    int count = 0;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= t.size(); ++i) {
        if (i < t.size() && t[i] != u' ')
            continue;
        if (count == 6)
            return false;
        parts[count++] = t.sliced(from, i - from);
        from = i + 1;
    }
    const QStringView c = parts[3];
    if (count != 6 || !AsciiWord(parts[0]) || !AsciiWord(parts[1]) || !AsciiDigits(parts[2], 2) ||
        c.size() != 8 || !AsciiDigits(c.sliced(0, 2), 2) || c[2] != u':' ||
        !AsciiDigits(c.sliced(3, 2), 2) || c[5] != u':' || !AsciiDigits(c.sliced(6, 2), 2) ||
        !AsciiWord(parts[4]) || !AsciiDigits(parts[5], 4))
        return false;
    Month = parts[1];
    Day = parts[2];
    Year = parts[5];
    return true;
}

} // namespace

QString CallDateTimeText(QStringView DateView, QStringView TimeView, bool Direct) {
    char16_t c[14];
    bool digits = false;
    if (Direct && ShortCallDateTime(DateView, TimeView, c, digits)) {
        QString result(reinterpret_cast<const QChar *>(c), 14);
        // Fourteen ASCII digits are always a 64-bit integer.
        qint64 value = 0;
        if (digits || Rtl::TryStrToInt64(result, value))
            return result;
    }
    const QString DateText = DateView.toString();
    const QString TimeText = TimeView.toString();
    QString date = DateText;
    QStringView month, day, year;
    if (date.size() != 10 && Direct && LongDateParts(DateView, month, day, year)) {
        date = day.toString() + QLatin1Char('.') + CommonMethods::StrToMonth(month.toString()) +
               QLatin1Char('.') + year.toString();
    } else if (date.size() != 10) {
        Platform::TRegExpr re(
            QStringLiteral("\\S+ (\\S+) (\\d{2}) \\d\\d:\\d\\d:\\d\\d \\S+ (\\d{4})"));
        if (!re.Exec(DateText))
            throw TxException::CreateFmt(
                QStringLiteral("\"%s\" неверная дата"), {Rtl::OutsideText(DateText)},
                {QStringLiteral("{3D115722-B92C-43AA-AE13-D69E9A346226}")});
        date = re.Match(2) + QLatin1Char('.') + CommonMethods::StrToMonth(re.Match(1)) +
               QLatin1Char('.') + re.Match(3);
    }
    // The clock's parts of two digits each: a short clock read at once, else by the expression.
    QString clock;
    int v[3];
    char16_t two[6];
    if (Direct && ShortClock(TimeView, v, two)) {
        clock = QString(reinterpret_cast<const QChar *>(two), 6);
    } else {
        Platform::TRegExpr time(QStringLiteral("(\\d+):(\\d+):(\\d+)"));
        if (!time.Exec(TimeText))
            throw TxException(TimeNotRecognised + Rtl::OutsideText(TimeText),
                              {QStringLiteral("{D7D691EC-8563-4820-872A-8CDA89339F60}")});
        clock = TwoDigits(time.Match(1)) + TwoDigits(time.Match(2)) + TwoDigits(time.Match(3));
    }
    const QString result = date.mid(6, 4) + date.mid(3, 2) + date.mid(0, 2) + clock;
    qint64 value = 0;
    if (!Rtl::TryStrToInt64(result, value))
        throw TxException::CreateFmt(QStringLiteral("\"%s\" неверная дата и время"),
                                     {Rtl::OutsideText(DateText + QLatin1Char(' ') + TimeText)},
                                     {QStringLiteral("{098053B1-A253-4E56-A48A-D45154BC4BDC}")});
    return result;
}

namespace {

// The call time of CallDateTimeText written into Into: a 10-character date and a short
// clock of digits in place, any other text as CallDateTimeText gives it.
void CallDateTime(QStringView DateView, QStringView TimeView, QString &Into) {
    char16_t c[14];
    bool digits = false;
    if (ShortCallDateTime(DateView, TimeView, c, digits) && digits) {
        SetText(Into, QStringView(c, 14));
        return;
    }
    Into = CallDateTimeText(DateView, TimeView);
}

// h:m:s in seconds.
quint32 ParseDuration(QStringView View) {
    int v[3];
    char16_t two[6];
    if (ShortClock(View, v, two))
        return quint32(v[0] * 3600 + v[1] * 60 + v[2]);
    const QString Text = View.toString();
    try {
        Platform::TRegExpr re(QStringLiteral("(\\d+):(\\d+):(\\d+)"));
        if (!re.Exec(Text))
            throw TxException(TimeNotRecognised + Rtl::OutsideText(Text),
                              {QStringLiteral("{330B6078-25E6-40D9-B4CA-1D9B87ACADAB}")});
        // Each part fits an int; their sum in seconds may not fit the stored 32 bits.
        const qint64 seconds = qint64(Rtl::StrToInt(re.Match(1))) * 3600 +
                               qint64(Rtl::StrToInt(re.Match(2))) * 60 + Rtl::StrToInt(re.Match(3));
        if (seconds > qint64(std::numeric_limits<quint32>::max()))
            throw TxException(TimeNotRecognised + Rtl::OutsideText(Text),
                              {QStringLiteral("{330B6078-25E6-40D9-B4CA-1D9B87ACADAB}")});
        return quint32(seconds);
    } catch (const std::exception &e) {
        throw TxException::CreateFmt(
            QStringLiteral("Неправильное значение длительности звонка: %s"),
            {Rtl::ExceptionMessage(e)}, {QStringLiteral("{564FF803-5CDC-4549-8B01-44BE3023C5CD}")},
            &e);
    }
}

// The direction the direction and service texts give, or none when the cost decides it.
const QString *WordDirection(QStringView DirectionText, const QString &Service) {
    if (DirectionText.compare(QStringLiteral("Входящие"), Qt::CaseInsensitive) == 0)
        return &CC::DIR_IN;
    if (DirectionText.compare(QStringLiteral("Исходящие"), Qt::CaseInsensitive) == 0)
        return &CC::DIR_OUT;
    if (Service.contains(QLatin1String("(up)")))
        return &CC::DIR_OUT;
    if (Service.contains(QLatin1String("(down)")))
        return &CC::DIR_IN;
    if (Service.contains(QLatin1String("[UP]")))
        return &CC::DIR_OUT;
    if (Service.contains(QLatin1String("[DOWN]")))
        return &CC::DIR_IN;
    return nullptr;
}

// A line that no word fixes is incoming at no cost and outgoing otherwise, the default of the
// other BeeLine direction tables.
const QString &CostDirection(QStringView CostText) {
    Rtl::Currency plain;
    if (PlainFields::Money(CostText, plain))
        return plain == Rtl::Currency() ? CC::DIR_IN : CC::DIR_OUT;
    QString cost = CostText.toString();
    cost.replace(QLatin1Char(','), QLatin1Char('.'));
    if (Rtl::StrToFloatDef(cost, 0) == 0)
        return CC::DIR_IN;
    return CC::DIR_OUT;
}

// The megabytes of a volume, "," read as ".".
double RoughMegabytes(QStringView Volume) {
    QString volume = Volume.toString();
    volume.replace(QLatin1Char(','), QLatin1Char('.'));
    return Rtl::StrToFloat(volume);
}

QString Zone(const QString &Text) {
    if (Text.contains(QStringLiteral("Междугородн")) ||
        Text.contains(QStringLiteral("Международн")))
        return CC::ZONE_MG;
    if (Text.contains(QStringLiteral("Роуминг")))
        return CC::ZONE_ROUM;
    return CC::ZONE_LOCAL;
}

// Text == View, compared in place.
bool Same(const QString &Text, QStringView View) {
    return Text.size() == View.size() &&
           SameChars(reinterpret_cast<const char16_t *>(Text.constData()), View.utf16(),
                     View.size());
}

// Both the digits' integer and the power of ten are exact doubles, so the quotient is the
// correctly rounded value from_chars gives.
} // namespace

bool Fraction(const char *c, qsizetype n, double &value) {
    static constexpr double Tens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (n == 0 || n > 15)
        return false;
    qint64 digits = 0;
    qsizetype point = -1;
    for (qsizetype k = 0; k < n; ++k) {
        if (c[k] == '.') {
            if (point >= 0 || k == 0 || k == n - 1)
                return false;
            point = k;
        } else if (c[k] >= '0' && c[k] <= '9') {
            digits = digits * 10 + (c[k] - '0');
        } else {
            return false;
        }
    }
    value = double(digits) / Tens[point < 0 ? 0 : n - 1 - point];
    return true;
}

namespace {

// The megabytes of a volume: digits with one "," or "." among them or none read at once as
// the text with "," put as "." reads with the decimal point "."; any other text that way.
double Megabytes(QStringView Volume) {
    char c[64];
    qsizetype n = 0;
    bool digits = false, point = false;
    for (const QChar ch : Volume) {
        const char16_t u = ch.unicode();
        const bool separator = u == u',' || u == u'.';
        if (n == qsizetype(sizeof c) || ((u < u'0' || u > u'9') && (point || !separator)))
            return RoughMegabytes(Volume);
        digits = digits || !separator;
        point = point || separator;
        c[n++] = u == u',' ? '.' : char(u);
    }
    double value = 0;
    if (Fraction(c, n, value))
        return Rtl::FormatSettings().DecimalSeparator != QLatin1Char('.') ? RoughMegabytes(Volume)
                                                                          : value;
    const auto read = std::from_chars(c, c + n, value);
    if (!digits || Rtl::FormatSettings().DecimalSeparator != QLatin1Char('.') ||
        read.ec != std::errc() || read.ptr != c + n)
        return RoughMegabytes(Volume);
    return value;
}

// What a direction text and a service text give: the service and the direction of its words.
struct TService {
    QString DirectionText, Service;
    const QString *Direction = nullptr; // none: the cost decides
};

// What a kind text gives: the service kind and the zone.
struct TKind {
    QString Text, ServicePrep, Zone;
    bool Internet = false; // ServicePrep is CC::SP_INTERNET
};

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("БиЛайн: CSV (вариант 1)"), QStringLiteral("09.07.2014"),
                  QString(), QStringLiteral("*.csv"), QStringLiteral("*.csv|*.csv|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    Load(FileName, nullptr);
}

void TLoader::LoadLines(const QString &FileName, RowRules::TFileLines &Lines) {
    Load(FileName, &Lines);
}

void TLoader::Load(const QString &FileName, RowRules::TFileLines *Opened) {
    RowRules::SetSeparators();
    qsizetype i = 0;
    try {
        std::optional<RowRules::TFileLines> opened;
        RowRules::TFileLines &lines = RowRules::OpenLines(FileName, Opened, opened);
        const qsizetype count = lines.Count();
        QString line;
        lines.Next(line); // the header
        TCallRec &rec = CallRec();
        // Calls mostly repeat their phone, services, kinds and regions: each is made once.
        QString phone;
        PlainFields::TMemo<TService> services;
        PlainFields::TMemo<TKind> kinds;
        PlainFields::TMemo<QString> zones;
        // The fields of a line; each split sets all of them.
        std::array<QStringView, 16> f;
        // LinePercent(i, count), worked out again only when i reaches the first line of the
        // next whole percent (percentNext).
        int percent = 0;
        qsizetype percentNext = 0;
        for (i = 1; i < count && IsProcessing() && lines.Next(line); ++i) {
            // The fields as SplitFields cuts them, viewed in the line; a missing 16th is empty.
            const qsizetype fields = RowRules::SplitFieldViews(line, f.data(), 16);
            if (fields < 15 || fields > 16)
                throw TxException(
                    QStringLiteral("Каждая строка вызова должна содержать 15 или 28 или 29 полей!"),
                    {QStringLiteral("{6B31B876-7085-4F52-A254-D68B296D50AB}")});
            // The texts set for every call keep their room from call to call.
            rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                         &TCallRec::AbonentPrep, &TCallRec::Service, &TCallRec::Direction,
                         &TCallRec::ZonePC, &TCallRec::ServicePrep, &TCallRec::local_MG_roum>();
            if (phone.isEmpty() || !Same(phone, f[2]))
                phone = f[2].toString();
            SetText(rec.PhoneNum, phone);
            CallDateTime(f[3], f[4], rec.CallDateTime);
            SetText(rec.Abonent, !Same(phone, f[9]) ? f[9] : f[8]);
            SetText(rec.AbonentPrep, QStringView(rec.Abonent));
            const TService &service = services.Get(
                [&](const TService &s) {
                    return Same(s.Service, f[11]) && Same(s.DirectionText, f[10]);
                },
                [&] {
                    TService s;
                    s.DirectionText = f[10].toString();
                    s.Service = f[11].toString();
                    s.Direction = WordDirection(f[10], s.Service);
                    return s;
                });
            SetText(rec.Service, service.Service);
            SetText(rec.Direction, service.Direction ? *service.Direction : CostDirection(f[7]));
            const QString &zone = zones.Get(
                [&](const QString &z) { return Same(z, f[15]) && z.isNull() == f[15].isNull(); },
                [&] { return f[15].toString(); });
            SetText(rec.ZonePC, zone);
            const TKind &kind = kinds.Get([&](const TKind &k) { return Same(k.Text, f[12]); },
                                          [&] {
                                              TKind k;
                                              k.Text = f[12].toString();
                                              k.ServicePrep = RowRules::ServiceKindA(k.Text);
                                              k.Internet = k.ServicePrep == CC::SP_INTERNET;
                                              k.Zone = Zone(k.Text);
                                              return k;
                                          });
            SetText(rec.ServicePrep, kind.ServicePrep);
            rec.Cost = PlainFields::Cost(f[7]);
            SetText(rec.local_MG_roum, kind.Zone);
            if (!kind.Internet) {
                rec.Duration = ParseDuration(f[5]);
            } else {
                // Megabytes to bytes; a negative volume or one past the 32 bits a record
                // stores is refused.
                const double bytes = Megabytes(f[14]) * 1024 * 1024;
                if (!(bytes < 4294967296.0 && bytes >= 0))
                    throw Rtl::EConvertError(
                        QStringLiteral("Неправильное значение объёма трафика: ") +
                        Rtl::OutsideText(f[14].toString()));
                rec.Duration = quint32(qint64(bytes));
            }
            if (i >= percentNext) {
                percent = LinePercent(i, count);
                percentNext = (qint64(percent) * count + 99) / 100;
            }
            LoadCallBack(&rec, percent);
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::BeeLine::CSV::var_1
