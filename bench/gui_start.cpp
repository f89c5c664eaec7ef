// Start-up: the program's main window shown (TARVEXA_QUIT_WHEN_SHOWN ends it there) against a
// bare QWidget shown (gui_start_peer), both as whole processes on the offscreen platform,
// alternated, median of 9 pairs: gui_start_program_ms, gui_start_bare_ms, gui_start_ratio.
// Argument: another program executable to time in place of the build's.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPairs = 9;

// Wall time of one whole run in ms, -1 when it failed.
double TimeRun(const QString &exe, const QStringList &args, const QProcessEnvironment &env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(exe, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    const QString program = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                     : QDir(dir).filePath(QStringLiteral("../src/app/tarvexa"));
    const QString peer = QDir(dir).filePath(QStringLiteral("gui_start_peer"));
    QTemporaryDir work;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TARVEXA_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), work.path());
    const QStringList programArgs{QStringLiteral("-WorkDir=") + work.path()};
    // The first start makes the working folder's files; it is not counted.
    if (TimeRun(program, programArgs, env) < 0 || TimeRun(peer, {}, env) < 0) {
        std::fprintf(stderr, "gui_start: %s or %s did not run\n", qPrintable(program),
                     qPrintable(peer));
        return 1;
    }
    std::vector<double> programMs, bareMs;
    for (int i = 0; i < kPairs; ++i) {
        const double a = TimeRun(program, programArgs, env);
        const double b = TimeRun(peer, {}, env);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "gui_start: a run failed\n");
            return 1;
        }
        programMs.push_back(a);
        bareMs.push_back(b);
    }
    const double p = Median(programMs), b = Median(bareMs);
    std::printf("gui_start_program_ms: %.0f ms\n", p);
    std::printf("gui_start_bare_ms: %.0f ms\n", b);
    std::printf("gui_start_ratio: %.2f x\n", p / b);
    return 0;
}
