#pragma once

#include "platform/regexpr/regexpr.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Korimo::Loaders {

// A line expression of the small kind the readers' hot loops need, matched without the
// expression engine: literal characters, ".", \d \D \s \S \t and escaped punctuation, classes
// "[...]" of ASCII characters, \d, \s and \t, groups without alternatives or repeats, "^" at the
// start, "$" at the end, and the repeats * + ? {n} {n,} {n,m} (greedy, or lazy with a further
// "?"). It finds what Platform::TRegExpr finds for the same text: the same leftmost match, the
// same groups and further matches. The choices are tried in the engine's order, and a place
// that failed once in a text is not tried again.
//
// A form names what an expression may hold: Ascii, ASCII characters with classes, "^", "$" and
// groups one deep; Text, literal characters of any script and nested groups with "^", but no
// classes and no "$". An expression outside its form raises Platform::ERegExpr.
//
// Texts with surrogates (where "." takes a whole pair) and texts longer than MaxOwnLength are
// searched by Platform::TRegExpr with the same expression.
class TSimpleExpr {
public:
    enum class Form : std::uint8_t { Ascii, Text };

    explicit TSimpleExpr(const QString &expression, Form form = Form::Ascii);

    const QString &Expression() const { return FExpression; }

    // The search keeps a mark per item and character, so a far longer text than a bill's line
    // is left to the engine and its match limit.
    static constexpr qsizetype MaxOwnLength = 4096;
    // True when Exec leaves the text to the engine.
    static bool NeedsEngine(QStringView text);
    // The same for a text decoded from the ANSI code page (Ansi), which holds no surrogates.
    static bool NeedsEngine(QStringView text, bool Ansi) {
        return Ansi ? text.size() > MaxOwnLength : NeedsEngine(text);
    }

    // Off: a search tries its places at once, without first looking for what every match
    // needs (for texts that mostly match). On by default.
    void SetLookAhead(bool on) { FLookAhead = on; }

    // Searches the text from its start (leftmost match first); the text is kept (shared) until
    // the next search.
    bool Exec(const QString &text);
    // The same over text that the caller keeps unchanged until the next search (no copy).
    bool Exec(QStringView text);
    // The same, where the caller has found NeedsEngine(text) once for all the expressions it
    // tries on the text.
    bool Exec(QStringView text, bool needsEngine);
    // The next match, from where the last one ended (one further after an empty one); false
    // after a failed search.
    bool ExecNext();

    // Group i (0 the whole match) of the last match; empty when the search failed.
    QString Match(int i) const;
    // The same as a view, valid until the next search.
    QStringView View(int i) const;
    QStringView MatchView(int i) const { return View(i); }
    int MatchPos(int i) const; // 1-based, 0 when the group took no part
    int MatchLen(int i) const;
    int GroupCount() const { return FGroups; }

private:
    enum class Kind : std::uint8_t { Literal, Repeat, Open, Close, End, Done };
    struct Op {
        Kind kind = Kind::Literal;
        int min = 1, max = 1;
        bool lazy = false;
        int group = 0;
        QString text; // Kind::Literal
        // The characters of a repeat: the ASCII ones, all others (wider), or one other (wide).
        bool ascii[128] = {};
        bool wider = false;
        char16_t wide = 0;
        bool any = false; // "."
        // The ASCII characters as at most four ranges lo .. lo + span, for a scan eight
        // characters at a time; none when other characters belong too.
        int ranges = 0;
        char16_t lo[4] = {}, span[4] = {};
        // What follows can never begin with a character of this run, so only the whole run can
        // help, greedy or lazy. Lazy ".*?": the literal that follows, searched for directly.
        bool possessive = false;
        const QString *until = nullptr;
        bool toEnd = false; // lazy ".*?" before "$": only the rest of the text
        // A run of a varying length: the characters the rest can begin with, and whether the
        // rest can match at the end of the text or anywhere.
        bool next[128] = {};
        bool nextWider = false, nextAtEnd = false, nextAny = false;
        char16_t nextWide = 0;
        bool Has(char16_t c) const { return c < 128 ? ascii[c] : wider || c == wide; }
        // Whether the rest of the expression may match at p of a text of n characters s.
        bool RestMay(const QChar *s, qsizetype p, qsizetype n) const {
            if (nextAny)
                return true;
            if (p >= n)
                return nextAtEnd;
            const char16_t c = s[p].unicode();
            return c < 128 ? next[c] : nextWider || c == nextWide;
        }
    };
    // What every match holds, in order: a literal (text, length) or a run of at least min
    // characters of a class.
    struct Need {
        const char16_t *text = nullptr;
        qsizetype length = 0;
        const Op *run = nullptr;
    };
    // The literals of FRequired alone, each after the characters the runs before it need at
    // least (skip): found a whole literal at a time, they turn most texts away quickly.
    struct LiteralNeed {
        const char16_t *text = nullptr;
        qsizetype length = 0;
        qsizetype skip = 0;
    };
    static bool SameCharacters(const Op &a, const Op &b) {
        return a.wider == b.wider && a.wide == b.wide &&
               std::equal(a.ascii, a.ascii + 128, b.ascii);
    }

    void Parse(Form form);
    void Prepare();
    bool Disjoint(const Op &run, size_t rest) const;
    bool EndsExpression(size_t rest) const;
    void Follow(Op &run, size_t rest) const;
    bool MayMatch(qsizetype from) const;
    // The first place from p up to stop (at most n, the text's length) whose character is
    // not the run's, or stop.
    static qsizetype RunEnd(const Op &run, const QChar *s, qsizetype p, qsizetype stop,
                            qsizetype n);
    bool Search(qsizetype from);
    // A new search over text; Kept: text is FInput.
    bool Start(QStringView text, bool kept, bool byEngine);
    bool At(int op, qsizetype pos);

    QString FExpression;
    std::vector<Op> FOps;
    bool FAnchored = false;
    int FGroups = 0;
    std::vector<Need> FRequired;
    std::vector<LiteralNeed> FLiterals;
    const QString *FFirst = nullptr; // the literal every match begins with
    const Op *FLead = nullptr;       // or the class of its first character
    // A run that may give characters back makes a failed place dear: look first.
    bool FCheckFirst = false;
    bool FChoice = false; // some run may take one of several lengths
    bool FLookAhead = true;

    QString FInput;
    QStringView FText;
    bool FSearched = false;
    bool FMatched = false;
    bool FByEngine = false;
    Platform::TRegExpr FEngine;
    qsizetype FStart[Platform::TRegExpr::MaxSubExpr + 1] = {};
    qsizetype FEnd[Platform::TRegExpr::MaxSubExpr + 1] = {};
    qsizetype FMatchEnd = 0;
    // Failed (op, position) pairs of the current text: FTried[op * (n + 1) + pos] == FStamp.
    std::vector<std::uint32_t> FTried;
    std::uint32_t FStamp = 0;
};

// The text without the characters up to U+0020 at both ends, as CommonMethods::Trim.
inline QStringView TrimView(QStringView text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 0x20)
        ++b;
    while (e > b && text[e - 1].unicode() <= 0x20)
        --e;
    return text.mid(b, e - b);
}

} // namespace Korimo::Loaders
