/*
 * Matches a limited kind of regular expression as a flat list of steps (literals, character runs,
 * group marks), handing texts it does not take itself to a general engine. The constructor parses
 * the expression, raising an error at syntax outside its forms, then works out look-ahead facts
 * for the steps. A search goes from Exec through Start to Search, which picks starting places and
 * lets At walk the steps from each. Exec must come before ExecNext and the match accessors, which
 * read the state it leaves behind.
 */
#include "import/simpleexpr.h"

#include "import/charscan.h"

#include <algorithm>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Korimo::Loaders {

namespace {

constexpr int Unbounded = std::numeric_limits<int>::max();

// The position in the message counts from 1: "a|b" is refused at the bar, index 1, and reported as
// position 2.
[[noreturn]] void Unsupported(const QString &expression, qsizetype at) {
    throw Platform::ERegExpr(QStringLiteral("Выражение \"%1\" не из простых символов (позиция %2)")
                                 .arg(expression)
                                 .arg(at + 1));
}

bool IsAsciiLetterOrDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The first place from From where Text holds Literal (not empty), or -1; lines are short, so
// a plain scan for the first character (eight at a time) beats the library's search set-up.
qsizetype Find(QStringView Text, const char16_t *l, qsizetype len, qsizetype From) {
    const qsizetype last = Text.size() - len;
    const char16_t *t = Text.utf16();
    const auto rest = [&](qsizetype p) {
        qsizetype k = 1;
        while (k < len && t[p + k] == l[k])
            ++k;
        return k == len;
    };
    qsizetype p = From;
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi16(short(l[0]));
    // The condition keeps the eight characters loaded inside the text and leaves room for the
    // whole literal after each. With a literal of 3 in a text of 20, last is 17: blocks load at 0
    // and 8, and places 16 and 17 are left to the plain loop.
    for (; p + 7 <= last; p += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + p));
        // Two bits a character.
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(v, first)));
        while (mask != 0) {
            const int bit = __builtin_ctz(mask);
            if (rest(p + bit / 2))
                return p + bit / 2;
            mask &= ~(3u << bit);
        }
    }
#endif
    for (; p <= last; ++p)
        if (t[p] == l[0] && rest(p))
            return p;
    return -1;
}

qsizetype Find(QStringView Text, const QString &Literal, qsizetype From) {
    return Find(Text, reinterpret_cast<const char16_t *>(Literal.constData()), Literal.size(),
                From);
}

} // namespace

TSimpleExpr::TSimpleExpr(const QString &expression, Form form) : FExpression(expression) {
    Parse(form);
    Prepare();
}

// Reads one atom and its repeat at a time into FOps. A repeat sign binds to the last character
// alone: "abc+" gives the literal "ab" and a run of "c". Bracket classes and a closing "$" need
// the Ascii form; nested groups and plain characters from 128 up need the other.
void TSimpleExpr::Parse(Form form) {
    const QString &e = FExpression;
    const qsizetype n = e.size();
    const bool ascii = form == Form::Ascii;
    qsizetype i = 0;
    if (n > 0 && e[0] == u'^') {
        FAnchored = true;
        ++i;
    }
    // Numbers of the groups still open, innermost last, so each ")" closes the latest: "(a(b))"
    // opens 1 and 2, then closes 2 and 1.
    std::vector<int> open;
    // An escape "\x" (at the "x") added to a repeat's characters; Wide allows \D and \S.
    const auto escape = [&](Op &op, qsizetype at, bool wide) {
        const char16_t c = e[at].unicode();
        if (c == u'd' || (wide && c == u'D')) {
            for (char16_t d = u'0'; d <= u'9'; ++d)
                op.ascii[d] = true;
        } else if (c == u's' || (wide && c == u'S')) {
            for (char16_t w : {u' ', u'\t', u'\n', u'\v', u'\f', u'\r'})
                op.ascii[w] = true;
        } else if (c == u't') {
            op.ascii[u'\t'] = true;
        } else if (c < 128 && !IsAsciiLetterOrDigit(c)) {
            op.ascii[c] = true;
        } else {
            Unsupported(e, at);
        }
        // The table is inverted as a whole, so \D and \S need one that held nothing before. That
        // is so for a lone escape; inside brackets the call passes false and they are refused.
        if (c == u'D' || c == u'S') {
            for (bool &b : op.ascii)
                b = !b;
            op.wider = true;
        }
    };
    while (i < n) {
        const char16_t c = e[i].unicode();
        if (c == u'(') {
            if ((i + 1 < n && e[i + 1] == u'?') || (ascii && !open.empty()) ||
                FGroups == Platform::TRegExpr::MaxSubExpr)
                Unsupported(e, i);
            Op o;
            o.kind = Kind::Open;
            o.group = ++FGroups;
            FOps.push_back(o);
            open.push_back(FGroups);
            ++i;
            continue;
        }
        if (c == u')') {
            if (open.empty() || FOps.back().kind == Kind::Open)
                Unsupported(e, i);
            Op o;
            o.kind = Kind::Close;
            o.group = open.back();
            open.pop_back();
            FOps.push_back(o);
            ++i;
            continue;
        }
        if (c == u'$' && ascii && i + 1 == n) {
            Op o;
            o.kind = Kind::End;
            FOps.push_back(o);
            ++i;
            continue;
        }
        Op atom;
        atom.kind = Kind::Repeat;
        bool single = false; // one character, joined to a literal when not repeated
        if (c == u'[' && ascii) {
            ++i;
            if (i < n && e[i] == u'^')
                Unsupported(e, i);
            bool closed = false;
            for (bool first = true; i < n; first = false) {
                const char16_t k = e[i].unicode();
                // A "]" right after the "[" is a member, not the end: "[]a]" holds "]" and "a".
                if (k == u']' && !first) {
                    closed = true;
                    ++i;
                    break;
                }
                if (k == u'\\' && i + 1 < n) {
                    escape(atom, i + 1, false);
                    i += 2;
                    continue;
                }
                // A range or a POSIX class is beyond the form.
                if ((k == u'-' && !first && i + 1 < n && e[i + 1] != u']') || k == u'[' || k >= 128)
                    Unsupported(e, i);
                atom.ascii[k] = true;
                ++i;
            }
            if (!closed)
                Unsupported(e, i);
        } else if (c == u'\\') {
            if (i + 1 >= n)
                Unsupported(e, i);
            const char16_t k = e[i + 1].unicode();
            single = k == u't' || (k < 128 && !IsAsciiLetterOrDigit(k));
            escape(atom, i + 1, true);
            i += 2;
        } else if (c == u'.') {
            for (bool &b : atom.ascii)
                b = true;
            atom.wider = atom.any = true;
            ++i;
        } else if (c == u'[' || c == u'|' || c == u'$' || c == u'*' || c == u'+' || c == u'?' ||
                   c == u'{' || c == u'^' || c == u']' || QChar::isSurrogate(c) ||
                   (ascii && c >= 128)) {
            // Repeat signs are consumed below together with their atom, so one met here has
            // nothing to repeat: "(ab)+" and "^*" are refused, and a group is passed exactly once.
            Unsupported(e, i);
        } else {
            single = true;
            if (c < 128)
                atom.ascii[c] = true;
            else
                atom.wide = c;
            ++i;
        }
        // The repeat, if any.
        bool repeated = true;
        if (i < n && e[i] == u'*') {
            atom.min = 0;
            atom.max = Unbounded;
            ++i;
        } else if (i < n && e[i] == u'+') {
            atom.max = Unbounded;
            ++i;
        } else if (i < n && e[i] == u'?') {
            atom.min = 0;
            ++i;
        } else if (i < n && e[i] == u'{') {
            const qsizetype close = e.indexOf(u'}', i);
            if (close < 0)
                Unsupported(e, i);
            const QStringView body = QStringView(e).mid(i + 1, close - i - 1);
            const qsizetype comma = body.indexOf(u',');
            bool ok1 = true, ok2 = true;
            // "{2}" gives 2 and 2, "{2,}" gives 2 and Unbounded, "{2,5}" gives 2 and 5; "{,5}" is
            // refused, as its empty lower bound is no number.
            atom.min = (comma < 0 ? body : body.left(comma)).toInt(&ok1);
            atom.max = comma < 0                  ? atom.min
                       : comma + 1 == body.size() ? Unbounded
                                                  : body.mid(comma + 1).toInt(&ok2);
            if (!ok1 || !ok2 || atom.min < 0 || atom.max < atom.min)
                Unsupported(e, i);
            i = close + 1;
        } else {
            repeated = false;
        }
        if (repeated && i < n && e[i] == u'?') {
            atom.lazy = true;
            ++i;
        }
        if (repeated && i < n && (e[i] == u'+' || e[i] == u'*' || e[i] == u'{'))
            Unsupported(e, i);
        // A run of a fixed length right after one of the same characters is one longer run.
        if (!repeated && !single && !FOps.empty() && FOps.back().kind == Kind::Repeat &&
            FOps.back().min == FOps.back().max && FOps.back().max < Unbounded &&
            SameCharacters(FOps.back(), atom)) {
            // "\d\d\d" ends as one run with min and max 3, which At takes in a single step. The
            // test against Unbounded keeps the increment from overflowing.
            ++FOps.back().min;
            ++FOps.back().max;
            continue;
        }
        if (!repeated && single) {
            // i already stands behind the atom and no repeat sign was read, so e[i - 1] is the
            // character after the backslash.
            const QChar ch = c != u'\\' ? QChar(c) : e[i - 1] == u't' ? QChar(u'\t') : e[i - 1];
            if (!FOps.empty() && FOps.back().kind == Kind::Literal) {
                FOps.back().text += ch;
            } else {
                Op lit;
                lit.kind = Kind::Literal;
                lit.text = QString(ch);
                FOps.push_back(lit);
            }
            continue;
        }
        FOps.push_back(atom);
    }
    if (!open.empty())
        Unsupported(e, n);
}

bool TSimpleExpr::EndsExpression(size_t rest) const {
    for (size_t j = rest; j < FOps.size(); ++j)
        if (FOps[j].kind != Kind::Close)
            return false;
    return true;
}

// Tells whether what follows must begin with a character outside the run, in which case giving
// characters back cannot help. Optional runs are checked and passed until a step that must take a
// character: "\d+\s*," gives true for the digits, while "\d+\s*5" gives false, as the "5" is a
// digit too.
bool TSimpleExpr::Disjoint(const Op &run, size_t rest) const {
    for (size_t j = rest; j < FOps.size(); ++j) {
        const Op &o = FOps[j];
        if (o.kind == Kind::Open || o.kind == Kind::Close)
            continue;
        if (o.kind == Kind::End)
            return false;
        if (o.kind == Kind::Literal)
            return !run.Has(o.text[0].unicode());
        for (int c = 0; c < 128; ++c)
            if (run.ascii[c] && o.ascii[c])
                return false;
        if ((run.wider && (o.wider || o.wide)) || (o.wider && run.wide) ||
            (run.wide && run.wide == o.wide))
            return false;
        if (o.min >= 1)
            return true;
    }
    return false; // the end of the expression follows whatever the run leaves
}

// Collects the characters that may come right after the run, so At can drop a length without a
// call for the rest. Steps with min 0 are looked past, as their successors may come first as well.
// One character from 128 up is kept exactly in nextWide; a second, different one sets nextWider.
void TSimpleExpr::Follow(Op &run, size_t rest) const {
    const auto wide = [&run](char16_t c) {
        if (run.nextWide == 0 || run.nextWide == c)
            run.nextWide = c;
        else
            run.nextWider = true;
    };
    for (size_t j = rest; j < FOps.size(); ++j) {
        const Op &o = FOps[j];
        if (o.kind == Kind::Open || o.kind == Kind::Close)
            continue;
        if (o.kind == Kind::End) {
            run.nextAtEnd = true;
            return;
        }
        if (o.kind == Kind::Literal) {
            const char16_t c = o.text[0].unicode();
            if (c < 128)
                run.next[c] = true;
            else
                wide(c);
            return;
        }
        for (int c = 0; c < 128; ++c)
            run.next[c] = run.next[c] || o.ascii[c];
        run.nextWider = run.nextWider || o.wider;
        if (o.wide != 0)
            wide(o.wide);
        if (o.min >= 1)
            return;
    }
    run.nextAny = true; // the expression may end here
}

void TSimpleExpr::Prepare() {
    // Steps are pointed to from here on: room for the closing step first.
    FOps.reserve(FOps.size() + 1);
    for (size_t i = 0; i < FOps.size(); ++i) {
        Op &o = FOps[i];
        if (o.kind == Kind::Literal) {
            // Like FFirst, FLead and until, these needs point into FOps, so after the reserve
            // above nothing but the one closing step may be added.
            FRequired.push_back(
                {reinterpret_cast<const char16_t *>(o.text.constData()), o.text.size(), nullptr});
            continue;
        }
        if (o.kind != Kind::Repeat)
            continue;
        // Purely ASCII classes are cut into ranges of neighbouring codes for RunEnd: \d is one
        // range (lo "0", span 9), \s two (tab with span 4, blank with span 0). A fifth range sets
        // ranges to 0, and the run is then checked character by character.
        if (!o.wider && o.wide == 0) {
            int ranges = 0;
            for (int c = 0; c < 128 && ranges <= 4; ++c) {
                if (!o.ascii[c] || (c > 0 && o.ascii[c - 1]))
                    continue;
                int last = c;
                while (last + 1 < 128 && o.ascii[last + 1])
                    ++last;
                if (ranges < 4) {
                    o.lo[ranges] = char16_t(c);
                    o.span[ranges] = char16_t(last - c);
                }
                ++ranges;
            }
            o.ranges = ranges <= 4 ? ranges : 0;
        }
        if (o.min >= 1)
            FRequired.push_back({nullptr, 0, &o});
        Follow(o, i + 1);
        // A lazy run whose rest cannot begin inside it can only end where the run ends, as a
        // greedy one: both take the whole run at once.
        // A greedy run that ends the expression keeps its longest length: nothing after it can
        // fail.
        o.possessive = Disjoint(o, i + 1) || (!o.lazy && EndsExpression(i + 1));
        FChoice = FChoice || (!o.possessive && o.min != o.max);
        if (!o.lazy)
            FCheckFirst = FCheckFirst || (!o.possessive && o.min != o.max);
        else if (!o.possessive && o.any && o.max == Unbounded) {
            // Group marks take no characters: what matters is the step after them.
            size_t j = i + 1;
            while (j < FOps.size() && (FOps[j].kind == Kind::Open || FOps[j].kind == Kind::Close))
                ++j;
            if (j < FOps.size() && FOps[j].kind == Kind::Literal)
                o.until = &FOps[j].text;
            else if (j < FOps.size() && FOps[j].kind == Kind::End)
                o.toEnd = true;
        }
    }
    // Sum of the minimum lengths since the last literal: in "\d{2},\s+;" the comma gets skip 2 and
    // the semicolon 1.
    qsizetype skip = 0;
    for (const Need &r : FRequired) {
        if (r.text) {
            FLiterals.push_back({r.text, r.length, skip});
            skip = 0;
        } else {
            skip += r.run->min;
        }
    }
    // The first step that is no group start decides, and the break ends the loop on it. An
    // optional run, a "." or an End there sets neither FFirst nor FLead, and Search then tries
    // place after place.
    for (const Op &o : FOps) {
        if (o.kind == Kind::Open)
            continue;
        if (o.kind == Kind::Literal)
            FFirst = &o.text;
        else if (o.kind == Kind::Repeat && o.min >= 1 && !o.any)
            FLead = &o;
        break;
    }
    Op done;
    done.kind = Kind::Done;
    FOps.push_back(done);
}

// At steps through single UTF-16 units, so a surrogate pair would count as two characters. The
// length limit also bounds the FTried table, which grows with the text.
bool TSimpleExpr::NeedsEngine(QStringView text) {
    return text.size() > MaxOwnLength || HasSurrogate(text);
}

// A necessary condition only: false rules out a match from here on, true promises nothing. The
// needs are looked for in order, each at its earliest place after the one before, so a real match
// is not missed. The cheaper pass over the literals comes first.
bool TSimpleExpr::MayMatch(qsizetype from) const {
    const qsizetype n = FText.size();
    const QChar *s = FText.data();
    const auto find = [this](const char16_t *text, qsizetype length, qsizetype at) {
        return length == 1 ? FindChar(FText, text[0], at) : Find(FText, text, length, at);
    };
    // Each literal lies after the one before and the least the runs between take.
    qsizetype p = from;
    for (const LiteralNeed &l : FLiterals) {
        p = find(l.text, l.length, p + l.skip);
        if (p < 0)
            return false;
        p += l.length;
    }
    p = from;
    for (const Need &r : FRequired) {
        if (r.text) {
            p = find(r.text, r.length, p);
            if (p < 0)
                return false;
            p += r.length;
            continue;
        }
        // A run of at least min characters of the class, the earliest there is.
        const Op &o = *r.run;
        if (o.min == 1) {
            while (p < n && !o.Has(s[p].unicode()))
                ++p;
            if (p >= n)
                return false;
            ++p;
            continue;
        }
        // The count starts over at a character outside the class: with min 3, "12a345" counts 1,
        // 2, 0, 1, 2, 3 and leaves p at 6, just after the run.
        for (int run = 0; run < o.min; ++p) {
            if (p >= n)
                return false;
            run = o.Has(s[p].unicode()) ? run + 1 : 0;
        }
    }
    return true;
}

// Returns the place after the longest run from p, at most stop. The loads are bounded by n, so a
// block may read characters past stop; that is why its result is cut back with min.
qsizetype TSimpleExpr::RunEnd(const Op &o, const QChar *s, qsizetype p, qsizetype stop,
                              qsizetype n) {
    if (o.any)
        return stop;
#ifdef __SSE2__
    if (o.ranges > 0) {
        // A character is in a range when its distance from lo, less span with saturation, is 0.
        // For digits (lo 48, span 9), "5" gives 5 and then 0, while "/" gives 65535 and then
        // 65526.
        const __m128i zero = _mm_setzero_si128();
        for (; p < stop && n - p >= 8; p += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + p));
            __m128i in = zero;
            for (int r = 0; r < o.ranges; ++r) {
                // Below lo wraps round to far above the span.
                const __m128i d = _mm_sub_epi16(v, _mm_set1_epi16(short(o.lo[r])));
                in = _mm_or_si128(
                    in, _mm_cmpeq_epi16(_mm_subs_epu16(d, _mm_set1_epi16(short(o.span[r]))), zero));
            }
            // Two bits a character.
            const unsigned out = ~unsigned(_mm_movemask_epi8(in)) & 0xFFFFu;
            if (out != 0)
                return std::min(stop, p + __builtin_ctz(out) / 2);
        }
        if (p >= stop)
            return stop;
    }
#endif
    while (p < stop && o.Has(s[p].unicode()))
        ++p;
    return p;
}

// Matches the steps from index on at pos; on success the end is in FMatchEnd and the groups in
// FStart and FEnd. It calls itself just for runs with several possible lengths and with the next
// step, so the depth is bounded by the number of steps.
bool TSimpleExpr::At(int index, qsizetype pos) {
    const qsizetype n = FText.size();
    const QChar *s = FText.data();
    // The steps without a choice are taken in a loop; a run of a varying length tries its
    // lengths in the engine's order, each through a call for the rest.
    for (;;) {
        const Op &o = FOps[size_t(index)];
        switch (o.kind) {
        case Kind::Done:
            FMatchEnd = pos;
            return true;
        case Kind::Literal: {
            const qsizetype len = o.text.size();
            if (pos + len > n)
                return false;
            const QChar *a = s + pos;
            const QChar *b = o.text.constData();
            for (qsizetype k = 0; k < len; ++k)
                if (a[k] != b[k])
                    return false;
            pos += len;
            ++index;
            continue;
        }
        // A group the final match passes is set on its way, so a failed way needs no undo.
        case Kind::Open:
            FStart[o.group] = pos;
            ++index;
            continue;
        case Kind::Close:
            FEnd[o.group] = pos;
            ++index;
            continue;
        case Kind::End:
            if (pos != n)
                return false;
            ++index;
            continue;
        case Kind::Repeat: {
            // A run of one length, or one that never gives characters back, is no choice.
            if (o.min != o.max && !o.possessive)
                break;
            const qsizetype from = pos, stop = n - pos > o.max ? pos + o.max : n;
            pos = RunEnd(o, s, pos, stop, n);
            if (pos - from < o.min)
                return false;
            ++index;
            continue;
        }
        }
        // Reached from a run with a choice alone; this break leaves the for loop.
        break;
    }
    const Op &o = FOps[size_t(index)];
    // One cell for each step and place. The outcome from a cell does not depend on the way there,
    // so a failure marked with the current stamp is not worked out again; without this, several
    // runs in a row such as "\d*\d*\d*x" would repeat the same work.
    std::uint32_t &tried = FTried[size_t(index) * size_t(n + 1) + size_t(pos)];
    if (tried == FStamp)
        return false;
    bool ok = false;
    qsizetype p = pos;
    int count = 0;
    if (o.toEnd) {
        // Only the whole rest of the text can be followed by the end.
        ok = n - pos >= o.min && At(index + 1, n);
    } else if (o.until) {
        // Only where the literal begins can the rest match: the places between are skipped.
        for (p += o.min; (p = Find(FText, *o.until, p)) >= 0; ++p)
            if (At(index + 1, p)) {
                ok = true;
                break;
            }
    } else if (o.lazy && o.any && o.max == Unbounded && !o.nextAny) {
        // "." takes every character, so only the places the rest may begin at are tried.
        for (p += o.min; p <= n; ++p) {
            while (p < n && !o.RestMay(s, p, n))
                ++p;
            if (o.RestMay(s, p, n) && At(index + 1, p)) {
                ok = true;
                break;
            }
        }
    } else if (o.lazy) {
        for (;;) {
            if (count >= o.min && o.RestMay(s, p, n) && At(index + 1, p)) {
                ok = true;
                break;
            }
            if (count == o.max || p >= n || !o.Has(s[p].unicode()))
                break;
            ++p;
            ++count;
        }
    } else {
        // Longest first: on "1255", "\d*5" takes four characters, finds no "5" after them, gives
        // one back and matches the "5" at place 3.
        p = RunEnd(o, s, p, n - p > o.max ? p + o.max : n, n);
        count = int(p - pos);
        while (count >= o.min) {
            if (o.RestMay(s, p, n) && At(index + 1, p)) {
                ok = true;
                break;
            }
            if (count == 0)
                break;
            --p;
            --count;
        }
    }
    // A success needs no mark, since it ends the whole search.
    if (!ok)
        tried = FStamp;
    return ok;
}

bool TSimpleExpr::Search(qsizetype from) {
    FMatched = false;
    const qsizetype n = FText.size();
    if (from > n)
        return false;
    for (int g = 0; g <= FGroups; ++g)
        FStart[g] = FEnd[g] = -1;
    // An anchored expression matches at place 0 or not at all, so ExecNext, which passes a later
    // place, finds no second match.
    if (FAnchored) {
        // Without a choice the one way through costs no more than the look ahead.
        if (from != 0 || (FChoice && FLookAhead && !MayMatch(0)) || !At(0, 0))
            return false;
        FStart[0] = 0;
        FEnd[0] = FMatchEnd;
        return FMatched = true;
    }
    // What every match needs is looked for first, or once the first place has failed.
    if (FCheckFirst && FLookAhead && !MayMatch(from))
        return false;
    // Counts the places tried. From 0, MayMatch runs once, before the second place; starting at 2
    // skips that, as the check above has dealt with it.
    int tried = FCheckFirst ? 2 : 0;
    const QChar *s = FText.data();
    for (qsizetype p = from; p <= n; ++p) {
        if (FFirst) {
            p = Find(FText, *FFirst, p);
            if (p < 0)
                return false;
        } else if (FLead) {
            while (p < n && !FLead->Has(s[p].unicode()))
                ++p;
            if (p >= n)
                return false;
        }
        if (tried++ == 1 && FLookAhead && !MayMatch(p))
            return false;
        if (At(0, p)) {
            FStart[0] = p;
            FEnd[0] = FMatchEnd;
            return FMatched = true;
        }
    }
    return false;
}

bool TSimpleExpr::Exec(const QString &text) {
    FInput = text;
    return Start(QStringView(FInput), true, NeedsEngine(text));
}

// Keeps no copy unless the engine is used, so the viewed text must outlive the calls to ExecNext
// and the match accessors that follow.
bool TSimpleExpr::Exec(QStringView text) {
    return Start(text, false, NeedsEngine(text));
}

bool TSimpleExpr::Exec(QStringView text, bool needsEngine) {
    return Start(text, false, needsEngine);
}

bool TSimpleExpr::Start(QStringView text, bool kept, bool byEngine) {
    FSearched = true;
    FByEngine = byEngine;
    if (FByEngine) {
        // The engine holds a text of its own.
        if (!kept)
            FInput = text.toString();
        FText = QStringView();
        if (FEngine.Expression().isEmpty())
            FEngine.SetExpression(FExpression);
        return FMatched = FEngine.Exec(FInput);
    }
    if (!kept)
        FInput.clear();
    FText = text;
    if (++FStamp == 0) { // after 2^32 searches an old mark could be taken for a new one
        std::fill(FTried.begin(), FTried.end(), 0u);
        FStamp = 1;
    }
    // Places run from 0 to the text's length, so 5 steps over 20 characters need 105 cells. The
    // table only grows; marks left by earlier texts carry older stamps and count for nothing.
    const size_t need = FOps.size() * size_t(FText.size() + 1);
    if (FTried.size() < need)
        FTried.resize(need, 0u);
    return Search(0);
}

bool TSimpleExpr::ExecNext() {
    if (!FSearched)
        throw Platform::ERegExpr(QStringLiteral("TSimpleExpr: ExecNext without a preceding Exec"));
    if (!FMatched)
        return false;
    if (FByEngine)
        return FMatched = FEngine.ExecNext();
    // After an empty match the search moves one place on, or it would find the same one forever.
    // The stamp is kept, as failures marked in this text still hold.
    return Search(FEnd[0] == FStart[0] ? FEnd[0] + 1 : FEnd[0]);
}

// Group 0 is the whole match. The engine counts positions from 1, hence the - 1. The view lies in
// FInput or in the text given to Exec, so it should not be kept past the next Exec.
QStringView TSimpleExpr::View(int i) const {
    if (FByEngine)
        return FMatched && FEngine.MatchPos(i) > 0
                   ? QStringView(FInput).mid(FEngine.MatchPos(i) - 1, FEngine.MatchLen(i))
                   : QStringView();
    if (!FMatched || i < 0 || i > FGroups || FStart[i] < 0 || FEnd[i] < 0)
        return QStringView();
    return FText.mid(FStart[i], FEnd[i] - FStart[i]);
}

QString TSimpleExpr::Match(int i) const {
    if (FByEngine)
        return FMatched ? FEngine.Match(i) : QString();
    return View(i).toString();
}

// Counts from 1, so 0 means no match or no such group: a group starting at place 4 gives 5.
int TSimpleExpr::MatchPos(int i) const {
    if (FByEngine)
        return FMatched ? FEngine.MatchPos(i) : 0;
    return FMatched && i >= 0 && i <= FGroups && FStart[i] >= 0 ? int(FStart[i] + 1) : 0;
}

// 0 stands for an empty group as well as a missing one; MatchPos tells them apart.
int TSimpleExpr::MatchLen(int i) const {
    if (FByEngine)
        return FMatched ? FEngine.MatchLen(i) : 0;
    return FMatched && i >= 0 && i <= FGroups && FStart[i] >= 0 ? int(FEnd[i] - FStart[i]) : 0;
}

} // namespace Korimo::Loaders
