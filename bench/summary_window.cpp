// The summary report window over a folder written by "bench_summary_build generate".
//   bench_summary_window window <folder>   the window opened over the detail's period (every
//                                          grid filled) against the build alone: after one
//                                          untimed window, five of each alternated, the
//                                          fastest of each compared
// bench/summary.sh runs it.
#include "benchbase.h"
#include "benchkit.h"
#include "platform/grid/advstringgrid.h"
#include "reports/svodreport.h"
#include "summarybench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>
#include <exception>

using namespace Korimo::Classes::CalcPhoneSvod;
using BenchKit::TTimed;

namespace {

// The window over the same rows opened once: the build, every grid filled, in one timing.
__attribute__((noinline)) TTimed RunWindow(const Korimo::Forms::TWindowContext &context) {
    QElapsedTimer timer;
    timer.start();
    const double cpu = BenchKit::CpuSeconds();
    TTimed t;
    Korimo::Forms::SvodReport::TfrmSvodReport w(context, nullptr);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    const auto none = std::make_shared<QStringList>();
    w.CreateReport(QStringLiteral("20260501"), QStringLiteral("20260531"), none, none, none, true,
                   1000000);
    t.Seconds = double(timer.nsecsElapsed()) / 1e9;
    t.Cpu = BenchKit::CpuSeconds() - cpu;
    std::fprintf(stderr, "(window: %d summaries, %d rows)\n", w.Report().PhoneSvods().Count(),
                 w.Tables().RowCount(Korimo::Forms::SvodReport::TSvodGridKind::Prostoy));
    return t;
}

int Window(const QString &dir) {
    const QString base = QDir(dir).absolutePath() + QLatin1Char('/');
    BenchKit::TBenchBase opened(base, BenchKit::SummaryDetailName);
    // Both sides on warm state (the detail file, SQLite's cache, the decoder's tables, the
    // window's first showing): one window untimed, then build and window alternated, the
    // fastest of each kept.
    Korimo::Forms::TWindowContext context;
    context.Base = &opened.Base;
    context.DM = &opened.DM;
    RunWindow(context);
    TPhoneSvodCollection svods;
    TTimed build{1e9, 1e9}, shown{1e9, 1e9};
    for (int round = 1; round <= 5; ++round) {
        svods.Clear();
        const TTimed b = BenchKit::RunSummaryBuild(opened.DM, opened.Base, svods);
        svods.Clear();
        const TTimed w = RunWindow(context);
        std::fprintf(stderr, "(round %d: build %.3f s, cpu %.3f s; window %.3f s, cpu %.3f s)\n",
                     round, b.Seconds, b.Cpu, w.Seconds, w.Cpu);
        build = {qMin(build.Seconds, b.Seconds), qMin(build.Cpu, b.Cpu)};
        shown = {qMin(shown.Seconds, w.Seconds), qMin(shown.Cpu, w.Cpu)};
    }
    std::printf("svod_build_s: %.3f s\n", build.Seconds);
    std::printf("svod_window_s: %.3f s\n", shown.Seconds);
    std::printf("svod_window_ratio: %.2f x\n", shown.Seconds / build.Seconds);
    std::printf("svod_window_cpu_ratio: %.2f x\n", shown.Cpu / build.Cpu);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 || args[1] != QLatin1String("window")) {
        // bench/run calls every bench main without arguments; this one runs from summary.sh.
        std::fprintf(stderr, "bench_summary_window: run through bench/summary.sh\n");
        return 0;
    }
    try {
        return Window(args[2]);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_summary_window: %s\n", e.what());
        return 1;
    }
}
