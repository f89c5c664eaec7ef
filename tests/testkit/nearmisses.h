#pragma once

#include <QString>
#include <QStringView>

namespace TestKit {

// Calls f with every line one change away from line: each character dropped, and each mark
// put before it and in its place.
template <class F> void ForEachOneChange(const QString &line, QStringView marks, F &&f) {
    for (qsizetype p = 0; p < line.size(); ++p) {
        QString dropped = line;
        dropped.remove(p, 1);
        f(dropped);
        for (const QChar m : marks) {
            QString before = line;
            before.insert(p, m);
            f(before);
            QString instead = line;
            instead[p] = m;
            f(instead);
        }
    }
}

} // namespace TestKit
