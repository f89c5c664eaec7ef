// Loading the embedded numbering plan as the start-up does (best of five), then GetOperator
// over 1,000,000 numbers of 10,000 distinct values with the lookup cache.
#include "analysis/abcdefdecoder.h"
#include "analysis/abcdefoperatornames.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <limits>

using namespace Korimo::Classes::AbcDefDecoder;

// Two measurements share one process. First, five decoders are built, adjusted and dropped in
// turn, and the smallest time is kept; then another one is built off the clock, registered as the
// run's decoder and queried through the static GetOperator. The numbers come from a generator with
// a fixed seed, so repeated runs ask for the same sequence. The registered decoder is a local of
// main, so it has to be unregistered before main returns.
int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    double loadSeconds = std::numeric_limits<double>::max();
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer load;
        load.start();
        TAbcDefDecoder loaded(true);
        AdjustOperatorNames(loaded.Operators());
        loadSeconds = std::min(loadSeconds, double(load.nsecsElapsed()) / 1e9);
    }
    std::printf("abcdef_plan_load_s: %.4f s\n", loadSeconds);

    TAbcDefDecoder decoder(true);
    AdjustOperatorNames(decoder.Operators());
    TAbcDefDecoder::SetRunDecoder(&decoder);

    // numbers as detail files give them: mobile and geographic, with and without "8"/"7"
    QRandomGenerator rng(20120501);
    const char *prefixes[] = {"8", "7", "", "+7"};
    const char *codes[] = {"903", "916", "920", "952", "982", "495", "499", "812", "343", "383"};
    QStringList distinct;
    // The two cycles run together: i = 13 takes prefix 13 % 4 = 1 and code 13 % 10 = 3, giving
    // "7952" and seven random digits, zero-padded.
    for (int i = 0; i < 10000; ++i)
        distinct.append(QString::fromLatin1(prefixes[i % 4]) + QString::fromLatin1(codes[i % 10]) +
                        QStringLiteral("%1").arg(rng.bounded(10000000), 7, 10, QLatin1Char('0')));
    QStringList numbers;
    numbers.reserve(1000000);
    // Drawn with replacement, so a number comes up about 100 times on average.
    for (int i = 0; i < 1000000; ++i)
        numbers.append(distinct.at(rng.bounded(10000)));

    const QString call = QStringLiteral("CALL");
    const Rtl::Currency cost = Rtl::Currency::FromRaw(12500);
    // Summing the name lengths and printing the sum keeps the lookups from being optimised away.
    qsizetype check = 0;
    QElapsedTimer timer;
    timer.start();
    for (const QString &n : numbers)
        check += TAbcDefDecoder::GetOperator(n, call, cost).OperName.size();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;

    std::printf("abcdef_1m_lookups_s: %.3f s\n", seconds);
    std::fprintf(stderr, "(checksum %lld)\n", static_cast<long long>(check));
    TAbcDefDecoder::SetRunDecoder(nullptr);
    return 0;
}
