// Summary build over a detail of 1,000,000 calls of 1,000 phones.
//   bench_summary_build generate <folder> [calls phones [distinct]]  writes
//                                          <folder>/reestr.sqlite and <folder>/bench.sqlite
//                                          (one counterpart per 20 calls, at least 20,000; with
//                                          "distinct" every call its own counterpart over the
//                                          numbering plan's mobile codes)
//   bench_summary_build build <folder>     builds every phone's summary and the total once
//   bench_summary_build window <folder>    the summary report window opened over the same
//                                          period (every grid filled) against the build
//                                          alone: after one untimed window, five of each
//                                          alternated, the fastest of each compared
// bench/summary.sh runs both and compares with the sqlite3 shell.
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
#include "reports/svodreport.h"
#include "storage/datbaseconnections.h"
#include "storage/schema.h"
#include "storage/tbase.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <cstdio>
#include <exception>

using namespace Korimo::Classes::CalcPhoneSvod;
using Korimo::Classes::TBase;
using Korimo::Storage::TSchema;

namespace {

const QString DetailName = QStringLiteral("bench");

QString PhoneOf(int i) {
    return QStringLiteral("916%1").arg(1000000 + i * 37, 7, 10, QLatin1Char('0'));
}

// The counterpart of call n when every call has its own: a mobile code 900..999 and seven
// digits that differ for every n below 10,000,000.
QString DistinctOther(int n, QRandomGenerator &rng) {
    const quint64 digits = (quint64(n) * 2654435761u) % 10000000u;
    return QStringLiteral("9%1%2")
        .arg(rng.bounded(100), 2, 10, QLatin1Char('0'))
        .arg(digits, 7, 10, QLatin1Char('0'));
}

void Generate(const QString &dir, int Calls, int Phones, bool Distinct) {
    QDir().mkpath(dir);
    const QString base = QDir(dir).absolutePath() + QLatin1Char('/');
    const QString reestr = TBase::ReestrFileName(base);
    const QString detail = TBase::DetailFileName(base, DetailName);
    QFile::remove(reestr);
    QFile::remove(detail);
    TSchema::CreateReestrDatabase(reestr, false);
    TSchema::CreateDetailDatabase(detail);

    QRandomGenerator rng(20260501);
    // Counterparts: mobile and city numbers, short numbers, service names.
    QStringList others;
    const char *codes[] = {"903", "916", "921", "952", "495", "499", "812", "343"};
    const int counterparts = Distinct ? 0 : qMax(20000, Calls / 20);
    QRandomGenerator distinctRng(20260502);
    for (int i = 0; Distinct && i < 300; ++i)
        others << DistinctOther(i, distinctRng);
    for (int i = 0; i < counterparts; ++i)
        others << QString::fromLatin1(codes[i % 8]) +
                      QStringLiteral("%1").arg(rng.bounded(10000000), 7, 10, QLatin1Char('0'));
    others << QStringLiteral("0611") << QStringLiteral("0890") << QStringLiteral("MEGAF")
           << QStringLiteral("Bank-Info");

    {
        Platform::TADOConnection c(QStringLiteral("bench_reestr"));
        c.SetDatabaseFile(reestr);
        Platform::TTableAppender a(
            &c, QStringLiteral("reestr_Phones"),
            {QStringLiteral("PhoneNum10"), QStringLiteral("PhoneNum"), QStringLiteral("Alias"),
             QStringLiteral("phone_type"), QStringLiteral("Department"),
             QStringLiteral("limit_type"), QStringLiteral("limit_money_Full"),
             QStringLiteral("limit_money_Total"), QStringLiteral("limit_money_Local"),
             QStringLiteral("limit_volume_Local"), QStringLiteral("abon_plata_pay_org"),
             QStringLiteral("call_to_sotrud_pay_org")});
        const char *types = "AFNTMV";
        for (int i = 0; i < Phones; i += 2) { // every other phone is an employee
            a.SetText(0, PhoneOf(i));
            a.SetText(1, PhoneOf(i));
            a.SetText(2, QStringLiteral("Сотрудник %1").arg(i));
            a.SetText(3, QStringLiteral("S"));
            a.SetText(4, QStringLiteral("Отдел %1").arg(i % 17));
            a.SetText(5, QString(QLatin1Char(types[(i / 2) % 6])));
            a.SetInt(6, 500);
            a.SetInt(7, 300);
            a.SetInt(8, 100);
            a.SetInt(9, 200);
            a.SetText(10, QStringLiteral("Y"));
            a.SetText(11, QStringLiteral("Y"));
            a.Append();
        }
        for (int i = 0; i < 300; ++i) {
            a.SetText(0, others.at(i));
            a.SetText(1, others.at(i));
            a.SetText(2, QStringLiteral("Контакт %1").arg(i));
            a.SetText(3, QString(QLatin1Char("PK1"[i % 3])));
            a.Append();
        }
        a.Finish();
    }

    Platform::TADOConnection c(QStringLiteral("bench_detail"));
    c.SetDatabaseFile(detail);
    Platform::TTableAppender a(
        &c, QStringLiteral("Detail"),
        {QStringLiteral("PhoneNum"), QStringLiteral("CallDateTime"), QStringLiteral("Abonent"),
         QStringLiteral("AbonentPrep"), QStringLiteral("Duration"), QStringLiteral("Direction"),
         QStringLiteral("Service"), QStringLiteral("ServicePrep"), QStringLiteral("ZonePC"),
         QStringLiteral("local_MG_roum"), QStringLiteral("Cost")});
    for (int n = 0; n < Calls; ++n) {
        const int phone = int(rng.bounded(Phones));
        const quint32 kind = rng.bounded(100);
        const int day = 1 + int(rng.bounded(31));
        const QString when = QStringLiteral("202605%1%2%3%4")
                                 .arg(day, 2, 10, QLatin1Char('0'))
                                 .arg(rng.bounded(24), 2, 10, QLatin1Char('0'))
                                 .arg(rng.bounded(60), 2, 10, QLatin1Char('0'))
                                 .arg(rng.bounded(60), 2, 10, QLatin1Char('0'));
        QString servicePrep, service, zone = QStringLiteral("LOCAL");
        int duration = 0;
        double cost = 0;
        if (kind < 70) {
            servicePrep = QStringLiteral("CALL");
            service = rng.bounded(2) ? QStringLiteral("Исходящий вызов")
                                     : QStringLiteral("Входящий вызов");
            duration = int(rng.bounded(600));
            cost = double(rng.bounded(500)) / 100.0;
            const quint32 z = rng.bounded(10);
            zone = z < 7   ? QStringLiteral("LOCAL")
                   : z < 9 ? QStringLiteral("MG")
                           : QStringLiteral("ROUM");
        } else if (kind < 85) {
            servicePrep = QStringLiteral("SMS");
            service = QStringLiteral("SMS");
            duration = 1;
            cost = 1.5;
        } else if (kind < 97) {
            servicePrep = QStringLiteral("INTERNET");
            service = QStringLiteral("GPRS-Internet");
            duration = int(rng.bounded(5000000));
            cost = double(rng.bounded(1000)) / 100.0;
        } else if (kind < 99) {
            servicePrep = QStringLiteral("OTHER");
            service = QStringLiteral("Услуга");
            cost = 0.5;
        } else {
            const char *charges[] = {"ABON_PLATA", "OTHER_PLATA", "TOTAL_PLATA", "NDS_PLATA"};
            servicePrep = QString::fromLatin1(charges[rng.bounded(4)]);
            service = servicePrep;
            zone.clear();
            cost = double(rng.bounded(50000)) / 100.0;
        }
        const QString other =
            Distinct ? DistinctOther(n, distinctRng) : others.at(int(rng.bounded(others.size())));
        a.SetText(0, PhoneOf(phone));
        a.SetText(1, when);
        a.SetText(2, other);
        a.SetText(3, servicePrep.endsWith(QLatin1String("_PLATA")) ? QString() : other);
        a.SetInt(4, duration);
        a.SetText(5, rng.bounded(2) ? QStringLiteral("O") : QStringLiteral("I"));
        a.SetText(6, service);
        a.SetText(7, servicePrep);
        a.SetText(8, QStringLiteral("Москва"));
        a.SetText(9, zone);
        a.SetFloat(10, cost);
        a.Append();
    }
    a.Finish();
}

// The wall and CPU seconds of one timed piece.
struct TTimed {
    double Seconds = 0;
    double Cpu = 0;
};

// One build of every phone's summary and the total into Svods, timed.
__attribute__((noinline)) TTimed RunBuild(Korimo::DataModules::DatBaseConnections::TfrmDM &dm,
                                          TBase &tbase, TPhoneSvodCollection &svods) {
    QElapsedTimer timer;
    timer.start();
    const double cpu = BenchKit::CpuSeconds();
    {
        Platform::TADOQuery reestr(dm.ADOConnectionReestr);
        OpenSvodReestr(reestr, 10);
        auto detail = OpenSvodRows(dm.ADOConnectionDetail, tbase, QStringLiteral("20260501"),
                                   QStringLiteral("20260531"));
        TSvodBuildParams params;
        params.NDS_FACTOR = Rtl::Currency::FromRaw(11800);
        BuildPhoneSvods(svods, reestr, *detail, params);
    }
    return {double(timer.nsecsElapsed()) / 1e9, BenchKit::CpuSeconds() - cpu};
}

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

int Build(const QString &dir, bool window) {
    const QString base = QDir(dir).absolutePath() + QLatin1Char('/');
    BenchKit::TBenchBase opened(base, DetailName);
    auto &dm = opened.DM;
    auto &tbase = opened.Base;

    TPhoneSvodCollection svods;
    if (!window) {
        const TTimed t = RunBuild(dm, tbase, svods);
        const TPhoneSvod *total = svods.GetSvodByID(QStringLiteral("TOTAL"));
        std::printf("summary_ours_s: %.3f s\n", t.Seconds);
        std::printf("summary_peak_mb: %.1f MB\n", BenchKit::PeakMb());
        std::fprintf(stderr, "(%d summaries, %lld usage rows, total %s)\n", svods.Count(),
                     total ? static_cast<long long>(total->TotalCallsCount()) : 0LL,
                     total ? qPrintable(total->TotalMoney_only_calls().ToString()) : "-");
    } else {
        // Both sides on warm state (the detail file, SQLite's cache, the decoder's tables, the
        // window's first showing): one window untimed, then build and window alternated, the
        // fastest of each kept.
        Korimo::Forms::TWindowContext context;
        context.Base = &tbase;
        context.DM = &dm;
        RunWindow(context);
        TTimed build{1e9, 1e9}, shown{1e9, 1e9};
        for (int round = 1; round <= 5; ++round) {
            svods.Clear();
            const TTimed b = RunBuild(dm, tbase, svods);
            svods.Clear();
            const TTimed w = RunWindow(context);
            std::fprintf(stderr,
                         "(round %d: build %.3f s, cpu %.3f s; window %.3f s, cpu %.3f s)\n", round,
                         b.Seconds, b.Cpu, w.Seconds, w.Cpu);
            build = {qMin(build.Seconds, b.Seconds), qMin(build.Cpu, b.Cpu)};
            shown = {qMin(shown.Seconds, w.Seconds), qMin(shown.Cpu, w.Cpu)};
        }
        std::printf("svod_build_s: %.3f s\n", build.Seconds);
        std::printf("svod_window_s: %.3f s\n", shown.Seconds);
        std::printf("svod_window_ratio: %.2f x\n", shown.Seconds / build.Seconds);
        std::printf("svod_window_cpu_ratio: %.2f x\n", shown.Cpu / build.Cpu);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool generate = args.size() >= 3 && args[1] == QLatin1String("generate");
    const bool distinct = generate && args.size() == 6 && args[5] == QLatin1String("distinct");
    if ((args.size() != 3 && !(generate && (args.size() == 5 || distinct))) ||
        (!generate && args[1] != QLatin1String("build") && args[1] != QLatin1String("window"))) {
        // bench/run calls every bench main without arguments; this one runs from summary.sh.
        std::fprintf(stderr, "bench_summary_build: run through bench/summary.sh\n");
        return 0;
    }
    try {
        if (generate) {
            Generate(args[2], args.size() >= 5 ? args[3].toInt() : 1000000,
                     args.size() >= 5 ? args[4].toInt() : 1000, distinct);
            return 0;
        }
        return Build(args[2], args[1] == QLatin1String("window"));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_summary_build: %s\n", e.what());
        return 1;
    }
}
