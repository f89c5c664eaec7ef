#pragma once

#include "platform/regexpr/regexpr.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace Korimo::Loaders {

// A regular expression made only of single-character items, each with its repeat: literal
// characters, ".", "\d", "\s", escaped characters and classes "[...]" of those, repeated by
// "*", "+", "?", "{n}", "{n,}", "{n,m}" (lazy with a further "?"), with capturing groups that
// hold no group and "^" / "$". Such an expression matches exactly as Platform::TRegExpr (the
// same backtracking order, so the same groups), without the engine's cost per call: readers use
// it for the line expressions of their hot loops. A pattern outside this form raises
// Rtl::Exception when constructed.
//
// Texts with surrogate pairs (where "." takes a whole pair) and very long texts are searched
// by Platform::TRegExpr with the same expression.
class TSimpleExpr {
public:
    explicit TSimpleExpr(const QString &expression);

    const QString &Expression() const { return FExpression; }

    // Texts longer than this are left to the engine: the search keeps a mark per item and
    // character.
    static constexpr qsizetype MaxOwnLength = 65536;
    // True when Exec leaves the text to the engine.
    static bool NeedsEngine(QStringView text);

    // Searches the text from its start (leftmost match first); false when there is no match.
    // The text must stay alive while the groups are read.
    bool Exec(const QString &text);
    // Group i (0 the whole match) of the last match; empty when it failed.
    QString Match(int i) const;
    int GroupCount() const { return int(FGroups.size()) - 1; }

private:
    struct Item {
        enum Kind { Class, Start, End } kind = Class;
        bool ascii[128] = {};
        bool other = false; // characters from U+0080 on
        int min = 1, max = 1;
        bool lazy = false;
        bool Has(char16_t c) const { return c < 128 ? ascii[c] : other; }
    };
    struct Group {
        int first = 0, last = -1; // items [first, last]
    };

    bool MatchFrom(int item, qsizetype pos);
    bool OwnExec(QStringView text);

    QString FExpression;
    std::vector<Item> FItems;
    std::vector<Group> FGroups; // 0: the whole expression
    QStringView FText;
    std::vector<qsizetype> FAt;         // where item k began in the match
    qsizetype FEnd = 0;                 // where the match ended
    std::vector<unsigned char> FFailed; // item k known to fail at position p
    bool FMatched = false;
    bool FByEngine = false;
    Platform::TRegExpr FEngine;
};

} // namespace Korimo::Loaders
