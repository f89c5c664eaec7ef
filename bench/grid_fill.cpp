// Fills a grid of 1,000,000 rows and scrolls through it; prints time and peak memory.
#include "benchkit.h"
#include "platform/grid/advstringgrid.h"
#include "platform/grid/cellvalue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>

#include <cstdio>

// Fills a grid that is already shown, inside one BeginUpdate/EndUpdate pair, then moves its scroll
// bar from top to bottom with a repaint at each step. One clock covers both the fill and the
// scrolling. A platform set in the environment is kept; otherwise offscreen is chosen, before
// QApplication reads it.
int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = 1000000;
    const int cols = 6;
    Platform::TAdvStringGrid grid;
    grid.resize(900, 600);
    grid.show();
    QElapsedTimer t;
    t.start();
    grid.BeginUpdate();
    grid.SetColCount(cols);
    // Row 0 is the header, rows 1 to 1,000,000 hold data and row 1,000,001 is the footer with the
    // total's caption.
    grid.SetRowCount(rows + 2);
    grid.SetFixedRows(1);
    grid.SetFixedFooters(1);
    for (int c = 0; c < cols; ++c)
        grid.SetCells(c, 0, QStringLiteral("Колонка %1").arg(c));
    for (int r = 1; r <= rows; ++r) {
        grid.SetCells(0, r, QString::number(r));
        grid.SetCells(1, r, QStringLiteral("9161234567"));
        grid.SetCells(2, r, QStringLiteral("20240115093000"));
        // Row 125 gives 125 % 60 = 5 and 125 % 59 = 7, so "0:05:07"; its amount below is "12.50".
        grid.SetCells(3, r,
                      QStringLiteral("0:%1:%2")
                          .arg(r % 60, 2, 10, QLatin1Char('0'))
                          .arg(r % 59, 2, 10, QLatin1Char('0')));
        grid.SetCells(4, r, QString::number((r % 1000) / 10.0, 'f', 2));
        if (r % 10 == 0) {
            // One row in ten carries an object instead of text in column 5, 100,000 in total; the
            // move hands its ownership to the grid.
            auto v = std::make_unique<Korimo::Types::TIntCellValue>();
            v->Value = r;
            grid.SetObjects(5, r, std::move(v));
        }
    }
    grid.SetCells(1, rows + 1, QStringLiteral("ИТОГО: "));
    grid.EndUpdate();
    QScrollBar *sb = grid.verticalScrollBar();
    for (int i = 0; i <= 50; ++i) {
        // Multiplied in 64 bits because maximum * 50 could overflow an int; i = 50 lands exactly
        // on the maximum.
        sb->setValue(int(qint64(sb->maximum()) * i / 50));
        // repaint draws at once, whereas update requests could be merged and leave steps
        // unpainted.
        grid.viewport()->repaint();
        QCoreApplication::processEvents();
    }
    const double secs = t.elapsed() / 1000.0;
    std::printf("grid_fill_1m_s: %.2f s\n", secs);
    std::printf("grid_fill_1m_mb: %.0f MB\n", BenchKit::PeakMb());
    return 0;
}
