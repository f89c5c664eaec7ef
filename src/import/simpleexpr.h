#pragma once

#include "platform/regexpr/regexpr.h"

#include <QString>
#include <QStringList>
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

    // Texts longer than this (far beyond a bill's line) are left to the engine and its match
    // limit: the search keeps a mark per item and character, and a failing search may try each
    // length at each place.
    static constexpr qsizetype MaxOwnLength = 4096;
    // True when Exec leaves the text to the engine.
    static bool NeedsEngine(QStringView text);

    // Searches the text from its start (leftmost match first); false when there is no match.
    // The text is kept (shared) until the next search.
    bool Exec(const QString &text);
    // Group i (0 the whole match) of the last match; empty when it failed.
    QString Match(int i) const;
    // The same as a view, valid until the next search or until the text searched changes.
    QStringView View(int i) const;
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
    // False when item cannot begin at pos (its first character does not fit): a quick test
    // before the search goes deeper.
    bool CanStart(int item, qsizetype pos) const;
    bool OwnExec(QStringView text);

    QString FExpression;
    std::vector<Item> FItems;
    std::vector<Group> FGroups; // 0: the whole expression
    QString FInput;             // the text of the last search
    QStringView FText;
    std::vector<qsizetype> FAt; // where item k began in the match
    qsizetype FEnd = 0;         // where the match ended
    // Item k known to fail at position p in this search when FFailed[k * FStride + p] holds
    // FSearch: a new search needs no clearing.
    std::vector<quint32> FFailed;
    qsizetype FStride = 0;
    quint32 FSearch = 0;
    bool FMatched = false;
    bool FByEngine = false;
    Platform::TRegExpr FEngine;
    QStringList FEngineGroups; // the groups of a search left to the engine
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
