// Shared pieces of the benchmark mains: peak memory and a generated prepared detail text.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <ctime>
#include <fstream>

namespace BenchKit {

// Peak resident memory of this process in MB (VmHWM), 0 when unknown.
inline double PeakMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// CPU time of this process (every thread) in seconds: steadier than the wall clock on a busy
// machine.
inline double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Starts a new peak from the current resident size.
inline void ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// Row i of the generated detail: the phone (without "+7"), the other party and the cost.
inline QByteArray Phone(int i) {
    return "916" + QByteArray::number(1000000 + i % 5000);
}
inline QByteArray Abonent(int i) {
    return "8495" + QByteArray::number(1000000 + i % 777);
}

// A prepared detail text (Windows-1251) of `lines` calls of 5,000 phones.
inline bool WritePreparedText(const QString &path, int lines) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("PhoneNum\tCallDateTime\tAbonent\tDuration\tDirection\tService\tServicePrep\t"
            "ZonePC\tlocal_MG_roum\tCost\r\n");
    QByteArray chunk;
    for (int i = 0; i < lines; ++i) {
        chunk += "'+7" + Phone(i) + "\t";
        chunk += (i % 2 ? "01.02.2014 9:05:" : "2014-02-01 10:11:") +
                 QByteArray::number(10 + i % 50) + "\t";
        chunk += Abonent(i) + "\t";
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
    return f.error() == QFile::NoError;
}

} // namespace BenchKit
