// Summary build over a detail of 1,000,000 calls of 1,000 phones.
//   bench_summary_build generate <folder> [calls phones [distinct]]  writes
//                                          <folder>/reestr.sqlite and <folder>/bench.sqlite
//                                          (one counterpart per 20 calls, at least 20,000; with
//                                          "distinct" every call its own counterpart over the
//                                          numbering plan's mobile codes)
//   bench_summary_build build <folder>     builds every phone's summary and the total once
//   bench_summary_build pragmas            prints the statements that give the sqlite3 shell
//                                          the helper threads and cache size the build sorts
//                                          its stream with
// The engine alone (no window library is linked), so the peak is the build's own; the window
// over the same folder is bench_summary_window. bench/summary.sh runs both and compares with
// the sqlite3 shell.
#include "benchbase.h"
#include "benchkit.h"
#include "platform/db/appender.h"
#include "platform/db/connection.h"
#include "storage/schema.h"
#include "storage/tbase.h"
#include "summarybench.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <cstdio>
#include <exception>

using namespace Korimo::Classes::CalcPhoneSvod;
using Korimo::Classes::TBase;
using Korimo::Storage::TSchema;

namespace {

const QString &DetailName = BenchKit::SummaryDetailName;

// Numbers step by 37 from 9161000000, so phone 1 is 9161000037. They are distinct, and they keep
// ten digits for i up to 243,243; one more would make the last part eight digits long.
QString PhoneOf(int i) {
    return QStringLiteral("916%1").arg(1000000 + i * 37, 7, 10, QLatin1Char('0'));
}

// The counterpart of call n when every call has its own: a mobile code 900..999 and seven
// digits that differ for every n below 10,000,000.
QString DistinctOther(int n, QRandomGenerator &rng) {
    // The multiplier ends in 1 and so shares no factor with 10,000,000, which means that two
    // values of n below that limit cannot give the same remainder; n = 1 gives 4435761. The
    // product is formed in 64 bits because it passes 32 bits from n = 2 on.
    const quint64 digits = (quint64(n) * 2654435761u) % 10000000u;
    return QStringLiteral("9%1%2")
        .arg(rng.bounded(100), 2, 10, QLatin1Char('0'))
        .arg(digits, 7, 10, QLatin1Char('0'));
}

// Fills the registry first and the detail second. Both generators start from fixed seeds, so the
// same arguments produce the same rows and timings of separate runs can be compared. Files of an
// earlier run in the folder are deleted.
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
    // The default 1,000,000 calls give 50,000 counterparts; the floor of 20,000 applies below
    // 400,000 calls.
    const int counterparts = Distinct ? 0 : qMax(20000, Calls / 20);
    QRandomGenerator distinctRng(20260502);
    // Calls in distinct mode do not draw from this list, but the contacts written to the registry
    // are its first 300 entries, so it must hold at least that many.
    for (int i = 0; Distinct && i < 300; ++i)
        others << DistinctOther(i, distinctRng);
    for (int i = 0; i < counterparts; ++i)
        others << QString::fromLatin1(codes[i % 8]) +
                      QStringLiteral("%1").arg(rng.bounded(10000000), 7, 10, QLatin1Char('0'));
    // Appended last, so these four stay out of the first 300 entries, which become contacts in the
    // registry.
    others << QStringLiteral("0611") << QStringLiteral("0890") << QStringLiteral("MEGAF")
           << QStringLiteral("Bank-Info");

    {
        // The block limits the lifetime of the registry's connection: the appender, declared after
        // it, is destroyed before it, and both are gone when the detail is opened.
        Platform::TADOConnection c(QStringLiteral("bench_reestr"));
        c.SetDatabaseFile(reestr);
        // A column's position in this list is the index the setters below use, from 0 for
        // PhoneNum10 to 11 for call_to_sotrud_pay_org. A change of order here needs the same
        // change there.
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
            // Only even i get here, so i is halved to step through all six letters: 0, 2 and 4
            // give A, F and N. Without the halving, three of the letters would not be reached.
            a.SetText(5, QString(QLatin1Char(types[(i / 2) % 6])));
            a.SetInt(6, 500);
            a.SetInt(7, 300);
            a.SetInt(8, 100);
            a.SetInt(9, 200);
            a.SetText(10, QStringLiteral("Y"));
            a.SetText(11, QStringLiteral("Y"));
            a.Append();
        }
        // The first 300 counterparts become contacts whose type cycles through P, K and 1, the
        // characters of the literal indexed by i % 3.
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
        // Drawn from all phones, while the registry holds just the even ones, so about half of the
        // calls belong to phones without an employee row.
        const int phone = int(rng.bounded(Phones));
        const quint32 kind = rng.bounded(100);
        // May has 31 days, so every call falls within the period 20260501 to 20260531 that
        // RunSummaryBuild asks for.
        const int day = 1 + int(rng.bounded(31));
        // Fixed-width fields from year to second: day 7 at 09:05:03 becomes 20260507090503, and
        // text order is time order.
        const QString when = QStringLiteral("202605%1%2%3%4")
                                 .arg(day, 2, 10, QLatin1Char('0'))
                                 .arg(rng.bounded(24), 2, 10, QLatin1Char('0'))
                                 .arg(rng.bounded(60), 2, 10, QLatin1Char('0'))
                                 .arg(rng.bounded(60), 2, 10, QLatin1Char('0'));
        QString servicePrep, service, zone = QStringLiteral("LOCAL");
        int duration = 0;
        double cost = 0;
        // The bands split the 100 values into 70% calls, 15% SMS, 12% internet, 2% other services
        // and 1% charges.
        if (kind < 70) {
            servicePrep = QStringLiteral("CALL");
            service = rng.bounded(2) ? QStringLiteral("Исходящий вызов")
                                     : QStringLiteral("Входящий вызов");
            duration = int(rng.bounded(600));
            cost = double(rng.bounded(500)) / 100.0;
            // Seven calls in ten are LOCAL, two MG and one ROUM.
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
            // The same Duration column holds up to 4,999,999 here, against at most 599 for a call
            // and 1 for an SMS.
            duration = int(rng.bounded(5000000));
            cost = double(rng.bounded(1000)) / 100.0;
        } else if (kind < 99) {
            servicePrep = QStringLiteral("OTHER");
            service = QStringLiteral("Услуга");
            cost = 0.5;
        } else {
            // A charge is the one kind with an empty zone, and its service text equals its
            // ServicePrep. The shared _PLATA ending is what the AbonentPrep test below relies on,
            // so a new charge name must end the same way.
            const char *charges[] = {"ABON_PLATA", "OTHER_PLATA", "TOTAL_PLATA", "NDS_PLATA"};
            servicePrep = QString::fromLatin1(charges[rng.bounded(4)]);
            service = servicePrep;
            zone.clear();
            cost = double(rng.bounded(50000)) / 100.0;
        }
        // Distinct mode derives the counterpart from the call's own number n; otherwise calls
        // share the list, and the four short and named entries are drawn as often as any other
        // single entry.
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

// Runs one build in this process and reads the peak straight afterwards, while the summaries are
// still held. That is why generating is a separate command: its memory use would otherwise count
// towards the peak.
int Build(const QString &dir) {
    const QString base = QDir(dir).absolutePath() + QLatin1Char('/');
    BenchKit::TBenchBase opened(base, DetailName);
    TPhoneSvodCollection svods;
    const BenchKit::TTimed t = BenchKit::RunSummaryBuild(opened.DM, opened.Base, svods);
    const TPhoneSvod *total = svods.GetSvodByID(QStringLiteral("TOTAL"));
    std::printf("summary_ours_s: %.3f s\n", t.Seconds);
    std::printf("summary_peak_mb: %.1f MB\n", BenchKit::PeakMb());
    // Goes to stderr, apart from the figures on stdout, and shows whether the build had data to
    // work on. Without a TOTAL summary it prints 0 rows and "-" instead of following a null
    // pointer.
    std::fprintf(stderr, "(%d summaries, %lld usage rows, total %s)\n", svods.Count(),
                 total ? static_cast<long long>(total->TotalCallsCount()) : 0LL,
                 total ? qPrintable(total->TotalMoney_only_calls().ToString()) : "-");
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 2 && args[1] == QLatin1String("pragmas")) {
        // Both values are taken from the engine's own names rather than copied here, so a change
        // to them reaches the shell's side of the comparison as well.
        std::printf("pragma threads=%d; pragma cache_size=%d;\n", SortThreads(), SortCacheKb);
        return 0;
    }
    // The program name counts as an argument, so generate accepts 3, 5 or, with "distinct", 6 of
    // them. Calls and phones come as a pair: 4 arguments are refused, as is "distinct" without the
    // two counts.
    const bool generate = args.size() >= 3 && args[1] == QLatin1String("generate");
    const bool distinct = generate && args.size() == 6 && args[5] == QLatin1String("distinct");
    if ((args.size() != 3 && !(generate && (args.size() == 5 || distinct))) ||
        (!generate && args[1] != QLatin1String("build"))) {
        // bench/run calls every bench main without arguments; this one runs from summary.sh.
        std::fprintf(stderr, "bench_summary_build: run through bench/summary.sh\n");
        // Status 0, so that the call without arguments does not count as a failed benchmark.
        return 0;
    }
    try {
        if (generate) {
            Generate(args[2], args.size() >= 5 ? args[3].toInt() : 1000000,
                     args.size() >= 5 ? args[4].toInt() : 1000, distinct);
            return 0;
        }
        return Build(args[2]);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_summary_build: %s\n", e.what());
        return 1;
    }
}
