// The call-detail window opened on "TOTAL" over a detail of 1,000,000 calls of 1,000 phones,
// against the summary build of the same detail in the same run.
//   bench_phonedetail_total <folder>   a folder written by "bench_summary_build generate"
// bench/phonedetail.sh generates the detail and runs it.
#include "analysis/abcdefdecoder.h"
#include "analysis/abcdefoperatornames.h"
#include "analysis/phonesvodcollection.h"
#include "analysis/svodbuild.h"
#include "benchbase.h"
#include "benchkit.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/grid/advstringgrid.h"
#include "reports/phonedetail.h"
#include "reports/phonedetailfulllist.h"
#include "storage/datbaseconnections.h"
#include "storage/tbase.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>
#include <exception>

using namespace Korimo::Classes::CalcPhoneSvod;
using Korimo::Classes::TBase;

namespace {

// Builds the summary once under the clock, then passes its TOTAL entry to the window and times
// that; dividing the two times makes the result depend less on the machine's speed.
int Run(const QString &dir) {
    const QString base = QDir(dir).absolutePath() + QLatin1Char('/');
    BenchKit::TBenchBase opened(base, QStringLiteral("bench"));
    auto &dm = opened.DM;
    auto &tbase = opened.Base;
    // Both sides get the same period, so their times cover the same calls.
    const QString begin = QStringLiteral("20260501"), end = QStringLiteral("20260531");

    QElapsedTimer timer;
    timer.start();
    double cpu = BenchKit::CpuSeconds();
    TPhoneSvodCollection svods;
    {
        Platform::TADOQuery reestr(dm.ADOConnectionReestr);
        OpenSvodReestr(reestr, 10);
        auto detail = OpenSvodRows(dm.ADOConnectionDetail, tbase, begin, end);
        TSvodBuildParams params;
        BuildPhoneSvods(svods, reestr, *detail, params);
    }
    const double summary = double(timer.nsecsElapsed()) / 1e9;
    const double summaryCpu = BenchKit::CpuSeconds() - cpu;
    TPhoneSvod *total = svods.GetSvodByID(QStringLiteral("TOTAL"));
    total->PhoneNum = QStringLiteral("Все телефоны");

    Korimo::Forms::TWindowContext context;
    context.Base = &tbase;
    context.DM = &dm;
    // Restarted here so that the window's time includes its construction but nothing of the
    // summary build.
    timer.restart();
    cpu = BenchKit::CpuSeconds();
    int rows = 0;
    {
        Korimo::Forms::PhoneDetail::TfrmPhoneDetail w(context);
        w.ShowDetailByOnePhone(QStringLiteral("Все телефоны"), QStringLiteral("TOTAL"), begin, end,
                               false, total);
        // The times are taken while the window still exists, so its destruction is not counted.
        rows = w.FullList().ASG_FULL_ALL()->RowCount();
        const double detail = double(timer.nsecsElapsed()) / 1e9;
        const double detailCpu = BenchKit::CpuSeconds() - cpu;
        std::printf("call_detail_summary_s: %.3f s\n", summary);
        std::printf("call_detail_total_s: %.3f s\n", detail);
        // Below 1 the window opens faster than the summary builds: 1 s against 2 s prints 0.50 x.
        std::printf("call_detail_total_ratio: %.2f x\n", detail / summary);
        std::printf("call_detail_total_cpu_ratio: %.2f x\n", detailCpu / summaryCpu);
        // Nothing resets the peak between the two parts, so it covers the summary build too.
        std::printf("call_detail_total_peak_mb: %.1f MB\n", BenchKit::PeakMb());
    }
    std::fprintf(stderr, "(%d grid rows)\n", rows);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    // Qt picks its platform plugin while QApplication is constructed, so this must come first;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name is args[0], so two entries mean exactly one folder. Any other count prints
    // the hint and exits with 0, which a caller sees as success.
    if (args.size() != 2) {
        std::fprintf(stderr, "bench_phonedetail_total: run through bench/phonedetail.sh\n");
        return 0;
    }
    try {
        return Run(args[1]);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_phonedetail_total: %s\n", e.what());
        return 1;
    }
}
