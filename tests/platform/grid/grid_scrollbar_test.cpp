/*
 * Compares scroll bars painted through TBandedScrollStyle with the same bars painted by the plain
 * application style, pixel by pixel. It does so in three ways: on two separate widgets with equal
 * settings, by calling the style directly with a moved painter at pixel ratios 1 and 2, and on the
 * vertical bar that a grid sets up for itself. The banded style is built from the application
 * style's name, so a difference comes from the banding alone.
 */
#include "platform/grid/advstringgrid.h"
#include "platform/grid/bandedscrollstyle.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

#include <memory>

using Platform::TAdvStringGrid;
using Platform::TBandedScrollStyle;

namespace {

// Both images are brought to one format because QImage compares formats as well as pixels.
QImage Grab(QScrollBar &bar) {
    return bar.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// A scroll bar drawn in bands looks exactly like one drawn whole, in any state and height, the
// grid's own included.
TEST(GridScrollBar, BandsDrawTheSamePixelsAsTheWholeBar) {
    const QString styleName = QApplication::style()->name();
    struct TCase {
        const char *Name;
        Qt::Orientation Orientation;
        QSize Size;
        int Value; // of 0..1000
        bool Enabled;
    };
    // The sizes of exactly BandRows and BandRows + 1 test the edge where a second band of a single
    // row begins.
    const TCase cases[] = {
        {"top", Qt::Vertical, {17, 600}, 0, true},
        {"middle", Qt::Vertical, {17, 600}, 500, true},
        {"bottom", Qt::Vertical, {17, 600}, 1000, true},
        {"disabled", Qt::Vertical, {17, 600}, 300, false},
        {"one band", Qt::Vertical, {17, TBandedScrollStyle::BandRows}, 500, true},
        {"one row past a band", Qt::Vertical, {17, TBandedScrollStyle::BandRows + 1}, 700, true},
        {"wide and odd", Qt::Vertical, {31, 333}, 999, true},
        {"horizontal", Qt::Horizontal, {600, 17}, 250, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QScrollBar plain(c.Orientation);
        QScrollBar banded(c.Orientation);
        TBandedScrollStyle style(styleName);
        banded.setStyle(&style);
        // Both bars get the same range, page step, value, state and size, so that the style is
        // their only difference.
        for (QScrollBar *bar : {&plain, &banded}) {
            bar->setRange(0, 1000);
            bar->setPageStep(37);
            bar->setValue(c.Value);
            bar->setEnabled(c.Enabled);
            bar->resize(c.Size);
        }
        const QImage want = Grab(plain);
        EXPECT_FALSE(want.isNull());
        const QImage got = Grab(banded);
        EXPECT_TRUE(got == want);
    }

    // Straight through the style, on devices of one and two pixels a point, the painter moved;
    // what a style draws past the bar's own rectangle is left out, as a widget clips it.
    for (const int ratio : {1, 2})
        for (const int value : {0, 640, 1000}) {
            // Names the pass by one number: ratio 2 with value 640 shows as 20640.
            SCOPED_TRACE(ratio * 10000 + value);
            QScrollBar bar(Qt::Vertical);
            bar.setRange(0, 1000);
            bar.setValue(value);
            bar.resize(17, 301);
            TBandedScrollStyle banded(styleName);
            const QPoint at(5, 7);
            const auto draw = [&](const QStyle &style) {
                // The option is filled from the bar by hand, because drawComplexControl paints
                // from the option and reads no slider position out of the widget by itself.
                QStyleOptionSlider option;
                option.initFrom(&bar);
                option.orientation = Qt::Vertical;
                option.minimum = bar.minimum();
                option.maximum = bar.maximum();
                option.sliderPosition = option.sliderValue = bar.value();
                option.pageStep = bar.pageStep();
                option.singleStep = bar.singleStep();
                option.subControls = QStyle::SC_All;
                // The canvas of 30 by 320 points has room for the bar of 17 by 301 moved by (5,
                // 7), which ends at 22 by 308, and for strokes past its edge.
                QImage image(ratio * 30, ratio * 320, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(QColor(200, 100, 50));
                {
                    QPainter p(&image);
                    p.translate(at);
                    style.drawComplexControl(QStyle::CC_ScrollBar, &option, &p, &bar);
                }
                // Keeps just the bar's rectangle in device pixels; at ratio 2 that is 34 by 602
                // pixels from (10, 14).
                return image.copy(QRect(at * ratio, bar.size() * ratio));
            };
            EXPECT_TRUE(draw(banded) == draw(*QApplication::style()));
        }

    // The grid's own bar, also under a style sheet that leaves scroll bars alone.
    for (const QString &sheet :
         {QString(), QStringLiteral("QTableView { gridline-color: black; selection-color: black; }")}) {
        SCOPED_TRACE(sheet.toStdString());
        TAdvStringGrid grid;
        grid.setStyleSheet(sheet);
        grid.resize(300, 400);
        grid.SetRowCount(100000);
        grid.show();
        QScrollBar *own = grid.verticalScrollBar();
        own->setValue(own->maximum() / 3);
        // With less than two bands of height the comparison would hardly touch a seam, so the test
        // stops here.
        ASSERT_GT(own->height(), TBandedScrollStyle::BandRows * 2);
        // The style's type is checked only without a sheet, since Qt puts its own style sheet
        // style in front once one is set.
        if (sheet.isEmpty()) {
            EXPECT_NE(dynamic_cast<TBandedScrollStyle *>(own->style()), nullptr);
        }
        // Taken before the plain bar is created, because that one is then laid over the same place
        // in the grid.
        const QImage banded = Grab(*own);
        QScrollBar plain(Qt::Vertical, &grid);
        plain.setRange(own->minimum(), own->maximum());
        plain.setPageStep(own->pageStep());
        plain.setValue(own->value());
        plain.setGeometry(own->geometry());
        plain.show();
        EXPECT_TRUE(Grab(plain) == banded);
    }
}
