#pragma once

#include "platform/rtl/exception.h"

#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QString>

namespace Platform {

// A pattern that does not compile, or a call out of order (ExecNext before any Exec).
class ERegExpr : public Rtl::Exception {
public:
    using Rtl::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("ERegExpr"); }
};

// A regular expression with the classic Pascal library's interface and defaults:
// case-sensitive, "." matches line breaks, "^" and "$" only at the start and end of the input,
// greedy unless "?" follows a quantifier. Positions count UTF-16 units from 1.
// Groups 0..14 are reported; a group that took no part, or a number above 14, reads as empty
// with position and length 0. The pattern is compiled on the first Exec after a change, and only
// the first time the process meets its text: compiled patterns are shared process-wide (a
// bounded, thread-safe cache), so an expression built for every line costs no compile.
class TRegExpr {
public:
    // Highest group number that is reported.
    static constexpr int MaxSubExpr = 14;

    // Patterns held by the process-wide cache, and at most how many it holds.
    static qsizetype CachedPatternCount();
    static qsizetype CacheCapacity();

    TRegExpr() = default;
    explicit TRegExpr(const QString &expression) { SetExpression(expression); }
    virtual ~TRegExpr() = default;

    const QString &Expression() const { return FExpression; }
    void SetExpression(const QString &expression);

    const QString &InputString() const { return FInput; }
    void SetInputString(const QString &input);

    // Compiles the expression now; raises ERegExpr naming the pattern when it does not compile.
    void Compile();

    // Searches InputString from its start / the given text (which becomes InputString).
    bool Exec();
    bool Exec(const QString &input);
    // Searches InputString from the 1-based position offset (1 .. length + 1; beyond: False).
    // "^" still matches only at the start of InputString. An offset below 1 raises ERegExpr.
    bool ExecPos(int offset = 1);
    // The next match after the last one: it starts where the last match ended, one character
    // further when the last match was empty. False after a failed search.
    bool ExecNext();

    // Text, 1-based position and length of group i of the last match.
    QString Match(int i) const;
    int MatchPos(int i) const;
    int MatchLen(int i) const;
    // The highest group (up to 14) that took part in the last match; 0 when only the whole
    // expression matched, -1 when the last search failed or none was made.
    int SubExprMatchCount() const;

private:
    bool Search(qsizetype start);
    bool Participated(int i) const;

    QString FExpression;
    QString FInput;
    // FInput with unpaired surrogates replaced (same length), so that the engine may skip its
    // per-call validity check: null when FInput is valid as it is.
    QString FSubject;
    QRegularExpression FRegex;
    bool FCompiled = false;
    QRegularExpressionMatch FMatch;
    bool FMatched = false;
    bool FSearched = false;
};

} // namespace Platform
