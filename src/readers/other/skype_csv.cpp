#include "readers/other/skype_csv.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/charscan.h"
#include "import/separators.h"
#include "import/simpleexpr.h"
#include "import/textlines.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "readers/plainfields.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Korimo::Loaders::Other::Skype_CSV {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;

namespace {

const QString CallLine = QStringLiteral(
    "\\\"(\\d{2}.\\d{2}.\\d{4} \\d{2}:\\d{2})\\\";(.*?);(.*?);(.*?);(.*?);(.*?);(.*?);");

// The expressions of the field routines, built once per load.
struct TFieldExprs {
    TSimpleExpr hms{QStringLiteral("(\\d+):(\\d{2}):(\\d{2})")};
    TSimpleExpr ms{QStringLiteral("(\\d+):(\\d{2})")};
    TSimpleExpr seconds{QStringLiteral("(\\d+)")};
    TSimpleExpr cost{QStringLiteral("\\s* ([\\d|\\.]*?)$")};
};

bool DigitPair(QStringView t, qsizetype i) {
    return i + 2 <= t.size() && IsAsciiDigit(t[i]) && IsAsciiDigit(t[i + 1]);
}

// dd.mm.yyyy hh:nn
void ParseCallDateTime(QStringView Text, QString &t) {
    if (Text.size() == 16) {
        // Digits where the pieces are taken from: written at once.
        const char16_t *d = Text.utf16();
        const char16_t joined[14] = {d[6], d[7],  d[8],  d[9],  d[3],  d[4], d[0],
                                     d[1], d[11], d[12], d[14], d[15], u'0', u'0'};
        unsigned other = 0;
        for (const char16_t c : joined)
            other |= unsigned(c - u'0') > 9u;
        if (other == 0) {
            SetText(t, QStringView(joined, 14));
            return;
        }
    }
    t.resize(0);
    t.append(Text.mid(6, 4)).append(Text.mid(3, 2)).append(Text.mid(0, 2));
    t.append(Text.mid(11, 2)).append(Text.mid(14, 2)).append(QLatin1String("00"));
    qint64 value = 0;
    if (!std::all_of(t.cbegin(), t.cend(), IsAsciiDigit) && !Rtl::TryStrToInt64(t, value))
        throw TxException::CreateFmt(QStringLiteral("\"%s\" неверная дата и время"),
                                     {Rtl::OutsideText(Text)},
                                     {QStringLiteral("{2A7C9E15-B4D3-4F62-8C01-E5A96B3D7F48}")});
}

// A run of digits (as the expressions give them) as a number; false beyond 18 digits.
bool Digits(QStringView Text, qint64 &Value) {
    if (Text.isEmpty() || Text.size() > 18)
        return false;
    Value = 0;
    for (const QChar c : Text)
        Value = Value * 10 + (c.unicode() - u'0');
    return true;
}

// h:mm:ss and hh:mm:ss are hours, minutes and seconds; m:ss and mm:ss minutes and seconds; a
// bare number seconds. The expressions are used only for a text the scans leave to them.
quint32 ParseDuration(QStringView Text, TFieldExprs *x) {
    qint64 hours = 0, minutes = 0, seconds = 0;
    bool ok = true;
    std::array<QStringView, 3> g;
    QStringView digits;
    if (x ? x->hms.Exec(Text.toString()) : MatchColonParts(Text, 3, g)) {
        if (x)
            g = {x->hms.View(1), x->hms.View(2), x->hms.View(3)};
        ok = Digits(g[0], hours) && Digits(g[1], minutes) && Digits(g[2], seconds);
    } else if (x ? x->ms.Exec(Text.toString()) : MatchColonParts(Text, 2, g)) {
        if (x)
            g = {x->ms.View(1), x->ms.View(2), {}};
        ok = Digits(g[0], minutes) && Digits(g[1], seconds);
    } else {
        ok = x ? x->seconds.Exec(Text.toString()) : MatchDigits(Text, digits);
        if (x && ok)
            digits = x->seconds.View(1);
        ok = ok && Digits(digits, seconds);
    }
    // Each part fits 64 bits; the sum must fit the unsigned 32 bits of a duration.
    const qint64 limit = 4294967295LL;
    ok = ok && hours <= limit / 3600 && minutes <= limit / 60 && seconds <= limit;
    const qint64 total = hours * 3600 + minutes * 60 + seconds;
    if (!ok || total > limit)
        throw TxException(QStringLiteral("Не удалось распознать длительность: ") +
                              Rtl::OutsideText(Text),
                          {QStringLiteral("{C4E81F3B-97A2-4D50-B6E8-0A3F5C72D19E}")});
    return quint32(total);
}

// The digits and points after the last blank, to the end of the text.
Rtl::Currency ParseCost(QStringView Text, TFieldExprs *x) {
    QStringView amount;
    const bool found = x ? x->cost.Exec(Text.toString()) : MatchCost(Text, amount);
    if (!found)
        throw TxException(QStringLiteral("Не удалось распознать стоимость: ") +
                              Rtl::OutsideText(Text),
                          {QStringLiteral("{8F15D3A9-6C4E-4B27-9E80-D2B7A14C6E53}")});
    return PlainFields::Cost(x ? x->cost.View(1) : amount);
}

QString ServiceToServicePrep(const QString &Service) {
    return Service.contains(QLatin1String("SMS")) ? CC::SP_SMS : CC::SP_CALL;
}

} // namespace

bool MatchCallLine(QStringView Line, std::array<QStringView, 7> &Groups) {
    // The first quote that the fixed head follows; a later one has no more ";" after it.
    const qsizetype n = Line.size();
    for (qsizetype q = FindChar(Line, u'"'); q >= 0 && q + 19 <= n;
         q = FindChar(Line, u'"', q + 1)) {
        const qsizetype d = q + 1;
        if (!(DigitPair(Line, d) && DigitPair(Line, d + 3) && DigitPair(Line, d + 6) &&
              DigitPair(Line, d + 8) && Line[d + 10] == QLatin1Char(' ') &&
              DigitPair(Line, d + 11) && Line[d + 13] == QLatin1Char(':') &&
              DigitPair(Line, d + 14) && Line[d + 16] == QLatin1Char('"') &&
              Line[d + 17] == QLatin1Char(';')))
            continue;
        Groups[0] = Line.sliced(d, 16);
        qsizetype from = d + 18;
        for (std::size_t g = 1; g < Groups.size(); ++g) {
            const qsizetype end = FindChar(Line, u';', from);
            if (end < 0)
                return false;
            Groups[g] = Line.sliced(from, end - from);
            from = end + 1;
        }
        return true;
    }
    return false;
}

bool DecodeUtf8Line(QByteArrayView Bytes, QString &Out) {
    const auto *s = reinterpret_cast<const unsigned char *>(Bytes.data());
    const auto *e = s + Bytes.size();
    if (Out.size() != Bytes.size())
        Out.resize(Bytes.size());
    char16_t *const begin = reinterpret_cast<char16_t *>(Out.data());
    char16_t *o = begin;
    while (s < e) {
#ifdef __SSE2__
        // Sixteen ASCII bytes at a time, the same characters.
        if (e - s >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
            const unsigned high = unsigned(_mm_movemask_epi8(v));
            if (high == 0) {
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 8), _mm_unpackhi_epi8(v, zero));
                s += 16;
                o += 16;
                continue;
            }
            for (const auto *to = s + __builtin_ctz(high); s < to;)
                *o++ = *s++;
        }
#endif
        const unsigned char c = *s;
        if (c < 0x80) {
            *o++ = c;
            ++s;
        } else if (c >= 0xC2 && c <= 0xDF && e - s >= 2 && (s[1] & 0xC0) == 0x80) {
            *o++ = char16_t(((c & 0x1F) << 6) | (s[1] & 0x3F));
            s += 2;
        } else {
            Out = QString::fromUtf8(Bytes);
            return false;
        }
    }
    Out.resize(o - begin);
    return true;
}

bool MatchColonParts(QStringView Text, int Count, std::array<QStringView, 3> &Groups) {
    // A match starts at the first digit of a run (a later digit of the run ends it at the same
    // place): the whole run, then ":" and two digits, once or twice.
    for (qsizetype i = 0; i < Text.size();) {
        if (!IsAsciiDigit(Text[i])) {
            ++i;
            continue;
        }
        const qsizetype end = DigitsEnd(Text, i);
        qsizetype at = end;
        int k = 1;
        for (; k < Count; ++k, at += 3)
            if (!(at < Text.size() && Text[at] == QLatin1Char(':') && DigitPair(Text, at + 1)))
                break;
        if (k == Count) {
            Groups[0] = Text.sliced(i, end - i);
            for (int p = 1; p < Count; ++p)
                Groups[std::size_t(p)] = Text.sliced(end + 3 * (p - 1) + 1, 2);
            return true;
        }
        i = end;
    }
    return false;
}

bool MatchDigits(QStringView Text, QStringView &Digits) {
    for (qsizetype i = 0; i < Text.size(); ++i)
        if (IsAsciiDigit(Text[i])) {
            Digits = Text.sliced(i, DigitsEnd(Text, i) - i);
            return true;
        }
    return false;
}

bool MatchCost(QStringView Text, QStringView &Amount) {
    // The group is the run of digits, "|" and "." that ends the text; a blank stands before it.
    qsizetype k = Text.size();
    while (k > 0 && (IsAsciiDigit(Text[k - 1]) || Text[k - 1] == QLatin1Char('|') ||
                     Text[k - 1] == QLatin1Char('.')))
        --k;
    if (k == 0 || Text[k - 1] != QLatin1Char(' '))
        return false;
    Amount = Text.sliced(k);
    return true;
}

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Skype (одиночная)"), QStringLiteral("10.07.2014"), QString(),
                  QStringLiteral("*.csv"), QStringLiteral("*.csv|*.csv|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    SetSeparators('.', ':', '.');
    qsizetype i = 0;
    try {
        TTextLines text;
        text.LoadFromFile(FileName, false);
        const qsizetype count = text.Count();
        TSimpleExpr re(CallLine);
        TFieldExprs fields;
        TCallRec &rec = CallRec();
        QByteArrayView raw;
        // One line's room for the whole file; the groups are views of it.
        QString line;
        const bool ansi = text.Encoding() != Platform::TextEncoding::Utf8;
        static const QString skype = QStringLiteral("Skype");
        std::array<QStringView, 7> g;
        QString tariff, zonePC, zoneVTK, service, servicePrep;
        text.Next(raw); // the header line is never matched
        for (i = 1; i < count && IsProcessing(); ++i) {
            if (!text.Next(raw))
                break;
            // A line decoded here holds no surrogates.
            bool plain = true;
            if (ansi)
                text.Decode(raw, line);
            else
                plain = DecodeUtf8Line(raw, line);
            // A line the matcher leaves to the engine is read through the expressions.
            TFieldExprs *engine = TSimpleExpr::NeedsEngine(line, plain) ? &fields : nullptr;
            if (engine) {
                if (!re.Exec(QStringView(line)))
                    continue;
                for (int k = 0; k < 7; ++k)
                    g[std::size_t(k)] = re.View(k + 1);
            } else if (!MatchCallLine(line, g)) {
                continue;
            }
            // The texts set for every call keep their room or their shared text.
            rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                         &TCallRec::AbonentPrep, &TCallRec::Direction, &TCallRec::ZonePC,
                         &TCallRec::ZoneVTK, &TCallRec::Service, &TCallRec::ServicePrep,
                         &TCallRec::local_MG_roum>();
            SetText(rec.PhoneNum, skype);
            ParseCallDateTime(g[0], rec.CallDateTime);
            SetText(rec.Abonent, g[1]);
            SetText(rec.AbonentPrep, QStringView(rec.Abonent).right(10));
            SetText(rec.Direction, CC::DIR_OUT);
            // Tariffs, directions and services repeat: their texts are kept and shared.
            if (tariff != g[4] || zonePC.isNull()) {
                tariff = g[4].toString();
                zonePC = QStringLiteral("Тариф: ") + tariff;
            }
            SetText(rec.ZonePC, zonePC);
            if (zoneVTK != g[2] || zoneVTK.isNull())
                zoneVTK = g[2].toString();
            SetText(rec.ZoneVTK, zoneVTK);
            if (service != g[3] || service.isNull()) {
                service = g[3].toString();
                servicePrep = ServiceToServicePrep(service);
            }
            SetText(rec.Service, service);
            SetText(rec.ServicePrep, servicePrep);
            rec.Duration = ParseDuration(g[5], engine);
            rec.Cost = ParseCost(g[6], engine);
            SetText(rec.local_MG_roum, CC::ZONE_LOCAL);
            LoadCallBack(&rec, LinePercent(i, count));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Other::Skype_CSV
