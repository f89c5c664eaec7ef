#include "readers/other/comstar_txt.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/charscan.h"
#include "import/separators.h"
#include "import/simpleexpr.h"
#include "import/textlines.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "readers/plainfields.h"

#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Korimo::Loaders::Other::Comstar_TXT {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;

namespace {

const QString Layout1 = QStringLiteral(
    "^([\\d\\/\\-\\:]{17}) ([\\d ]{19}) ([\\d ]{31}) (.{29}) (.{29}) ([\\d ]{7}) ([\\d, ]{7}) "
    "([\\d, ]{10}) ([\\d ]{8})$");
const QString Layout2 = QStringLiteral(
    "^([\\d ]{10}) ([\\d\\/\\ \\:]{19}) ([\\d ]{16}) ([\\d ]{20}) ([\\d ]{20}) (.{30}) (.{30}) "
    "([\\d\\. ]{7}) ([\\d\\. ]{7}) ([\\d\\. ]{10}) ([\\d\\. ]{7})");
const QString Layout3 = QStringLiteral(
    "^([\\d ]{10}) ([\\d\\/\\ \\:]{19}) ([\\d ]{16}) ([\\d ]{20}) ([\\d ]{20}) (.{30}) (.{40}) "
    "([\\d\\. ]{7}) ([\\d\\. ]{7}) ([\\d\\. ]{10}) ([\\d\\. ]{7})");

// One fixed-width column: its width and the ASCII characters it takes besides the digits
// (at most three), or any character at all (".", which takes line breaks too).
struct Column {
    int width;
    bool any;
    int others;
    char16_t other[3];
};

constexpr Column Of(int width, const char *others) {
    Column c{width, false, 0, {0, 0, 0}};
    for (const char *o = others; *o; ++o)
        c.other[c.others++] = char16_t(*o);
    return c;
}

constexpr Column Any(int width) {
    return Column{width, true, 0, {0, 0, 0}};
}

bool Takes(const Column &c, char16_t ch) {
    if (ch >= u'0' && ch <= u'9')
        return true;
    for (int k = 0; k < c.others; ++k)
        if (ch == c.other[k])
            return true;
    return false;
}

// Whether the column takes all of p[0 .. width).
bool TakesAll(const Column &c, const char16_t *p) {
    if (c.any)
        return true;
    qsizetype i = 0;
#ifdef __SSE2__
    const auto eight = [&c, p](qsizetype at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at));
        // Below '0' wraps round to far above 9.
        const __m128i d = _mm_sub_epi16(v, _mm_set1_epi16(short(u'0')));
        __m128i in = _mm_cmpeq_epi16(_mm_subs_epu16(d, _mm_set1_epi16(9)), _mm_setzero_si128());
        for (int k = 0; k < c.others; ++k)
            in = _mm_or_si128(in, _mm_cmpeq_epi16(v, _mm_set1_epi16(short(c.other[k]))));
        return _mm_movemask_epi8(in) == 0xFFFF;
    };
    if (c.width >= 8) {
        for (; i + 8 <= c.width; i += 8)
            if (!eight(i))
                return false;
        // The last characters with the eight that end the column.
        return i == c.width || eight(c.width - 8);
    }
#endif
    for (; i < c.width; ++i)
        if (!Takes(c, p[i]))
            return false;
    return true;
}

// The columns of each layout, one blank between two; layout 1 ends the line. Layouts 2 and 3
// share their first six columns.
constexpr Column One[9] = {Of(17, "/-:"), Of(19, " "), Of(31, " "),  Any(29),   Any(29),
                           Of(7, " "),    Of(7, ", "), Of(10, ", "), Of(8, " ")};
constexpr Column Shared[6] = {Of(10, " "), Of(19, "/ :"), Of(16, " "),
                              Of(20, " "), Of(20, " "),   Any(30)};
constexpr Column TwoRest[5] = {Any(30), Of(7, ". "), Of(7, ". "), Of(10, ". "), Of(7, ". ")};
constexpr Column ThreeRest[5] = {Any(40), Of(7, ". "), Of(7, ". "), Of(10, ". "), Of(7, ". ")};

// The columns from `at` (a blank before each but the line's first); groups from `group` get
// them. `at` goes past them.
template <size_t N>
bool MatchColumns(QStringView line, qsizetype &at, const Column (&cols)[N], QStringView *groups,
                  int group) {
    const char16_t *p = line.utf16();
    for (size_t k = 0; k < N; ++k) {
        if (at > 0) {
            if (at >= line.size() || p[at] != u' ')
                return false;
            ++at;
        }
        const Column &c = cols[k];
        if (at + c.width > line.size() || !TakesAll(c, p + at))
            return false;
        groups[group++] = line.sliced(at, c.width);
        at += c.width;
    }
    return true;
}

} // namespace

const QString &LayoutExpression(int layout) {
    return layout == 1 ? Layout1 : layout == 2 ? Layout2 : Layout3;
}

bool MatchLayout(QStringView line, int layout, QStringView (&groups)[12]) {
    qsizetype at = 0;
    const bool matched =
        layout == 1 ? MatchColumns(line, at, One, groups, 1) && at == line.size()
                    : MatchColumns(line, at, Shared, groups, 1) &&
                          MatchColumns(line, at, layout == 2 ? TwoRest : ThreeRest, groups, 7);
    if (matched)
        groups[0] = line.first(at);
    return matched;
}

// The columns layouts 2 and 3 share are matched once for both.
int MatchAnyLayout(QStringView line, QStringView (&groups)[12]) {
    if (MatchLayout(line, 1, groups))
        return 1;
    qsizetype shared = 0;
    if (!MatchColumns(line, shared, Shared, groups, 1))
        return 0;
    for (int layout = 2; layout <= 3; ++layout) {
        qsizetype at = shared;
        if (MatchColumns(line, at, layout == 2 ? TwoRest : ThreeRest, groups, 7)) {
            groups[0] = line.first(at);
            return layout;
        }
    }
    return 0;
}

namespace {
// dd/mm/yy?hh:nn:ss (17 characters), else dd/mm/yyyy hh:nn[:ss], into the room of t.
void ParseCallDateTime(QStringView Text, QString &t) {
    const qsizetype n = Text.size();
    // Every piece within the text: its digits at once.
    if (n == 16 || n == 17 || n >= 19) {
        char16_t d[14];
        const auto put = [&d, Text](int to, qsizetype at, int length) {
            for (int k = 0; k < length; ++k)
                d[to + k] = Text[at + k].unicode();
        };
        if (n == 17) {
            d[0] = u'2';
            d[1] = u'0';
            put(2, 6, 2);
            put(4, 3, 2);
            put(6, 0, 2);
            put(8, 9, 2);
            put(10, 12, 2);
            put(12, 15, 2);
        } else {
            put(0, 6, 4);
            put(4, 3, 2);
            put(6, 0, 2);
            put(8, 11, 2);
            put(10, 14, 2);
            if (n < 18)
                d[12] = d[13] = u'0';
            else
                put(12, 17, 2);
        }
        if (std::all_of(d, d + 14, [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
            SetText(t, QStringView(d, 14));
            return;
        }
    }
    t.resize(0);
    if (Text.size() == 17)
        t.append(QLatin1String("20"))
            .append(Text.mid(6, 2))
            .append(Text.mid(3, 2))
            .append(Text.mid(0, 2))
            .append(Text.mid(9, 2))
            .append(Text.mid(12, 2))
            .append(Text.mid(15, 2));
    else
        t.append(Text.mid(6, 4))
            .append(Text.mid(3, 2))
            .append(Text.mid(0, 2))
            .append(Text.mid(11, 2))
            .append(Text.mid(14, 2))
            .append(Text.size() < 18 ? QStringView(u"00") : Text.mid(17, 2));
    qint64 value = 0;
    if (!Rtl::TryStrToInt64(t, value))
        throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                     {Rtl::OutsideText(Text)},
                                     {QStringLiteral("{3C8E51A7-6B2D-4F94-8E1A-C7D05B92E4F3}")});
}

} // namespace

quint32 MinutesToSeconds(QStringView Text, bool Decimal, bool Direct) {
    // Digits, and for a decimal number a point between two digits: the whole part read at
    // once (at most fifteen digits, so the number's double does not round up to the next
    // whole one).
    const qsizetype n = Text.size();
    if (Direct && n > 0 && n <= 15) {
        quint64 whole = 0;
        qsizetype k = 0;
        for (; k < n && Text[k] >= u'0' && Text[k] <= u'9'; ++k)
            whole = whole * 10 + (Text[k].unicode() - u'0');
        bool plain = k == n;
        if (!plain && Decimal && k > 0 && k + 1 < n && Text[k] == u'.' &&
            Rtl::FormatSettings().DecimalSeparator == QLatin1Char('.')) {
            qsizetype f = k + 1;
            while (f < n && Text[f] >= u'0' && Text[f] <= u'9')
                ++f;
            plain = f == n;
        }
        if (plain && whole * 60 <= 4294967295u)
            return quint32(whole) * 60;
    }
    const QString Minutes = Text.toString();
    double minutes = 0;
    if (Decimal)
        minutes = std::trunc(Rtl::StrToFloat(Minutes));
    else
        minutes = double(Rtl::StrToInt(Minutes));
    // The columns hold at most seven characters, so only a sign could leave the range.
    if (!(minutes >= 0) || minutes * 60 > 4294967295.0)
        throw TxException::CreateFmt(
            QStringLiteral("%s - неправильное значение \"Продолжительность звонка\""),
            {Rtl::OutsideText(Minutes)},
            {QStringLiteral("{9A4F2C61-D37B-4E58-A1C9-5B8E06F3D2A7}")});
    return quint32(minutes) * 60;
}

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Комстар"), QStringLiteral("10.07.2014"), QString(),
                  QStringLiteral("*.txt"), QStringLiteral("*.txt|*.txt|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    SetSeparators('-', '.', '.');
    qsizetype i = 0;
    try {
        TTextLines text;
        text.LoadFromFile(FileName, false);
        const qsizetype count = text.Count();
        TSimpleExpr layout1(Layout1), layout2(Layout2), layout3(Layout3);
        TCallRec &rec = CallRec();
        QByteArrayView raw;
        QStringView groups[12];
        // Lines decoded from the ANSI code page hold no surrogates.
        const bool ansi = text.Encoding() != Platform::TextEncoding::Utf8;
        // One line's room for the whole file; the layouts are matched on it in place.
        QString line;
        for (i = 0; i < count && IsProcessing(); ++i) {
            if (!text.Next(raw))
                break;
            text.Decode(raw, line);
            // Groups of date, own number, other party, zone second and first part, minutes,
            // cost and service.
            static const int one[8] = {1, 2, 3, 4, 5, 6, 8, 9};
            static const int other[8] = {2, 4, 5, 6, 7, 8, 10, 11};
            // Lines with surrogates go to the expressions, where "." takes a whole pair.
            int layout = 0;
            if (ansi || !HasSurrogate(line)) {
                layout = MatchAnyLayout(line, groups);
            } else {
                TSimpleExpr *layouts[3] = {&layout1, &layout2, &layout3};
                for (int k = 0; k < 3 && layout == 0; ++k)
                    if (layouts[k]->Exec(QStringView(line))) {
                        layout = k + 1;
                        for (int n = 0; n <= layouts[k]->GroupCount() && n < 12; ++n)
                            groups[n] = layouts[k]->View(n);
                    }
            }
            if (layout == 0)
                continue;
            const int *g = layout == 1 ? one : other;
            const auto group = [&groups](int n) { return TrimView(groups[n]); };
            // The texts set for every call keep their room or their shared text.
            rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                         &TCallRec::AbonentPrep, &TCallRec::Direction, &TCallRec::ZoneVTK,
                         &TCallRec::Service, &TCallRec::ServicePrep, &TCallRec::local_MG_roum>();
            SetText(rec.PhoneNum, group(g[1]).right(10));
            ParseCallDateTime(group(g[0]), rec.CallDateTime);
            SetText(rec.Abonent, group(g[2]));
            SetText(rec.AbonentPrep, QStringView(rec.Abonent).right(10));
            SetText(rec.Direction, CC::DIR_OUT);
            SetText(rec.ZoneVTK, group(g[4]));
            rec.ZoneVTK.append(QLatin1String(", ")).append(group(g[3]));
            SetText(rec.Service, group(g[7]));
            SetText(rec.ServicePrep, CC::SP_CALL);
            SetText(rec.local_MG_roum, CC::ZONE_LOCAL);
            rec.Duration = MinutesToSeconds(group(g[5]), layout != 1);
            rec.Cost = PlainFields::Cost(group(g[6]));
            LoadCallBack(&rec, LinePercent(i, count));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Other::Comstar_TXT
