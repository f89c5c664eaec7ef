#pragma once

#include <QString>
#include <QtGlobal>

namespace Korimo::Types {

// Texts that many values repeat, each distinct text kept once for the whole run under a
// number that never changes. Safe from any thread.
class TSharedTexts {
public:
    // The number of a text (exactly equal), a new one for a text not seen.
    static quint32 Number(const QString &text);
    // The text of a number that Number gave.
    static const QString &Text(quint32 number);
    // The number of the empty text.
    static constexpr quint32 EmptyNumber = 0;
};

// A text held by its number in TSharedTexts: four bytes wherever it is repeated.
class TSharedName {
public:
    TSharedName() = default;
    TSharedName(const QString &text);
    operator const QString &() const { return Text(); }
    const QString &Text() const { return TSharedTexts::Text(FNumber); }
    bool isEmpty() const { return FNumber == TSharedTexts::EmptyNumber; }
    friend bool operator==(TSharedName a, TSharedName b) { return a.FNumber == b.FNumber; }
    // By text, as QString compares.
    friend bool operator<(TSharedName a, TSharedName b) { return a.Text() < b.Text(); }
    friend bool operator>(TSharedName a, TSharedName b) { return b < a; }

private:
    quint32 FNumber = TSharedTexts::EmptyNumber;
};

} // namespace Korimo::Types
