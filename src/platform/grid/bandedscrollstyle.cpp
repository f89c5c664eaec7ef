/*
 * Paints a scroll bar in horizontal strips, each drawn by the base style into one reused image and
 * then copied to its place. Other controls that arrive here, and scroll bars that cannot be split
 * pixel for pixel, go to the base style in a single call.
 */
#include "platform/grid/bandedscrollstyle.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QStyleOptionComplex>

#include <algorithm>
#include <cmath>

namespace Platform {

TBandedScrollStyle::TBandedScrollStyle(const QString &base) : QProxyStyle(base) {}

void TBandedScrollStyle::drawComplexControl(ComplexControl control,
                                            const QStyleOptionComplex *option, QPainter *painter,
                                            const QWidget *widget) const {
    const auto whole = [&] { QProxyStyle::drawComplexControl(control, option, painter, widget); };
    if (control != CC_ScrollBar || !option || !painter || !painter->device()) {
        whole();
        return;
    }
    // Bands are laid on whole device pixels, drawn as they would be straight on the device.
    const QRect r = option->rect;
    const qreal ratio = painter->device()->devicePixelRatio();
    const int scale = int(std::lround(ratio));
    // A bar that fits one band gains nothing from splitting. A fractional ratio, a scaling or
    // rotating transform, opacity or another composition mode could make the copied image differ
    // from direct drawing.
    if (r.height() * scale <= BandRows || scale < 1 || ratio != qreal(scale) ||
        painter->transform().type() > QTransform::TxTranslate || painter->opacity() != 1.0 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver) {
        whole();
        return;
    }
    // Logical rows: at ratio 2 a band is 32 rows high, which is 64 device rows.
    const int rows = BandRows / scale;
    QImage band(r.width() * scale, rows * scale, QImage::Format_ARGB32_Premultiplied);
    band.setDevicePixelRatio(scale);
    for (int top = r.top(); top <= r.bottom(); top += rows) {
        // The image still holds the previous band, which would show through wherever the style
        // paints nothing.
        band.fill(Qt::transparent);
        {
            QPainter p(&band);
            p.setRenderHints(painter->renderHints());
            p.setFont(painter->font());
            p.setPen(painter->pen());
            p.setBrush(painter->brush());
            p.setLayoutDirection(painter->layoutDirection());
            // The option keeps the full rectangle, so the style lays out the whole bar each time
            // and the image edges cut out this band.
            p.translate(-r.left(), -top);
            QProxyStyle::drawComplexControl(control, option, &p, widget);
        }
        // The last band may be shorter: 100 rows at ratio 1 give bands of 64 and 36.
        const int height = std::min(rows, r.bottom() + 1 - top);
        painter->drawImage(QRect(r.left(), top, r.width(), height), band,
                           QRect(0, 0, r.width() * scale, height * scale));
    }
}

} // namespace Platform
