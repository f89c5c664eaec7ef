#include "readers/skylink/ural_txt.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/simpleexpr.h"
#include "import/textlines.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "readers/plainfields.h"

#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Korimo::Loaders::Skylink::Ural_TXT {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;

namespace {

const QString CallLine =
    QStringLiteral("(.*?)\\t(.*?)\\t(.*?)\\t(.*?)\\t(.*?)\\t(.*?)\\t(.*?)\\t(.*?)"
                   "\\t(.*?)$");

// dd?mm?yyyy hh?nn?ss
const PlainFields::TCallTimeLayout CallTime{
    19, 6, 3, 0, 11, 14, 17, QStringLiteral("\"%s\" неверная дата и время")};

// The call time into the room of Out: pieces of digits in place at once, anything else as
// PlainFields::CallTimeAt answers or refuses it.
void CallTimeInto(QStringView Text, QString &Out) {
    if (Text.size() == CallTime.Length) {
        const qsizetype at[6] = {CallTime.Year, CallTime.Month,  CallTime.Day,
                                 CallTime.Hour, CallTime.Minute, CallTime.Second};
        char16_t t[14];
        bool digits = true;
        for (int k = 0, o = 0; k < 6; ++k)
            for (qsizetype j = 0; j < (k == 0 ? 4 : 2); ++j, ++o) {
                t[o] = Text[at[k] + j].unicode();
                digits = digits && t[o] >= u'0' && t[o] <= u'9';
            }
        if (digits) {
            SetText(Out, QStringView(t, 14));
            return;
        }
    }
    Out = PlainFields::CallTimeAt(Text, CallTime,
                                  QStringLiteral("{2E9C7A14-5B3D-4F80-9D6A-B1E48C3F7025}"),
                                  QStringLiteral("{9F4B2D68-E1A7-4C35-8B92-0D6C5E3A1F74}"));
}

// Where the volume unit begins in the lowered quantity text, -1 when it names none.
qsizetype VolumeUnitAt(QStringView Lower) {
    for (qsizetype k = 0; k + 1 < Lower.size(); ++k) {
        const char16_t c = Lower[k].unicode(), d = Lower[k + 1].unicode();
        if ((c == u'к' && d == u'б') || (c == u'k' && d == u'b'))
            return k;
    }
    return -1;
}

// Lower is set to the lowered quantity when it is looked at for a unit.
const QString &ServiceToServicePrep(QStringView Quantity, QString &Lower) {
    // Only a text holding a "б"/"Б" or "b"/"B" can name a unit; most are plain numbers.
    bool letter = false;
    for (const QChar c : Quantity)
        letter = letter || c.unicode() > 0x39;
    if (letter && VolumeUnitAt(Lower = Quantity.toString().toLower()) >= 0)
        return CC::SP_INTERNET;
    return Quantity.size() == 1 && Quantity[0] == u'1' ? CC::SP_SMS : CC::SP_CALL;
}

const QString &StrToDirection(QStringView Text) {
    if (Text.size() == 1 && Text[0] == u'I')
        return CC::DIR_IN;
    if (Text.size() == 1 && Text[0] == u'O')
        return CC::DIR_OUT;
    throw TxException(QStringLiteral("Не удалось определить направление вызова StrToDirection: ") +
                          Rtl::OutsideText(Text),
                      {QStringLiteral("{6A1E5C93-D28B-4F47-A3E0-7B95C2D4E816}")});
}

// Kilobytes before the unit, "," read as ".", in bytes; Lower is the text lowered. The
// number is read with the decimal point "." whatever the process-wide separator is.
quint32 ParseTrafficVolume(QStringView Text, const QString &Lower) {
    static const Rtl::TFormatSettings point = [] {
        Rtl::TFormatSettings f;
        f.DecimalSeparator = QLatin1Char('.');
        return f;
    }();
    const QString &lower = Lower;
    const QString number =
        lower.left(VolumeUnitAt(lower)).replace(QLatin1Char(','), QLatin1Char('.'));
    double kb = 0;
    if (!Rtl::TryStrToFloat(number, kb, point) || !(kb >= 0) || kb * 1024 >= 4294967296.0)
        throw TxException::CreateFmt(QStringLiteral("%s - неправильное значение \"Килобайт\""),
                                     {Rtl::OutsideText(Text)},
                                     {QStringLiteral("{D3F80B27-4C6E-4A19-95B1-E2A7C06D3F58}")});
    return quint32(std::trunc(kb * 1024));
}

} // namespace

bool TrafficVolume(QStringView Quantity, quint32 &Bytes) {
    QString lower;
    if (ServiceToServicePrep(Quantity, lower) != CC::SP_INTERNET)
        return false;
    Bytes = ParseTrafficVolume(Quantity, lower);
    return true;
}

bool PlainTrafficVolume(QStringView Quantity, quint32 &Bytes) {
    const char16_t *p = Quantity.utf16();
    const qsizetype n = Quantity.size();
    // Up to 15 digits make an integer a double holds exactly, and 10^15 is one too: their
    // quotient is then the double nearest to the decimal number, as the parser reads it.
    constexpr int MostDigits = 15;
    qint64 number = 0;
    int digits = 0, fraction = 0;
    qsizetype i = 0;
    const auto digitsRun = [&](int &count) {
        for (; i < n && p[i] >= u'0' && p[i] <= u'9'; ++i, ++count)
            if (++digits <= MostDigits)
                number = number * 10 + (p[i] - u'0');
        return count > 0;
    };
    int whole = 0;
    if (!digitsRun(whole))
        return false;
    if (i < n && p[i] == u',') {
        // Read as '.', which only a '.' separator takes.
        if (Rtl::FormatSettings().DecimalSeparator != QLatin1Char('.'))
            return false;
        ++i;
        if (!digitsRun(fraction))
            return false;
    }
    if (digits > MostDigits || i + 1 >= n)
        return false;
    const char16_t c = p[i], d = p[i + 1];
    const bool cyrillic = (c == u'к' || c == u'К') && (d == u'б' || d == u'Б');
    const bool latin = (c == u'k' || c == u'K') && (d == u'b' || d == u'B');
    if (!cyrillic && !latin)
        return false;
    constexpr double Tens[MostDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double kb = double(number) / Tens[fraction];
    if (kb * 1024 >= 4294967296.0)
        return false;
    Bytes = quint32(std::trunc(kb * 1024));
    return true;
}

const QString &CallLineExpression() {
    return CallLine;
}

bool SplitCallLine(QStringView line, QStringView (&groups)[10]) {
    const char16_t *p = line.utf16();
    const qsizetype n = line.size();
    qsizetype from = 0, i = 0;
    int k = 1;
    const auto tabAt = [&](qsizetype at) {
        groups[k++] = line.sliced(from, at - from);
        from = at + 1;
    };
#ifdef __SSE2__
    // The tabs of eight characters at a time, two bits each.
    const __m128i tab = _mm_set1_epi16(short(u'\t'));
    for (; i + 8 <= n && k <= 8; i += 8) {
        unsigned mask = unsigned(_mm_movemask_epi8(
            _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)), tab)));
        for (; mask != 0 && k <= 8; mask &= mask - 1, mask &= mask - 1)
            tabAt(i + __builtin_ctz(mask) / 2);
    }
#endif
    for (; i < n && k <= 8; ++i)
        if (p[i] == u'\t')
            tabAt(i);
    if (k <= 8)
        return false;
    groups[9] = line.sliced(from);
    groups[0] = line;
    return true;
}

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Скайлинк: Екатеринбург: TXT"), QStringLiteral("11.07.2014"),
                  QString(), QStringLiteral("*.txt"), QStringLiteral("*.txt|*.txt|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    qsizetype i = 0;
    try {
        TTextLines text;
        text.LoadFromFile(FileName, false);
        const qsizetype count = text.Count();
        TSimpleExpr re(CallLine);
        TCallRec &rec = CallRec();
        QByteArrayView raw;
        PlainFields::TMemo<QString> services, zones, zones2;
        const auto kept = [](PlainFields::TMemo<QString> &memo,
                             QStringView text) -> const QString & {
            // The lengths told apart before the characters are compared.
            return memo.Get(
                [text](const QString &s) {
                    return s.size() == text.size() && s.isNull() == text.isNull() &&
                           (text.isEmpty() ||
                            std::memcmp(s.constData(), text.data(),
                                        size_t(text.size()) * sizeof(QChar)) == 0);
                },
                [text] { return text.toString(); });
        };
        // One line's room for the whole file; the groups are views of it.
        QString line;
        QStringView groups[10];
        const bool ansi = text.Encoding() != Platform::TextEncoding::Utf8;
        // Every line is read, the last one too.
        for (i = 0; i < count && IsProcessing(); ++i) {
            if (!text.Next(raw))
                break;
            SetLoadPercent(int(i * 100 / count));
            text.Decode(raw, line);
            // Lines the engine takes keep the expression.
            if (!TSimpleExpr::NeedsEngine(line, ansi)) {
                if (!SplitCallLine(line, groups))
                    continue;
            } else {
                if (!re.Exec(QStringView(line)))
                    continue;
                for (int n = 0; n < 10; ++n)
                    groups[n] = re.View(n);
            }
            const QStringView quantity = groups[3];
            // The texts set for every call keep their room or their shared text.
            rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Service,
                         &TCallRec::ServicePrep, &TCallRec::Abonent, &TCallRec::AbonentPrep,
                         &TCallRec::Direction, &TCallRec::ZonePC, &TCallRec::ZoneVTK,
                         &TCallRec::local_MG_roum>();
            SetText(rec.PhoneNum, groups[1]);
            CallTimeInto(groups[2], rec.CallDateTime);
            SetText(rec.Service, kept(services, groups[8]));
            // A volume of digits and its unit read at once, any other quantity as before.
            quint32 bytes = 0;
            const bool plainVolume = PlainTrafficVolume(quantity, bytes);
            QString lower;
            SetText(rec.ServicePrep,
                    plainVolume ? CC::SP_INTERNET : ServiceToServicePrep(quantity, lower));
            SetText(rec.Abonent, groups[4]);
            SetText(rec.AbonentPrep, QStringView(rec.Abonent));
            SetText(rec.Direction, StrToDirection(groups[5]));
            SetText(rec.ZonePC, kept(zones, groups[6]));
            SetText(rec.ZoneVTK, kept(zones2, groups[7]));
            rec.Cost = PlainFields::Cost(groups[9]);
            SetText(rec.local_MG_roum, CC::ZONE_LOCAL);
            if (plainVolume)
                rec.Duration = bytes;
            else if (rec.ServicePrep == CC::SP_INTERNET)
                rec.Duration = ParseTrafficVolume(quantity, lower);
            else
                rec.Duration = PlainFields::WholeSeconds(
                    quantity, QStringLiteral("{47C2E9A5-0B6D-4E83-B9F1-5A3D8C62E07B}"));
            LoadCallBack(&rec, LoadPercent());
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Skylink::Ural_TXT
