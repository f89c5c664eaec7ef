// Times a script loop of 10,000,000 integer additions in the Pascal engine.
#include "platform/pascal/engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

// The script hands its sum back through Report, which stores it in result; the run counts only
// when that sum is right.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    Platform::Pascal::Engine engine;
    qint64 result = 0;
    engine.registerFunction(QStringLiteral("procedure Report(N: Int64);"),
                            [&](Platform::Pascal::CallArgs &a) {
                                result = a.integer(0);
                                return Platform::Pascal::Value();
                            });
    engine.setStopCheck([] { return false; });
    // The sum outgrows 32 bits, so s is Int64, while the counter up to 10,000,000 fits Integer.
    const QString script = QStringLiteral("var i: Integer; s: Int64;\n"
                                          "begin\n"
                                          "  s := 0;\n"
                                          "  for i := 1 to 10000000 do\n"
                                          "    s := s + i;\n"
                                          "  Report(s);\n"
                                          "end.");
    if (!engine.compile(script)) {
        std::fprintf(stderr, "compile failed\n");
        return 1;
    }
    // The timer starts after compile, so the figure covers execution alone.
    QElapsedTimer timer;
    timer.start();
    bool ok = engine.execute();
    double seconds = double(timer.nsecsElapsed()) / 1e9;
    // The sum of 1 to n is n * (n + 1) / 2, here 10,000,000 * 10,000,001 / 2 = 50,000,005,000,000.
    // If Report never ran, result would still be 0 and fail here.
    if (!ok || result != 50000005000000LL) {
        std::fprintf(stderr, "run failed: %s\n", qPrintable(engine.runtimeError().message));
        return 1;
    }
    std::printf("pascal_loop_10m_s: %.3f s\n", seconds);
    return 0;
}
