#include "readers/megafon/federal_txt.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "import/charscan.h"
#include "import/lowertext.h"
#include "import/separators.h"
#include "import/textlines.h"
#include "platform/regexpr/regexpr.h"
#include "readers/megafon/fieldroutines.h"
#include "readers/plainfields.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Korimo::Loaders::Megafon::Federal_TXT {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;
namespace FR = FieldRoutines;

namespace {

// The columns of "^(.*?)\t(.*?)\t(.*?)\t(.*?)\t(.*?)\t(.*?)\t(.*?)$": the first six
// tab-separated texts and the rest of the line, tabs included; false without six tabs. The
// tabs are found in one pass, eight characters at a time.
bool SplitRow(QStringView line, QStringView (&cols)[7]) {
    const char16_t *p = line.utf16();
    const qsizetype n = line.size();
    qsizetype from = 0;
    int col = 0;
    // The tab at place at ends a column; true once the sixth has.
    const auto tabAt = [&](qsizetype at) {
        cols[col++] = line.sliced(from, at - from);
        from = at + 1;
        if (col < 6)
            return false;
        cols[6] = line.sliced(from);
        return true;
    };
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i tab = _mm_set1_epi16(short(u'\t'));
    for (; i + 8 <= n; i += 8) {
        // Two mask bits a character.
        unsigned m = unsigned(_mm_movemask_epi8(
            _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)), tab)));
        for (; m != 0; m &= m - 1, m &= m - 1)
            if (tabAt(i + __builtin_ctz(m) / 2))
                return true;
    }
#endif
    for (; i < n; ++i)
        if (p[i] == u'\t' && tabAt(i))
            return true;
    return false;
}

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// "^\\d{2}\\.\\d{2}\\.[\\d{2}]*\\d{2} \\d{2}:\\d{2}:\\d{2}" (the class holds the digits, "{",
// "2" and "}"): "dd.dd.", a run of class characters whose last two are digits, a blank and
// "dd:dd:dd".
bool StartsWithCallDate(QStringView t) {
    const auto digits = [&t](qsizetype i) { return IsDigit(t[i]) && IsDigit(t[i + 1]); };
    if (t.size() < 17 || !digits(0) || t[2] != QLatin1Char('.') || !digits(3) ||
        t[5] != QLatin1Char('.'))
        return false;
    qsizetype k = 6;
    while (k < t.size() && (IsDigit(t[k]) || t[k] == QLatin1Char('{') || t[k] == QLatin1Char('}')))
        ++k;
    if (k < 8 || !digits(k - 2) || k + 9 > t.size() || t[k] != QLatin1Char(' '))
        return false;
    return digits(k + 1) && t[k + 3] == QLatin1Char(':') && digits(k + 4) &&
           t[k + 6] == QLatin1Char(':') && digits(k + 7);
}

// The unit column lowered where it may be one of the unit words the rows compare with.
QString UnitWord(QStringView unit) {
    const qsizetype n = unit.size();
    return n == 4 || n == 6 || n == 8 ? LowerText(unit.toString()) : QString();
}

// FR::ServiceToServicePrepFederal of the number and a service whose own category is
// ServicePrep: an ASCII number of up to 64 characters lowered in place, any other through
// the routine.
QString NumberServicePrep(QStringView Number, const QString &Service, const QString &ServicePrep) {
    char16_t lowered[64];
    const qsizetype n = Number.size();
    bool ascii = n <= 64;
    for (qsizetype k = 0; ascii && k < n; ++k) {
        const char16_t c = Number[k].unicode();
        ascii = c < 0x80;
        lowered[k] = c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c;
    }
    if (!ascii)
        return FR::ServiceToServicePrepFederal(Number.toString(), Service);
    const std::u16string_view t(lowered, std::size_t(n));
    if (t.find(u"internet") != t.npos || t.find(u"wap") != t.npos)
        return CC::SP_INTERNET;
    if (t.find(u"mms") != t.npos)
        return CC::SP_SMS;
    return ServicePrep;
}

// FR::FederalNumberMayDecide of a number cell: whether it holds "i", "w" or "m" in either
// case, or U+0130, eight characters at a time (a cell's last eight read again when its
// length is not a multiple of eight).
bool NumberMayDecide(QStringView Number) {
    const char16_t *p = Number.utf16();
    const qsizetype n = Number.size();
#ifdef __SSE2__
    if (n >= 8) {
        const __m128i case20 = _mm_set1_epi16(0x20);
        const __m128i i = _mm_set1_epi16(short(u'i')), w = _mm_set1_epi16(short(u'w')),
                      m = _mm_set1_epi16(short(u'm')), dotted = _mm_set1_epi16(short(0x0130));
        const auto holds = [&](qsizetype at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at));
            const __m128i lower = _mm_or_si128(v, case20);
            const __m128i hit =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(lower, i), _mm_cmpeq_epi16(lower, w)),
                             _mm_or_si128(_mm_cmpeq_epi16(lower, m), _mm_cmpeq_epi16(v, dotted)));
            return _mm_movemask_epi8(hit) != 0;
        };
        for (qsizetype at = 0; at + 8 <= n; at += 8)
            if (holds(at))
                return true;
        return n % 8 != 0 && holds(n - 8);
    }
#endif
    for (qsizetype k = 0; k < n; ++k) {
        const char16_t c = p[k] | 0x20;
        if (c == u'i' || c == u'w' || c == u'm' || p[k] == 0x0130)
            return true;
    }
    return false;
}

// Ten ASCII digits in a row. A run of ten covers one of the places 9, 19, 29...: only the runs
// through those are measured.
bool HasTenDigits(QStringView text) {
    const qsizetype n = text.size();
    const auto digit = [&text](qsizetype k) {
        return text[k] >= QLatin1Char('0') && text[k] <= QLatin1Char('9');
    };
    for (qsizetype k = 9; k < n; k += 10) {
        if (!digit(k))
            continue;
        qsizetype from = k, to = k + 1;
        while (from > 0 && digit(from - 1))
            --from;
        while (to < n && digit(to))
            ++to;
        if (to - from >= 10)
            return true;
    }
    return false;
}

// The same texts (Qt's comparison is out of line; these are a few characters).
bool SameText(const QString &a, QStringView b) {
    return a.size() == b.size() &&
           std::memcmp(a.constData(), b.data(), size_t(b.size()) * sizeof(QChar)) == 0;
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Мегафон: федеральная (корп.)"), QStringLiteral("04.07.2014"),
                  QString(), QStringLiteral("*.txt"), QStringLiteral("*.TXT|*.TXT|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    SetSeparators('-', '.', '.');
    qsizetype i = 0;
    try {
        TTextLines text;
        text.LoadFromFile(FileName, false);
        const qsizetype count = text.Count();
        QStringView cols[7];
        Platform::TRegExpr roaming(QStringLiteral("\\+7(\\d{10})"));
        Platform::TRegExpr home(QStringLiteral("(\\d{10})"));
        QString phone;
        bool inRoaming = false;
        // What depends on the service (and the block) alone, for the few services rows repeat.
        struct ByService {
            QString service, direction, zone, prep;
            bool roaming = false;
            bool internet = false; // prep is CC::SP_INTERNET
        };
        PlainFields::TMemo<ByService> byService;
        // What the unit column's word (UnitWord) makes of the amount, for the few unit texts
        // rows repeat: the minutes and the volumes' factor.
        struct ByUnit {
            QString unit;
            bool minutes = false;
            qint64 factor = 1048576;
        };
        PlainFields::TMemo<ByUnit> byUnit;
        TCallRec &rec = CallRec();
        QByteArrayView raw;
        QString line, volume;
        for (i = 0; i < count; ++i) {
            if (!IsProcessing())
                break;
            if (!text.Next(raw))
                break;
            text.Decode(raw, line);
            if (!SplitRow(line, cols))
                continue;
            const QStringView first = cols[0];
            // A heading needs ten digits in a row, a roaming one "+7" too.
            const bool tenDigits = HasTenDigits(first);
            if (tenDigits && first.contains(QLatin1String("+7")) &&
                roaming.Exec(first.toString())) {
                phone = roaming.Match(1);
                inRoaming = true;
                continue;
            }
            if (tenDigits && home.Exec(first.toString())) {
                phone = home.Match(1);
                inRoaming = false;
                continue;
            }
            if (!StartsWithCallDate(first))
                continue;
            // The texts set for every call keep their room from call to call.
            rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                         &TCallRec::AbonentPrep, &TCallRec::Service, &TCallRec::Direction,
                         &TCallRec::ServicePrep, &TCallRec::local_MG_roum, &TCallRec::ZonePC,
                         &TCallRec::ZoneVTK>();
            SetText(rec.PhoneNum, phone);
            FR::ParseCallDateTimeTwoYear(first, rec.CallDateTime);
            const ByService &known = byService.Get(
                [&](const ByService &b) {
                    return b.roaming == inRoaming && SameText(b.service, cols[1]);
                },
                [&] {
                    ByService b;
                    b.service = cols[1].toString();
                    b.roaming = inRoaming;
                    b.direction = FR::ServiceToDirectionAnywhere(b.service);
                    b.zone = FR::ServiceToZoneRoamingFlag(b.service, inRoaming);
                    b.prep = FR::ServiceToServicePrepFederal(QString(), b.service);
                    b.internet = b.prep == CC::SP_INTERNET;
                    return b;
                });
            SetText(rec.Service, known.service);
            SetText(rec.Direction, known.direction);
            SetText(rec.Abonent, cols[3]);
            SetText(rec.AbonentPrep, QStringView(rec.Abonent));
            // Only a number holding a letter of its words can change the service's category.
            const bool numberDecides = NumberMayDecide(cols[3]);
            SetText(rec.ServicePrep, numberDecides
                                         ? NumberServicePrep(cols[3], known.service, known.prep)
                                         : known.prep);
            const bool internet =
                numberDecides ? rec.ServicePrep == CC::SP_INTERNET : known.internet;
            SetText(rec.local_MG_roum, known.zone);
            SetText(rec.ZonePC, inRoaming ? cols[2] : QStringView());
            SetText(rec.ZoneVTK, inRoaming ? QStringView() : cols[2]);
            rec.Cost = PlainFields::Cost(cols[6]);
            const QStringView amount = cols[4];
            const ByUnit &unit =
                byUnit.Get([&](const ByUnit &b) { return SameText(b.unit, cols[5]); },
                           [&] {
                               ByUnit b;
                               b.unit = cols[5].toString();
                               const QString word = UnitWord(cols[5]);
                               b.minutes = word == QStringLiteral("минута");
                               b.factor = word == QStringLiteral("байт")       ? 1
                                          : word == QStringLiteral("килобайт") ? 1024
                                                                               : 1048576;
                               return b;
                           });
            if (!internet) {
                if (FindChar(amount, u':') >= 0)
                    rec.Duration = FR::ParseDurationView(amount);
                else if (unit.minutes)
                    rec.Duration = FR::ScaledDurationView(PlainFields::Cost(amount), 60, amount);
                else
                    rec.Duration = FR::IntegerDuration(amount);
            } else {
                // The volume with ":" read as ".", written beside the line.
                volume.resize(amount.size());
                std::replace_copy(amount.begin(), amount.end(), volume.begin(), QLatin1Char(':'),
                                  QLatin1Char('.'));
                rec.Duration =
                    FR::ScaledDurationView(PlainFields::Cost(volume), unit.factor, amount);
            }
            LoadCallBack(&rec, LinePercent(i, count));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Megafon::Federal_TXT
