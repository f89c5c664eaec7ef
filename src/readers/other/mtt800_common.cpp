#include "readers/other/mtt800_common.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/charscan.h"
#include "import/simpleexpr.h"
#include "import/textlines.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "readers/plainfields.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Korimo::Loaders::Other::MTT800_Common {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;

namespace {

const QString CallLine = QStringLiteral(
    "([\\d|\\-|:| ]{19})\\s+(\\d+)\\s+(\\d+)\\s+(\\d+)\\s+([\\d|\\.]+)\\s+([\\d|\\.]+)\\s+(\\d*)"
    "\\s+(\\d*)\\s+(.*?)\\s\\s+(.*?)\\s\\s");

// yyyy-mm-dd hh:nn:ss
const PlainFields::TCallTimeLayout CallTime{19, 0,  5,  8,
                                            11, 14, 17, QStringLiteral("%s неверная дата и время")};

// The character classes of the call line, each a test of one character and, with SSE2, of
// eight at once (a lane of ones for each character of the class).
struct TSpace {
    static bool Has(char16_t c) {
        return c == u' ' || unsigned(c - u'\t') <= unsigned(u'\r' - u'\t');
    }
#ifdef __SSE2__
    static __m128i Mask(__m128i v) {
        // TAB .. CR: v - TAB at most CR - TAB, unsigned.
        const __m128i control =
            _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, _mm_set1_epi16(short(u'\t'))),
                                           _mm_set1_epi16(short(u'\r' - u'\t'))),
                            _mm_setzero_si128());
        return _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(short(u' '))), control);
    }
#endif
};
struct TDigit {
    static bool Has(char16_t c) { return unsigned(c - u'0') <= 9u; }
#ifdef __SSE2__
    static __m128i Mask(__m128i v) {
        return _mm_cmpeq_epi16(
            _mm_subs_epu16(_mm_sub_epi16(v, _mm_set1_epi16(short(u'0'))), _mm_set1_epi16(9)),
            _mm_setzero_si128());
    }
#endif
};
// [\d|\.]
struct TAmount {
    static bool Has(char16_t c) { return TDigit::Has(c) || c == u'|' || c == u'.'; }
#ifdef __SSE2__
    static __m128i Mask(__m128i v) {
        return _mm_or_si128(TDigit::Mask(v),
                            _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(short(u'|'))),
                                         _mm_cmpeq_epi16(v, _mm_set1_epi16(short(u'.')))));
    }
#endif
};
// [\d|\-|:| ]
struct TTimeChar {
    static bool Has(char16_t c) {
        return TDigit::Has(c) || c == u'|' || c == u'-' || c == u':' || c == u' ';
    }
#ifdef __SSE2__
    static __m128i Mask(__m128i v) {
        const __m128i marks =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(short(u'|'))),
                                      _mm_cmpeq_epi16(v, _mm_set1_epi16(short(u'-')))),
                         _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(short(u':'))),
                                      _mm_cmpeq_epi16(v, _mm_set1_epi16(short(u' ')))));
        return _mm_or_si128(TDigit::Mask(v), marks);
    }
#endif
};

#ifdef __SSE2__
// Two bits for each of the eight characters at s that Class holds.
template <typename Class> unsigned Bits(const char16_t *s) {
    return unsigned(
        _mm_movemask_epi8(Class::Mask(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s)))));
}
#endif

// Where the run of characters of Class from p ends: the first eight one at a time (the runs
// of a bill are short and mostly of the same lengths), then eight at a time.
template <typename Class> inline qsizetype RunEnd(const char16_t *s, qsizetype p, qsizetype n) {
    const qsizetype first = n - p > 8 ? p + 8 : n;
    while (p < first && Class::Has(s[p]))
        ++p;
    if (p < first)
        return p;
#ifdef __SSE2__
    for (; p + 8 <= n; p += 8)
        if (const unsigned out = ~Bits<Class>(s + p) & 0xFFFFu)
            return p + __builtin_ctz(out) / 2;
#endif
    while (p < n && Class::Has(s[p]))
        ++p;
    return p;
}

// Blanks at p, then a run of Class into Group: where the run ends; -1 when p is -1, there are no
// blanks, or the run is empty and must not be.
template <typename Class>
inline qsizetype Field(QStringView line, qsizetype p, bool mayBeEmpty, QStringView &Group) {
    if (p < 0)
        return -1;
    const char16_t *s = line.utf16();
    const qsizetype n = line.size();
    const qsizetype from = RunEnd<TSpace>(s, p, n);
    if (from == p)
        return -1;
    const qsizetype end = RunEnd<Class>(s, from, n);
    if (end == from && !mayBeEmpty)
        return -1;
    Group = line.sliced(from, end - from);
    return end;
}

// Where the first two white spaces in a row begin at p or later, -1 when none: eight places
// at a time.
qsizetype TwoSpaces(const char16_t *s, qsizetype p, qsizetype n) {
    for (const qsizetype first = n - p > 9 ? p + 8 : 0; p < first; ++p)
        if (TSpace::Has(s[p]) && TSpace::Has(s[p + 1]))
            return p;
#ifdef __SSE2__
    for (; p + 9 <= n; p += 8)
        if (const unsigned both = Bits<TSpace>(s + p) & Bits<TSpace>(s + p + 1))
            return p + __builtin_ctz(both) / 2;
#endif
    for (; p + 1 < n; ++p)
        if (TSpace::Has(s[p]) && TSpace::Has(s[p + 1]))
            return p;
    return -1;
}

} // namespace

bool CallTimeInPlace(QStringView Text, QString &Out) {
    if (Text.size() != CallTime.Length)
        return false;
    const char16_t *s = Text.utf16();
    // yyyy mm dd hh nn ss of "yyyy-mm-dd hh:nn:ss"
    static constexpr qsizetype at[14] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
    char16_t t[14];
    for (int k = 0; k < 14; ++k) {
        t[k] = s[at[k]];
        if (!TDigit::Has(t[k]))
            return false;
    }
    SetText(Out, QStringView(t, 14));
    return true;
}

const QString &CallLineExpression() {
    return CallLine;
}

bool MatchCallLineInPlace(QStringView line, QStringView (&groups)[11]) {
    const char16_t *s = line.utf16();
    const qsizetype n = line.size();
    if (n < 19)
        return false;
#ifdef __SSE2__
    // Places 0 .. 7, 8 .. 15 and 11 .. 18.
    if ((Bits<TTimeChar>(s) & Bits<TTimeChar>(s + 8) & Bits<TTimeChar>(s + 11)) != 0xFFFFu)
        return false;
#else
    for (qsizetype k = 0; k < 19; ++k)
        if (!TTimeChar::Has(s[k]))
            return false;
#endif
    groups[1] = line.first(19);
    qsizetype p = 19;
    // Up to group 6 no run can give a character back to what follows it; then the two
    // optional numbers, each after blanks taken whole, then blanks taken whole.
    p = Field<TDigit>(line, p, false, groups[2]);
    p = Field<TDigit>(line, p, false, groups[3]);
    p = Field<TDigit>(line, p, false, groups[4]);
    p = Field<TAmount>(line, p, false, groups[5]);
    p = Field<TAmount>(line, p, false, groups[6]);
    p = Field<TDigit>(line, p, true, groups[7]);
    p = Field<TDigit>(line, p, true, groups[8]);
    if (p < 0)
        return false;
    const qsizetype nine = RunEnd<TSpace>(s, p, n);
    if (nine == p)
        return false;
    // Group 9 ends at the first two blanks; the blanks after them are taken whole and group 10
    // ends at the next two blanks.
    const qsizetype nineEnd = TwoSpaces(s, nine, n);
    if (nineEnd < 0)
        return false;
    groups[9] = line.sliced(nine, nineEnd - nine);
    const qsizetype ten = RunEnd<TSpace>(s, nineEnd + 1, n);
    const qsizetype tenEnd = TwoSpaces(s, ten, n);
    if (tenEnd < 0)
        return false;
    groups[10] = line.sliced(ten, tenEnd - ten);
    groups[0] = line.first(tenEnd + 2);
    return true;
}

void LoadDetail(TCustomLoader &Loader, Korimo::Types::TCallRec &Rec, const QString &FileName,
                bool Incoming) {
    Rtl::TFormatSettings &fs = Rtl::FormatSettings();
    fs.DateSeparator = QLatin1Char('-');
    fs.TimeSeparator = QLatin1Char(':');
    fs.DecimalSeparator = QLatin1Char('.');
    qsizetype i = 0;
    try {
        TTextLines text;
        text.LoadFromFile(FileName, false);
        const qsizetype count = text.Count();
        TSimpleExpr re(CallLine);
        // Call lines make the file: a line is tried at once.
        re.SetLookAhead(false);
        PlainFields::TMemo<QString> zones, zones2;
        const auto kept = [](PlainFields::TMemo<QString> &memo,
                             QStringView text) -> const QString & {
            return memo.Get(
                [text](const QString &s) {
                    return s.size() == text.size() && s.isNull() == text.isNull() &&
                           SameChars(reinterpret_cast<const char16_t *>(s.constData()),
                                     text.utf16(), text.size());
                },
                [text] { return text.toString(); });
        };
        const bool *processing = Loader.GetProcessing();
        QByteArrayView raw;
        // One line's room for the whole file; the groups are views of it.
        QString line;
        QStringView groups[11];
        const bool ansi = text.Encoding() != Platform::TextEncoding::Utf8;
        // The percentage changes a hundred times a load: worked out again when the line
        // reaches the first of the next one (percentNext).
        int percent = 0;
        qsizetype percentNext = 0;
        for (i = 0; i < count && *processing; ++i) {
            if (!text.Next(raw))
                break;
            text.Decode(raw, line);
            // Lines the way in place leaves are the expression's.
            if (TSimpleExpr::NeedsEngine(line, ansi) || !MatchCallLineInPlace(line, groups)) {
                if (!re.Exec(QStringView(line)))
                    continue;
                for (int n = 0; n < 11; ++n)
                    groups[n] = re.View(n);
            }
            const auto group = [&groups](int n) { return TrimView(groups[n]); };
            const QStringView first = group(7).right(10), second = group(8).right(10);
            // The texts set for every call keep their room or their shared text.
            Rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                         &TCallRec::AbonentPrep, &TCallRec::Direction, &TCallRec::ZonePC,
                         &TCallRec::ZoneVTK, &TCallRec::ServicePrep, &TCallRec::local_MG_roum>();
            SetText(Rec.PhoneNum, Incoming ? second : first);
            // A time of digits at their places is written into the record's room.
            if (!CallTimeInPlace(group(1), Rec.CallDateTime))
                Rec.CallDateTime = PlainFields::CallTimeAt(
                    group(1), CallTime, QStringLiteral("{E61B9D42-3A7C-4F08-B5D1-92C4A8E37F16}"),
                    QStringLiteral("{7D2E4B19-C85A-4A63-9F07-1E6B3D84C5A2}"));
            SetText(Rec.Abonent, Incoming ? first : second);
            SetText(Rec.AbonentPrep, QStringView(Rec.Abonent));
            SetText(Rec.Direction, Incoming ? CC::DIR_IN : CC::DIR_OUT);
            SetText(Rec.ZonePC, kept(zones, group(9)));
            SetText(Rec.ZoneVTK, kept(zones2, group(10)));
            SetText(Rec.ServicePrep, CC::SP_CALL);
            Rec.Duration = PlainFields::WholeSeconds(
                group(2), QStringLiteral("{5B93A0E7-2F1C-4D86-A4B3-C0E97D15F268}"));
            Rec.Cost = PlainFields::Cost(group(5));
            SetText(Rec.local_MG_roum, CC::ZONE_LOCAL);
            if (i >= percentNext) {
                percent = TCustomLoader::LinePercent(i, count);
                // The first line whose whole part of i * 100 / count is percent.
                percentNext = (qint64(percent) * count + 99) / 100;
            }
            Loader.LoadCallBack(&Rec, percent);
        }
    } catch (const std::exception &e) {
        TCustomLoader::ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Other::MTT800_Common
