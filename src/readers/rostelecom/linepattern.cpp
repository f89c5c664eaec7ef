/*
 * Compiles a small subset of regular expressions into a flat list of steps and matches lines
 * against it by backtracking. The constructor parses the expression, then works out shortcuts:
 * where a match can begin, what it must hold, which runs never give characters back. Exec takes a
 * new line and searches from its start; ExecNext goes on from the end of the last match, so it
 * needs an Exec before it. Lines longer than LongLine go to the full expression engine instead,
 * and the match getters then answer from there.
 */
#include "readers/rostelecom/linepattern.h"

#include <limits>

namespace Korimo::Loaders::Rostelecom {

namespace {

constexpr int Unbounded = std::numeric_limits<int>::max();

// ASCII digits alone count, so a digit of another script belongs to the non-digits.
bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The engine's \s outside Unicode mode: tab, line feed, vertical tab, form feed, carriage
// return and the blank.
bool IsSpace(char16_t c) {
    return (c >= 9 && c <= 13) || c == 32;
}

// True when the class (in the order of TLinePattern's classes) holds the character C; Ch is
// the character of a one-character class.
bool ClassHas(int Cls, char16_t Ch, char16_t C) {
    // Callers cast the class to int, so these numbers must follow the enum's order; a class added
    // after the last would silently be taken for NonSpace.
    switch (Cls) {
    case 0: // Any
        return true;
    case 1: // Char
        return C == Ch;
    case 2: // Digit
        return IsDigit(C);
    case 3: // NonDigit
        return !IsDigit(C);
    case 4: // Space
        return IsSpace(C);
    default: // NonSpace
        return !IsSpace(C);
    }
}

// At counts from 0 and the message from 1: a fault at the first character is reported at 1.
[[noreturn]] void Unsupported(const QString &Expression, qsizetype At) {
    throw Platform::ERegExpr(
        QStringLiteral("TLinePattern: \"%1\" has what a line pattern cannot match at %2")
            .arg(Expression)
            .arg(At + 1));
}

// The first place from From where Text holds Literal, or -1; lines are short, so a plain
// scan beats the library's search set-up.
qsizetype Find(QStringView Text, const QString &Literal, qsizetype From) {
    // Literal must not be empty, as its first character is read at once. A literal longer than the
    // text makes last negative, so the loop never runs and the result is -1.
    const qsizetype len = Literal.size();
    const qsizetype last = Text.size() - len;
    const QChar *t = Text.data();
    const QChar *l = Literal.constData();
    const QChar first = l[0];
    for (qsizetype p = From; p <= last; ++p) {
        if (t[p] != first)
            continue;
        qsizetype k = 1;
        while (k < len && t[p + k] == l[k])
            ++k;
        if (k == len)
            return p;
    }
    return -1;
}

} // namespace

// The engine gets the same expression, so a long line is matched by the same rules. Prepare needs
// the finished list of steps and must follow Parse.
TLinePattern::TLinePattern(const QString &Expression)
    : FExpression(Expression), FEngine(Expression) {
    Parse();
    Prepare();
}

// Tells whether nothing that can follow the run could also be one of its characters. For "\d+:"
// the colon is no digit, so the run can take all its digits for good; for "\D*:" the colon is
// itself a non-digit, and the run may have to give it back.
bool TLinePattern::Disjoint(const Op &Repeat, size_t Rest) const {
    for (size_t j = Rest; j < FOps.size(); ++j) {
        const Op &o = FOps[j];
        if (o.kind == Kind::Open || o.kind == Kind::Close)
            continue;
        if (o.kind == Kind::Literal)
            return !ClassHas(int(Repeat.cls), Repeat.ch, o.text[0].unicode());
        // Two classes: disjoint only for the pairs that plainly are.
        const Class a = Repeat.cls, b = o.cls;
        bool apart = false;
        if (b == Class::Char)
            apart = !ClassHas(int(a), Repeat.ch, o.ch);
        else if (a == Class::Char)
            apart = !ClassHas(int(b), o.ch, Repeat.ch);
        else
            apart = (a == Class::Digit && (b == Class::NonDigit || b == Class::Space)) ||
                    (a == Class::NonDigit && b == Class::Digit) ||
                    (a == Class::Space && (b == Class::NonSpace || b == Class::Digit)) ||
                    (a == Class::NonSpace && b == Class::Space);
        if (!apart)
            return false;
        // A part that must take a character settles the question. An optional one may take none,
        // so what follows it has to be apart from the run as well.
        if (o.min >= 1)
            return true;
    }
    return false; // the end of the pattern follows whatever the run leaves
}

// Keeps pointers into FOps, so the list must not grow or be rebuilt afterwards.
void TLinePattern::Prepare() {
    // A match that begins with a literal, or with a character of one class, begins nowhere
    // else.
    FFirst = !FOps.empty() && FOps.front().kind == Kind::Literal ? &FOps.front().text : nullptr;
    // Opening groups take no characters and are looked through: "(\d+):(\d{2})" starts with a
    // group, yet its lead is the digit run. A leading "." gives no lead, since it fits everywhere.
    for (const Op &o : FOps) {
        if (o.kind == Kind::Open)
            continue;
        if (o.kind == Kind::Repeat && o.min >= 1 && o.cls != Class::Any)
            FLead = &o;
        break;
    }
    // The table answers for codes below 128. Above them digits and spaces do not occur, so these
    // three classes hold every such character.
    for (Op &o : FOps) {
        for (int c = 0; c < 128; ++c)
            o.ascii[c] = ClassHas(int(o.cls), o.ch, char16_t(c));
        o.wider = o.cls == Class::Any || o.cls == Class::NonDigit || o.cls == Class::NonSpace;
    }
    for (size_t i = 0; i < FOps.size(); ++i) {
        Op &o = FOps[i];
        if (o.kind == Kind::Literal) {
            FRequired.push_back({&o});
            continue;
        }
        if (o.kind != Kind::Repeat)
            continue;
        // A run that may be empty proves nothing about a line and is left out of the required
        // parts.
        if (o.min >= 1)
            FRequired.push_back({&o});
        // A lazy run whose rest cannot begin inside it can only end where the run ends, as a
        // greedy one: both take the whole run at once.
        o.possessive = Disjoint(o, i + 1);
        // A greedy run that may give characters back can make failing costly, so such a pattern
        // has the line checked for its required parts before the first try.
        if (!o.lazy)
            FCheckFirst = FCheckFirst || (!o.possessive && o.min != o.max);
        else if (!o.possessive && o.cls == Class::Any && o.min == 0 && o.max == Unbounded &&
                 i + 1 < FOps.size() && FOps[i + 1].kind == Kind::Literal)
            o.until = &FOps[i + 1].text;
    }
}

// A quick test that can only rule out: it finds the required parts in order, each as early as
// possible, and ignores what lies between. For "(\d+):(\d{2})" on "12:5" it takes "1", then the
// colon, then lacks a second digit: false, and no match begins at From or later.
bool TLinePattern::MayMatch(qsizetype From) const {
    qsizetype p = From, next = 0;
    for (const Required &r : FRequired) {
        if (r.op->kind == Kind::Literal) {
            p = Find(FText, r.op->text, p);
            if (p < 0)
                return false;
            p += r.op->text.size();
            continue;
        }
        // A run of at least min characters of the class, the earliest there is.
        int run = 0;
        while (run < r.op->min) {
            if (p >= FText.size())
                return false;
            if (Matches(*r.op, p, next)) {
                ++run;
                p = next;
            } else {
                // The characters must be adjacent, so a break starts the count afresh behind it.
                run = 0;
                ++p;
            }
        }
    }
    return true;
}

// Turns the expression into steps: Open and Close for groups, Literal for plain characters in a
// row, Repeat for the rest. Whatever it does not know throws, so that no expression is matched
// with another meaning than the engine's.
void TLinePattern::Parse() {
    const QString &p = FExpression;
    const qsizetype n = p.size();
    qsizetype i = 0;
    if (n > 0 && p[0] == u'^') {
        FAnchored = true;
        ++i;
    }
    std::vector<int> open;
    while (i < n) {
        const char16_t c = p[i].unicode();
        if (c == u'(') {
            if (i + 1 < n && p[i + 1] == u'?')
                Unsupported(p, i);
            // Groups are numbered by their opening parentheses, the order Match uses.
            if (++FGroups > Platform::TRegExpr::MaxSubExpr)
                Unsupported(p, i);
            Op o;
            o.kind = Kind::Open;
            o.group = FGroups;
            FOps.push_back(o);
            open.push_back(FGroups);
            ++i;
            continue;
        }
        // Closes the group opened last. A quantifier after the parenthesis is read as an atom of
        // its own and refused below, so groups cannot repeat.
        if (c == u')') {
            if (open.empty())
                Unsupported(p, i);
            Op o;
            o.kind = Kind::Close;
            o.group = open.back();
            open.pop_back();
            FOps.push_back(o);
            ++i;
            continue;
        }
        Op atom;
        atom.kind = Kind::Repeat;
        if (c == u'\\') {
            if (i + 1 >= n)
                Unsupported(p, i);
            const QChar e = p[i + 1];
            if (e == u'd')
                atom.cls = Class::Digit;
            else if (e == u'D')
                atom.cls = Class::NonDigit;
            else if (e == u's')
                atom.cls = Class::Space;
            else if (e == u'S')
                atom.cls = Class::NonSpace;
            else if (e.unicode() < 128 && !e.isLetterOrNumber()) {
                // Escaped ASCII punctuation stands for itself, as in "\."; other escaped letters
                // and digits are refused.
                atom.cls = Class::Char;
                atom.ch = e.unicode();
            } else {
                Unsupported(p, i);
            }
            i += 2;
        } else if (c == u'.') {
            atom.cls = Class::Any;
            ++i;
        } else if (c == u'[' || c == u'|' || c == u'$' || c == u'*' || c == u'+' || c == u'?' ||
                   c == u'{' || c == u'^' || QChar::isSurrogate(c)) {
            Unsupported(p, i);
        } else {
            atom.cls = Class::Char;
            atom.ch = c;
            ++i;
        }
        // The quantifier, if any.
        bool quantified = true;
        if (i < n && p[i] == u'*') {
            atom.min = 0;
            atom.max = Unbounded;
            ++i;
        } else if (i < n && p[i] == u'+') {
            atom.max = Unbounded;
            ++i;
        } else if (i < n && p[i] == u'?') {
            atom.min = 0;
            ++i;
        } else if (i < n && p[i] == u'{') {
            // "{2}" sets both bounds to 2, "{2,}" leaves the upper one open and "{2,5}" sets each;
            // "{,5}" is refused, as its lower bound is no number.
            const qsizetype close = p.indexOf(u'}', i);
            if (close < 0)
                Unsupported(p, i);
            const QStringView body = QStringView(p).mid(i + 1, close - i - 1);
            const qsizetype comma = body.indexOf(u',');
            bool ok1 = true, ok2 = true;
            atom.min = (comma < 0 ? body : body.left(comma)).toInt(&ok1);
            atom.max = comma < 0                  ? atom.min
                       : comma + 1 == body.size() ? Unbounded
                                                  : body.mid(comma + 1).toInt(&ok2);
            if (!ok1 || !ok2 || atom.min < 0 || atom.max < atom.min)
                Unsupported(p, i);
            i = close + 1;
        } else {
            quantified = false;
        }
        if (quantified && i < n && p[i] == u'?') {
            atom.lazy = true;
            ++i;
        }
        if (quantified && i < n && (p[i] == u'+' || p[i] == u'*' || p[i] == u'{'))
            Unsupported(p, i);
        // A run of a fixed length right after one of the same class is one longer run.
        if (!quantified && atom.cls != Class::Char && !FOps.empty() &&
            FOps.back().kind == Kind::Repeat && FOps.back().cls == atom.cls &&
            FOps.back().min == FOps.back().max && !FOps.back().lazy &&
            FOps.back().max < Unbounded) {
            // "\d\d" becomes one run of two. A quantified atom never joins, so "\d\d+" stays two
            // runs.
            ++FOps.back().min;
            ++FOps.back().max;
            continue;
        }
        // Only a character without a quantifier joins the literal: "ab*" is the literal "a" and a
        // run of "b".
        if (!quantified && atom.cls == Class::Char) {
            if (!FOps.empty() && FOps.back().kind == Kind::Literal) {
                FOps.back().text += QChar(atom.ch);
            } else {
                Op lit;
                lit.kind = Kind::Literal;
                lit.text = QString(QChar(atom.ch));
                FOps.push_back(lit);
            }
            continue;
        }
        FOps.push_back(atom);
    }
    if (!open.empty())
        Unsupported(p, n);
}

// Gives back one character of a run, a surrogate pair as a whole; Floor, the run's start, keeps it
// from pairing with a unit before the run.
qsizetype TLinePattern::StepBack(qsizetype Pos, qsizetype Floor) const {
    if (Pos - 2 >= Floor && FText[Pos - 1].isLowSurrogate() && FText[Pos - 2].isHighSurrogate())
        return Pos - 2;
    return Pos - 1;
}

// Matches the steps from OpIndex on at Pos and leaves the end in FMatchEnd. It calls itself only
// for a later step, so the depth is bounded by the number of steps, not by the line's length.
bool TLinePattern::At(int OpIndex, qsizetype Pos) {
    // The steps without a choice are taken in a loop; a run of a varying length tries its
    // lengths in the engine's order, each through a call for the rest.
    for (;;) {
        if (OpIndex == int(FOps.size())) {
            FMatchEnd = Pos;
            return true;
        }
        const Op &o = FOps[size_t(OpIndex)];
        switch (o.kind) {
        case Kind::Literal: {
            const qsizetype len = o.text.size();
            if (Pos + len > FText.size())
                return false;
            const QChar *a = FText.data() + Pos;
            const QChar *b = o.text.constData();
            for (qsizetype k = 0; k < len; ++k)
                if (a[k] != b[k])
                    return false;
            Pos += len;
            ++OpIndex;
            continue;
        }
        // A group that the final match passes is set on its way, so a failed way needs no undo.
        case Kind::Open:
            FStart[o.group] = Pos;
            ++OpIndex;
            continue;
        case Kind::Close:
            FEnd[o.group] = Pos;
            ++OpIndex;
            continue;
        case Kind::Repeat: {
            // A run of one length, or one that never gives characters back, is no choice.
            if (o.min != o.max && !o.possessive)
                break;
            qsizetype next = 0;
            int count = 0;
            while (count < o.max && Matches(o, Pos, next)) {
                Pos = next;
                ++count;
            }
            if (count < o.min)
                return false;
            ++OpIndex;
            continue;
        }
        }
        // Only a run with a choice of length gets here; every other step has continued or
        // returned.
        break;
    }
    const Op &o = FOps[size_t(OpIndex)];
    // Remembers that this step failed at this place, which depends on nothing else, so no pair is
    // worked through twice for one line. With 10 characters a row is 11 wide: step 2 at place 3 is
    // cell 25.
    std::uint32_t &tried = FTried[size_t(OpIndex) * size_t(FText.size() + 1) + size_t(Pos)];
    if (tried == FStamp)
        return false;
    bool ok = false;
    qsizetype p = Pos, next = 0;
    int count = 0;
    if (o.until) {
        // Only where the literal begins can the rest match: the places between are skipped.
        for (;;) {
            p = Find(FText, *o.until, p);
            if (p < 0)
                break;
            if (At(OpIndex + 1, p)) {
                ok = true;
                break;
            }
            p += p + 1 < FText.size() && FText[p].isHighSurrogate() && FText[p + 1].isLowSurrogate()
                     ? 2
                     : 1;
        }
    } else if (o.lazy) {
        for (;;) {
            // The rest is tried before each further character, so the shortest run wins: ".*?:" on
            // "a:b:" ends at the first colon.
            if (count >= o.min && At(OpIndex + 1, p)) {
                ok = true;
                break;
            }
            if (count == o.max || !Matches(o, p, next))
                break;
            p = next;
            ++count;
        }
    } else {
        // Takes the longest run first and then gives back: ".*:" on "a:b:" takes all four
        // characters, gives one back and ends at the last colon.
        while (count < o.max && Matches(o, p, next)) {
            p = next;
            ++count;
        }
        while (count >= o.min) {
            if (At(OpIndex + 1, p)) {
                ok = true;
                break;
            }
            if (count == 0 || o.possessive)
                break;
            p = StepBack(p, Pos);
            --count;
        }
    }
    if (!ok)
        tried = FStamp;
    return ok;
}

bool TLinePattern::Search(qsizetype From) {
    // Set before any return, so that ExecNext after a failed search answers false and does not
    // throw.
    FSearched = true;
    FMatched = false;
    const qsizetype n = FText.size();
    // Reached after an empty match at the very end, where ExecNext asks for the place behind it;
    // this ends the series.
    if (From > n)
        return false;
    if (From > 0 && From < n && FText[From].isLowSurrogate() && FText[From - 1].isHighSurrogate())
        ++From;
    for (int g = 0; g <= FGroups; ++g)
        FStart[g] = FEnd[g] = -1;

    const QString *first = FFirst;
    const Op *lead = FLead;
    // An anchored pattern can match at place 0 alone, so ExecNext never finds a second match.
    if (FAnchored) {
        if (From != 0 || !MayMatch(0) || !At(0, 0))
            return false;
        FStart[0] = 0;
        FEnd[0] = FMatchEnd;
        FMatched = true;
        return true;
    }
    // What every match needs is looked for first, or once the first place has failed.
    if (FCheckFirst && !MayMatch(From))
        return false;
    // Counts the places tried so the check runs once at most: from 0 the first place is tried
    // unchecked and the second runs it; 2 means it has been done.
    int tried = FCheckFirst ? 2 : 0;
    for (qsizetype s = From; s <= n;) {
        if (first) {
            s = Find(FText, *first, s);
            if (s < 0)
                return false;
        } else if (lead) {
            qsizetype next = 0;
            while (s < n && !Matches(*lead, s, next))
                s += s + 1 < n && FText[s].isHighSurrogate() && FText[s + 1].isLowSurrogate() ? 2
                                                                                              : 1;
            if (s >= n)
                return false;
        }
        // False holds for all later places too, so the whole search ends here.
        if (tried++ == 1 && !MayMatch(s))
            return false;
        if (At(0, s)) {
            FStart[0] = s;
            FEnd[0] = FMatchEnd;
            FMatched = true;
            return true;
        }
        s += s + 1 < n && FText[s].isHighSurrogate() && FText[s + 1].isLowSurrogate() ? 2 : 1;
    }
    return false;
}

bool TLinePattern::Exec(const QString &Input) {
    // FText is a view of FInput, so the copy must be kept while matches are read; views from
    // MatchView last only until the next Exec.
    FInput = Input;
    FText = FInput;
    FByEngine = FInput.size() > LongLine;
    if (FByEngine) {
        FSearched = true;
        FMatched = FEngine.Exec(FInput);
        return FMatched;
    }
    // A new stamp voids the failures noted for earlier lines without clearing the table. When it
    // wraps to 0, the value of unused cells, the table is cleared and counting restarts at 1.
    if (++FStamp == 0) {
        std::fill(FTried.begin(), FTried.end(), 0u);
        FStamp = 1;
    }
    const size_t need = FOps.size() * size_t(FText.size() + 1);
    if (FTried.size() < need)
        FTried.resize(need, 0u);
    return Search(0);
}

bool TLinePattern::ExecNext() {
    if (!FSearched)
        throw Platform::ERegExpr(QStringLiteral("TLinePattern: ExecNext without a preceding Exec"));
    if (!FMatched)
        return false;
    if (FByEngine) {
        FMatched = FEngine.ExecNext();
        return FMatched;
    }
    // After an empty match the search moves on by one; otherwise it would find the same match for
    // ever.
    qsizetype next = FEnd[0];
    if (FEnd[0] == FStart[0])
        ++next;
    return Search(next);
}

QStringView TLinePattern::MatchView(int i) const {
    // The engine counts positions from 1, with 0 for no group, hence the step down by one.
    if (FByEngine) // the engine's text is the same as ours
        return FEngine.MatchPos(i) > 0
                   ? QStringView(FInput).mid(FEngine.MatchPos(i) - 1, FEngine.MatchLen(i))
                   : QStringView();
    if (!FMatched || i < 0 || i > FGroups || FStart[i] < 0 || FEnd[i] < 0)
        return QStringView();
    return FText.mid(FStart[i], FEnd[i] - FStart[i]);
}

// Returns a text of its own, which stays valid after the next Exec, unlike the view.
QString TLinePattern::Match(int i) const {
    if (FByEngine)
        return FEngine.Match(i);
    return MatchView(i).toString();
}

int TLinePattern::MatchPos(int i) const {
    if (FByEngine)
        return FEngine.MatchPos(i);
    return FMatched && i >= 0 && i <= FGroups && FStart[i] >= 0 ? int(FStart[i] + 1) : 0;
}

// An empty group and a missing one both give 0; MatchPos tells them apart, being 0 only for the
// missing one.
int TLinePattern::MatchLen(int i) const {
    if (FByEngine)
        return FEngine.MatchLen(i);
    return FMatched && i >= 0 && i <= FGroups && FStart[i] >= 0 ? int(FEnd[i] - FStart[i]) : 0;
}

} // namespace Korimo::Loaders::Rostelecom
