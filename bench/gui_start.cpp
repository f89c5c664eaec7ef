// Start-up: the program's main window shown (TARVEXA_QUIT_WHEN_SHOWN ends it there) against a
// bare QWidget shown (gui_start_peer), both as whole processes on the offscreen platform,
// alternated, median of 9 pairs: gui_start_program_ms, gui_start_bare_ms, gui_start_ratio; and
// by the processor time of the runs (steadier on a busy machine), gui_start_cpu_ratio.
// Argument: another program executable to time in place of the build's.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int kPairs = 9;

// Processor time (user and system) of the ended child processes so far, in ms.
double ChildrenCpuMs() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 + double(u.ru_utime.tv_usec) +
            double(u.ru_stime.tv_usec)) /
           1e3;
}

// Wall time of one whole run in ms, -1 when it failed; cpuMs gets its processor time.
double TimeRun(const QString &exe, const QStringList &args, const QProcessEnvironment &env,
               double *cpuMs = nullptr) {
    const double cpuBefore = ChildrenCpuMs();
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(exe, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (cpuMs)
        *cpuMs = ChildrenCpuMs() - cpuBefore;
    return ms;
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
    std::vector<double> programMs, bareMs, programCpu, bareCpu;
    for (int i = 0; i < kPairs; ++i) {
        double aCpu = 0, bCpu = 0;
        const double a = TimeRun(program, programArgs, env, &aCpu);
        const double b = TimeRun(peer, {}, env, &bCpu);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "gui_start: a run failed\n");
            return 1;
        }
        programMs.push_back(a);
        bareMs.push_back(b);
        programCpu.push_back(aCpu);
        bareCpu.push_back(bCpu);
    }
    const double p = Median(programMs), b = Median(bareMs);
    std::printf("gui_start_program_ms: %.0f ms\n", p);
    std::printf("gui_start_bare_ms: %.0f ms\n", b);
    std::printf("gui_start_ratio: %.2f x\n", p / b);
    std::printf("gui_start_cpu_ratio: %.2f x\n", Median(programCpu) / Median(bareCpu));
    return 0;
}
