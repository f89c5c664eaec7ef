#include "readers/rostelecom/htmlrows.h"

#include "import/charscan.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Korimo::Loaders::Rostelecom::HTML {

namespace {

constexpr QStringView Cell = u"</td><td";

bool Digit(QStringView t, qsizetype p) {
    return p < t.size() && IsAsciiDigit(t[p]);
}

bool Is(QStringView t, qsizetype p, char16_t c) {
    return p < t.size() && t[p] == c;
}

bool Holds(QStringView t, qsizetype p, QStringView mark) {
    if (p + mark.size() > t.size())
        return false;
    for (qsizetype k = 0; k < mark.size(); ++k)
        if (t[p + k] != mark[k])
            return false;
    return true;
}

// Whether the characters at `at` of t, where Form gives "d" a digit and any other character
// itself, are those Form shows (none of them past t's end).
template <qsizetype N> bool Shaped(QStringView t, qsizetype at, const char16_t (&Form)[N]) {
    if (at + N - 1 > t.size())
        return false;
    const char16_t *s = t.utf16() + at;
    for (qsizetype k = 0; k < N - 1; ++k)
        if (Form[k] == u'd' ? s[k] < u'0' || s[k] > u'9' : s[k] != Form[k])
            return false;
    return true;
}

// "dd.dd.dddd" at p.
bool Date(QStringView t, qsizetype p) {
    return Shaped(t, p, u"dd.dd.dddd");
}

// ":dd:dd" at p.
bool MinutesSeconds(QStringView t, qsizetype p) {
    return Shaped(t, p, u":dd:dd");
}

// "dd:dd:dd" at p.
bool Clock(QStringView t, qsizetype p) {
    return Shaped(t, p, u"dd:dd:dd");
}

// "\d+<" at p: where the "<" stands, or -1.
qsizetype DigitsThenOpen(QStringView t, qsizetype p) {
    const qsizetype e = DigitsEnd(t, p);
    return e > p && Is(t, e, u'<') ? e : -1;
}

// "\d+\.\d+<" at p (both runs greedy, the only way either can end): where the "<" stands, or
// -1.
qsizetype Amount(QStringView t, qsizetype p) {
    const qsizetype dot = DigitsEnd(t, p);
    if (dot == p || !Is(t, dot, u'.'))
        return -1;
    return DigitsThenOpen(t, dot + 1);
}

// A lazy ".*?>" from p: the first ">" after which Rest may hold, -1 when none.
template <typename Rest> qsizetype LazyGt(QStringView t, qsizetype p, Rest &&rest) {
    for (qsizetype q = FindChar(t, u'>', p); q >= 0; q = FindChar(t, u'>', q + 1))
        if (rest(q + 1))
            return q;
    return -1;
}

// "<td.*?>(\d\d\.\d\d\.\d\d\d\d)</td><td.*?>(\d\d:\d\d:\d\d)" at the row's start, the clock
// followed by what clockEnd accepts at its end: groups 1 and 2, the place of the clock's ">".
template <typename ClockEnd>
qsizetype DateAndClock(QStringView t, TRowGroups &g, ClockEnd &&clockEnd) {
    if (!Holds(t, 0, u"<td"))
        return -1;
    qsizetype q = LazyGt(t, 3, [&](qsizetype p) { return Date(t, p) && Holds(t, p + 10, Cell); });
    if (q < 0)
        return -1;
    g.Group[1] = t.sliced(q + 1, 10);
    q = LazyGt(t, q + 19, [&](qsizetype p) { return Clock(t, p) && clockEnd(p + 8); });
    if (q < 0)
        return -1;
    g.Group[2] = t.sliced(q + 1, 8);
    return q;
}

// Groups first..last of ".*?>(.*?)</td><td" in turn from p: the place after the last, -1 when
// a cell does not close.
qsizetype LazyCells(QStringView t, qsizetype p, TRowGroups &g, int first, int last) {
    for (int k = first; k <= last; ++k) {
        const qsizetype q = FindChar(t, u'>', p);
        if (q < 0)
            return -1;
        const qsizetype e = FindText(t, Cell, q + 1);
        if (e < 0)
            return -1;
        g.Group[k] = t.sliced(q + 1, e - q - 1);
        p = e + Cell.size();
    }
    return p;
}

// "^<td.*?>(\d\d\.\d\d\.\d\d\d\d)</td><td.*?>(\d\d:\d\d:\d\d)</td><td.*?>(.*?)</td><td.*?>
// (.*?)</td><td.*?>(.*?)</td><td.*?>(\d*?)</td><td.*?>(\d+\.\d+)<"
bool RowA(QStringView t, TRowGroups &g) {
    qsizetype q = DateAndClock(t, g, [&](qsizetype p) { return Holds(t, p, Cell); });
    if (q < 0)
        return false;
    const qsizetype p = LazyCells(t, q + 17, g, 3, 5);
    if (p < 0)
        return false;
    // "(\d*?)</td><td": only the whole run of digits can meet the "<".
    q = FindChar(t, u'>', p);
    if (q < 0)
        return false;
    const qsizetype e = DigitsEnd(t, q + 1);
    if (!Holds(t, e, Cell))
        return false;
    g.Group[6] = t.sliced(q + 1, e - q - 1);
    q = LazyGt(t, e + Cell.size(), [&](qsizetype p) { return Amount(t, p) >= 0; });
    if (q < 0)
        return false;
    g.Group[7] = t.sliced(q + 1, Amount(t, q + 1) - q - 1);
    return true;
}

// "^<td.*?>(\d\d\.\d\d\.\d\d\d\d)</td><td.*?>(\d\d:\d\d:\d\d)<.*?><td/><td.*?>(.*?)<.*?>
// (.*?)<.*?>(.*?)<.*?>(\d+)<.*?>(\d+\.\d+)<"
bool RowB(QStringView t, TRowGroups &g) {
    qsizetype q = DateAndClock(t, g, [&](qsizetype p) { return Is(t, p, u'<'); });
    if (q < 0)
        return false;
    constexpr QStringView EmptyCell = u"><td/><td";
    qsizetype p = FindText(t, EmptyCell, q + 10);
    if (p < 0)
        return false;
    p += EmptyCell.size();
    for (int k = 3; k <= 5; ++k) {
        q = FindChar(t, u'>', p);
        if (q < 0)
            return false;
        const qsizetype e = FindChar(t, u'<', q + 1);
        if (e < 0)
            return false;
        g.Group[k] = t.sliced(q + 1, e - q - 1);
        p = e + 1;
    }
    q = LazyGt(t, p, [&](qsizetype r) { return DigitsThenOpen(t, r) >= 0; });
    if (q < 0)
        return false;
    const qsizetype e = DigitsThenOpen(t, q + 1);
    g.Group[6] = t.sliced(q + 1, e - q - 1);
    q = LazyGt(t, e + 1, [&](qsizetype r) { return Amount(t, r) >= 0; });
    if (q < 0)
        return false;
    g.Group[7] = t.sliced(q + 1, Amount(t, q + 1) - q - 1);
    return true;
}

// "(\d{1,2}:\d{2}:\d{2})</td><td" at p, two hour digits tried before one: the end of the
// time, or -1.
qsizetype TimeThenCell(QStringView t, qsizetype p) {
    for (const qsizetype hours : {2, 1}) {
        bool digits = true;
        for (qsizetype k = 0; k < hours; ++k)
            digits = digits && Digit(t, p + k);
        if (digits && MinutesSeconds(t, p + hours) && Holds(t, p + hours + 6, Cell))
            return p + hours + 6;
    }
    return -1;
}

// "^<td.*?>(.*?)</td><td.*?>(.*?)</td><td.*?>(\d{2}\.\d{2}\.\d{4}) (\d{1,2}:\d{2}:\d{2})
// </td><td.*?>(\d+)</td><td.*?>(\d+\.\d+)<"
bool RowC(QStringView t, TRowGroups &g) {
    if (!Holds(t, 0, u"<td"))
        return false;
    const qsizetype p = LazyCells(t, 3, g, 1, 2);
    if (p < 0)
        return false;
    qsizetype q = LazyGt(t, p, [&](qsizetype r) {
        return Date(t, r) && Is(t, r + 10, u' ') && TimeThenCell(t, r + 11) >= 0;
    });
    if (q < 0)
        return false;
    g.Group[3] = t.sliced(q + 1, 10);
    const qsizetype end = TimeThenCell(t, q + 12);
    g.Group[4] = t.sliced(q + 12, end - q - 12);
    const auto digitsThenCell = [&](qsizetype r) {
        const qsizetype e = DigitsEnd(t, r);
        return e > r && Holds(t, e, Cell) ? e : -1;
    };
    q = LazyGt(t, end + Cell.size(), [&](qsizetype r) { return digitsThenCell(r) >= 0; });
    if (q < 0)
        return false;
    const qsizetype e = digitsThenCell(q + 1);
    g.Group[5] = t.sliced(q + 1, e - q - 1);
    q = LazyGt(t, e + Cell.size(), [&](qsizetype r) { return Amount(t, r) >= 0; });
    if (q < 0)
        return false;
    g.Group[6] = t.sliced(q + 1, Amount(t, q + 1) - q - 1);
    return true;
}

template <qsizetype N>
bool HoldsAt(const char16_t *Line, qsizetype Size, qsizetype At, const char16_t (&Mark)[N]) {
    if (At + N - 1 > Size)
        return false;
    for (qsizetype k = 0; k < N - 1; ++k)
        if (Line[At + k] != Mark[k])
            return false;
    return true;
}

// Eight characters to compare with a line's at once.
#ifdef __SSE2__
using TEight = __m128i;
#else
using TEight = const char16_t *;
#endif

TEight Eight(const char16_t (&Mark)[9]) {
#ifdef __SSE2__
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(Mark));
#else
    return Mark;
#endif
}

// HoldsAt for a mark of eight characters.
bool HoldsEight(const char16_t *Line, qsizetype Size, qsizetype At, TEight Mark) {
    if (At + 8 > Size)
        return false;
#ifdef __SSE2__
    return _mm_movemask_epi8(_mm_cmpeq_epi16(
               _mm_loadu_si128(reinterpret_cast<const __m128i *>(Line + At)), Mark)) == 0xFFFF;
#else
    return SameChars(Line + At, Mark, 8);
#endif
}

#ifdef __SSE2__
// The places a 16-bit mask of two bits a place marks, counted without a call.
int Places(unsigned Mask) {
    unsigned x = Mask & 0x5555u;
    x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
    x = (x + (x >> 4)) & 0x0F0Fu;
    return int((x + (x >> 8)) & 0x1Fu);
}
#endif

constexpr char16_t HeaderWords[] = u"абонент Тел";
constexpr char16_t TotalWords[] = u"Всего по абоненту:<";

} // namespace

TLineMarks LineMarks(QStringView Line) {
    TLineMarks marks;
    const char16_t *s = Line.utf16();
    const qsizetype n = Line.size();
    const bool row = HoldsAt(s, n, 0, u"<td");
    const TEight cell = Eight(u"</td><td"), emptyCell = Eight(u"<td/><td");
    int cells = 0;
    bool empty = false;
    const auto visit = [&](qsizetype p) {
        const char16_t c = s[p];
        if (c == u'<') {
            if (!row || p < 3)
                return;
            if (HoldsEight(s, n, p, cell))
                ++cells;
            else if (HoldsEight(s, n, p, emptyCell))
                empty = true;
        } else if (c == HeaderWords[0]) {
            marks.Header = marks.Header || HoldsAt(s, n, p, HeaderWords);
        } else {
            marks.Total = marks.Total || HoldsAt(s, n, p, TotalWords);
        }
    };
    qsizetype p = 0;
#ifdef __SSE2__
    // Eight places at a time while the sixteen characters from the first lie in the line (two
    // mask bits a place): the marks compared at all eight places at once, the words' first
    // letters looked for among the eight.
    const auto at = [s](qsizetype q) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + q));
    };
    const auto is = [](__m128i v, char16_t c) {
        return _mm_cmpeq_epi16(v, _mm_set1_epi16(short(c)));
    };
    for (; p + 16 <= n; p += 8) {
        const __m128i v = at(p);
        unsigned words =
            unsigned(_mm_movemask_epi8(_mm_or_si128(is(v, HeaderWords[0]), is(v, TotalWords[0]))));
        while (words != 0) {
            const int bit = __builtin_ctz(words);
            visit(p + bit / 2);
            words &= ~(3u << bit);
        }
        if (!row)
            continue;
        // "</td><td" and "<td/><td" share their first character and their last four.
        const __m128i ends =
            _mm_and_si128(_mm_and_si128(is(v, u'<'), is(at(p + 4), u'>')),
                          _mm_and_si128(is(at(p + 5), u'<'),
                                        _mm_and_si128(is(at(p + 6), u't'), is(at(p + 7), u'd'))));
        const __m128i v1 = at(p + 1), v2 = at(p + 2), v3 = at(p + 3);
        unsigned closed = unsigned(_mm_movemask_epi8(_mm_and_si128(
            ends, _mm_and_si128(is(v1, u'/'), _mm_and_si128(is(v2, u't'), is(v3, u'd'))))));
        unsigned opened = unsigned(_mm_movemask_epi8(_mm_and_si128(
            ends, _mm_and_si128(is(v1, u't'), _mm_and_si128(is(v2, u'd'), is(v3, u'/'))))));
        if (p == 0) { // the marks count from the fourth character
            closed &= ~0x3Fu;
            opened &= ~0x3Fu;
        }
        cells += Places(closed);
        empty = empty || opened != 0;
    }
#endif
    for (; p < n; ++p)
        if (s[p] == u'<' || s[p] == HeaderWords[0] || s[p] == TotalWords[0])
            visit(p);
    marks.May.A = cells >= 6;
    marks.May.B = cells >= 1 && empty;
    marks.May.C = cells >= 4;
    return marks;
}

QString RowExpression(TRowLayout Layout) {
    switch (Layout) {
    case TRowLayout::A:
        return QStringLiteral(
            "^<td.*?>(\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d)</td><td.*?>(\\d\\d:\\d\\d:\\d\\d)</td>"
            "<td.*?>(.*?)</td><td.*?>(.*?)</td><td.*?>(.*?)</td><td.*?>(\\d*?)</td>"
            "<td.*?>(\\d+\\.\\d+)<");
    case TRowLayout::B:
        return QStringLiteral(
            "^<td.*?>(\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d)</td><td.*?>(\\d\\d:\\d\\d:\\d\\d)<.*?>"
            "<td/><td.*?>(.*?)<.*?>(.*?)<.*?>(.*?)<.*?>(\\d+)<.*?>(\\d+\\.\\d+)<");
    case TRowLayout::C:
        break;
    }
    return QStringLiteral("^<td.*?>(.*?)</td><td.*?>(.*?)</td><td.*?>(\\d{2}\\.\\d{2}\\.\\d{4}) "
                          "(\\d{1,2}:\\d{2}:\\d{2})</td><td.*?>(\\d+)</td><td.*?>(\\d+\\.\\d+)<");
}

bool FirstChoiceRow(TRowLayout Layout, QStringView Line, TRowGroups &Groups) {
    switch (Layout) {
    case TRowLayout::A:
        return RowA(Line, Groups);
    case TRowLayout::B:
        return RowB(Line, Groups);
    case TRowLayout::C:
        break;
    }
    return RowC(Line, Groups);
}

} // namespace Korimo::Loaders::Rostelecom::HTML
