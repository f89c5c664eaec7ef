// main() of the fuzz targets built without libFuzzer: fuzz_replay <target> <files or folders>
// runs the named target once on every file named, or on every file of a named folder, and
// exits 0 when none crashed.
#include "fuzzdriver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
    const FuzzDriver::TTarget *target = nullptr;
    for (const auto &t : FuzzDriver::Targets())
        if (argc > 1 && std::strcmp(argv[1], t.Name) == 0)
            target = &t;
    if (!target) {
        std::fprintf(stderr, "usage: %s <target> <files or folders>...\ntargets:", argv[0]);
        for (const auto &t : FuzzDriver::Targets())
            std::fprintf(stderr, " %s", t.Name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    int runs = 0;
    for (int i = 2; i < argc; ++i) {
        const QString arg = QFile::decodeName(argv[i]);
        QStringList files;
        if (QFileInfo(arg).isDir()) {
            QDirIterator it(arg, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
            files.sort();
        } else {
            files << arg;
        }
        for (const QString &file : files) {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
                return 2;
            }
            const QByteArray bytes = f.readAll();
            std::fprintf(stderr, "running %s\n", qPrintable(file));
            target->Run(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
            ++runs;
        }
    }
    std::fprintf(stderr, "%d inputs run\n", runs);
    return runs > 0 ? 0 : 1;
}
