#include "shell/directories/directorygrid.h"

#include "core/commonmethods.h"
#include "platform/grid/advstringgrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

namespace Korimo::Forms::DirectoryGrid {

QPoint FindCell(const Platform::TAdvStringGrid *Grid, const QString &Text, int Col, int Row) {
    for (int r = qMax(1, Row); r < Grid->RowCount(); ++r)
        for (int c = r == Row ? qMax(1, Col) : 1; c < Grid->ColCount(); ++c)
            if (Grid->Cells(c, r).contains(Text, Qt::CaseInsensitive))
                return QPoint(c, r);
    return QPoint(-1, -1);
}

void SetFindColor(QLineEdit *Edit, bool Found) {
    QPalette pal = Edit->palette();
    pal.setColor(QPalette::Base, Found ? QApplication::palette().color(QPalette::Base)
                                       : Classes::Common::CommonMethods::IntToColor(12303359));
    Edit->setPalette(pal);
}

bool FindInGrid(Platform::TAdvStringGrid *Grid, QLineEdit *Edit, bool FromStart) {
    const QString text = Edit->text();
    if (text.isEmpty()) {
        SetFindColor(Edit, true);
        return false;
    }
    QPoint hit = FromStart ? FindCell(Grid, text, 1, 1)
                           : FindCell(Grid, text, Grid->Col() + 1, qMax(1, Grid->Row()));
    if (!FromStart && hit.y() < 1)
        hit = FindCell(Grid, text, 1, 1);
    if (hit.y() >= 1)
        Grid->SetCurrentCell(hit.x(), hit.y());
    SetFindColor(Edit, hit.y() >= 1);
    return hit.y() >= 1;
}

QPixmap KeyGlyph() {
    QPixmap p(14, 14);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(0x80, 0x60, 0x00), 2));
    g.drawEllipse(QRectF(1, 1, 6, 6));
    g.drawLine(QPointF(6, 6), QPointF(12, 12));
    g.drawLine(QPointF(10, 10), QPointF(12, 8));
    return p;
}

} // namespace Korimo::Forms::DirectoryGrid
