// Streams a generated call-detail XML document (Windows-1251, about 200 MB) through the event
// reader; prints the throughput and the peak memory of a 20 MB and of the 200 MB document.
#include "benchkit.h"
#include "platform/xml/saxreader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Subscribers of 1,000 calls each until the file holds at least `bytes`.
bool WriteDetail(const QString &path, qint64 bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<report>\n");
    QByteArray chunk;
    qint64 written = 0;
    for (int phone = 0; written < bytes; ++phone) {
        chunk += "<ds n=\"" + BenchKit::Phone(phone) + "\">\n";
        for (int i = 0; i < 1000; ++i) {
            // Adding 10 keeps the minutes within 10 to 59 and the decimals of the cost within 10
            // to 99, so both have two digits without padding.
            chunk += "<i d=\"01.02.2014 10:" + QByteArray::number(10 + i % 50) + ":00\" n=\"" +
                     BenchKit::Abonent(i) + "\" du=\"" + QByteArray::number(i % 600) + "\" c=\"" +
                     QByteArray::number(i % 1000) + "." + QByteArray::number(10 + i % 90) + "\">";
            chunk += "\xc8\xf1\xf5\xee\xe4\xff\xf9\xe8\xe9 \xe2\xfb\xe7\xee\xe2</i>\n";
        }
        chunk += "</ds>\n";
        // Only flushed chunks are counted, so the loop ends right after a flush and at the end of
        // a subscriber. The overshoot over the size asked for is less than one chunk, a little
        // over 1 MB.
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            written += chunk.size();
            chunk.clear();
        }
    }
    f.write(chunk);
    f.write("</report>\n");
    return f.error() == QFile::NoError;
}

struct Counter : Platform::ISaxContentHandler {
    qint64 Elements = 0;
    qint64 Chars = 0;
    bool StartElement(const QString &, const QString &, const QString &,
                      const QList<Platform::TSaxAttribute> &attributes) override {
        ++Elements;
        for (const auto &a : attributes)
            Chars += a.Value.size();
        return true;
    }
    bool EndElement(const QString &, const QString &, const QString &) override { return true; }
    bool Characters(const QString &chars) override {
        Chars += chars.size();
        return true;
    }
};

// Parses the file; returns seconds (negative on failure) and the peak memory in MB.
double Stream(const QString &path, double *peakMb) {
    // The peak is reset first, so that it covers this parse and not the writing of the documents
    // or the parse before it.
    BenchKit::ResetPeak();
    Counter counter;
    Platform::TSaxReader reader;
    QElapsedTimer t;
    t.start();
    const bool ok = reader.ParseFile(path, counter);
    const double secs = t.elapsed() / 1000.0;
    *peakMb = BenchKit::PeakMb();
    // A parse that succeeds without delivering a single element counts as a failure too, since its
    // time would say nothing about throughput.
    return ok && counter.Elements > 0 ? secs : -1;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Both documents lie in the temporary directory, which QTemporaryDir deletes when main
    // returns, on the error paths as well.
    const QString small = dir.filePath("small.xml");
    const QString big = dir.filePath("big.xml");
    if (!WriteDetail(small, qint64(20) << 20) || !WriteDetail(big, qint64(200) << 20)) {
        std::fprintf(stderr, "cannot write the documents\n");
        return 1;
    }
    double smallPeak = 0;
    double bigPeak = 0;
    // The small document's peak is the yardstick: a reader that streams shows about the same peak
    // for ten times the input, one that collects the document does not.
    if (Stream(small, &smallPeak) < 0) {
        std::fprintf(stderr, "the small document did not parse\n");
        return 1;
    }
    const double secs = Stream(big, &bigPeak);
    if (secs < 0) {
        std::fprintf(stderr, "the big document did not parse\n");
        return 1;
    }
    // The size is taken from the file because WriteDetail overshoots the 200 MB asked for.
    const double mb = double(QFile(big).size()) / (1 << 20);
    std::printf("xml_sax_mb_per_s: %.1f MB/s\n", mb / secs);
    std::printf("xml_sax_peak_mb: %.1f MB\n", bigPeak);
    std::printf("xml_sax_peak_20mb_mb: %.1f MB\n", smallPeak);
    return 0;
}
