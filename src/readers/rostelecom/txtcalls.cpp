#include "readers/rostelecom/txtcalls.h"

#include "import/charscan.h"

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

namespace {

bool Digit(QStringView t, qsizetype p) {
    return p < t.size() && IsAsciiDigit(t[p]);
}

bool Is(QStringView t, qsizetype p, char16_t c) {
    return p < t.size() && t[p] == c;
}

// " *?" before a part that begins with a digit: only the whole run of blanks can be followed
// by one.
qsizetype Blanks(QStringView t, qsizetype p) {
    while (p < t.size() && t[p] == u' ')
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
    const qsizetype e1 = DigitsEnd(t, p);
    if (e1 == p || !Is(t, e1, c))
        return -1;
    const qsizetype e2 = DigitsEnd(t, e1 + 1);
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
    const qsizetype dot = DigitsEnd(t, q);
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
    const qsizetype dot = DigitsEnd(t, q);
    if (dot == q || !Is(t, dot, u'.'))
        return false;
    const qsizetype end = DigitsEnd(t, dot + 1);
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
        const qsizetype e = DigitsEnd(Line, p);
        for (; p + 10 <= e; ++p)
            if (Layout == TCallLayout::Short ? ShortAt(Line, p, Groups) : LongAt(Line, p, Groups))
                return true;
        p = e;
    }
    return false;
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
