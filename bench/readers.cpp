// Every registered reader that has a generator in bench/gen, measured the same way: a file of
// about 100 MB and one of about 400 MB of its layout, each read in a fresh process through the
// reader with a counting receiver. Prints per reader unit
//   reader_<unit>_mb_per_s, reader_<unit>_peak_mb, reader_<unit>_growth_mb and
//   reader_<unit>_floor_mb_per_s (the floor of its own input, with the share the rule asks)
//   and, for text readers, reader_<unit>_time_ratio (its time to the floor's, the median pair)
// beside the floors of the same run (line_source_mb_per_s, sax_bare_mb_per_s,
// workbook_cells_mb_per_s), then readers_below_rule: N with the names under the reader rule,
// and readers_text_worst_ratio: the largest ratio of a text or wholetext reader's time to its
// line source's on the same file (per reader the median of at least five alternated pairs).
//
// A generator bench/gen/<group>_<reader>.py starts with the comment lines
//   # reader: <display name>   # unit: <unit>   # kind: text|wholetext|sax|dom|workbook   # ext:
//   .<ext>
// (wholetext: a text reader whose expressions run over the whole text, so it holds it once)
// and runs as `python3 <generator> <out-file> <megabytes>`.
//
// Child modes (one measurement each, for a peak of its own):
//   bench_readers --reader <display name> <file>    seconds, records, peak MB
//   bench_readers --floor text|sax|workbook <file>  seconds, units, peak MB
//   bench_readers --ticks <display name> <file>     ticks of a 10 ms timer during the read
// A reader that loads large files in the background (Rostelecom XML) is also read from a file
// of 50 MB with the timer running, and rostelecom_xml_timer_ticks is printed: above 0 when
// the window thread kept running meanwhile.
// Arguments of the parent: [--gen <folder>] [--only <unit>] [--mb <small> <large>]
// [--repeat <n>] (tries of the reader and of its floor on the small file, in turns; default 3;
// as many again for a reader within a quarter of its limit).
#include "benchkit.h"
#include "import/loaderscollection.h"
#include "import/textlines.h"
#include "platform/excel/excelreader.h"
#include "platform/xml/xmlparser_p.h"
#include "readers/loaderregistry.h"

#include <libxml/parser.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

#ifndef TARVEXA_SOURCE_DIR
#define TARVEXA_SOURCE_DIR "."
#endif

struct Measure {
    double seconds = -1;
    qint64 units = 0;
    double peakMb = 0;
};

void PrintMeasure(const Measure &m) {
    std::printf("%.6f %lld %.1f\n", m.seconds, static_cast<long long>(m.units), m.peakMb);
}

// ---- child modes ---------------------------------------------------------------------------

int RunReader(const QString &name, const QString &file) {
    Korimo::Loaders::TLoadersCollection collection(Korimo::Loaders::RegisteredLoaders());
    const auto *info = collection.FindLoader(name);
    if (!info) {
        std::fprintf(stderr, "no registered reader \"%s\"\n", name.toUtf8().constData());
        return 2;
    }
    Measure m;
    bool processing = true;
    info->Loader->SetInitProperies(&processing, [&m](const Korimo::Types::TCallRec *rec, int) {
        if (rec)
            ++m.units;
    });
    QElapsedTimer t;
    t.start();
    try {
        info->Loader->LoadDetail(file);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", name.toUtf8().constData(), e.what());
        return 3;
    }
    m.seconds = double(t.nsecsElapsed()) / 1e9;
    m.peakMb = BenchKit::PeakMb();
    PrintMeasure(m);
    return 0;
}

// The reader reads the file while a 10 ms timer runs on this thread; prints how often it fired.
int RunTicks(const QString &name, const QString &file) {
    Korimo::Loaders::TLoadersCollection collection(Korimo::Loaders::RegisteredLoaders());
    const auto *info = collection.FindLoader(name);
    if (!info)
        return 2;
    bool processing = true;
    info->Loader->SetInitProperies(&processing, [](const Korimo::Types::TCallRec *, int) {});
    qint64 ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();
    try {
        info->Loader->LoadDetail(file);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", name.toUtf8().constData(), e.what());
        return 3;
    }
    std::printf("%lld\n", static_cast<long long>(ticks));
    return 0;
}

// libxml2's SAX parser with empty callbacks, in the chunks our event reader feeds it.
qint64 SaxBare(const QString &file) {
    xmlSAXHandler sax;
    memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    std::vector<char> buf(64 * 1024);
    qint64 n = f.read(buf.data(), 4);
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, nullptr, buf.data(), int(n), nullptr);
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET);
    qint64 total = n;
    while ((n = f.read(buf.data(), qint64(buf.size()))) > 0) {
        xmlParseChunk(ctxt, buf.data(), int(n), 0);
        total += n;
    }
    xmlParseChunk(ctxt, nullptr, 0, 1);
    const bool ok = ctxt->wellFormed;
    xmlFreeParserCtxt(ctxt);
    return ok ? total : -1;
}

int RunFloor(const QString &kind, const QString &file) {
    Measure m;
    QElapsedTimer t;
    t.start();
    if (kind == QLatin1String("text")) {
        Korimo::Loaders::TTextLines lines;
        lines.LoadFromFile(file, false);
        QByteArrayView line;
        while (lines.Next(line))
            m.units += lines.Decode(line).size() > 0;
    } else if (kind == QLatin1String("sax")) {
        // The Windows-1251 decoder the event reader registers; a plain parse needs it too.
        Platform::XmlInternal::EnsureInitialised();
        m.units = SaxBare(file);
        if (m.units < 0) {
            std::fprintf(stderr, "%s is not well-formed\n", file.toUtf8().constData());
            return 3;
        }
    } else if (kind == QLatin1String("workbook")) {
        const Platform::TExcelReader reader(file);
        const Platform::TSheetData sheet = reader.ReadSheet(1);
        m.units = sheet.LastRow;
    } else {
        return 2;
    }
    m.seconds = double(t.nsecsElapsed()) / 1e9;
    m.peakMb = BenchKit::PeakMb();
    PrintMeasure(m);
    return 0;
}

// ---- parent --------------------------------------------------------------------------------

struct Generator {
    QString script;
    QString reader;
    QString unit;
    QString kind;
    QString ext;
};

std::vector<Generator> ReadGenerators(const QString &folder) {
    std::vector<Generator> out;
    for (const QFileInfo &f :
         QDir(folder).entryInfoList({QStringLiteral("*.py")}, QDir::Files, QDir::Name)) {
        QFile file(f.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        Generator g;
        g.script = f.filePath();
        for (int i = 0; i < 40 && !file.atEnd(); ++i) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (!line.startsWith(QLatin1Char('#')))
                continue;
            const QString body = line.mid(1).trimmed();
            const qsizetype colon = body.indexOf(QLatin1Char(':'));
            if (colon < 0)
                continue;
            const QString key = body.left(colon).trimmed();
            const QString value = body.mid(colon + 1).trimmed();
            if (key == QLatin1String("reader"))
                g.reader = value;
            else if (key == QLatin1String("unit"))
                g.unit = value;
            else if (key == QLatin1String("kind"))
                g.kind = value;
            else if (key == QLatin1String("ext"))
                g.ext = value;
        }
        if (f.fileName().startsWith(QLatin1Char('_'))) // a module the generators share
            continue;
        if (g.reader.isEmpty() || g.unit.isEmpty() || g.kind.isEmpty() || g.ext.isEmpty()) {
            std::fprintf(stderr, "%s: metadata incomplete, left out\n",
                         f.fileName().toUtf8().constData());
            continue;
        }
        out.push_back(g);
    }
    return out;
}

bool Generate(const Generator &g, const QString &out, int mb) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("python3"), {g.script, out, QString::number(mb)});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", g.script.toUtf8().constData());
        return false;
    }
    return QFileInfo(out).size() > 0;
}

Measure Child(const QStringList &args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), args);
    Measure m;
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return m;
    const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
    if (f.size() != 3)
        return m;
    m.seconds = f[0].toDouble();
    m.units = f[1].toLongLong();
    m.peakMb = f[2].toDouble();
    return m;
}

double Mb(const QString &file) {
    return double(QFileInfo(file).size()) / (1 << 20);
}

// The share of its floor a reader of this kind must reach.
int RuleShare(const QString &kind) {
    if (kind == QLatin1String("text") || kind == QLatin1String("wholetext"))
        return 8;
    return kind == QLatin1String("sax") ? 2 : 4;
}

struct Pool {
    double mb = 0;
    double seconds = 0;
    double Rate() const { return seconds > 0 ? mb / seconds : 0; }
};

int RunAll(const QString &genFolder, const QString &only, int small, int large, int repeats) {
    const std::vector<Generator> gens = ReadGenerators(genFolder);
    if (gens.empty()) {
        std::fprintf(stderr, "no generators in %s\n", genFolder.toUtf8().constData());
        return 1;
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    Pool lineFloor, saxFloor, cellsFloor;
    struct Row {
        Generator g;
        double mbPerS = 0, peak = 0, growth = 0, fileMb = 0, floor = 0;
        double ratio = 0; // the median of the pairs' time ratios
        bool failed = false;
    };
    std::vector<Row> rows;
    for (const Generator &g : gens) {
        if (!only.isEmpty() && g.unit != only)
            continue;
        Row row{g};
        const QString a = dir.filePath(g.unit + QStringLiteral("_small") + g.ext);
        const QString b = dir.filePath(g.unit + QStringLiteral("_large") + g.ext);
        const QString floorKind = g.kind == QLatin1String("dom")         ? QStringLiteral("sax")
                                  : g.kind == QLatin1String("wholetext") ? QStringLiteral("text")
                                                                         : g.kind;
        Measure ms, mf, ml;
        std::vector<double> ratios;
        const bool text = g.kind == QLatin1String("text") || g.kind == QLatin1String("wholetext");
        if (Generate(g, a, small)) {
            // Reader and floor read in turns, each kept at its fastest: a busy moment then
            // slows one try of one side, not the comparison. The peak is the largest seen.
            const auto tryPair = [&] {
                const Measure r = Child({QStringLiteral("--reader"), g.reader, a});
                const Measure f = Child({QStringLiteral("--floor"), floorKind, a});
                if (r.seconds <= 0 || f.seconds <= 0) {
                    ms = r.seconds <= 0 ? r : ms;
                    mf = f.seconds <= 0 ? f : mf;
                    return false;
                }
                if (ms.seconds <= 0 || r.seconds < ms.seconds)
                    ms = Measure{r.seconds, r.units, std::max(r.peakMb, ms.peakMb)};
                else
                    ms.peakMb = std::max(ms.peakMb, r.peakMb);
                if (mf.seconds <= 0 || f.seconds < mf.seconds)
                    mf = f;
                ratios.push_back(r.seconds / f.seconds);
                return true;
            };
            bool measured = true;
            for (int i = 0; i < (text ? std::max(repeats, 5) : repeats) && measured; ++i)
                measured = tryPair();
            // A reader within a quarter of its limit gets as many tries again, so that one
            // slow moment of the machine does not decide it.
            const int share = RuleShare(g.kind);
            for (int i = 0; i < repeats && measured && ms.seconds > 0.75 * share * mf.seconds; ++i)
                measured = tryPair();
            row.fileMb = Mb(a);
        }
        QFile::remove(a);
        if (ms.seconds > 0 && Generate(g, b, large))
            ml = Child({QStringLiteral("--reader"), g.reader, b});
        QFile::remove(b);
        if (ms.seconds <= 0 || ml.seconds <= 0 || mf.seconds <= 0 || ms.units == 0) {
            row.failed = true;
            std::fprintf(stderr, "%s: not measured\n", g.unit.toUtf8().constData());
            rows.push_back(row);
            continue;
        }
        row.mbPerS = row.fileMb / ms.seconds;
        row.peak = ms.peakMb;
        row.growth = ml.peakMb - ms.peakMb;
        row.floor = row.fileMb / mf.seconds;
        std::sort(ratios.begin(), ratios.end());
        row.ratio = ratios.empty() ? 0 : ratios[ratios.size() / 2];
        Pool &pool = floorKind == QLatin1String("text")  ? lineFloor
                     : floorKind == QLatin1String("sax") ? saxFloor
                                                         : cellsFloor;
        pool.mb += row.fileMb;
        pool.seconds += mf.seconds;
        const QByteArray u = g.unit.toUtf8();
        std::printf("reader_%s_mb_per_s: %.1f MB/s\n", u.constData(), row.mbPerS);
        std::printf("reader_%s_peak_mb: %.1f MB\n", u.constData(), row.peak);
        std::printf("reader_%s_growth_mb: %.1f MB\n", u.constData(), row.growth);
        // The floor this reader is held to, measured on its own input, and the share it needs.
        std::printf("reader_%s_floor_mb_per_s: %.1f MB/s (%s, rule 1/%d)\n", u.constData(),
                    row.floor, floorKind.toUtf8().constData(), RuleShare(g.kind));
        if (text)
            std::printf("reader_%s_time_ratio: %.2f x\n", u.constData(), row.ratio);
        std::fflush(stdout);
        rows.push_back(row);
    }
    // The windows keep running while a large bill loads in the background.
    for (const Generator &g : gens) {
        if (g.unit != QLatin1String("rostelecom_xml") || (!only.isEmpty() && g.unit != only))
            continue;
        const QString file = dir.filePath(g.unit + QStringLiteral("_ticks") + g.ext);
        if (Generate(g, file, 50)) {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--ticks"), g.reader, file});
            if (p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit &&
                p.exitCode() == 0)
                std::printf("%s_timer_ticks: %lld\n", g.unit.toUtf8().constData(),
                            p.readAllStandardOutput().trimmed().toLongLong());
            else
                std::fprintf(stderr, "%s: timer ticks not measured\n", g.unit.toUtf8().constData());
        }
        QFile::remove(file);
    }
    if (lineFloor.seconds > 0)
        std::printf("line_source_mb_per_s: %.1f MB/s\n", lineFloor.Rate());
    if (saxFloor.seconds > 0)
        std::printf("sax_bare_mb_per_s: %.1f MB/s\n", saxFloor.Rate());
    if (cellsFloor.seconds > 0)
        std::printf("workbook_cells_mb_per_s: %.1f MB/s\n", cellsFloor.Rate());

    // Each reader against the floor measured on its own input.
    QStringList below;
    for (const Row &r : rows) {
        const QString &k = r.g.kind;
        bool ok = !r.failed && r.mbPerS >= r.floor / RuleShare(k);
        if (ok && (k == QLatin1String("text") || k == QLatin1String("sax")))
            ok = r.growth <= 16;
        else if (ok && (k == QLatin1String("wholetext") || k == QLatin1String("dom")))
            ok = r.peak <= 3 * r.fileMb;
        if (!ok)
            below << r.g.unit;
    }
    std::printf("readers_below_rule: %lld%s%s\n", static_cast<long long>(below.size()),
                below.isEmpty() ? "" : " ", below.join(QLatin1Char(' ')).toUtf8().constData());
    const Row *worst = nullptr;
    for (const Row &r : rows)
        if (!r.failed &&
            (r.g.kind == QLatin1String("text") || r.g.kind == QLatin1String("wholetext")) &&
            (!worst || r.ratio > worst->ratio))
            worst = &r;
    if (worst)
        std::printf("readers_text_worst_ratio: %.2f x (%s)\n", worst->ratio,
                    worst->g.unit.toUtf8().constData());
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("--reader"))
        return RunReader(args[1], args[2]);
    if (args.size() == 3 && args[0] == QLatin1String("--floor"))
        return RunFloor(args[1], args[2]);
    if (args.size() == 3 && args[0] == QLatin1String("--ticks"))
        return RunTicks(args[1], args[2]);
    QString gen = QStringLiteral(TARVEXA_SOURCE_DIR "/bench/gen");
    QString only;
    int small = 100, large = 400, repeats = 3;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--gen") && i + 1 < args.size())
            gen = args[++i];
        else if (args[i] == QLatin1String("--only") && i + 1 < args.size())
            only = args[++i];
        else if (args[i] == QLatin1String("--mb") && i + 2 < args.size()) {
            small = args[++i].toInt();
            large = args[++i].toInt();
        } else if (args[i] == QLatin1String("--repeat") && i + 1 < args.size()) {
            repeats = args[++i].toInt();
        } else {
            std::fprintf(stderr,
                         "usage: %s [--gen <folder>] [--only <unit>] [--mb <small> <large>] "
                         "[--repeat <n>]\n",
                         argv[0]);
            return 2;
        }
    }
    if (small <= 0 || large <= small) {
        std::fprintf(stderr, "--mb: two sizes, the second the larger\n");
        return 2;
    }
    if (repeats < 1) {
        std::fprintf(stderr, "--repeat: at least 1\n");
        return 2;
    }
    return RunAll(gen, only, small, large, repeats);
}
