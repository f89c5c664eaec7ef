// Sorts a grid of 1,000,000 rows by a text column; prints the time against std::stable_sort
// of the same texts with the same comparison.
#include "benchkit.h"
#include "platform/grid/advstringgrid.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A service of the call detail with a number: texts a byte a character and UTF-16 ones,
// in an order far from sorted.
QString Text(int r) {
    static const char *const services[] = {"GPRS-Internet", "SMS", "Roaming call", "MMS"};
    static const QString cyrillic[] = {
        QStringLiteral("Исходящий вызов"), QStringLiteral("Входящий вызов"),
        QStringLiteral("Переадресация"), QStringLiteral("Абонентская плата")};
    const unsigned h = unsigned(r) * 2654435761u;
    const QString service =
        h % 3 == 0 ? cyrillic[(h >> 8) % 4] : QString::fromLatin1(services[(h >> 8) % 4]);
    return service + QLatin1Char(' ') + QString::number((h >> 12) % 1000000);
}

// The best of a few runs of work after prepare, in CPU seconds.
template <typename P, typename F> double Best(int runs, P &&prepare, F &&work) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const double start = BenchKit::CpuSeconds();
        work();
        best = std::min(best, BenchKit::CpuSeconds() - start);
    }
    return best;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = 1000000;
    Platform::TAdvStringGrid grid;
    grid.BeginUpdate();
    grid.SetColCount(2);
    grid.SetRowCount(rows + 2);
    grid.SetFixedRows(1);
    grid.SetFixedFooters(1);
    std::vector<QString> texts;
    texts.reserve(size_t(rows));
    for (int r = 1; r <= rows; ++r) {
        grid.SetCells(0, r, QString::number(r));
        texts.push_back(Text(r));
        grid.SetCells(1, r, texts.back());
    }
    grid.EndUpdate();
    const auto less = [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    };
    std::vector<QString> v;
    const double plain = Best(
        3, [&] { v = texts; }, [&] { std::stable_sort(v.begin(), v.end(), less); });
    // Each run sorts the grid from the order it was filled in.
    const double sorted = Best(
        3, [&] { grid.SortByColumn(0, Platform::TSortDirection::sdAscending); },
        [&] { grid.SortByColumn(1, Platform::TSortDirection::sdAscending); });
    // The grid's order is the plain sort's.
    for (int r = 1; r <= rows; ++r)
        if (grid.Cells(1, r) != v[size_t(r - 1)]) {
            std::printf("grid_sort_text_1m: the grid's order differs at row %d\n", r);
            return 1;
        }
    std::printf("grid_sort_text_1m_s: %.2f s\n", sorted);
    std::printf("grid_sort_text_1m_ratio: %.2f\n", sorted / plain);
    return 0;
}
