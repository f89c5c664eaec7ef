/*
 * Renders a bar chart without showing it and judges the result by its pixels. FillWeek gives a
 * chart seven bars in two colours, and SpanOf then reports how many pixels of one colour an image
 * holds and how far they reach from left to right. The tests use this after saving and reloading,
 * after clearing and refilling, and with value marks on and off. Matching is exact, so blended
 * edge pixels are not counted and size checks are lower bounds.
 */
#include "platform/chart/barchart.h"
#include "platform/rtl/exception.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>

using Platform::TBarChart;

namespace {

const QColor Weekday(0, 0, 255);
const QColor Weekend(255, 0, 0);

// A week from Monday: weekend bars red, the others blue.
void FillWeek(TBarChart &chart) {
    const char *days[] = {"пн", "вт", "ср", "чт", "пт", "сб", "вс"};
    const double values[] = {120, 80.5, 95, 60, 140, 30, 45};
    // The day is padded to two digits, so i = 0 gives 04 and i = 6 gives 10; i >= 5 makes the last
    // two bars weekend ones.
    for (int i = 0; i < 7; ++i)
        chart.Add(values[i],
                  QStringLiteral("%1.03.2024 (%2)")
                      .arg(i + 4, 2, 10, QLatin1Char('0'))
                      .arg(QString::fromUtf8(days[i])),
                  i >= 5 ? Weekend : Weekday);
}

// Horizontal extent of the pixels of one colour; {INT_MAX, -1} when there are none.
struct TSpan {
    int Left = INT_MAX;
    int Right = -1;
    int Count = 0;
};

TSpan SpanOf(const QImage &image, const QColor &color) {
    TSpan span;
    // The mask keeps the three colour bytes and drops alpha, so an image format with or without
    // alpha compares alike.
    const QRgb want = color.rgb();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF)) {
                span.Left = std::min(span.Left, x);
                span.Right = std::max(span.Right, x);
                ++span.Count;
            }
    return span;
}

} // namespace

TEST(BarChart, WeekSavedOffscreenReadsBackAtItsSizeWithTheWeekendBarsRed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TBarChart chart;
    chart.SetTitle(QStringLiteral("Расход всех телефонов по дням"));
    chart.SetLeftAxisTitle(QStringLiteral("Рубли (у.е.)"));
    chart.SetBottomLabelsAngle(90);
    FillWeek(chart);
    ASSERT_EQ(chart.Count(), 7);
    EXPECT_EQ(chart.BarColor(5), Weekend);
    EXPECT_EQ(chart.BarColor(4), Weekday);

    struct TCase {
        const char *Name;
        QSize Size;
        const char *Format;
    };
    const TCase cases[] = {
        {"graph.bmp", QSize(800, 500), "bmp"},
        {"graph.png", QSize(640, 400), "png"},
        {"graph.BMP", QSize(1024, 300), "bmp"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = dir.filePath(QString::fromLatin1(c.Name));
        chart.SaveToFile(path, c.Size);
        QImage image;
        ASSERT_TRUE(image.load(path, c.Format));
        EXPECT_EQ(image.size(), c.Size);

        // Five blue bars on the left, two red ones on the right.
        const TSpan blue = SpanOf(image, Weekday);
        const TSpan red = SpanOf(image, Weekend);
        // The counts matter for the order check too: a missing red would leave Left at INT_MAX,
        // and that is greater than any blue.Right.
        EXPECT_GT(blue.Count, 500);
        EXPECT_GT(red.Count, 100);
        EXPECT_GT(red.Left, blue.Right);
    }
}

TEST(BarChart, CurrentSizeUnknownExtensionAndUnwritablePath) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TBarChart chart;
    FillWeek(chart);
    chart.resize(500, 320);

    // Without a size the widget's own size is taken.
    EXPECT_EQ(chart.ToImage().size(), QSize(500, 320));

    // A name whose extension is no image format is written as a bitmap.
    const QString odd = dir.filePath(QStringLiteral("graph.chart"));
    chart.SaveToFile(odd);
    QFile file(odd);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A bitmap file starts with BM, so two bytes show the format whatever the name says.
    EXPECT_EQ(file.read(2), QByteArray("BM"));
    file.close();
    QImage image;
    ASSERT_TRUE(image.load(odd, "bmp"));
    EXPECT_EQ(image.size(), QSize(500, 320));

    // The missing directory makes the file impossible to create, and the message has to carry the
    // path.
    const QString bad = dir.filePath(QStringLiteral("missing/graph.bmp"));
    try {
        chart.SaveToFile(bad);
        ADD_FAILURE() << "no error for an unwritable path";
    } catch (const Rtl::EFCreateError &e) {
        EXPECT_TRUE(e.Message().contains(bad)) << e.Message().toStdString();
    }
}

TEST(BarChart, ClearAndRefillDrawOnlyTheNewBarsInTheirColours) {
    TBarChart chart;
    FillWeek(chart);
    // Shows that there was something to clear, otherwise the zero counts below would prove
    // nothing.
    ASSERT_GT(SpanOf(chart.ToImage(QSize(600, 400)), Weekend).Count, 0);

    chart.Clear();
    EXPECT_EQ(chart.Count(), 0);
    EXPECT_EQ(SpanOf(chart.ToImage(QSize(600, 400)), Weekday).Count, 0);

    // Same labels three times, a zero bar and a bar in the series' colour: every bar keeps its
    // own category and colour.
    const QColor green(0, 160, 0);
    chart.SetSeriesColor(green);
    const QString same = QStringLiteral("Иванов");
    chart.Add(50, same, Weekday);
    chart.Add(70, same, Weekend);
    chart.Add(0, same, QColor(255, 255, 0));
    // Added without a colour, so this bar takes the series colour set above.
    chart.Add(30, same);
    ASSERT_EQ(chart.Count(), 4);
    EXPECT_EQ(chart.BarColor(3), green);
    EXPECT_EQ(chart.Label(1), same);
    EXPECT_EQ(chart.Value(1), 70);

    const QImage image = chart.ToImage(QSize(600, 400));
    const TSpan blue = SpanOf(image, Weekday);
    const TSpan red = SpanOf(image, Weekend);
    const TSpan ownColour = SpanOf(image, green);
    EXPECT_GT(blue.Count, 100);
    EXPECT_GT(red.Count, 100);
    EXPECT_GT(ownColour.Count, 100);
    // A bar of value 0 has no height and leaves no yellow pixel, yet it still counts as the third
    // of four bars.
    EXPECT_EQ(SpanOf(image, QColor(255, 255, 0)).Count, 0);
    EXPECT_LT(blue.Right, red.Left);
    EXPECT_LT(red.Right, ownColour.Left);

    // A colour changed afterwards shows at once.
    chart.SetBarColor(0, Weekend);
    EXPECT_EQ(SpanOf(chart.ToImage(QSize(600, 400)), Weekday).Count, 0);
}

TEST(BarChart, MarksShowTheValuesAboveTheBars) {
    TBarChart chart;
    FillWeek(chart);
    EXPECT_TRUE(chart.MarksVisible());
    // Both images have the same size and bars, so a difference between them comes from the marks.
    const QImage with = chart.ToImage(QSize(600, 400));
    chart.SetMarksVisible(false);
    EXPECT_FALSE(chart.MarksVisible());
    const QImage without = chart.ToImage(QSize(600, 400));
    EXPECT_NE(with, without);
    // Hiding the marks leaves the bars as they were.
    EXPECT_EQ(SpanOf(with, Weekend).Count, SpanOf(without, Weekend).Count);
}
