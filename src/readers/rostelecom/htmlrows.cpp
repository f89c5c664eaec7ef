#include "readers/rostelecom/htmlrows.h"

#include "import/charscan.h"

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

// "dd.dd.dddd" at p.
bool Date(QStringView t, qsizetype p) {
    return Digit(t, p) && Digit(t, p + 1) && Is(t, p + 2, u'.') && Digit(t, p + 3) &&
           Digit(t, p + 4) && Is(t, p + 5, u'.') && Digit(t, p + 6) && Digit(t, p + 7) &&
           Digit(t, p + 8) && Digit(t, p + 9);
}

// ":dd:dd" at p.
bool MinutesSeconds(QStringView t, qsizetype p) {
    return Is(t, p, u':') && Digit(t, p + 1) && Digit(t, p + 2) && Is(t, p + 3, u':') &&
           Digit(t, p + 4) && Digit(t, p + 5);
}

// "dd:dd:dd" at p.
bool Clock(QStringView t, qsizetype p) {
    return Digit(t, p) && Digit(t, p + 1) && MinutesSeconds(t, p + 2);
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

} // namespace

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
