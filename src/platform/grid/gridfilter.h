#pragma once

#include <QString>
#include <memory>

namespace Platform {

// One compiled filter condition of the grid's condition language:
//   cond   := alt (" ^ " alt)*          any of them
//   alt    := "(" conj ")" | conj
//   conj   := cmp ("&" cmp)*            all of them
//   cmp    := op value                  op is one of = <> > < >= <=, "=" when missing
//   value  := "\"" text "\"" | number   a quote inside the text is written twice
// A quoted value compares texts, a number compares the cell read as a number
// (an empty cell reads as 0, a cell that is no number never matches).
class TGridCondition {
public:
    explicit TGridCondition(const QString &condition);
    ~TGridCondition();
    TGridCondition(const TGridCondition &) = delete;
    TGridCondition &operator=(const TGridCondition &) = delete;

    bool IsValid() const;
    bool Matches(const QString &cellText, bool caseSensitive = false) const;

    // A cell text read as a number: blanks and no-break spaces ignored, "," or "." decimal.
    static bool ReadNumber(QStringView text, long double &value);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Platform
