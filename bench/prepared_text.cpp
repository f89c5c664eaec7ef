// Reads a prepared detail text of 1,000,000 lines of ten fields through the prepared-text
// reader with a receiver that keeps nothing, and prints the rate and the peak memory.
#include "import/prepared_txt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

double PeakMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int lines = 1000000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prepared.txt"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write("PhoneNum\tCallDateTime\tAbonent\tDuration\tDirection\tService\tServicePrep\t"
                "ZonePC\tlocal_MG_roum\tCost\r\n");
        QByteArray chunk;
        for (int i = 0; i < lines; ++i) {
            chunk += "'+7916" + QByteArray::number(1000000 + i % 5000) + "\t";
            chunk += (i % 2 ? "01.02.2014 9:05:" : "2014-02-01 10:11:") +
                     QByteArray::number(10 + i % 50) + "\t";
            chunk += "8495" + QByteArray::number(1000000 + i % 777) + "\t";
            chunk += QByteArray::number(i % 600) + "\t";
            chunk += (i % 3 ? "O\t" : "I\t");
            chunk += "\xc8\xf1\xf5\xee\xe4\xff\xf9\xe8\xe9 \xe2\xfb\xe7\xee\xe2\t"; // cp1251 text
            chunk += (i % 10 ? "CALL\t" : "SMS\t");
            chunk += "\xcc\xee\xf1\xea\xe2\xe0\t";
            chunk += "LOCAL\t";
            chunk += QByteArray::number(i % 1000) + "," + QByteArray::number(i % 100) + "\r\n";
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        f.write(chunk);
    }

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
