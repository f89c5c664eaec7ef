#pragma once

#include "platform/regexpr/regexpr.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace Korimo::Loaders::Rostelecom {

// A line expression of the small kind these bills need, matched without the expression
// engine: literal characters, ".", "^" at the start, \d \D \s \S and their escapes, groups
// without alternatives, and the quantifiers * + ? {n} {n,m} (greedy, or lazy with "?").
// It finds what Platform::TRegExpr finds for the same text (the same leftmost match, the same
// groups, "." over any character, a surrogate pair taken as one): the choices are tried in
// the engine's order, and a position that failed once is not tried again. A line too long
// for that bookkeeping goes to the engine itself. An expression outside the kind raises
// Platform::ERegExpr.
class TLinePattern {
public:
    explicit TLinePattern(const QString &Expression);

    const QString &Expression() const { return FExpression; }

    // Searches the text from its start; the text is held until the next Exec.
    bool Exec(const QString &Input);
    // The next match, from where the last one ended; false after a failed search.
    bool ExecNext();

    // Group i of the last match (0 the whole match); empty when it took no part.
    QString Match(int i) const;
    QStringView MatchView(int i) const;
    int MatchPos(int i) const; // 1-based, 0 when the group took no part
    int MatchLen(int i) const;

    // Lines longer than this are searched by the expression engine.
    static constexpr qsizetype LongLine = 4096;

private:
    enum class Kind : std::uint8_t { Literal, Repeat, Open, Close };
    enum class Class : std::uint8_t { Any, Char, Digit, NonDigit, Space, NonSpace };
    struct Op {
        Kind kind = Kind::Literal;
        Class cls = Class::Any;
        char16_t ch = 0; // Class::Char
        int min = 1, max = 1;
        bool lazy = false;
        int group = 0;
        QString text; // Kind::Literal
        // What follows can never begin with a character of this class, so only the whole run
        // can help, greedy or lazy. Lazy "any": the literal that follows, searched for directly.
        bool possessive = false;
        const QString *until = nullptr;
        // Which ASCII characters the class holds, and whether it holds the others (a one-
        // character class of a wider character compares it).
        bool ascii[128] = {};
        bool wider = false;
    };
    // One character or one literal every match holds, in order.
    struct Required {
        const Op *op = nullptr; // a literal, or a run of at least min characters of a class
    };

    void Parse();
    void Prepare();
    bool Disjoint(const Op &Repeat, size_t Rest) const;
    bool MayMatch(qsizetype From) const;
    bool Search(qsizetype From);
    bool At(int Op, qsizetype Pos);
    static bool In(const Op &o, char16_t C) {
        return C < 128 ? o.ascii[C] : (o.cls == Class::Char ? C == o.ch : o.wider);
    }
    // Whether the class holds the character at Pos; Next is then the position after it (a
    // surrogate pair is one character).
    bool Matches(const Op &o, qsizetype Pos, qsizetype &Next) const {
        if (Pos >= FText.size())
            return false;
        const char16_t c = FText[Pos].unicode();
        if (!In(o, c))
            return false;
        Next = Pos + (QChar::isHighSurrogate(c) && Pos + 1 < FText.size() &&
                              FText[Pos + 1].isLowSurrogate()
                          ? 2
                          : 1);
        return true;
    }
    qsizetype StepBack(qsizetype Pos, qsizetype Floor) const;

    QString FExpression;
    std::vector<Op> FOps;
    bool FAnchored = false;
    int FGroups = 0;
    std::vector<Required> FRequired;
    // A run that may give characters back makes a failed place dear: look first.
    bool FCheckFirst = false;
    const QString *FFirst = nullptr; // the literal every match begins with
    const Op *FLead = nullptr;       // or the class of its first character

    QString FInput;
    QStringView FText;
    bool FMatched = false;
    bool FSearched = false;
    bool FByEngine = false;
    Platform::TRegExpr FEngine;
    qsizetype FStart[16] = {};
    qsizetype FEnd[16] = {};
    qsizetype FMatchEnd = 0;
    // Failed (op, position) pairs of the current text: FTried[op * (n + 1) + pos] == FStamp.
    std::vector<std::uint32_t> FTried;
    std::uint32_t FStamp = 0;
};

} // namespace Korimo::Loaders::Rostelecom
