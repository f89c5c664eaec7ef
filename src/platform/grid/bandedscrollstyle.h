#pragma once

#include <QProxyStyle>

namespace Platform {

// Draws a tall scroll bar band by band. Qt's raster engine shares every fill of 96 rows and more
// among the threads of its pool and waits for them; for the few pixels of a scroll bar the
// waking takes far longer than the drawing, and a long grid repaints its scroll bar at each
// scroll step. Each band is drawn whole into an image of its own size and put in place: a style
// may set its own clip, so clipping the painter would not hold it to the band.
class TBandedScrollStyle : public QProxyStyle {
public:
    // Device rows of a band at most: fewer than the 96 from which a fill is shared.
    static constexpr int BandRows = 64;

    // On the style that base names, made anew and owned by this one.
    explicit TBandedScrollStyle(const QString &base);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;
};

} // namespace Platform
