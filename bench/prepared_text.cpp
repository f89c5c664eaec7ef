// Reads a prepared detail text of 1,000,000 lines of ten fields through the prepared-text
// reader with a receiver that keeps nothing, and prints the rate and the peak memory.
#include "benchkit.h"
#include "import/prepared_txt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using BenchKit::PeakMb;
using BenchKit::ResetPeak;

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int lines = 1000000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prepared.txt"));
    if (!BenchKit::WritePreparedText(path, lines))
        return 1;

    qint64 records = 0;
    qint64 seconds = 0;
    bool processing = true;
    Korimo::Loaders::Universal::Prepared_TXT::TLoader loader;
    loader.SetInitProperies(&processing, [&](const Korimo::Types::TCallRec *rec, int) {
        if (rec) {
            ++records;
            seconds += rec->Duration;
        }
    });

    ResetPeak();
    QElapsedTimer timer;
    timer.start();
    loader.LoadDetail(path);
    const double elapsed = double(timer.nsecsElapsed()) / 1e9;
    if (records != lines) {
        std::fprintf(stderr, "read %lld records of %d\n", records, lines);
        return 1;
    }
    std::printf("prepared_text_lines_per_s: %.0f lines/s\n", double(lines) / elapsed);
    std::printf("prepared_text_peak_mb: %.1f MB\n", PeakMb());
    return 0;
}
