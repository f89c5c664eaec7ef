/*
 * Draws small icons in code with QPainter and hands them out by name. Each draw function places
 * its shapes as fractions of the edge length it is given, so one function serves every size.
 * Painted runs such a function over a row of square pixmaps and gathers them in one QIcon;
 * ResourceIcon picks the function for a name and keeps the result for later calls.
 */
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
    // With s = 32 the body starts at x 8.96 and is 14.08 wide, which centres it: 0.28 + 0.44 +
    // 0.28 = 1.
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
    // The right figure goes first, so the left one covers it where their shoulders overlap.
    DrawPerson(p, s, s * 0.64, QColor(90, 150, 90));
    DrawPerson(p, s, s * 0.36, QColor(70, 110, 170));
}

// A sheet of call lines.
void DrawSheet(QPainter &p, qreal s) {
    p.setPen(QPen(QColor(60, 60, 80), s / 16));
    p.setBrush(QColor(250, 250, 245));
    p.drawRect(QRectF(s * 0.18, s * 0.06, s * 0.64, s * 0.88));
    p.setPen(QPen(QColor(70, 110, 170), s / 14));
    for (qreal y : {0.28, 0.44, 0.60, 0.76})
        p.drawLine(QPointF(s * 0.30, s * y), QPointF(s * 0.70, s * y));
}

// The program: a handset before a coin.
void DrawProgram(QPainter &p, qreal s) {
    p.setPen(QPen(QColor(120, 90, 10), s / 16));
    p.setBrush(QColor(240, 190, 40));
    p.drawEllipse(QPointF(s * 0.62, s * 0.62), s * 0.34, s * 0.34);
    // The handset is moved left to bare part of the coin; save and restore keep the shift from
    // reaching anything drawn afterwards.
    p.save();
    p.translate(-s * 0.16, 0);
    DrawPhone(p, s);
    p.restore();
}

// A closed envelope.
void DrawMail(QPainter &p, qreal s) {
    p.setPen(QPen(QColor(60, 60, 80), s / 16));
    p.setBrush(QColor(250, 240, 200));
    const QRectF body(s * 0.08, s * 0.22, s * 0.84, s * 0.58);
    p.drawRect(body);
    p.drawLine(body.topLeft(), QPointF(s * 0.5, s * 0.54));
    p.drawLine(body.topRight(), QPointF(s * 0.5, s * 0.54));
}

// A sheet with a green arrow into it.
void DrawLoad(QPainter &p, qreal s) {
    DrawSheet(p, s);
    p.setPen(QPen(QColor(20, 90, 20), s / 16));
    p.setBrush(QColor(60, 170, 60));
    QPainterPath arrow;
    arrow.moveTo(s * 0.42, s * 0.30);
    arrow.lineTo(s * 0.58, s * 0.30);
    arrow.lineTo(s * 0.58, s * 0.60);
    arrow.lineTo(s * 0.74, s * 0.60);
    arrow.lineTo(s * 0.50, s * 0.90);
    arrow.lineTo(s * 0.26, s * 0.60);
    arrow.lineTo(s * 0.42, s * 0.60);
    arrow.closeSubpath();
    p.drawPath(arrow);
}

// A red disc with a white bar.
void DrawStop(QPainter &p, qreal s) {
    p.setPen(QPen(QColor(120, 0, 0), s / 16));
    p.setBrush(QColor(210, 30, 30));
    p.drawEllipse(QPointF(s * 0.5, s * 0.5), s * 0.42, s * 0.42);
    // Without this the bar would get the dark red outline of the disc.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(s * 0.24, s * 0.42, s * 0.52, s * 0.16));
}

QIcon Painted(const std::function<void(QPainter &, qreal)> &draw) {
    QIcon icon;
    // Drawing at each size keeps the lines crisp where scaling one pixmap would blur them; Qt
    // picks from these for the size asked.
    for (int size : {16, 24, 32, 48, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, size);
        // The painter must let go of the pixmap before the icon takes it.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace

QIcon ResourceIcon(const QString &name) {
    // Kept for the life of the program and not locked; QPixmap belongs to the GUI thread, so call
    // this from there.
    static QHash<QString, QIcon> made;
    const auto it = made.constFind(name);
    if (it != made.cend())
        return *it;
    QIcon icon;
    if (name == QLatin1String("Phone_ico"))
        icon = Painted(DrawPhone);
    else if (name == QLatin1String("Partners_ico"))
        icon = Painted(DrawPartners);
    else if (name == QLatin1String("Program_ico"))
        icon = Painted(DrawProgram);
    else if (name == QLatin1String("Mail_ico"))
        icon = Painted(DrawMail);
    else if (name == QLatin1String("PhoneDetail_ico"))
        icon = Painted(DrawSheet);
    else if (name == QLatin1String("load_detail"))
        icon = Painted(DrawLoad);
    else if (name == QLatin1String("stop"))
        icon = Painted(DrawStop);
    // A name that matches no branch is stored too, with its empty icon, so the comparisons run
    // once per name.
    made.insert(name, icon);
    return icon;
}

} // namespace Korimo::Forms
