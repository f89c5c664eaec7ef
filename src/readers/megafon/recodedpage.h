#pragma once

#include "import/recoding.h"
#include "import/textlines.h"

#include <QString>

namespace Korimo::Loaders::Megafon {

// A page walked as the Centre, Siberia and Urals readers walk it: line 0 is never examined,
// the walk goes on over 100 empty lines after the last one, UTF-8 lines without a byte-order
// mark are recoded and empty lines are passed over.
class TRecodedPage {
public:
    explicit TRecodedPage(const QString &FileName) {
        FText.LoadFromFile(FileName, true);
        FCount = FText.Count() + 101;
        QByteArrayView first;
        FText.Next(first);
    }

    // The lines of the file and the 101 after them, for the percentages.
    qsizetype Count() const { return FCount; }

    // The next line to examine, as line i; false at the end or once Processing answers false.
    template <typename P> bool Next(qsizetype &i, QString &line, P &&Processing) {
        while (i < FCount - 100) {
            ++i;
            if (!Processing())
                return false;
            // Written into the room of the line before.
            QByteArrayView raw;
            if (FText.Next(raw))
                Recoding::FromUtf8(raw, FText.Encoding(), line);
            else
                line.resize(0);
            if (!line.isEmpty())
                return true;
        }
        return false;
    }

private:
    TTextLines FText;
    qsizetype FCount = 0;
};

// A page walked from line 1 to its last line, as the Caucasus, St Petersburg (2) and Volga (3)
// readers walk it: no archive, UTF-8 lines without a byte-order mark recoded, empty lines
// handed on too.
class TRecodedLines {
public:
    explicit TRecodedLines(const QString &FileName) {
        FText.LoadFromFile(FileName, false);
        QByteArrayView first;
        FText.Next(first);
    }

    qsizetype Count() const { return FText.Count(); }

    // Line i, from 1 and one further each call; false past the last line, at the end of the
    // text or once Processing answers false (Stopped then tells).
    template <typename P> bool Next(qsizetype &i, QString &line, P &&Processing) {
        i = FStarted ? i + 1 : 1;
        FStarted = true;
        if (i >= FText.Count())
            return false;
        if (!Processing()) {
            FStopped = true;
            return false;
        }
        QByteArrayView raw;
        if (!FText.Next(raw))
            return false;
        Recoding::FromUtf8(raw, FText.Encoding(), line);
        return true;
    }

    bool Stopped() const { return FStopped; }

private:
    TTextLines FText;
    bool FStarted = false;
    bool FStopped = false;
};

} // namespace Korimo::Loaders::Megafon
