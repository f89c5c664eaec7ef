// The call-detail workbook of one phone with 100,000 calls: export_100k_s, the time of the
// export alone, and export_100k_peak_mb, the process's peak memory through build and export.
#include "analysis/abcdefdecoder.h"
#include "analysis/abcdefoperatornames.h"
#include "analysis/phonesvodcollection.h"
#include "analysis/svodbuild.h"
#include "benchbase.h"
#include "benchkit.h"
#include "platform/db/appender.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/grid/advstringgrid.h"
#include "reports/phonedetail.h"
#include "reports/phonedetailexport.h"
#include "reports/phonedetailfulllist.h"
#include "storage/datbaseconnections.h"
#include "storage/schema.h"
#include "storage/tbase.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

using namespace Korimo::Classes::CalcPhoneSvod;
using Korimo::Classes::TBase;

namespace {

// Makes a temporary base with one detail, opens it, builds the phone summaries, shows the detail
// window for the phone and times the workbook export from that window. The steps depend on each
// other in that order: the rows must be written and their connection closed before the base is
// opened, and the window needs both the open base and the finished summaries. Failures end in exit
// code 1, either returned by Run or through an exception caught in main.
constexpr int Calls = 100000;
const char *const Phone = "9161234567";

// Writes the rows through a connection of its own, which is finished and closed here, before Run
// opens the same file through TBenchBase.
void MakeDetail(const QString &file) {
    Korimo::Storage::TSchema::CreateDetailDatabase(file);
    Platform::TADOConnection c(QStringLiteral("bench_export_make"));
    c.SetDatabaseFile(file);
    Platform::TTableAppender a(
        &c, QStringLiteral("Detail"),
        {QStringLiteral("PhoneNum"), QStringLiteral("CallDateTime"), QStringLiteral("Abonent"),
         QStringLiteral("AbonentPrep"), QStringLiteral("Duration"), QStringLiteral("Direction"),
         QStringLiteral("Service"), QStringLiteral("ServicePrep"), QStringLiteral("ZonePC"),
         QStringLiteral("ZoneVTK"), QStringLiteral("local_MG_roum"), QStringLiteral("Cost")});
    for (int i = 0; i < Calls; ++i) {
        const int day = 1 + i % 28;
        // Row 100 traced: day 1 + 100 % 28 = 17, sec 3700, which is 01:01:40, so the call time is
        // "20260517010140". Days stay within 1 to 28, and the largest product, 99,999 * 37, fits
        // an int.
        const int sec = (i * 37) % 86400;
        a.SetText(0, QString::fromLatin1(Phone));
        a.SetText(1, QStringLiteral("202605%1%2%3%4")
                         .arg(day, 2, 10, QLatin1Char('0'))
                         .arg(sec / 3600, 2, 10, QLatin1Char('0'))
                         .arg(sec / 60 % 60, 2, 10, QLatin1Char('0'))
                         .arg(sec % 60, 2, 10, QLatin1Char('0')));
        // Adding i % 3000 to 1000000 keeps the last part at seven digits, so the number has eleven
        // and dropping the leading "8" below leaves ten.
        const QString other = QStringLiteral("8495%1").arg(1000000 + i % 3000);
        a.SetText(2, other);
        a.SetText(3, other.mid(1));
        a.SetInt(4, i % 600);
        a.SetText(5, i % 3 ? QStringLiteral("O") : QStringLiteral("I"));
        a.SetText(6, QStringLiteral("Исходящий вызов"));
        a.SetText(7, i % 10 ? QStringLiteral("CALL") : QStringLiteral("SMS"));
        a.SetText(8, QStringLiteral("Москва"));
        a.SetText(9, QStringLiteral("ВТК"));
        a.SetText(10, QStringLiteral("LOCAL"));
        a.SetFloat(11, (i % 1000) / 100.0);
        a.Append();
    }
    // The append has to end while the connection it writes through is still open.
    a.Finish();
    c.Close();
}

int Run() {
    // Declared first so that it is destroyed last: the folder is removed after the window, the
    // connections and the summaries are gone.
    QTemporaryDir tmp;
    const QString base = tmp.path() + QStringLiteral("/Base/");
    if (!Korimo::Storage::TSchema::EnsureBaseFiles(base))
        return 1;
    MakeDetail(TBase::DetailFileName(base, QStringLiteral("bench")));
    BenchKit::TBenchBase opened(base, QStringLiteral("bench"));
    auto &dm = opened.DM;
    auto &tbase = opened.Base;
    // Outlives the window below, which is handed an entry looked up in this collection.
    TPhoneSvodCollection svods;
    {
        // Both row sources live in this block, so they are destroyed once the summaries are built
        // and before the window opens.
        Platform::TADOQuery reestr(dm.ADOConnectionReestr);
        OpenSvodReestr(reestr, 10);
        auto detail = OpenSvodRows(dm.ADOConnectionDetail, tbase, QString(), QString());
        BuildPhoneSvods(svods, reestr, *detail, TSvodBuildParams());
    }
    Korimo::Forms::TWindowContext context;
    context.Base = &tbase;
    context.DM = &dm;
    {
        // The inner scope ends the window before the base, the data module and the summaries it
        // was given.
        Korimo::Forms::PhoneDetail::TfrmPhoneDetail w(context);
        w.ShowDetailByOnePhone(QString::fromLatin1(Phone), QString::fromLatin1(Phone), QString(),
                               QString(), false, svods.GetSvodByID(QString::fromLatin1(Phone)));
        // The window is idle when the user asks for the workbook: what the build left pending
        // is done first.
        QCoreApplication::processEvents();
        QString file = tmp.path() + QStringLiteral("/export.xlsx");
        // The clock starts after the window has been filled, so neither the fill nor the summaries
        // count towards the export time.
        QElapsedTimer timer;
        timer.start();
        // Processor time adds up over threads, so this figure may exceed the wall time if the
        // export works in parallel.
        const double cpu = BenchKit::CpuSeconds();
        if (!w.Export().ExportToExcel(file))
            return 1;
        const double s = double(timer.nsecsElapsed()) / 1e9;
        std::printf("export_100k_s: %.3f s\n", s);
        std::printf("export_100k_cpu_s: %.3f s\n", BenchKit::CpuSeconds() - cpu);
        // The peak is not reset in this program, so it also covers writing the detail; 0.0 means
        // the process status could not be read.
        std::printf("export_100k_peak_mb: %.1f MB\n", BenchKit::PeakMb());
        // The extra figures go to stderr, leaving stdout to the measurements.
        std::fprintf(stderr, "(%d grid rows, %lld bytes)\n", w.FullList().ASG_FULL()->RowCount(),
                     qint64(QFileInfo(file).size()));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    // Has to be set before the QApplication is constructed, since that is when Qt picks its
    // platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        return Run();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_export: %s\n", e.what());
        return 1;
    }
}
