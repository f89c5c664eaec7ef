#pragma once

#include <QStringView>
#include <QtGlobal>

namespace Korimo::Loaders::Megafon {

// Where "<" and ">" stand in a line of up to Most characters, one bit a character, and
// whether it holds a "b" or "B" (which any "<br>" needs): one pass, sixteen at a time.
struct TMarks {
    static constexpr qsizetype Most = 1024;
    quint64 Lt[Most / 64], Gt[Most / 64];
    qsizetype Words = 0;
    bool B = false;

    // False for a longer line.
    bool Find(QStringView t);

    // The first place from x on whose bit is set, -1 when none.
    qsizetype Next(const quint64 *bits, qsizetype x) const {
        qsizetype w = x >> 6;
        if (w >= Words)
            return -1;
        quint64 m = bits[w] & (~quint64(0) << (x & 63));
        while (m == 0) {
            if (++w >= Words)
                return -1;
            m = bits[w];
        }
        return (w << 6) + __builtin_ctzll(m);
    }
};

} // namespace Korimo::Loaders::Megafon
