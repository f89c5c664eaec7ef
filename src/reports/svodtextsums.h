#pragma once

// Items of a summary list summed per exact text.

#include "platform/rtl/currency.h"

#include <QHash>
#include <QString>

#include <vector>

namespace Korimo::Forms::SvodReport {

// The sums of the items of one exact text. A list's texts are shared: one text, one place, so
// the place names it.
struct TTextSums {
    const QString *Text;
    int Count = 0;
    int Payed = 0;
    Rtl::Currency Cost;
};

// Items summed per exact text, the texts in the order of their first item.
class TTextSumming {
public:
    template <class List> void Add(const List &items) {
        for (int j = 0; j < items.Count(); ++j) {
            TTextSums &t = Of(&items.Strings(j));
            const Rtl::Currency cost = items.Objects(j).value;
            t.Count += 1;
            if (cost != Rtl::Currency())
                t.Payed += 1;
            t.Cost += cost;
        }
    }
    const std::vector<TTextSums> &Sums() const { return FSums; }

private:
    TTextSums &Of(const QString *text) {
        // Items repeat the text before; lists hold few texts, a long one is looked up by hash.
        if (FLast < FSums.size() && FSums[FLast].Text == text)
            return FSums[FLast];
        if (FSums.size() > 16) {
            const auto hit = FIndex.constFind(text);
            FLast = hit != FIndex.constEnd() ? *hit : New(text);
        } else {
            FLast = 0;
            while (FLast < FSums.size() && FSums[FLast].Text != text)
                ++FLast;
            if (FLast == FSums.size())
                New(text);
        }
        return FSums[FLast];
    }
    size_t New(const QString *text) {
        FSums.push_back({text, 0, 0, Rtl::Currency()});
        if (FSums.size() == 17)
            for (size_t i = 0; i < FSums.size(); ++i)
                FIndex.insert(FSums[i].Text, i);
        else if (FSums.size() > 17)
            FIndex.insert(text, FSums.size() - 1);
        return FSums.size() - 1;
    }

    std::vector<TTextSums> FSums;
    QHash<const QString *, size_t> FIndex;
    size_t FLast = 0;
};

} // namespace Korimo::Forms::SvodReport
