#include "shell/resourceicons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace Korimo::Forms {

namespace {

// A mobile handset: body, screen and key.
void DrawPhone(QPainter &p, qreal s) {
    p.setPen(QPen(QColor(40, 40, 60), s / 16));
    p.setBrush(QColor(70, 90, 140));
    p.drawRoundedRect(QRectF(s * 0.28, s * 0.06, s * 0.44, s * 0.88), s * 0.08, s * 0.08);
    p.setBrush(QColor(200, 230, 255));
    p.drawRect(QRectF(s * 0.34, s * 0.16, s * 0.32, s * 0.46));
    p.setBrush(QColor(230, 230, 230));
    p.drawEllipse(QPointF(s * 0.5, s * 0.78), s * 0.06, s * 0.06);
}

// One person: head and shoulders.
void DrawPerson(QPainter &p, qreal s, qreal x, const QColor &colour) {
    p.setPen(QPen(QColor(40, 40, 60), s / 20));
    p.setBrush(colour);
    p.drawEllipse(QPointF(x, s * 0.32), s * 0.14, s * 0.14);
    QPainterPath body;
    body.moveTo(x - s * 0.26, s * 0.92);
    body.cubicTo(x - s * 0.26, s * 0.52, x + s * 0.26, s * 0.52, x + s * 0.26, s * 0.92);
    body.closeSubpath();
    p.drawPath(body);
}

void DrawPartners(QPainter &p, qreal s) {
    DrawPerson(p, s, s * 0.64, QColor(90, 150, 90));
    DrawPerson(p, s, s * 0.36, QColor(70, 110, 170));
}

QIcon Painted(const std::function<void(QPainter &, qreal)> &draw) {
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, size);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace

QIcon ResourceIcon(const QString &name) {
    static QHash<QString, QIcon> made;
    const auto it = made.constFind(name);
    if (it != made.cend())
        return *it;
    QIcon icon;
    if (name == QLatin1String("Phone_ico"))
        icon = Painted(DrawPhone);
    else if (name == QLatin1String("Partners_ico"))
        icon = Painted(DrawPartners);
    made.insert(name, icon);
    return icon;
}

} // namespace Korimo::Forms
