#include "readers/skylink/ural_txt.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/simpleexpr.h"
#include "import/textlines.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "readers/plainfields.h"

#include <cmath>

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
    return Quantity == u"1" ? CC::SP_SMS : CC::SP_CALL;
}

const QString &StrToDirection(QStringView Text) {
    if (Text == u"I")
        return CC::DIR_IN;
    if (Text == u"O")
        return CC::DIR_OUT;
    throw TxException(QStringLiteral("Не удалось определить направление вызова StrToDirection: ") +
                          Rtl::OutsideText(Text),
                      {QStringLiteral("{6A1E5C93-D28B-4F47-A3E0-7B95C2D4E816}")});
}

// Kilobytes before the unit, "," read as ".", in bytes; Lower is the text lowered.
quint32 ParseTrafficVolume(QStringView Text, const QString &Lower) {
    const QString &lower = Lower;
    const QString number =
        lower.left(VolumeUnitAt(lower)).replace(QLatin1Char(','), QLatin1Char('.'));
    double kb = 0;
    if (!Rtl::TryStrToFloat(number, kb) || !(kb >= 0) || kb * 1024 >= 4294967296.0)
        throw TxException::CreateFmt(QStringLiteral("%s - неправильное значение \"Килобайт\""),
                                     {Rtl::OutsideText(Text)},
                                     {QStringLiteral("{D3F80B27-4C6E-4A19-95B1-E2A7C06D3F58}")});
    return quint32(std::trunc(kb * 1024));
}

} // namespace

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
            return memo.Get(
                [text](const QString &s) { return s.isNull() == text.isNull() && s == text; },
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
            QString lower;
            SetText(rec.ServicePrep, ServiceToServicePrep(quantity, lower));
            SetText(rec.Abonent, groups[4]);
            SetText(rec.AbonentPrep, QStringView(rec.Abonent));
            SetText(rec.Direction, StrToDirection(groups[5]));
            SetText(rec.ZonePC, kept(zones, groups[6]));
            SetText(rec.ZoneVTK, kept(zones2, groups[7]));
            rec.Cost = PlainFields::Cost(groups[9]);
            SetText(rec.local_MG_roum, CC::ZONE_LOCAL);
            if (rec.ServicePrep == CC::SP_INTERNET)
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
