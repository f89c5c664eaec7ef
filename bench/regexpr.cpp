// An expression built and searched once per line, as the readers build theirs: with the shared
// compiled patterns (regexpr_cached_exec_per_s) and compiled anew for every line, as each
// expression was before the patterns were shared (regexpr_compile_exec_per_s).
#include "platform/regexpr/regexpr.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QString pattern = QStringLiteral("(\\d+):(\\d+):(\\d+)");
    const QString text = QStringLiteral("0:01:05");
    qint64 found = 0;

    const int cached = 1000000;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < cached; ++i) {
        Platform::TRegExpr re(pattern);
        found += re.Exec(text) && re.Match(3).size() == 2;
    }
    const double cachedSecs = double(t.nsecsElapsed()) / 1e9;

    const int compiled = 50000;
    t.restart();
    for (int i = 0; i < compiled; ++i) {
        QRegularExpression re(pattern, QRegularExpression::DotMatchesEverythingOption);
        re.optimize();
        found += re.match(text).captured(3).size() == 2;
    }
    const double compiledSecs = double(t.nsecsElapsed()) / 1e9;
    if (found != cached + compiled) {
        std::fprintf(stderr, "the expression did not match\n");
        return 1;
    }
    std::printf("regexpr_cached_exec_per_s: %.0f /s\n", cached / cachedSecs);
    std::printf("regexpr_compile_exec_per_s: %.0f /s\n", compiled / compiledSecs);
    return 0;
}
