#include "readers/rostelecom/txtcalls.h"

#include "core/txexception.h"
#include "import/charscan.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "readers/rostelecom/common.h"
#include "readers/rostelecom/linepattern.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <limits>

namespace Korimo::Loaders::Rostelecom::TXT_var_1 {

QString CallExpression() {
    return QStringLiteral("\\d\\d\\.\\d\\d \\d\\d:\\d\\d");
}

bool HoldsCallStamp(QStringView Line) {
    const qsizetype n = Line.size();
    const auto digits = [&](qsizetype k) {
        return IsAsciiDigit(Line[k]) && IsAsciiDigit(Line[k + 1]);
    };
    // Each point with room for two digits before it and the rest after it.
    for (qsizetype k = FindChar(Line, u'.', 2); k >= 0 && k + 9 <= n;
         k = FindChar(Line, u'.', k + 1))
        if (digits(k - 2) && digits(k + 1) && Line[k + 3] == u' ' && digits(k + 4) &&
            Line[k + 6] == u':' && digits(k + 7))
            return true;
    return false;
}

} // namespace Korimo::Loaders::Rostelecom::TXT_var_1

namespace Korimo::Loaders::Rostelecom::TXT_var_2 {

using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::SetText;

namespace {

bool Digit(QStringView t, qsizetype p) {
    return p < t.size() && IsAsciiDigit(t[p]);
}

bool Is(QStringView t, qsizetype p, char16_t c) {
    return p < t.size() && t[p] == c;
}

#ifdef __SSE2__
// Two bits for each of the eight characters at s that are ASCII digits (DigitBits) or blanks
// (BlankBits).
unsigned DigitBits(const char16_t *s) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(
        _mm_subs_epu16(_mm_sub_epi16(v, _mm_set1_epi16(short(u'0'))), _mm_set1_epi16(9)),
        _mm_setzero_si128())));
}
unsigned BlankBits(const char16_t *s) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_set1_epi16(short(u' ')))));
}
#endif

// The end of the run of ASCII digits from p: the first eight one at a time (the runs of a bill
// are short and mostly of the same lengths), then eight at a time.
qsizetype DigitRunEnd(QStringView t, qsizetype p) {
    const char16_t *s = t.utf16();
    const qsizetype n = t.size();
    const qsizetype first = n - p > 8 ? p + 8 : n;
    while (p < first && unsigned(s[p] - u'0') <= 9u)
        ++p;
    if (p < first)
        return p;
#ifdef __SSE2__
    for (; p + 8 <= n; p += 8)
        if (const unsigned out = ~DigitBits(s + p) & 0xFFFFu)
            return p + __builtin_ctz(out) / 2;
#endif
    while (p < n && unsigned(s[p] - u'0') <= 9u)
        ++p;
    return p;
}

// " *?" before a part that begins with a digit: only the whole run of blanks can be followed
// by one. The first eight one at a time, then eight at a time.
qsizetype Blanks(QStringView t, qsizetype p) {
    const char16_t *s = t.utf16();
    const qsizetype n = t.size();
    const qsizetype first = n - p > 8 ? p + 8 : n;
    while (p < first && s[p] == u' ')
        ++p;
    if (p < first)
        return p;
#ifdef __SSE2__
    for (; p + 8 <= n; p += 8)
        if (const unsigned out = ~BlankBits(s + p) & 0xFFFFu)
            return p + __builtin_ctz(out) / 2;
#endif
    while (p < n && s[p] == u' ')
        ++p;
    return p;
}

// "(\d{2}\.\d{2}) *?" after "(\d{10}) *?" at p: where the day ends, -1 when it is not there.
qsizetype NumberAndDay(QStringView t, qsizetype p, TCallGroups &g) {
    g.Group[1] = t.sliced(p, 10);
    const qsizetype d = Blanks(t, p + 10);
    if (!(Digit(t, d) && Digit(t, d + 1) && Is(t, d + 2, u'.') && Digit(t, d + 3) &&
          Digit(t, d + 4)))
        return -1;
    g.Group[2] = t.sliced(d, 5);
    return d + 5;
}

// "\d+<c>\d+" at p followed by what begins with a digit after " *?", where the part after it
// starts with "\d+<next>": the second run is cut by one digit when <next> stands right after
// it (fewer digits lead to the same rest), else it ends the run and blanks follow. Where the
// part ends (-1 when the text cannot go on), the next part's start in rest.
qsizetype RunPair(QStringView t, qsizetype p, char16_t c, char16_t next, qsizetype &rest) {
    const qsizetype e1 = DigitRunEnd(t, p);
    if (e1 == p || !Is(t, e1, c))
        return -1;
    const qsizetype e2 = DigitRunEnd(t, e1 + 1);
    if (e2 == e1 + 1)
        return -1;
    if (Is(t, e2, u' ')) {
        rest = Blanks(t, e2);
        return e2;
    }
    if (Is(t, e2, next) && e2 - e1 > 2) {
        rest = e2 - 1;
        return e2 - 1;
    }
    return -1;
}

// "(\d{10}) *?(\d{2}\.\d{2}) *?(\d{1,2}:\d{2}) *?(\d+\.\d{2})" at p.
bool ShortAt(QStringView t, qsizetype p, TCallGroups &g) {
    qsizetype q = NumberAndDay(t, p, g);
    if (q < 0)
        return false;
    q = Blanks(t, q);
    // Two hour digits are tried before one; a second digit is no ":".
    const qsizetype h = Digit(t, q) && Digit(t, q + 1) ? 2 : Digit(t, q) ? 1 : 0;
    if (h == 0 || !Is(t, q + h, u':') || !Digit(t, q + h + 1) || !Digit(t, q + h + 2))
        return false;
    g.Group[3] = t.sliced(q, h + 3);
    q = Blanks(t, q + h + 3);
    const qsizetype dot = DigitRunEnd(t, q);
    if (dot == q || !Is(t, dot, u'.') || !Digit(t, dot + 1) || !Digit(t, dot + 2))
        return false;
    g.Group[4] = t.sliced(q, dot + 3 - q);
    g.End = dot + 3;
    return true;
}

// "(\d{10}) *?(\d{2}\.\d{2}) *?(\d+:\d+) *?(\d+:\d+) *?(\d+\.\d+)" at p.
bool LongAt(QStringView t, qsizetype p, TCallGroups &g) {
    qsizetype q = NumberAndDay(t, p, g);
    if (q < 0)
        return false;
    q = Blanks(t, q);
    qsizetype rest = 0;
    qsizetype e = RunPair(t, q, u':', u':', rest);
    if (e < 0)
        return false;
    g.Group[3] = t.sliced(q, e - q);
    q = rest;
    e = RunPair(t, q, u':', u'.', rest);
    if (e < 0)
        return false;
    g.Group[4] = t.sliced(q, e - q);
    q = rest;
    const qsizetype dot = DigitRunEnd(t, q);
    if (dot == q || !Is(t, dot, u'.'))
        return false;
    const qsizetype end = DigitRunEnd(t, dot + 1);
    if (end == dot + 1)
        return false;
    g.Group[5] = t.sliced(q, end - q);
    g.End = end;
    return true;
}

} // namespace

QString CallExpression(TCallLayout Layout) {
    if (Layout == TCallLayout::Short)
        return QStringLiteral(
            "(\\d{10}) *?(\\d{2}\\.\\d{2}) *?(\\d{1,2}:\\d{2}) *?(\\d+\\.\\d{2})");
    return QStringLiteral(
        "(\\d{10}) *?(\\d{2}\\.\\d{2}) *?(\\d+:\\d+) *?(\\d+:\\d+) *?(\\d+\\.\\d+)");
}

bool FindCall(TCallLayout Layout, QStringView Line, qsizetype From, TCallGroups &Groups) {
    const qsizetype n = Line.size();
    for (qsizetype p = From; p + 10 <= n; ++p) {
        if (!IsAsciiDigit(Line[p]))
            continue;
        // Every place of the run with ten digits from it, in turn.
        const qsizetype e = DigitRunEnd(Line, p);
        for (; p + 10 <= e; ++p)
            if (Layout == TCallLayout::Short ? ShortAt(Line, p, Groups) : LongAt(Line, p, Groups))
                return true;
        p = e;
    }
    return false;
}

namespace {

// dd.mm.yyyy hh:nn:ss
QString ParseCallDateTime(const QString &Text) {
    const QString t = Text.mid(6, 4) + Text.mid(3, 2) + Text.mid(0, 2) + Text.mid(11, 2) +
                      Text.mid(14, 2) + Text.mid(17, 2);
    return Common::CheckedCallTime(t, Text,
                                   QStringLiteral("{9D3A6E1C-47B2-4F85-A0C9-2E6B8D5F1A34}"));
}

} // namespace

// m:ss in seconds; re is the expression "(\d+):(\d{2})".
quint32 ParseDuration(QStringView Text, TLinePattern &re) {
    // Up to nine digits, a colon and at least two digits (what the call layouts hold) read at
    // once: the expression would take the minutes and the first two digits after the colon.
    const char16_t *s = Text.utf16();
    const qsizetype n = Text.size();
    const auto digit = [s](qsizetype k) { return unsigned(s[k] - u'0') < 10u; };
    qint64 minutes = 0;
    qsizetype colon = 0;
    for (; colon < n && colon <= 9 && digit(colon); ++colon)
        minutes = minutes * 10 + (s[colon] - u'0');
    if (colon > 0 && colon <= 9 && n >= colon + 3 && s[colon] == u':') {
        qsizetype k = colon + 1;
        while (k < n && digit(k))
            ++k;
        const qint64 total = minutes * 60 + (s[colon + 1] - u'0') * 10 + (s[colon + 2] - u'0');
        if (k == n && total <= qint64(std::numeric_limits<quint32>::max()))
            return quint32(total);
    }
    minutes = 0;
    int seconds = 0;
    if (!re.Exec(Text.toString()) || !Rtl::TryStrToInt64(re.Match(1), minutes) ||
        !Rtl::TryStrToInt(re.Match(2), seconds) ||
        minutes > (qint64(std::numeric_limits<quint32>::max()) - seconds) / 60)
        throw TxException::CreateFmt(QStringLiteral("%s неверная длительность"),
                                     {Rtl::OutsideText(Text)},
                                     {QStringLiteral("{5F2C8B94-1E6D-4A3B-9C70-D4A1E8B3F526}")});
    return quint32(minutes * 60 + seconds);
}

void SetCallTime(QString &Out, QStringView Date, const QString &Year, QStringView Time,
                 bool Midnight) {
    // The usual "h:mm" padded in place, any longer time as a text.
    const bool pad = !Midnight && Time.size() > 1 && Time[1] == u':' && Time[0] != u':';
    char16_t room[5] = {u'0'};
    QString padded;
    QStringView hm = Midnight ? QStringView(u"00:00") : Time;
    if (pad && Time.size() == 4) {
        for (qsizetype k = 0; k < 4; ++k)
            room[k + 1] = Time[k].unicode();
        hm = QStringView(room, 5);
    } else if (pad) {
        padded = QLatin1Char('0') + Time.toString();
        hm = padded;
    }
    if (Date.size() == 5 && Date[2] == u'.' && Year.size() == 4 && hm.size() == 5 &&
        hm[2] == u':') {
        // yyyy mm dd hh nn 00 of digits alone, written at once.
        const char16_t *y = QStringView(Year).utf16(), *d = Date.utf16(), *h = hm.utf16();
        const char16_t t[14] = {y[0], y[1], y[2], y[3], d[3], d[4], d[0],
                                d[1], h[0], h[1], h[3], h[4], u'0', u'0'};
        // Tested on the characters themselves, not on the room just written.
        const auto other = [](char16_t c) { return unsigned(c - u'0') > 9u; };
        if (!(other(y[0]) || other(y[1]) || other(y[2]) || other(y[3]) || other(d[3]) ||
              other(d[4]) || other(d[0]) || other(d[1]) || other(h[0]) || other(h[1]) ||
              other(h[3]) || other(h[4]))) {
            SetText(Out, QStringView(t, 14));
            return;
        }
    }
    Out = ParseCallDateTime(Date.toString() + QLatin1Char('.') + Year + QLatin1Char(' ') +
                            hm.toString() + QStringLiteral(":00"));
}

bool ShortCallAtStart(QStringView Line, TCallGroups &Groups) {
    return Line.size() >= 10 && DigitRunEnd(Line, 0) >= 10 && ShortAt(Line, 0, Groups);
}

bool LongCallIsTheLine(QStringView Line, TCallGroups &Groups) {
    return Line.size() >= 10 && DigitRunEnd(Line, 0) >= 10 && LongAt(Line, 0, Groups) &&
           Groups.End == Line.size();
}

} // namespace Korimo::Loaders::Rostelecom::TXT_var_2

namespace Korimo::Loaders::Rostelecom::TXT_var_3 {

namespace {

bool Digits2(QStringView t, qsizetype p) {
    return p + 1 < t.size() && IsAsciiDigit(t[p]) && IsAsciiDigit(t[p + 1]);
}

bool Is(QStringView t, qsizetype p, char16_t c) {
    return p < t.size() && t[p] == c;
}

// "\s*" at p: where it ends (blank, tab, LF, VT, FF, CR).
qsizetype Spaces(QStringView t, qsizetype p) {
    while (p < t.size() && (t[p] == u' ' || (t[p] >= u'\t' && t[p] <= u'\r')))
        ++p;
    return p;
}

// "\s*(\d\d\.\d\d\.\d\d)\s*(\d\d:\d\d)\s*(\d+:\d\d)\s*(\d+\.\d\d)" at q: each run meets a
// character it cannot take, so there is one way through.
bool RestAt(QStringView t, qsizetype q, TCallGroups &g) {
    const qsizetype d = Spaces(t, q);
    if (!(Digits2(t, d) && Is(t, d + 2, u'.') && Digits2(t, d + 3) && Is(t, d + 5, u'.') &&
          Digits2(t, d + 6)))
        return false;
    const qsizetype h = Spaces(t, d + 8);
    if (!(Digits2(t, h) && Is(t, h + 2, u':') && Digits2(t, h + 3)))
        return false;
    const qsizetype m = Spaces(t, h + 5);
    const qsizetype colon = DigitsEnd(t, m);
    if (colon == m || !Is(t, colon, u':') || !Digits2(t, colon + 1))
        return false;
    const qsizetype c = Spaces(t, colon + 3);
    const qsizetype dot = DigitsEnd(t, c);
    if (dot == c || !Is(t, dot, u'.') || !Digits2(t, dot + 1))
        return false;
    g.Group[2] = t.sliced(d, 8);
    g.Group[3] = t.sliced(h, 5);
    g.Group[4] = t.sliced(m, colon + 3 - m);
    g.Group[5] = t.sliced(c, dot + 3 - c);
    g.End = dot + 3;
    return true;
}

} // namespace

QString CallExpression() {
    return QStringLiteral(
        "(\\d+)\\s*(\\d\\d\\.\\d\\d\\.\\d\\d)\\s*(\\d\\d:\\d\\d)\\s*(\\d+:\\d\\d)\\s*"
        "(\\d+\\.\\d\\d)");
}

QString FeeExpression() {
    return QStringLiteral("\\d{1,2}\\D*\\d+\\D*\\d+:\\d\\d\\D*\\d+\\.\\d\\d\\D*(\\d+\\.\\d\\d)");
}

bool MayHoldFee(QStringView Line) {
    const qsizetype n = Line.size();
    const auto digit = [&](qsizetype k) { return k >= 0 && k < n && IsAsciiDigit(Line[k]); };
    // The place of the first c at least or later with a digit before it and two after, -1
    // when none.
    const auto mark = [&](char16_t c, qsizetype least) {
        for (qsizetype k = FindChar(Line, c, least); k >= 0; k = FindChar(Line, c, k + 1))
            if (digit(k - 1) && digit(k + 1) && digit(k + 2))
                return k;
        return qsizetype(-1);
    };
    // The fee's "\d+:\d\d" stands at the first colon of this kind or later, its first amount's
    // point at least four further, the second's at least four after that.
    const qsizetype colon = mark(u':', 1);
    if (colon < 0)
        return false;
    const qsizetype first = mark(u'.', colon + 4);
    return first >= 0 && mark(u'.', first + 4) >= 0;
}

bool FindCall(QStringView Line, qsizetype From, TCallGroups &Groups) {
    const qsizetype n = Line.size();
    for (qsizetype p = From; p < n; ++p) {
        if (!IsAsciiDigit(Line[p]))
            continue;
        // The first group takes the whole run, else all of it but the date's first two digits
        // (a run of at least three); a later start in the run meets the same rest.
        const qsizetype e = DigitsEnd(Line, p);
        const qsizetype end = RestAt(Line, e, Groups)                    ? e
                              : e - 2 > p && RestAt(Line, e - 2, Groups) ? e - 2
                                                                         : -1;
        if (end >= 0) {
            Groups.Group[1] = Line.sliced(p, end - p);
            return true;
        }
        p = e;
    }
    return false;
}

} // namespace Korimo::Loaders::Rostelecom::TXT_var_3
