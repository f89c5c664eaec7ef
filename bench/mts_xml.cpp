// Streams a generated MTS XML bill (Windows-1251, about 200 MB) through the "МТС: XML" reader
// with a receiver that only counts; prints the records per second and the peak memory of a
// 20 MB and of the 200 MB bill, which must be alike. Then loads the 200 MB bill into a new
// detail through the load path and prints that time over libxml2's bare SAX parse of the same
// file (load_mts_xml_ratio): the two are read in turns, three times each, each load into a
// fresh detail, and the fastest of each is kept. An argument sets the size of the large bill in
// megabytes.
// For instruction counts of one side alone: --bill FILE MB writes a bill, --bare FILE parses
// it, --load FILE loads it into a new detail beside it.
#include "benchkit.h"
#include "platform/db/connection.h"
#include "platform/xml/xmlparser_p.h"
#include "readers/mts/xml_sax.h"
#include "shell/recordreceiver.h"
#include "storage/schema.h"

#include <libxml/parser.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// A payments section, then phones of 1,000 calls each until the file holds at least `bytes`.
bool WriteBill(const QString &path, qint64 bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // "Телеф.", "Периодические услуги", "Москва" in Windows-1251.
    const QByteArray phoneService = "\xd2\xe5\xeb\xe5\xf4.";
    const QByteArray periodic =
        "\xcf\xe5\xf0\xe8\xee\xe4\xe8\xf7\xe5\xf1\xea\xe8\xe5 \xf3\xf1\xeb\xf3\xe3\xe8";
    const QByteArray moscow = "\xcc\xee\xf1\xea\xe2\xe0";
    f.write("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<Report>\n"
            " <b id=\"1\" bn=\"123456789\" dt=\"x\" bd=\"31.07.2014\"/>\n <rp>\n  <pss>\n");
    for (int p = 0; p < 100; ++p)
        f.write("   <ps m=\"7" + BenchKit::Phone(p) + "\" t=\"180\" a=\"1180\"><sc s=\"" +
                periodic + "\" a=\"600\"/></ps>\n");
    f.write("  </pss>\n </rp>\n");
    QByteArray chunk;
    qint64 written = 0;
    for (int phone = 0; written < bytes; ++phone) {
        chunk += " <ds n=\"7" + BenchKit::Phone(phone) + "\">\n";
        for (int i = 0; i < 1000; ++i) {
            chunk += "  <i d=\"01.08.2014\" t=\"" + QByteArray::number(10 + i % 14) + ":" +
                     QByteArray::number(10 + i % 50) + ":07\" n=\"" +
                     (i % 3 ? QByteArray() : QByteArray("&lt;--")) + BenchKit::Abonent(i) +
                     "\" zp=\"\" zv=\"" + (i % 4 ? QByteArray() : moscow) + "\" s=\"" +
                     phoneService + "\" c=\"" + QByteArray::number(i % 100) + "," +
                     QByteArray::number(10 + i % 90) + "\" du=\"" + QByteArray::number(i % 60) +
                     ":" + QByteArray::number(10 + i % 50) + "\"/>\n";
        }
        chunk += " </ds>\n";
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            written += chunk.size();
            chunk.clear();
        }
    }
    f.write(chunk);
    f.write("</Report>\n");
    return f.error() == QFile::NoError;
}

struct Result {
    double seconds = -1;
    qint64 records = 0;
    double peakMb = 0;
};

Result Stream(const QString &path) {
    BenchKit::ResetPeak();
    Korimo::Loaders::MTS::XML_SAX::TLoader loader;
    bool processing = true;
    Result r;
    loader.SetInitProperies(&processing,
                            [&r](const Korimo::Types::TCallRec *rec, int) { r.records += !!rec; });
    QElapsedTimer t;
    t.start();
    loader.LoadDetail(path);
    r.seconds = t.elapsed() / 1000.0;
    r.peakMb = BenchKit::PeakMb();
    return r;
}

// Seconds of libxml2's SAX parser with empty callbacks over the file; negative on failure.
double SaxBare(const QString &path) {
    Platform::XmlInternal::EnsureInitialised(); // the Windows-1251 decoder
    xmlSAXHandler sax;
    memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    QElapsedTimer t;
    t.start();
    std::vector<char> buf(64 * 1024);
    qint64 n = f.read(buf.data(), 4);
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, nullptr, buf.data(), int(n), nullptr);
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET);
    while ((n = f.read(buf.data(), qint64(buf.size()))) > 0)
        xmlParseChunk(ctxt, buf.data(), int(n), 0);
    xmlParseChunk(ctxt, nullptr, 0, 1);
    const bool ok = ctxt->wellFormed;
    xmlFreeParserCtxt(ctxt);
    return ok ? double(t.nsecsElapsed()) / 1e9 : -1;
}

// Seconds of processor time of the whole process so far (every thread).
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Seconds of processor time of the calling thread so far.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Seconds the calling thread has waited for a processor while it could run (from the
// scheduler's statistics; 0 when unknown).
double ThreadRunQueueSeconds() {
    QFile f(QStringLiteral("/proc/thread-self/schedstat"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().split(' ').value(1).toDouble() / 1e9;
}

// One load of the bill into a new detail: its seconds (negative when it failed), the processor
// seconds it took (cpu) and those of the calling thread (mainCpu), the seconds that thread
// waited for a processor (mainQueued) and the seconds of the load's end (the rows still to be
// written and the commit), and the rows appended.
struct Load {
    double seconds = -1;
    double cpu = 0;
    double mainCpu = 0;
    double mainQueued = 0;
    double end = 0;
    qint64 rows = 0;
};

// The load of the bill into a new detail, as the load window runs it.
Load LoadIntoDetail(const QString &bill, const QString &detail) {
    Korimo::Storage::TSchema::CreateDetailDatabase(detail);
    Platform::TADOConnection conn(QStringLiteral("bench_mts_xml"));
    conn.SetDatabaseFile(detail);
    conn.Prepare();
    QWidget panel;
    QLabel phone(&panel), calls(&panel), cost(&panel), percent(&panel);
    QProgressBar bar(&panel);
    Korimo::Forms::LoadDetails::TRecordReceiver receiver(&conn);
    receiver.SetView({&bar, &percent, &phone, &calls, &cost});
    bool processing = true;
    Korimo::Loaders::MTS::XML_SAX::TLoader loader;
    loader.SetInitProperies(&processing, [&](const Korimo::Types::TCallRec *rec, int pct) {
        receiver.OnLoadCallBack(rec, pct);
    });
    Load r;
    QElapsedTimer t;
    const double cpu0 = CpuSeconds();
    const double main0 = ThreadCpuSeconds();
    const double queued0 = ThreadRunQueueSeconds();
    t.start();
    receiver.StartLoad();
    receiver.BeginFile();
    loader.LoadDetail(bill);
    const qint64 read = t.nsecsElapsed();
    receiver.EndFile();
    r.seconds = double(t.nsecsElapsed()) / 1e9;
    r.end = r.seconds - double(read) / 1e9;
    r.cpu = CpuSeconds() - cpu0;
    r.mainCpu = ThreadCpuSeconds() - main0;
    r.mainQueued = ThreadRunQueueSeconds() - queued0;
    r.rows = receiver.RowsAppended();
    conn.Close();
    return r;
}

double Mb(const QString &path) {
    return double(QFile(path).size()) / (1 << 20);
}

// The single-side modes; -1 when argv names none of them.
int RunMode(int argc, char **argv) {
    const QByteArray mode = argc > 2 ? QByteArray(argv[1]) : QByteArray();
    const QString file = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (mode == "--bill" && argc > 3)
        return WriteBill(file, qint64(qMax(1, atoi(argv[3]))) << 20) ? 0 : 1;
    if (mode == "--bare") {
        const double s = SaxBare(file);
        std::printf("mts_xml_sax_bare_s: %.3f s\n", s);
        return s > 0 ? 0 : 1;
    }
    if (mode == "--load") {
        QTemporaryDir dir;
        const Load l = LoadIntoDetail(file, dir.filePath("detail.sqlite"));
        std::printf("mts_xml_load_s: %.3f s (cpu %.3f s, main thread %.3f s, queued %.3f s, end "
                    "%.3f s, %lld rows)\n",
                    l.seconds, l.cpu, l.mainCpu, l.mainQueued, l.end,
                    static_cast<long long>(l.rows));
        return l.rows > 0 ? 0 : 1;
    }
    return -1;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const int modeResult = RunMode(argc, argv);
    if (modeResult >= 0)
        return modeResult;
    QTemporaryDir dir;
    const QString small = dir.filePath("small.xml");
    const QString big = dir.filePath("big.xml");
    // An optional size in megabytes of the large bill (the small one is a tenth of it).
    const qint64 mb = argc > 1 ? qMax(2, atoi(argv[1])) : 200;
    if (!WriteBill(small, (mb << 20) / 10) || !WriteBill(big, mb << 20)) {
        std::fprintf(stderr, "cannot write the bills\n");
        return 1;
    }
    const Result s = Stream(small);
    const Result b = Stream(big);
    if (s.records == 0 || b.records <= s.records) {
        std::fprintf(stderr, "the bills did not load\n");
        return 1;
    }
    std::printf("mts_xml_records: %lld\n", static_cast<long long>(b.records));
    std::printf("mts_xml_records_per_s: %.0f records/s\n", b.records / b.seconds);
    std::printf("mts_xml_mb_per_s: %.1f MB/s\n", Mb(big) / b.seconds);
    std::printf("mts_xml_peak_mb: %.1f MB\n", b.peakMb);
    std::printf("mts_xml_peak_20mb_mb: %.1f MB\n", s.peakMb);

    // The bare parse and the load in turns, each kept at its fastest: a busy moment of the
    // machine then slows one try of one side, not the comparison.
    double bare = -1;
    Load load;
    for (int i = 0; i < 3; ++i) {
        const double parse = SaxBare(big);
        const QString detail = dir.filePath(QStringLiteral("detail%1.sqlite").arg(i));
        const Load l = LoadIntoDetail(big, detail);
        QFile::remove(detail);
        if (parse <= 0 || l.seconds <= 0 || l.rows < b.records) {
            std::fprintf(stderr, "the bill did not load into the detail (%lld rows)\n",
                         static_cast<long long>(l.rows));
            return 1;
        }
        std::fprintf(stderr,
                     "try %d: bare %.2f s, load %.2f s (cpu %.2f s, main thread %.2f s, queued "
                     "%.2f s, end %.2f s)\n",
                     i + 1, parse, l.seconds, l.cpu, l.mainCpu, l.mainQueued, l.end);
        if (bare <= 0 || parse < bare)
            bare = parse;
        if (load.seconds <= 0 || l.seconds < load.seconds)
            load = l;
    }
    std::printf("mts_xml_sax_bare_mb_per_s: %.1f MB/s\n", Mb(big) / bare);
    std::printf("mts_xml_load_mb_per_s: %.1f MB/s\n", Mb(big) / load.seconds);
    std::printf("mts_xml_load_s: %.2f s (cpu %.2f s, main thread %.2f s)\n", load.seconds, load.cpu,
                load.mainCpu);
    std::printf("load_mts_xml_ratio: %.2f x\n", load.seconds / bare);
    return 0;
}
