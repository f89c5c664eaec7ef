/*
 * Implements a table widget whose cells are addressed by logical column and row while the model
 * keeps their contents by physical row. A read goes from the logical row through the model's row
 * map to the column's stored text, or to the cell-source callbacks where no text is stored;
 * painting and mouse handling start from view rows, which hiding and filtering map to logical
 * ones. Structural changes run between BeginUpdate and EndUpdate, whose outermost pair resets the
 * model, rebuilds the view mapping and puts spans, heights and widths back. Sorting permutes the
 * row map and leaves the cells where they are. Overlay widgets paint the fixed rows, columns and
 * footers above the scrolled viewport with the grid's own delegate and hand their mouse events
 * back to the grid.
 */
#include "platform/grid/advstringgrid.h"

#include "platform/grid/advgridmodel.h"
#include "platform/grid/bandedscrollstyle.h"
#include "platform/grid/frozenview.h"
#include "platform/grid/gridfilter.h"

#include <QApplication>
#include <QDateTime>
#include <QHash>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace Platform {

// Paints every cell from the grid's own attributes.
class TAdvGridDelegate : public QStyledItemDelegate {
public:
    explicit TAdvGridDelegate(TAdvStringGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // Works in layers: background, grid lines, check box, bitmap, button, then either the progress
    // bar or the text. The earlier parts cut down textRect as they take room, so their order
    // decides what is left for the text. The OnDrawCell hook runs last and paints over the rest.
    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        TAdvGridModel *m = m_grid->m_model;
        const int col = index.column();
        // The index carries a view row, while attributes and hooks go by logical row. View is
        // empty while Identity is true, so the flag has to be tested before indexing it.
        const int row = m->Identity ? index.row() : m->View[index.row()];
        const QRect r = option.rect;
        const TCellAttr *a = m->Attr(col, row);
        const bool fixed = m_grid->IsFixedCell(col, row);
        const bool selected = (option.state & QStyle::State_Selected) && !fixed;

        // Later steps override earlier ones: base or fixed colour, row colour, the cell's own
        // background, the hook, and last the selection. The row colour is skipped for fixed cells,
        // but a background set on the cell itself still applies to them.
        QColor bg = fixed ? m_grid->m_fixedColor : option.palette.color(QPalette::Base);
        if (const QColor rc = m_grid->RowColor(row); rc.isValid() && !fixed)
            bg = rc;
        if (a && a->Background.isValid())
            bg = a->Background;
        QColor fg = option.palette.color(QPalette::Text);
        if (a && a->Font.isValid())
            fg = a->Font;
        // The hook sees the colours and the weight worked out from the stored attributes and may
        // change them. The selection replaces its two colours afterwards but leaves its choice of
        // bold.
        bool bold = a && a->Bold > 0;
        if (m_grid->OnGetCellColor())
            m_grid->OnGetCellColor()(col, row, bg, fg, bold);
        if (selected) {
            bg = option.palette.color(QPalette::Highlight);
            fg = option.palette.color(QPalette::HighlightedText);
        }
        p->save();
        p->fillRect(r, bg);
        // The right and bottom grid lines, one pixel wide.
        const QColor line(fixed ? 160 : 220, fixed ? 160 : 220, fixed ? 160 : 220);
        // QRect::right() and bottom() name the last pixel inside the rectangle, so both lines lie
        // within the cell: for a cell 100 pixels wide at 0 the vertical line is at 99.
        p->fillRect(QRect(r.right(), r.top(), 1, r.height()), line);
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), line);

        QFont font = option.font;
        font.setBold(bold);
        if (a && a->Italic > 0)
            font.setItalic(true);
        if (a && a->FontSize > 0)
            font.setPointSize(a->FontSize);
        p->setFont(font);

        QRect textRect = r.adjusted(2, 0, -2, 0);
        // The box comes from CheckBoxRect, which the mouse handling uses too, so what is drawn and
        // what reacts to a click agree. In a cell 20 pixels high at 0 the box covers 3 to 15 and
        // the text then starts at 18.
        if (const int check = m->Check(col, row); check >= 0) {
            const QRect cb = m_grid->CheckBoxRect(col, row, r);
            QStyleOptionButton o;
            o.rect = cb;
            o.state = QStyle::State_Enabled | (check ? QStyle::State_On : QStyle::State_Off);
            QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &o, p);
            textRect.setLeft(cb.right() + 3);
        }
        const TCellAdornment *x = m->Adornment(col, row);
        const QString text = m_grid->DisplayText(col, row);
        // A centred picture over a text of its cell: the picture above the text where the cell
        // is high enough for both, else before it.
        bool textBelow = false;
        if (x && x->HasBitmap && !x->Bitmap.isNull()) {
            const QSize s = x->Bitmap.size();
            int left = textRect.left();
            int y = r.top() + (r.height() - s.height()) / 2;
            // A left-aligned picture pushes the text to its right. A right-aligned one leaves the
            // text rectangle as it is, and a centred one does so unless the text turns out to need
            // the room beside it.
            bool textAfter = !(x->BitmapAlign & (Qt::AlignRight | Qt::AlignHCenter));
            if (x->BitmapAlign & Qt::AlignRight) {
                left = textRect.right() - s.width();
            } else if (x->BitmapAlign & Qt::AlignHCenter) {
                left = textRect.left() + (textRect.width() - s.width()) / 2;
                if (!text.isEmpty()) {
                    const int lineHeight = QFontMetrics(font).height();
                    // With a row of 40 pixels, a picture of 16 and a line of 14, 34 pixels are
                    // needed and the two are stacked: the picture starts 4 pixels down and the
                    // text at 22. In a row of 30 the picture moves to the left edge with the text
                    // after it.
                    if (r.height() >= s.height() + lineHeight + 4) {
                        y = r.top() + (r.height() - s.height() - lineHeight - 2) / 2;
                        textRect.setTop(y + s.height() + 2);
                        textBelow = true;
                    } else {
                        left = textRect.left();
                        textAfter = true;
                    }
                }
            }
            p->drawPixmap(left, y, x->Bitmap);
            if (textAfter)
                textRect.setLeft(left + s.width() + 2);
        }
        if (x && x->Button) {
            const QRect br = m_grid->ButtonRect(col, row, r);
            QStyleOptionButton o;
            o.rect = br;
            o.state = QStyle::State_Enabled | QStyle::State_Raised;
            o.text = x->ButtonCaption;
            if (!x->ButtonGlyph.isNull()) {
                o.icon = QIcon(x->ButtonGlyph);
                o.iconSize = x->ButtonGlyph.size();
            }
            QApplication::style()->drawControl(QStyle::CE_PushButton, &o, p);
            if (x->ButtonAlign & Qt::AlignRight)
                textRect.setRight(br.left() - 2);
        }
        // The cell's text is the percentage. Text that is not a whole number gives 0, and numbers
        // are held to 0 to 100, so "150" fills the bar. Only the cell's own record can ask for a
        // bar; an adornment from the source cannot.
        if (const TCellExtra *e = a ? a->Extra.get() : nullptr; e && e->Progress) {
            const int pct = qBound(0, text.trimmed().toInt(), 100);
            const QRect pr = r.adjusted(2, 2, -3, -3);
            p->fillRect(pr, e->ProgressBackground);
            // Multiplied before dividing to keep the integer precision: a bar 95 pixels wide at 50
            // percent fills 95 * 50 / 100 = 47 pixels.
            p->fillRect(QRect(pr.left(), pr.top(), pr.width() * pct / 100, pr.height()),
                        e->ProgressColor);
            p->setPen(fg);
            p->drawText(pr, Qt::AlignCenter, QString::number(pct) + QLatin1Char('%'));
        } else if (!text.isEmpty()) {
            Qt::Alignment al = m_grid->Alignment(col, row);
            if (m_grid->OnGetAlignment())
                m_grid->OnGetAlignment()(col, row, al);
            // The top of textRect has already been moved beneath the picture, so the text is held
            // to that edge; the vertical alignment of the cell would move it down again.
            if (textBelow)
                al = (al & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
            int flags = int(al);
            if (a && a->Wrap)
                flags |= Qt::TextWordWrap;
            p->setPen(fg);
            DrawCellText(*p, textRect, flags, text);
        }
        // The painter is put back before the hook runs, so the pen and font set here do not reach
        // it unasked. The second save and restore keeps what the hook changes from leaking into
        // the next cell.
        p->restore();
        if (m_grid->OnDrawCell()) {
            p->save();
            p->setBrush(bg);
            p->setFont(font);
            TGridDrawState st;
            st.Selected = selected;
            st.Focused = option.state & QStyle::State_HasFocus;
            st.Fixed = fixed;
            m_grid->OnDrawCell()(*p, col, row, r, st);
            p->restore();
        }
    }

private:
    TAdvStringGrid *m_grid;
};

namespace {

// The advances of a font's printable Latin-1 characters and of the ellipsis, for telling
// without shaping that a text surely fits, and how far each one's ink reaches past its advance;
// an advance of 0 for a character not drawn from the font itself.
struct TLatin1Advances {
    struct TChar {
        qreal Advance = 0;
        qreal Overhang = 0;
    };
    // Together with Dpi this is the key of the entry. An entry without a font is free and matches
    // no lookup.
    std::optional<QFont> Font;
    int Dpi = 0;
    std::array<TChar, 256> Chars{};
    TChar Ellipsis;
    qreal Ascent = 0;
    qreal Descent = 0;

    const TChar &Of(char16_t c) const {
        // The shared answer for characters outside the table. Its advance of 0 sends the whole
        // text to the ordinary layout.
        static const TChar none;
        return c < 0x100 ? Chars[c] : c == 0x2026 ? Ellipsis : none;
    }
};

// The fonts measured, for the GUI thread only. They are let go with the application, before its
// fonts are: a font kept past them would free its engines after the font system is gone.
std::array<TLatin1Advances, 4> g_latin1Advances;
// Whether the release routine is registered. Each registration adds another call at the
// application's end, so it is made once; the routine clears the flag, and an application created
// later registers it again.
bool g_latin1AdvancesHeld = false;

void ReleaseLatin1Advances() {
    // Letting go of the font is enough to free an entry, since the lookup needs one to match; the
    // numbers left behind are overwritten when the entry is filled again.
    for (TLatin1Advances &a : g_latin1Advances)
        a.Font.reset();
    g_latin1AdvancesHeld = false;
}

// Looks up the measurements for a font at a resolution and takes them when they are not held. The
// entries are reused in turn, so a fifth font displaces the first. The returned reference is good
// until its entry is reused, so it should not be kept across calls.
const TLatin1Advances &Latin1AdvancesOf(const QFont &font, int dpi) {
    // Cells are painted with a handful of fonts (plain, bold, the fixed rows' own).
    static size_t next = 0;
    for (const TLatin1Advances &a : g_latin1Advances)
        if (a.Dpi == dpi && a.Font && *a.Font == font)
            return a;
    if (!g_latin1AdvancesHeld) {
        qAddPostRoutine(ReleaseLatin1Advances);
        g_latin1AdvancesHeld = true;
    }
    TLatin1Advances &a = g_latin1Advances[next];
    next = (next + 1) % g_latin1Advances.size();
    a.Font = font;
    a.Dpi = dpi;
    const QFontMetricsF fm(font);
    a.Ascent = fm.ascent();
    a.Descent = fm.descent();
    const auto measure = [&fm](char16_t c) {
        TLatin1Advances::TChar m;
        if (fm.inFont(QChar(c))) {
            m.Advance = fm.horizontalAdvance(QChar(c));
            // A negative right bearing means that the ink runs past the advance: -1.5 gives an
            // overhang of 1.5, while a positive bearing gives 0.
            m.Overhang = std::max(qreal(0), -fm.rightBearing(QChar(c)));
        }
        return m;
    };
    // The entry may hold another font's numbers. Clearing it first makes the characters skipped
    // below read as 0, which is what keeps texts containing them off the direct path.
    a.Chars.fill({});
    // Control characters and the soft hyphen are left out, because a layout treats them
    // differently from a glyph that is simply drawn at its advance.
    for (char16_t c = 0x20; c < 0x100; ++c)
        if ((c < 0x7F || c >= 0xA0) && c != 0xAD)
            a.Chars[c] = measure(c);
    a.Ellipsis = measure(0x2026);
    return a;
}

// Draws a one-line text that fits its rectangle at the place drawText(rect, flags, text) gives
// it, without laying it out as a paragraph. False, drawing nothing, for anything else: texts
// with characters the font itself does not draw or that the layout treats apart, flags other
// than the alignments, a right-to-left painter (the characters taken are all left-to-right
// ones), an opaque background, a text that would be clipped. width is set to the text's
// rounded width where it was measured, else left alone.
bool DrawFittingText(QPainter &painter, const QRect &rect, int flags, const QString &text,
                     int &width) {
    const int horizontal = flags & int(Qt::AlignHorizontal_Mask);
    const int vertical = flags & int(Qt::AlignVertical_Mask);
    // The thread is checked because the table of advances has no lock, and qApp before it because
    // the thread is asked of the application object.
    if ((flags & ~int(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)) != 0 ||
        (horizontal & ~int(Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter)) != 0 ||
        (vertical & ~int(Qt::AlignTop | Qt::AlignBottom | Qt::AlignVCenter)) != 0 ||
        painter.layoutDirection() == Qt::RightToLeft ||
        painter.backgroundMode() != Qt::TransparentMode || !painter.device() || !qApp ||
        QThread::currentThread() != qApp->thread())
        return false;
    const QFont &font = painter.font();
    const TLatin1Advances &advances = Latin1AdvancesOf(font, painter.device()->logicalDpiY());
    qreal estimate = 0;
    qreal overhang = 0;
    // Besides summing the advances this keeps the largest overhang of the text, not just that of
    // its last character, so the room worked out below errs on the narrow side.
    for (const QChar c : text) {
        const TLatin1Advances::TChar &m = advances.Of(c.unicode());
        if (m.Advance <= 0)
            return false;
        estimate += m.Advance;
        overhang = std::max(overhang, m.Overhang);
    }
    const qreal height = advances.Ascent + advances.Descent;
    if (height > rect.height())
        return false;
    const bool left = (horizontal & (Qt::AlignRight | Qt::AlignHCenter)) == 0;
    qreal xoff = 0;
    // The layout clips a text whose glyphs' ink may reach past the rectangle: such texts are
    // left to it. Kerning never takes a text an eighth and two pixels past its characters'
    // advances.
    const qreal room = rect.width() - overhang;
    // A left-aligned text that surely fits needs no exact measurement. With 100 pixels of room,
    // advances of 80 give at most 80 * 9 / 8 + 2 = 92 and pass; advances of 90 give 103.25, so the
    // text is measured. Right and centred texts are measured regardless, since their start depends
    // on the exact width.
    if (!left || estimate * 9 / 8 + 2 > room) {
        const qreal exact = QFontMetricsF(font).horizontalAdvance(text);
        // Handed out before the test below, so that a caller told that the text does not fit can
        // go on to elide it without measuring it again.
        width = qRound(exact);
        if (exact > room)
            return false;
        if (horizontal & Qt::AlignRight)
            xoff = rect.width() - exact;
        else if (horizontal & Qt::AlignHCenter)
            xoff = (rect.width() - exact) / 2;
    }
    qreal yoff = 0;
    if (vertical & Qt::AlignBottom)
        yoff = rect.height() - height;
    else if (vertical & Qt::AlignVCenter)
        yoff = (rect.height() - height) / 2;
    // The layout's line starts on a 1/64 pixel, cut towards zero, with its base line an ascent
    // below.
    const auto sixtyFourths = [](qreal v) { return qreal(int(v * 64)) / 64; };
    // This form of drawText takes the base line, hence the ascent added to the line's top. A top
    // of 10.3 becomes 659 / 64 = 10.296875, the place the layout would use.
    painter.drawText(QPointF(rect.x() + xoff, sixtyFourths(rect.y() + yoff) + advances.Ascent),
                     text);
    return true;
}

} // namespace

// Tries the cheapest way first. Wrapped and multi-line texts go straight to the ordinary layout;
// one-line texts are drawn directly where DrawFittingText accepts them; those it refuses are
// measured, and drawn whole if they fit or else shortened with an ellipsis.
void DrawCellText(QPainter &painter, const QRect &rect, int flags, const QString &text) {
    if (flags & Qt::TextWordWrap || text.contains(QLatin1Char('\n'))) {
        painter.drawText(rect, flags, text);
        return;
    }
    // The value -1 means not measured. DrawFittingText refuses texts for other reasons than their
    // width, so a refusal alone does not show that the text is too wide.
    int width = -1;
    if (DrawFittingText(painter, rect, flags, text, width))
        return;
    const QFontMetrics fm = painter.fontMetrics();
    if (width < 0)
        width = fm.horizontalAdvance(text);
    if (width <= rect.width()) {
        painter.drawText(rect, flags, text);
        return;
    }
    // Too wide: the start stays in sight, whatever the alignment.
    const int align = (flags & ~int(Qt::AlignHorizontal_Mask)) | Qt::AlignLeft;
    const QString elided = fm.elidedText(text, Qt::ElideRight, rect.width());
    // The shortened text can take the direct path as well, since the table of advances has an
    // entry for the ellipsis character.
    if (!DrawFittingText(painter, rect, align, elided, width))
        painter.drawText(rect, align, elided);
}

// The two arguments choose the part of the grid shown: which rows, and whether just the fixed
// columns or the horizontally scrolled ones. The background is filled so that the cells beneath do
// not show through, focus stays with the grid, and mouse tracking lets the resize cursor follow a
// move without a button. The widget stays hidden until UpdateFrozen places it.
TFrozenView::TFrozenView(TAdvStringGrid *grid, TRows rows, bool fixedCols)
    : QWidget(grid), m_grid(grid), m_rows(rows), m_fixedCols(fixedCols) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    hide();
}

// View row where this part begins. With 10 rows shown, 1 fixed and 2 footers the footer part
// starts at 8. When rows run short the fixed ones are served first: 2 shown, 1 fixed and 3 footers
// give 1.
int TFrozenView::FirstRow() const {
    if (m_rows != TRows::Footer)
        return 0;
    const int shown = m_grid->m_model->rowCount();
    const int top = qMin(m_grid->FixedRows(), shown);
    return shown - qMin(m_grid->FixedFooters(), shown - top);
}

// One past the last view row of this part.
int TFrozenView::EndRow() const {
    const int shown = m_grid->m_model->rowCount();
    return m_rows == TRows::Top ? qMin(m_grid->FixedRows(), shown) : shown;
}

int TFrozenView::EndCol() const {
    const int cols = m_grid->ColCount();
    return m_fixedCols ? qMin(m_grid->FixedCols(), cols) : cols;
}

// Vertical place of a row in this widget. Top and footer parts ignore the grid's scrolling: the
// footer counts from its own first row, so with rows of 20 pixels and a footer starting at 1960
// the row at 1980 is at 20. The part that shows all rows follows the scroll position.
int TFrozenView::Top(int viewRow) const {
    const QHeaderView *h = m_grid->verticalHeader();
    switch (m_rows) {
    case TRows::Top:
        return h->sectionPosition(viewRow);
    case TRows::Footer:
        return h->sectionPosition(viewRow) - h->sectionPosition(FirstRow());
    case TRows::All:
        break;
    }
    return h->sectionViewportPosition(viewRow);
}

// Fixed columns stand at their unscrolled position; the others move with the grid's horizontal
// scrolling so that they stay in line with the cells below.
int TFrozenView::Left(int col) const {
    const QHeaderView *h = m_grid->horizontalHeader();
    return m_fixedCols ? h->sectionPosition(col) : h->sectionViewportPosition(col);
}

// Returns the merged block around a cell, or the cell itself as a block of one. The rectangles are
// counted in columns (x) and view rows (y), not in pixels.
QRect TFrozenView::Block(int viewRow, int col) const {
    for (const QRect &s : m_grid->m_viewSpans)
        if (s.contains(col, viewRow))
            return s;
    return QRect(col, viewRow, 1, 1);
}

// Gives an empty rectangle for a cell outside this part. That covers the row and column of -1
// which the mouse and tool tip handlers pass on for an invalid index.
QRect TFrozenView::CellRect(int viewRow, int col) const {
    if (viewRow < FirstRow() || viewRow >= EndRow() || col < 0 || col >= EndCol())
        return {};
    return BlockRect(Block(viewRow, col));
}

// Adds up the section sizes, in which hidden rows and columns count as 0. A block with no height
// or no width left yields an empty rectangle, and paintEvent skips it.
QRect TFrozenView::BlockRect(const QRect &b) const {
    const QHeaderView *vh = m_grid->verticalHeader();
    const QHeaderView *hh = m_grid->horizontalHeader();
    int h = 0, w = 0;
    for (int r = b.top(); r <= b.bottom() && r < vh->count(); ++r)
        h += vh->sectionSize(r);
    for (int c = b.left(); c <= b.right() && c < hh->count(); ++c)
        w += hh->sectionSize(c);
    if (h <= 0 || w <= 0)
        return {};
    return QRect(Left(b.left()), Top(b.top()), w, h);
}

// The part with all rows shares the grid's vertical scrolling and can ask the grid. The others
// stand still, so their few rows are searched by their own positions; -1 means no row there.
int TFrozenView::ViewRowAt(int y) const {
    if (m_rows == TRows::All)
        return m_grid->rowAt(y);
    const QHeaderView *vh = m_grid->verticalHeader();
    for (int r = FirstRow(); r < EndRow(); ++r)
        if (y >= Top(r) && y < Top(r) + vh->sectionSize(r))
            return r;
    return -1;
}

// Maps a point to the first cell of the block under it. A click anywhere in a merged caption thus
// reaches the cell that holds its text, check box or button.
QModelIndex TFrozenView::IndexAt(const QPoint &pos) const {
    const QHeaderView *hh = m_grid->horizontalHeader();
    const int row = ViewRowAt(pos.y());
    int col = -1;
    if (!m_fixedCols) {
        col = m_grid->columnAt(pos.x());
    } else {
        for (int c = 0; c < EndCol() && col < 0; ++c)
            if (pos.x() >= Left(c) && pos.x() < Left(c) + hh->sectionSize(c))
                col = c;
    }
    if (row < FirstRow() || row >= EndRow() || col < 0 || col >= EndCol())
        return {};
    const QRect b = Block(row, col);
    return m_grid->m_model->index(b.top(), b.left());
}

void TFrozenView::paintEvent(QPaintEvent *event) {
    const QRect dirty = event->rect();
    int first = FirstRow(), end = EndRow();
    // This part may span a very long grid, so the loop is cut down to the rows of the area to
    // repaint. rowAt gives -1 where no row lies, and that bound is then left alone.
    if (m_rows == TRows::All && first < end) {
        const int a = m_grid->rowAt(dirty.top());
        const int b = m_grid->rowAt(dirty.bottom());
        if (a >= 0)
            first = qMax(first, a);
        if (b >= 0)
            end = qMin(end, b + 1);
    }
    QPainter p(this);
    QStyleOptionViewItem base;
    m_grid->initViewItemOption(&base);
    QAbstractItemDelegate *delegate = m_grid->itemDelegate();
    // The loop meets a merged block once for every cell it covers, while BlockRect already gives
    // its whole area. Remembering the blocks done keeps the hooks and the painting to one pass for
    // each.
    QList<QRect> blocks; // merged blocks painted
    for (int r = first; r < end; ++r) {
        for (int c = 0; c < EndCol(); ++c) {
            const QRect b = Block(r, c);
            if (b.width() > 1 || b.height() > 1) {
                if (blocks.contains(b))
                    continue;
                blocks.append(b);
            }
            const QRect rect = BlockRect(b);
            if (rect.isEmpty() || !rect.intersects(dirty))
                continue;
            QStyleOptionViewItem option = base;
            option.rect = rect;
            delegate->paint(&p, option, m_grid->m_model->index(b.top(), b.left()));
        }
    }
}

// The cell's rectangle is given in this widget's coordinates, the same as those of the event,
// because the grid tests the check box and the button against the event's position.
void TFrozenView::mousePressEvent(QMouseEvent *event) {
    const QModelIndex i = IndexAt(event->position().toPoint());
    m_grid->HandleMousePress(this, event, i, CellRect(i.row(), i.column()));
}

void TFrozenView::mouseMoveEvent(QMouseEvent *event) {
    if (!m_grid->HandleResizeMouse(this, event))
        QWidget::mouseMoveEvent(event);
}

void TFrozenView::mouseReleaseEvent(QMouseEvent *event) {
    if (!m_grid->HandleResizeMouse(this, event))
        QWidget::mouseReleaseEvent(event);
}

// A plain widget knows nothing of the model, so the tip is fetched here by index. An empty tip
// hides one still showing from the cell before.
bool TFrozenView::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex i = IndexAt(help->pos());
        const QString tip = i.isValid() ? i.data(Qt::ToolTipRole).toString() : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this, CellRect(i.row(), i.column()));
        return true;
    }
    return QWidget::event(event);
}

void TFrozenView::mouseDoubleClickEvent(QMouseEvent *event) {
    m_grid->HandleDoubleClick(event, IndexAt(event->position().toPoint()));
}

// Passed to the viewport so that the wheel scrolls the grid while the pointer is over a fixed
// part.
void TFrozenView::wheelEvent(QWheelEvent *event) {
    QApplication::sendEvent(m_grid->viewport(), event);
}

namespace {

// One style for the scroll bars of every grid on the same style, living with the application;
// null for a style the factory cannot make.
QStyle *BandedScrollStyle(const QString &base) {
    // The first grid decides which style is wrapped; a grid on another style gets null and keeps
    // its own scroll bar. The pointer clears itself when the application deletes the style, so a
    // later application makes a new one.
    static QPointer<TBandedScrollStyle> shared;
    if (!shared) {
        if (!QStyleFactory::keys().contains(base, Qt::CaseInsensitive))
            return nullptr;
        shared = new TBandedScrollStyle(base);
        // A widget does not take ownership of a style set on it, so the application owns this one,
        // which keeps it alive past any single grid.
        shared->setParent(QCoreApplication::instance());
    }
    return shared->baseStyle()->name().compare(base, Qt::CaseInsensitive) == 0 ? shared.data()
                                                                               : nullptr;
}

} // namespace

// Builds the parts in the order they depend on each other: model and delegate, view settings,
// overlays, connections, and the initial size last, since it runs a full update that ends in
// UpdateFrozen.
TAdvStringGrid::TAdvStringGrid(QWidget *parent)
    : QTableView(parent), m_model(new TAdvGridModel(this)), m_fixedColor(QColor(240, 240, 240)) {
    setModel(m_model);
    setItemDelegate(new TAdvGridDelegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(20);
    // The delegate draws the grid lines itself, in different shades for fixed and ordinary cells.
    setShowGrid(false);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setWordWrap(false);
    // Without this no move events arrive while the buttons are up, and the cursor could not change
    // over a column border.
    setMouseTracking(true);
    // The tall scroll bar is drawn without the paint engine's threads.
    if (QStyle *scrollStyle = BandedScrollStyle(style()->name()))
        verticalScrollBar()->setStyle(scrollStyle);
    using TRows = TFrozenView::TRows;
    m_frozenLeft = new TFrozenView(this, TRows::All, true);
    m_frozenTop = new TFrozenView(this, TRows::Top, false);
    m_frozenBottom = new TFrozenView(this, TRows::Footer, false);
    m_frozenTopLeft = new TFrozenView(this, TRows::Top, true);
    m_frozenBottomLeft = new TFrozenView(this, TRows::Footer, true);
    // The overlays are placed by sums of row heights and column widths, so a resize of either has
    // to lay them out again.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { UpdateFrozen(); });
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this] { UpdateFrozen(); });
    // The view repaints its own viewport on this signal; the overlays are separate widgets that
    // show the same cells and have to be told.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] {
        for (TFrozenView *v : FrozenViews())
            if (v->isVisible())
                v->update();
    });
    SetColCount(5);
    SetRowCount(5);
}

TAdvStringGrid::~TAdvStringGrid() = default;

std::array<TFrozenView *, 5> TAdvStringGrid::FrozenViews() const {
    return {m_frozenLeft, m_frozenTop, m_frozenBottom, m_frozenTopLeft, m_frozenBottomLeft};
}

int TAdvStringGrid::RowCount() const {
    return m_model->Rows();
}
int TAdvStringGrid::ColCount() const {
    return m_model->Cols();
}
int TAdvStringGrid::FixedRows() const {
    return m_model->FixedRows;
}
int TAdvStringGrid::FixedCols() const {
    return m_model->FixedCols;
}
int TAdvStringGrid::FixedFooters() const {
    return m_model->FixedFooters;
}

// Goes through a whole update, so it resets the view. Asking for the present count returns at once
// and costs nothing.
void TAdvStringGrid::SetRowCount(int rows) {
    if (rows == RowCount())
        return;
    BeginUpdate();
    m_model->SetRows(rows);
    EndUpdate();
}

// Changing the number of columns drops the merged cells altogether; a caller that wants them has
// to merge again.
void TAdvStringGrid::SetColCount(int cols) {
    if (cols == ColCount())
        return;
    BeginUpdate();
    m_model->SetCols(cols);
    m_model->Spans.clear();
    EndUpdate();
}

// Negative counts become 0. The count is not held to the number of rows here, which is why the
// code that lays out the fixed parts takes the smaller of the two.
void TAdvStringGrid::SetFixedRows(int rows) {
    BeginUpdate();
    m_model->FixedRows = qMax(0, rows);
    EndUpdate();
}

void TAdvStringGrid::SetFixedCols(int cols) {
    BeginUpdate();
    m_model->FixedCols = qMax(0, cols);
    EndUpdate();
}

void TAdvStringGrid::SetFixedFooters(int rows) {
    BeginUpdate();
    m_model->FixedFooters = qMax(0, rows);
    EndUpdate();
}

// With 10 rows, 1 fixed and 2 footers the data rows are 1 to 7. A row outside the grid is not a
// data row, so IsFixedCell answers true for it.
bool TAdvStringGrid::IsDataRow(int row) const {
    return row >= FixedRows() && row < RowCount() - FixedFooters();
}

bool TAdvStringGrid::IsFixedCell(int col, int row) const {
    return col < FixedCols() || !IsDataRow(row);
}

// A null stored text means that nothing is stored and lets the source answer. An empty text is a
// stored one and hides the source's. Coordinates outside the grid give a null string.
QString TAdvStringGrid::Cells(int col, int row) const {
    if (!m_model->Valid(col, row))
        return QString();
    const int phys = m_model->Phys(row);
    const TGridColumn &c = *m_model->Columns[col];
    const QAnyStringView stored = c.Cells[phys];
    if (stored.isNull() && m_model->SourceText)
        return m_model->SourceText(col, phys);
    return stored.toString();
}

// Like Cells but without a copy where the stored form allows it. The result points either into the
// column's storage or into kept, so it lasts until the column changes or kept is written again;
// two views in use at once need a buffer each.
QStringView TAdvStringGrid::CellView(int col, int row, QString &kept) const {
    if (!m_model->Valid(col, row))
        return {};
    const int phys = m_model->Phys(row);
    const QAnyStringView stored = m_model->Columns[col]->Cells[phys];
    if (stored.isNull() && m_model->SourceText) {
        kept = m_model->SourceText(col, phys);
        return kept;
    }
    return TCellTexts::Utf16(stored, kept);
}

// The callbacks are asked by physical row, so sorting or swapping rows does not change which
// record they answer for. The whole set is replaced at once: a callback left empty removes the
// earlier one.
void TAdvStringGrid::SetCellSource(
    std::function<QString(int col, int physRow)> text, std::function<QColor(int physRow)> rowColor,
    std::function<TCellObject *(int col, int physRow)> object,
    std::function<const TCellAdornment *(int col, int physRow)> adornment,
    std::function<TCellData(int col, int physRow)> data) {
    BeginUpdate();
    m_model->SourceText = std::move(text);
    m_model->SourceRowColor = std::move(rowColor);
    m_model->SourceObject = std::move(object);
    m_model->SourceAdornment = std::move(adornment);
    m_model->SourceData = std::move(data);
    EndUpdate();
}

bool TAdvStringGrid::HasCellSource() const {
    return bool(m_model->SourceText);
}

// The typed value belongs to the text it was stored with. Once a cell has a text of its own the
// source's value no longer applies, even when no typed value was stored beside that text.
TCellData TAdvStringGrid::CellData(int col, int row) const {
    if (!m_model->Valid(col, row))
        return TCellData();
    const int phys = m_model->Phys(row);
    const TGridColumn &c = *m_model->Columns[col];
    if (!c.Cells.IsNull(phys)) {
        const TDataSlot *d = c.Data.Find(phys);
        return d ? d->D : TCellData();
    }
    return m_model->SourceData ? m_model->SourceData(col, phys) : TCellData();
}

int TAdvStringGrid::PhysRow(int row) const {
    return row >= 0 && row < RowCount() ? m_model->Phys(row) : -1;
}

// The store copies the characters, so a temporary gains nothing from being moved; the call goes on
// to the overload that takes a constant reference.
void TAdvStringGrid::SetCells(int col, int row, QString &&text) {
    SetCells(col, row, std::as_const(text));
}

void TAdvStringGrid::SetCells(int col, int row, const QString &text) {
    if (!m_model->Valid(col, row))
        return;
    const int phys = m_model->Phys(row);
    TGridColumn &c = *m_model->Columns[col];
    c.Cells.Set(phys, text);
    // A typed value describes the text it came with, so replacing the text drops it. Without this
    // CellData would go on returning the old value for the new text.
    if (!c.Data.empty())
        c.Data.Erase(phys);
    // Inside an update the closing reset refreshes the whole view, so single cells are not
    // announced.
    if (m_updateCount == 0)
        CellChanged(col, row);
}

void TAdvStringGrid::SetCells(int col, int row, const QString &text, const TCellData &data) {
    // The text goes first: storing it erases the typed value, which would otherwise be lost again
    // right after it was set.
    SetCells(col, row, text);
    if (!data.IsNone() && m_model->Valid(col, row))
        m_model->Columns[col]->Data.Ref(m_model->Phys(row)).D = data;
}

// The text as shown, after the display hook. Painting and the sizing of rows and columns use it,
// whereas sorting, filtering and searching work on the cell's text without the hook.
QString TAdvStringGrid::DisplayText(int col, int row) const {
    const QString t = Cells(col, row);
    return FOnGetDisplText ? FOnGetDisplText(col, row, t) : t;
}

// The model is told by view row, and a hidden row has none, so nothing is sent for it. The
// automatic widths are scheduled either way; the call does nothing during an update because its
// end covers both.
void TAdvStringGrid::CellChanged(int col, int row) {
    if (m_updateCount > 0)
        return;
    const int v = DisplRowIndex(row);
    if (v >= 0)
        m_model->NotifyCell(v, col);
    ScheduleAutoWidths();
}

TCellObject *TAdvStringGrid::Objects(int col, int row) const {
    return m_model->Object(col, row);
}

// Takes over the object. The value held in the slot goes first, so that a cell does not carry both
// kinds at once. A null object leaves the cell with neither.
void TAdvStringGrid::SetObjects(int col, int row, std::unique_ptr<TCellObject> object) {
    if (!m_model->Valid(col, row))
        return;
    TGridColumn &c = *m_model->Columns[col];
    const int phys = m_model->Phys(row);
    c.Values.Erase(phys);
    if (object) {
        c.Objects.Ref(phys).Object = std::move(object);
    } else {
        c.Objects.Erase(phys);
    }
    CellChanged(col, row);
}

// Hands the cell's object to the caller and leaves the cell without it. Integer and money values
// live inside their slot, so they are copied to an object of their own before the slot is erased.
// An object that comes from the source is not taken; the result is then null.
std::unique_ptr<TCellObject> TAdvStringGrid::TakeObject(int col, int row) {
    if (!m_model->Valid(col, row))
        return nullptr;
    const int phys = m_model->Phys(row);
    TGridColumn &c = *m_model->Columns[col];
    if (TValueSlot *v = c.Values.Find(phys)) {
        std::unique_ptr<TCellObject> o;
        if (auto *i = std::get_if<Korimo::Types::TIntCellValue>(&v->V))
            o = std::make_unique<Korimo::Types::TIntCellValue>(*i);
        else if (auto *f = std::get_if<Korimo::Types::TFloatCellValue>(&v->V))
            o = std::make_unique<Korimo::Types::TFloatCellValue>(*f);
        c.Values.Erase(phys);
        return o;
    }
    TObjectSlot *slot = c.Objects.Find(phys);
    if (!slot)
        return nullptr;
    auto o = std::move(slot->Object);
    c.Objects.Erase(phys);
    return o;
}

// Returns the cell's value of type T for reading or writing, making it when missing. An attached
// object of that type is used as it is; one of another type is discarded, as is a slot holding the
// other kind. The reference points into the column's storage, so it should be used before values
// are added to other rows, which can move that storage.
template <typename T> T &TAdvStringGrid::ValueAt(int col, int row) {
    static T outside;
    if (!m_model->Valid(col, row)) {
        // Outside the grid the caller gets a spare object. It is reset at each such call, so a
        // value written there earlier does not come back.
        outside = T();
        return outside;
    }
    TGridColumn &c = *m_model->Columns[col];
    if (TObjectSlot *o = c.Objects.Find(m_model->Phys(row))) {
        if (auto *own = dynamic_cast<T *>(o->Object.get()))
            return *own;
        c.Objects.Erase(m_model->Phys(row));
    }
    TValueSlot &v = m_model->Columns[col]->Values.Ref(m_model->Phys(row));
    if (!std::holds_alternative<T>(v.V))
        v.V.template emplace<T>();
    CellChanged(col, row);
    return std::get<T>(v.V);
}

Korimo::Types::TIntCellValue &TAdvStringGrid::IntValueAt(int col, int row) {
    return ValueAt<Korimo::Types::TIntCellValue>(col, row);
}

Korimo::Types::TFloatCellValue &TAdvStringGrid::FloatValueAt(int col, int row) {
    return ValueAt<Korimo::Types::TFloatCellValue>(col, row);
}

void TAdvStringGrid::AddCheckBox(int col, int row, bool state) {
    if (!m_model->Valid(col, row))
        return;
    m_model->AttrRef(col, row).Check = state ? 1 : 0;
    CellChanged(col, row);
}

void TAdvStringGrid::RemoveCheckBox(int col, int row) {
    // Looking first keeps AttrRef from creating a record merely to take something out of it. It
    // also means that a check box which comes from the source is left alone. The other Remove
    // methods start in the same way.
    if (!m_model->Attr(col, row))
        return;
    m_model->AttrRef(col, row).Check = -1;
    m_model->DropIfEmpty(col, row);
    CellChanged(col, row);
}

bool TAdvStringGrid::HasCheckBox(int col, int row) const {
    return m_model->Check(col, row) >= 0;
}

bool TAdvStringGrid::GetCheckBoxState(int col, int row) const {
    return m_model->Check(col, row) > 0;
}

void TAdvStringGrid::SetCheckBoxState(int col, int row, bool state) {
    // SetCheck answers false for a cell without a check box, and the cell is then neither changed
    // nor repainted.
    if (m_model->SetCheck(col, row, state))
        CellChanged(col, row);
}

void TAdvStringGrid::AddButton(int col, int row, int width, int height, const QString &caption,
                               Qt::Alignment align) {
    if (!m_model->Valid(col, row))
        return;
    TCellExtra &x = m_model->AttrRef(col, row).ExtraRef();
    x.Button = true;
    x.ButtonCaption = caption;
    // Clears the picture of an earlier button in the cell. AddBitmapButton depends on this order:
    // it calls this method first and sets its glyph afterwards.
    x.ButtonGlyph = QPixmap();
    x.ButtonSize = QSize(width, height);
    x.ButtonAlign = align;
    CellChanged(col, row);
}

void TAdvStringGrid::AddBitmapButton(int col, int row, int width, int height, const QPixmap &glyph,
                                     Qt::Alignment align) {
    AddButton(col, row, width, height, QString(), align);
    if (m_model->Valid(col, row))
        m_model->AttrRef(col, row).ExtraRef().ButtonGlyph = glyph;
}

void TAdvStringGrid::RemoveButton(int col, int row) {
    if (!m_model->Attr(col, row))
        return;
    TCellAttr &a = m_model->AttrRef(col, row);
    if (a.Extra) {
        a.Extra->Button = false;
        a.Extra->ButtonCaption.clear();
        a.Extra->ButtonGlyph = QPixmap();
        // The rare parts go before the record itself, because a record that still has them does
        // not count as empty. A bitmap or progress bar in the same cell keeps them alive. The
        // reference must not be used after DropIfEmpty, which may erase the record.
        a.DropEmptyExtra();
    }
    m_model->DropIfEmpty(col, row);
    CellChanged(col, row);
}

bool TAdvStringGrid::HasButton(int col, int row) const {
    // Asked through Adornment, so a button that the source supplies counts as well as the cell's
    // own.
    const TCellAdornment *a = m_model->Adornment(col, row);
    return a && a->Button;
}

QPixmap TAdvStringGrid::ButtonGlyph(int col, int row) const {
    const TCellAdornment *a = m_model->Adornment(col, row);
    return a && a->Button ? a->ButtonGlyph : QPixmap();
}

void TAdvStringGrid::AddBitmap(int col, int row, const QPixmap &bitmap, Qt::Alignment align) {
    if (!m_model->Valid(col, row))
        return;
    TCellExtra &x = m_model->AttrRef(col, row).ExtraRef();
    x.HasBitmap = true;
    x.Bitmap = bitmap;
    x.BitmapAlign = align;
    CellChanged(col, row);
}

void TAdvStringGrid::RemoveBitmap(int col, int row) {
    if (!m_model->Attr(col, row))
        return;
    TCellAttr &a = m_model->AttrRef(col, row);
    if (a.Extra) {
        a.Extra->HasBitmap = false;
        a.Extra->Bitmap = QPixmap();
        a.DropEmptyExtra();
    }
    m_model->DropIfEmpty(col, row);
    CellChanged(col, row);
}

bool TAdvStringGrid::HasBitmap(int col, int row) const {
    const TCellAdornment *a = m_model->Adornment(col, row);
    return a && a->HasBitmap;
}

void TAdvStringGrid::AddProgress(int col, int row, const QColor &color, const QColor &background) {
    if (!m_model->Valid(col, row))
        return;
    TCellExtra &x = m_model->AttrRef(col, row).ExtraRef();
    x.Progress = true;
    x.ProgressColor = color;
    x.ProgressBackground = background;
    CellChanged(col, row);
}

void TAdvStringGrid::RemoveProgress(int col, int row) {
    if (!m_model->Attr(col, row))
        return;
    TCellAttr &a = m_model->AttrRef(col, row);
    if (a.Extra) {
        a.Extra->Progress = false;
        a.DropEmptyExtra();
    }
    m_model->DropIfEmpty(col, row);
    CellChanged(col, row);
}

bool TAdvStringGrid::HasProgress(int col, int row) const {
    const TCellAttr *a = m_model->Attr(col, row);
    return a && a->Progress();
}

// Records a merge by logical cell, cut to the grid: 4 columns from column 3 in a grid of 5 become
// 2. A merge of one cell by one removes the entry. Inside an update the view learns of it when
// EndUpdate applies the spans.
void TAdvStringGrid::MergeCells(int col, int row, int spanX, int spanY) {
    if (!m_model->Valid(col, row))
        return;
    spanX = qBound(1, spanX, ColCount() - col);
    spanY = qBound(1, spanY, RowCount() - row);
    if (spanX == 1 && spanY == 1)
        m_model->Spans.erase({row, col});
    else
        m_model->Spans[{row, col}] = QPoint(spanX, spanY);
    if (m_updateCount == 0)
        ApplySpans();
}

void TAdvStringGrid::SplitCell(int col, int row) {
    m_model->Spans.erase({row, col});
    if (m_updateCount == 0)
        ApplySpans();
}

// Answers for the first cell of a merge. The cells it covers report 1 by 1 like unmerged ones;
// IsMergedCell is the test that includes them.
QPoint TAdvStringGrid::CellSpan(int col, int row) const {
    auto it = m_model->Spans.find({row, col});
    return it == m_model->Spans.end() ? QPoint(1, 1) : it->second;
}

bool TAdvStringGrid::IsMergedCell(int col, int row) const {
    for (const auto &[k, v] : m_model->Spans) {
        if (row >= k.first && row < k.first + v.y() && col >= k.second && col < k.second + v.x())
            return true;
    }
    return false;
}

void TAdvStringGrid::SetRowColor(int row, const QColor &color) {
    if (row < 0 || row >= RowCount())
        return;
    m_model->RowAttrRef(row).Color = color;
    if (m_updateCount == 0)
        viewport()->update();
}

// A valid colour set on the row comes before the source's. Setting an invalid colour therefore
// brings the source's back.
QColor TAdvStringGrid::RowColor(int row) const {
    const TRowAttr *a = m_model->RowAttr(row);
    if (a && a->Color.isValid())
        return a->Color;
    if (m_model->SourceRowColor && row >= 0 && row < RowCount())
        return m_model->SourceRowColor(m_model->Phys(row));
    return a ? a->Color : QColor();
}

void TAdvStringGrid::SetCellColor(int col, int row, const QColor &color) {
    if (!m_model->Valid(col, row))
        return;
    m_model->AttrRef(col, row).Background = color;
    // Setting an invalid colour takes the attribute away, and a record left with nothing set then
    // reads as absent. The other attribute setters end with the same step.
    m_model->DropIfEmpty(col, row);
    CellChanged(col, row);
}

QColor TAdvStringGrid::CellColor(int col, int row) const {
    const TCellAttr *a = m_model->Attr(col, row);
    return a ? a->Background : QColor();
}

void TAdvStringGrid::SetFontColor(int col, int row, const QColor &color) {
    if (!m_model->Valid(col, row))
        return;
    m_model->AttrRef(col, row).Font = color;
    m_model->DropIfEmpty(col, row);
    CellChanged(col, row);
}

QColor TAdvStringGrid::FontColor(int col, int row) const {
    const TCellAttr *a = m_model->Attr(col, row);
    return a ? a->Font : QColor();
}

void TAdvStringGrid::SetFontStyle(int col, int row, bool bold, bool italic) {
    if (!m_model->Valid(col, row))
        return;
    TCellAttr &a = m_model->AttrRef(col, row);
    // Off is stored as -1, the value of a cell never styled, so that IsEmpty can recognise the
    // record as unused; a 0 would count as set.
    a.Bold = bold ? 1 : -1;
    a.Italic = italic ? 1 : -1;
    m_model->DropIfEmpty(col, row);
    CellChanged(col, row);
}

bool TAdvStringGrid::IsBold(int col, int row) const {
    const TCellAttr *a = m_model->Attr(col, row);
    return a && a->Bold > 0;
}

bool TAdvStringGrid::IsItalic(int col, int row) const {
    const TCellAttr *a = m_model->Attr(col, row);
    return a && a->Italic > 0;
}

void TAdvStringGrid::SetFontSize(int col, int row, int pointSize) {
    if (!m_model->Valid(col, row))
        return;
    // Held to what the 16-bit field can take: 40000 becomes 32767. Negative sizes become 0, which
    // means the grid's own font size.
    m_model->AttrRef(col, row).FontSize = qint16(qBound(0, pointSize, 32767));
    m_model->DropIfEmpty(col, row);
    CellChanged(col, row);
}

void TAdvStringGrid::SetAlignment(int col, int row, Qt::Alignment align) {
    if (!m_model->Valid(col, row))
        return;
    TCellAttr &a = m_model->AttrRef(col, row);
    a.Align = align;
    // An alignment has no value that means unset, so the flag says that there is one. The record
    // is then not empty, and no clean-up follows.
    a.HasAlign = true;
    CellChanged(col, row);
}

void TAdvStringGrid::SetColAlignment(int col, Qt::Alignment align) {
    if (col < 0 || col >= ColCount())
        return;
    m_model->Columns[col]->Align = align;
    m_model->Columns[col]->HasAlign = true;
    if (m_updateCount == 0)
        viewport()->update();
}

// The cell's alignment comes first, then the column's, then left and vertically centred. A hook
// may still change the result when the cell is painted.
Qt::Alignment TAdvStringGrid::Alignment(int col, int row) const {
    const TCellAttr *a = m_model->Attr(col, row);
    if (a && a->HasAlign)
        return a->Align;
    if (col >= 0 && col < ColCount() && m_model->Columns[col]->HasAlign)
        return m_model->Columns[col]->Align;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

void TAdvStringGrid::SetWordWrap(int col, int row, bool wrap) {
    if (!m_model->Valid(col, row))
        return;
    m_model->AttrRef(col, row).Wrap = wrap;
    m_model->DropIfEmpty(col, row);
    CellChanged(col, row);
}

void TAdvStringGrid::SetFixedColor(const QColor &c) {
    m_fixedColor = c;
    viewport()->update();
}

int TAdvStringGrid::ColWidths(int col) const {
    if (col < 0 || col >= ColCount())
        return 0;
    return isColumnHidden(col) ? 0 : columnWidth(col);
}

void TAdvStringGrid::SetColWidths(int col, int width) {
    if (col < 0 || col >= ColCount())
        return;
    TGridColumn &column = *m_model->Columns[col];
    // The width an automatic column shows already keeps it automatic.
    if (column.AutoMin >= 0 && width == column.AutoWidth && width == columnWidth(col))
        return;
    // A width set by hand, dragging included, ends automatic fitting. It is also recorded in
    // Width, from which EndUpdate restores it after the model has been reset.
    column.AutoMin = -1;
    column.Width = qMax(0, width);
    ApplyColWidth(col, width);
}

// A width of 0 or less hides the column instead of making it narrow. The column is shown before
// its width is set, so a positive width brings a hidden one back.
void TAdvStringGrid::ApplyColWidth(int col, int width) {
    setColumnHidden(col, width <= 0);
    if (width > 0)
        setColumnWidth(col, width);
}

// A height of 0 is a setting of its own, a row folded away; just the negative default falls back
// to the header's height.
int TAdvStringGrid::RowHeights(int row) const {
    const TRowAttr *a = m_model->RowAttr(row);
    return a && a->Height >= 0 ? a->Height : verticalHeader()->defaultSectionSize();
}

void TAdvStringGrid::SetRowHeights(int row, int height) {
    // During an update the height is recorded, and ApplyRowHeights puts it on the view at the end.
    // A row without a view row keeps its recorded height until it is shown again.
    if (row < 0 || row >= RowCount())
        return;
    m_model->RowAttrRef(row).Height = qMax(0, height);
    const int v = DisplRowIndex(row);
    if (v >= 0 && m_updateCount == 0)
        ShowRowHeight(v, height);
}

void TAdvStringGrid::SetDefaultRowHeight(int height) {
    verticalHeader()->setDefaultSectionSize(height);
    // The header gives every row the new default: rows with a height of their own keep it.
    if (m_updateCount == 0)
        ApplyRowHeights();
}

void TAdvStringGrid::ShowRowHeight(int viewRow, int height) {
    setRowHidden(viewRow, height <= 0);
    if (height > 0)
        setRowHeight(viewRow, height);
}

void TAdvStringGrid::AutoSizeCol(int col, int minWidth) {
    if (col < 0 || col >= ColCount())
        return;
    // Fits the column once, with no upper limit, and records the result as a set width. The column
    // does not follow later changes as one under SetColAutoWidth does.
    SetColWidths(col, FittedWidth(col, minWidth, std::numeric_limits<int>::max()));
}

// Finds the width the column's cells need, from the first 5000 shown rows and the footer. The
// widest cell is cut to maxWidth and then raised to minWidth, so the minimum wins where the two
// conflict.
int TAdvStringGrid::FittedWidth(int col, int minWidth, int maxWidth) const {
    const int shown = qMin(VisibleRowCount(), 5000);
    // One metrics per font the column's cells use (bold or not, a size of their own), with the
    // widths of the one-line texts it has measured: a text met again is not measured again.
    struct Metrics {
        bool Bold;
        int Size;
        QFontMetrics Fm;
        QHash<QString, int> Widths;
    };
    std::vector<Metrics> kept;
    // The returned reference lasts until the next font is added, which may move the list. The loop
    // below finishes with it before asking again.
    const auto metricsFor = [&](bool bold, int size) -> Metrics & {
        for (Metrics &m : kept)
            if (m.Bold == bold && m.Size == size)
                return m;
        QFont f = font();
        f.setBold(bold);
        if (size > 0)
            f.setPointSize(size);
        kept.push_back({bold, size, QFontMetrics(f), {}});
        return kept.back();
    };
    const bool spans = !m_model->Spans.empty();
    // The grid's own cells (no cell source, no display hook) are read in place.
    const bool own = !m_model->SourceText && !m_model->SourceAdornment && !FOnGetDisplText;
    const TCellTexts &cells = m_model->Columns[col]->Cells;
    // The footer is measured too when the rows measured end before it.
    const int all = VisibleRowCount();
    // With 10000 shown rows and 2 footers, footerFrom is 9998 and 5002 rows are measured. With 100
    // rows it is 100, nothing is added, and the footer is not measured twice.
    const int footerFrom = qMax(shown, all - qMin(FixedFooters(), all));
    const int measured = shown + (all - footerFrom);
    int w = 0;
    for (int k = 0; k < measured; ++k) {
        const int v = k < shown ? k : footerFrom + (k - shown);
        const int r = RealRowIndex(v);
        // The text of a cell merged across columns has their joint width at its disposal, so it
        // must not widen this column alone.
        if (spans && CellSpan(col, r).x() > 1)
            continue;
        const TCellAttr *a = m_model->Attr(col, r);
        const QString text =
            own && r >= 0 ? cells[m_model->Phys(r)].toString() : DisplayText(col, r);
        int tw = 0;
        if (!text.isEmpty()) {
            bool bold = a && a->Bold > 0;
            if (FOnGetCellColor) {
                // Measured in the font the cell is painted with.
                QColor background, font;
                FOnGetCellColor(col, r, background, font, bold);
            }
            Metrics &m = metricsFor(bold, a && a->FontSize > 0 ? a->FontSize : 0);
            const QFontMetrics &fm = m.Fm;
            const bool wrap = a && a->Wrap;
            if (!wrap && !text.contains(QLatin1Char('\n'))) {
                const auto known = m.Widths.constFind(text);
                if (known != m.Widths.constEnd()) {
                    tw = *known;
                } else {
                    tw = fm.horizontalAdvance(text);
                    m.Widths.insert(text, tw);
                }
            } else {
                // Each line on its own; a wrapped cell needs only its longest word.
                for (const QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
                    if (wrap) {
                        for (const QStringView word : line.split(QLatin1Char(' ')))
                            tw = qMax(tw, fm.horizontalAdvance(word.toString()));
                    } else {
                        tw = qMax(tw, fm.horizontalAdvance(line.toString()));
                    }
                }
            }
        }
        // The 8 pixels are the margin around the text. Room for a check box, a button and a bitmap
        // is added on top, so that they do not push the text out of the cell.
        int cw = tw + 8;
        if (own ? a && a->Check >= 0 : HasCheckBox(col, r))
            cw += 18;
        const TCellAdornment *x = nullptr;
        if (!own)
            x = m_model->Adornment(col, r);
        else if (a && (a->Button() || a->HasBitmap()))
            x = a->Extra.get();
        if (x) {
            if (x->Button)
                cw += x->ButtonSize.width() + 2;
            if (x->HasBitmap)
                cw += x->Bitmap.width() + 2;
        }
        w = qMax(w, cw);
    }
    return qMax(minWidth, qMin(w, maxWidth));
}

// Keeps the column fitted to its texts from now on, at least minWidth wide. A negative minimum
// ends that and leaves the column at its present width. The fitted width is remembered so that
// SetColWidths can tell a real change from the same width given back.
void TAdvStringGrid::SetColAutoWidth(int col, int minWidth) {
    if (col < 0 || col >= ColCount())
        return;
    TGridColumn &column = *m_model->Columns[col];
    column.AutoMin = minWidth < 0 ? -1 : minWidth;
    if (minWidth >= 0) {
        column.AutoWidth = FittedWidth(col, minWidth, qMax(minWidth, MaxAutoWidth));
        ApplyColWidth(col, column.AutoWidth);
    }
}

bool TAdvStringGrid::IsColAutoWidth(int col) const {
    return col >= 0 && col < ColCount() && m_model->Columns[col]->AutoMin >= 0;
}

// Gathers many cell changes into one fit: the first change starts a timer of zero length, and
// later ones find it pending. The fit runs once control is back in the event loop. Grids without
// an automatic column start no timer.
void TAdvStringGrid::ScheduleAutoWidths() {
    if (m_fitPending)
        return;
    bool any = false;
    for (int c = 0; c < ColCount() && !any; ++c)
        any = m_model->Columns[c]->AutoMin >= 0;
    if (!any)
        return;
    m_fitPending = true;
    // The grid is the timer's context, so the call is dropped if the grid is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_fitPending = false;
        FitAutoWidths();
    });
}

void TAdvStringGrid::FitAutoWidths() {
    if (m_updateCount > 0)
        return; // the end of the update schedules it again
    for (int c = 0; c < ColCount(); ++c) {
        const int min = m_model->Columns[c]->AutoMin;
        // Hidden columns are passed over, because applying a positive width would show them again.
        if (min < 0 || isColumnHidden(c))
            continue;
        const int w = FittedWidth(c, min, qMax(min, MaxAutoWidth));
        m_model->Columns[c]->AutoWidth = w;
        if (w != columnWidth(c))
            ApplyColWidth(c, w);
    }
}

void TAdvStringGrid::AutoSizeColumns(int minWidth) {
    for (int c = 0; c < ColCount(); ++c)
        if (!isColumnHidden(c))
            AutoSizeCol(c, minWidth);
}

void TAdvStringGrid::AutoSizeRow(int row) {
    if (row < 0 || row >= RowCount())
        return;
    // Starting from the default height means that short or empty rows do not end up lower than the
    // others.
    int h = verticalHeader()->defaultSectionSize();
    for (int c = 0; c < ColCount(); ++c) {
        const QString t = DisplayText(c, row);
        if (t.isEmpty())
            continue;
        QFont f = font();
        f.setBold(IsBold(c, row));
        int width = 0;
        const QPoint span = CellSpan(c, row);
        // The text of a merged cell wraps in the width of the columns it spans, so they are added
        // up; hidden ones count as 0.
        for (int k = c; k < c + span.x() && k < ColCount(); ++k)
            width += ColWidths(k);
        // The 4 pixels are the margins of 2 on either side that painting leaves. The rectangle is
        // made very tall so that only the width limits the text, and at least 1 wide for a column
        // that has no width.
        const QRect br = QFontMetrics(f).boundingRect(QRect(0, 0, qMax(1, width - 4), 100000),
                                                      Qt::TextWordWrap, t);
        h = qMax(h, br.height() + 4);
    }
    SetRowHeights(row, h);
}

// Updates nest: the outermost call alone stops painting and begins the model reset. Every call has
// to be matched by an EndUpdate, or the grid stays frozen.
void TAdvStringGrid::BeginUpdate() {
    if (m_updateCount++ == 0) {
        setUpdatesEnabled(false);
        m_model->BeginReset();
    }
}

// Closes one level, and at the outermost one brings the view back in step with the model. A call
// without a matching BeginUpdate is ignored.
void TAdvStringGrid::EndUpdate() {
    if (m_updateCount <= 0)
        return;
    if (--m_updateCount == 0) {
        // The mapping is rebuilt before the reset ends, because the view asks for the new row
        // count as soon as it does. Spans, heights and widths follow, since they are set by the
        // new view rows, then the overlays, which add up those sizes. Painting is allowed last, so
        // that no half-finished layout is seen.
        RebuildView();
        m_model->EndReset();
        ApplySpans();
        ApplyRowHeights();
        for (int c = 0; c < ColCount(); ++c) {
            const TGridColumn &column = *m_model->Columns[c];
            // An automatic column takes its last fitted width for now. The fit scheduled at the
            // end corrects it if the texts have changed.
            if (column.AutoMin >= 0 && column.AutoWidth > 0)
                ApplyColWidth(c, column.AutoWidth);
            else if (column.Width >= 0)
                ApplyColWidth(c, column.Width);
        }
        UpdateFrozen();
        setUpdatesEnabled(true);
        viewport()->update();
        ScheduleAutoWidths();
    }
}

// Works out which logical rows are shown. Fixed rows and footers stay in sight; a data row must
// not be hidden by hand and must meet the conditions of all active filters. Conditions without
// text or for columns that do not exist are ignored.
void TAdvStringGrid::RebuildView() {
    TAdvGridModel *m = m_model;
    const int n = m->Rows();
    std::vector<std::unique_ptr<TGridCondition>> conds;
    std::vector<int> condCols;
    if (m_filterActive) {
        for (const TFilterData &f : m_filter) {
            if (f.Column < 0 || f.Column >= ColCount() || f.Condition.isEmpty())
                continue;
            conds.push_back(std::make_unique<TGridCondition>(f.Condition));
            condCols.push_back(f.Column);
        }
    }
    bool anyHidden = false;
    m->RowAttrs.ForEach(
        [&anyHidden](int, const TRowAttr &ra) { anyHidden = anyHidden || ra.Hidden; });
    // With nothing to leave out, view and logical rows are the same and both vectors stay empty,
    // which saves two entries a row in a long grid.
    if (conds.empty() && !anyHidden) {
        m->Identity = true;
        m->View.clear();
        m->DisplOf.clear();
        return;
    }
    m->Identity = false;
    m->View.clear();
    // Sized to all rows and set to hidden, to be filled in as rows are shown. With 5 rows and row
    // 2 hidden, View becomes 0, 1, 3, 4 and DisplOf becomes 0, 1, -1, 2, 3.
    m->DisplOf.fill(-1, n);
    for (int r = 0; r < n; ++r) {
        bool shown = true;
        const TRowAttr *ra = m->RowAttr(r);
        if (ra && ra->Hidden && IsDataRow(r))
            shown = false;
        if (shown && IsDataRow(r)) {
            for (size_t i = 0; i < conds.size(); ++i) {
                if (!conds[i]->Matches(Cells(condCols[i], r), m_filterCaseSensitive)) {
                    shown = false;
                    break;
                }
            }
        }
        if (shown) {
            m->DisplOf[r] = int(m->View.size());
            m->View.append(r);
        }
    }
}

// Carries the merges from logical to view rows. Hidden rows are not counted, so a merge of 3 rows
// with one hidden covers 2. A merge whose first row is hidden is not shown, and one reduced to a
// single cell is left out.
void TAdvStringGrid::ApplySpans() {
    clearSpans();
    m_viewSpans.clear();
    for (const auto &[k, v] : m_model->Spans) {
        const int vr = DisplRowIndex(k.first);
        if (vr < 0)
            continue;
        int spanY = 0;
        for (int r = k.first; r < k.first + v.y() && r < RowCount(); ++r)
            if (DisplRowIndex(r) >= 0)
                ++spanY;
        if (spanY <= 1 && v.x() <= 1)
            continue;
        setSpan(vr, k.second, spanY, v.x());
        // The same blocks are kept as rectangles of columns and view rows for the overlays and the
        // border test.
        m_viewSpans.append(QRect(k.second, vr, v.x(), spanY));
    }
}

void TAdvStringGrid::ApplyRowHeights() {
    m_model->RowAttrs.ForEach([this](int phys, const TRowAttr &ra) {
        if (ra.Height < 0)
            return;
        // Heights are kept by physical row, so the logical row has to be looked up. A physical row
        // that is no longer in the map, or whose row is hidden, has nothing to set.
        const int row = int(m_model->RowMap.indexOf(phys));
        const int v = row >= 0 ? DisplRowIndex(row) : -1;
        if (v >= 0)
            ShowRowHeight(v, ra.Height);
    });
}

void TAdvStringGrid::UpdateFrozen() {
    // Resizes can arrive before the constructor has made the overlays.
    if (!m_frozenTop)
        return;
    const int shown = m_model->rowCount();
    // The overlays are children of the grid and not of the viewport, so this rectangle is already
    // in their parent's coordinates.
    const QRect vp = viewport()->geometry();
    int topH = 0;
    const int topRows = qMin(FixedRows(), shown);
    for (int r = 0; r < topRows; ++r)
        topH += isRowHidden(r) ? 0 : rowHeight(r);
    int botH = 0;
    const int footers = qMin(FixedFooters(), shown - topRows);
    for (int r = shown - footers; r < shown; ++r)
        botH += isRowHidden(r) ? 0 : rowHeight(r);
    int leftW = 0;
    const int leftCols = qMin(FixedCols(), ColCount());
    for (int c = 0; c < leftCols; ++c)
        leftW += isColumnHidden(c) ? 0 : columnWidth(c);
    const bool vScrolls = verticalScrollBar()->maximum() > 0;
    const bool hScrolls = horizontalScrollBar()->maximum() > 0;
    // A part is covered only where scrolling could carry the fixed cells away. If the rows fit,
    // the viewport shows them in place, and if every shown row is fixed there is nothing to scroll
    // beneath them.
    const bool showTop = topH > 0 && vScrolls && topRows < shown;
    const bool showBottom = botH > 0 && vScrolls;
    const bool showLeft = leftW > 0 && hScrolls && leftCols < ColCount();
    // Each overlay placed is raised above those before it. The corners come last for that reason:
    // they lie over both the row strips and the left strip, which scroll in one direction each.
    auto place = [](TFrozenView *v, bool on, const QRect &geom) {
        v->setVisible(on);
        if (!on)
            return;
        v->setGeometry(geom);
        v->raise();
        v->update();
    };
    place(m_frozenLeft, showLeft, QRect(vp.left(), vp.top(), leftW, vp.height()));
    place(m_frozenTop, showTop, QRect(vp.left(), vp.top(), vp.width(), topH));
    // bottom() is the last pixel inside, hence the 1: a viewport of 300 pixels at 0 with a footer
    // of 40 puts it at 299 + 1 - 40 = 260.
    place(m_frozenBottom, showBottom, QRect(vp.left(), vp.bottom() + 1 - botH, vp.width(), botH));
    place(m_frozenTopLeft, showTop && showLeft, QRect(vp.left(), vp.top(), leftW, topH));
    place(m_frozenBottomLeft, showBottom && showLeft,
          QRect(vp.left(), vp.bottom() + 1 - botH, leftW, botH));
}

void TAdvStringGrid::resizeEvent(QResizeEvent *event) {
    QTableView::resizeEvent(event);
    UpdateFrozen();
}

void TAdvStringGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // Scrolling moves the viewport's contents, but the overlays work out their cell positions when
    // they paint, so they have to paint again to stay in line.
    for (TFrozenView *v : FrozenViews())
        if (v->isVisible())
            v->update();
}

void TAdvStringGrid::paintEvent(QPaintEvent *event) {
    // During an update the model is in the middle of a reset and its row mapping may be out of
    // date, so nothing is painted until EndUpdate.
    if (m_updateCount > 0)
        return;
    QTableView::paintEvent(event);
}

void TAdvStringGrid::InsertRows(int row, int count) {
    BeginUpdate();
    m_model->InsertRows(row, count);
    EndUpdate();
}

void TAdvStringGrid::RemoveRows(int row, int count) {
    BeginUpdate();
    m_model->RemoveRows(row, count);
    EndUpdate();
}

// The position is held to the grid, so one past the end appends. The new columns are empty and
// have their texts sized to the physical rows in use.
void TAdvStringGrid::InsertCols(int col, int count) {
    if (count <= 0)
        return;
    col = qBound(0, col, ColCount());
    BeginUpdate();
    for (int i = 0; i < count; ++i) {
        auto c = std::make_unique<TGridColumn>();
        c->Cells.resize(m_model->PhysRows);
        m_model->Columns.insert(m_model->Columns.begin() + col, std::move(c));
    }
    std::map<std::pair<int, int>, QPoint> spans;
    // The column is part of the key, so the map is rebuilt. Two columns inserted at 3 move a merge
    // from 3 to 5, while one that starts at 2 keeps its place and its width.
    for (const auto &[k, v] : m_model->Spans)
        spans[{k.first, k.second >= col ? k.second + count : k.second}] = v;
    m_model->Spans.swap(spans);
    EndUpdate();
}

void TAdvStringGrid::RemoveCols(int col, int count) {
    if (col < 0 || col >= ColCount() || count <= 0)
        return;
    count = qMin(count, ColCount() - col);
    BeginUpdate();
    m_model->Columns.erase(m_model->Columns.begin() + col, m_model->Columns.begin() + col + count);
    std::map<std::pair<int, int>, QPoint> spans;
    for (const auto &[k, v] : m_model->Spans) {
        // A merge goes with its first column. Those further right move left by the number removed,
        // and those that start before the gap stay as they are.
        if (k.second >= col && k.second < col + count)
            continue;
        spans[{k.first, k.second >= col + count ? k.second - count : k.second}] = v;
    }
    m_model->Spans.swap(spans);
    EndUpdate();
}

void TAdvStringGrid::SwapRows(int row1, int row2) {
    if (row1 < 0 || row2 < 0 || row1 >= RowCount() || row2 >= RowCount() || row1 == row2)
        return;
    BeginUpdate();
    // Exchanging the two physical rows takes texts, attributes, colours and heights along at once,
    // since they are all kept by physical row. Merges are kept by logical position and stay.
    std::swap(m_model->RowMap.Ref(row1), m_model->RowMap.Ref(row2));
    EndUpdate();
}

void TAdvStringGrid::SwapColumns(int col1, int col2) {
    if (col1 < 0 || col2 < 0 || col1 >= ColCount() || col2 >= ColCount() || col1 == col2)
        return;
    BeginUpdate();
    // The whole column changes place, with its width, alignment, sort style and cells. Merges keep
    // their position.
    std::swap(m_model->Columns[col1], m_model->Columns[col2]);
    EndUpdate();
}

void TAdvStringGrid::Clear() {
    BeginUpdate();
    for (int r = 0; r < RowCount(); ++r)
        m_model->ClearPhys(m_model->Phys(r));
    m_model->Spans.clear();
    EndUpdate();
}

// Empties texts, typed values and attached objects of the cells that are neither fixed nor footer.
// Colours, check boxes, buttons and the other attributes stay. A cell with a source shows the
// source's text again.
void TAdvStringGrid::ClearNormalCells() {
    BeginUpdate();
    for (int r = FixedRows(); r < RowCount() - FixedFooters(); ++r) {
        for (int c = FixedCols(); c < ColCount(); ++c) {
            m_model->Columns[c]->Cells.Erase(m_model->Phys(r));
            m_model->Columns[c]->Values.Erase(m_model->Phys(r));
            m_model->Columns[c]->Data.Erase(m_model->Phys(r));
            m_model->Columns[c]->Objects.Erase(m_model->Phys(r));
        }
    }
    EndUpdate();
}

void TAdvStringGrid::ClearRows(int row, int count) {
    BeginUpdate();
    for (int r = qMax(0, row); r < qMin(RowCount(), row + count); ++r)
        m_model->ClearPhys(m_model->Phys(r));
    EndUpdate();
}

// Numbers the data rows from 1 plus the offset. Hidden rows are skipped and use up no number, so
// the shown ones count without gaps. The texts are written directly to the column, which replaces
// a notice per cell by one repaint at the end.
void TAdvStringGrid::AutoNumberCol(int col) {
    if (col < 0 || col >= ColCount())
        return;
    int n = 1 + m_autoNumberOffset;
    TCellTexts &cells = m_model->Columns[col]->Cells;
    for (int r = FixedRows(); r < RowCount() - FixedFooters(); ++r) {
        if (IsHiddenRow(r))
            continue;
        const int phys = m_model->Phys(r);
        QString number = QString::number(n++);
        m_model->Columns[col]->Data.Erase(phys);
        // A source cell that shows its number already keeps no text of its own.
        if (m_model->SourceText && m_model->SourceText(col, phys) == number)
            cells.Erase(phys);
        else
            cells.Set(phys, number);
    }
    if (m_updateCount == 0)
        viewport()->update();
}

void TAdvStringGrid::SetSortStyle(int col, TSortStyle style) {
    if (col >= 0 && col < ColCount())
        m_model->Columns[col]->Style = style;
}

TSortStyle TAdvStringGrid::SortStyle(int col) const {
    return col >= 0 && col < ColCount() ? m_model->Columns[col]->Style : ssAutomatic;
}

// Consulted while the column's sort style is ssCustom; the same holds for SetRawCompare and ssRaw.
// Without a function set, those styles compare the texts without regard to case.
void TAdvStringGrid::SetCustomCompare(int col,
                                      std::function<int(const QString &, const QString &)> cmp) {
    if (col >= 0 && col < ColCount())
        m_model->Columns[col]->Custom = std::move(cmp);
}

void TAdvStringGrid::SetRawCompare(int col,
                                   std::function<int(const TCellRef &, const TCellRef &)> cmp) {
    if (col >= 0 && col < ColCount())
        m_model->Columns[col]->Raw = std::move(cmp);
}

// Records the choice for the next QSort and moves no rows itself.
void TAdvStringGrid::SetSortColumn(int col, TSortDirection dir) {
    m_sortColumn = col;
    m_sortDirection = dir;
}

namespace {

// Reads two or three whole numbers parted by colons into seconds. Two parts are hours and minutes:
// "1:30" gives 90 * 60 = 5400, and "1:30:15" gives 5415. Anything else returns false and leaves
// secs untouched.
bool ReadTime(const QString &t, long double &secs) {
    const QStringList parts = t.trimmed().split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    long double v = 0;
    for (const QString &p : parts) {
        bool ok = false;
        const int x = p.toInt(&ok);
        if (!ok)
            return false;
        v = v * 60 + x;
    }
    if (parts.size() == 2)
        v *= 60;
    secs = v;
    return true;
}

// Tries the formats in turn and takes the first that matches the whole trimmed text. The result is
// in milliseconds, so dates compare as numbers; value is not written when none matches.
bool ReadDate(const QString &t, long double &value) {
    static const char *const formats[] = {"dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy H:mm:ss",
                                          "dd.MM.yyyy HH:mm",    "dd.MM.yyyy",
                                          "yyyyMMddHHmmss",      "yyyyMMdd"};
    const QString s = t.trimmed();
    for (const char *f : formats) {
        const QDateTime d = QDateTime::fromString(s, QLatin1String(f));
        if (d.isValid()) {
            value = (long double)d.toMSecsSinceEpoch();
            return true;
        }
    }
    return false;
}

// Reduces a comparison to -1, 0 or 1. It is also given a text comparison's result and 0, to bring
// that down to the same three values.
template <typename T> int Sign(const T &a, const T &b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Two cells of a numeric column by their numbers; texts() compares their texts where those
// decide.
template <typename F>
int CompareSortNumbers(TSortStyle style, bool okA, long double x, bool okB, long double y,
                       F &&texts) {
    // Compared by value, 9 comes before 10; compared as texts, "10" would come first.
    if (okA && okB)
        return Sign(x, y);
    if (style != ssAutomatic && okA != okB)
        return okA ? 1 : -1; // texts after numbers
    return texts();
}

} // namespace

int TAdvStringGrid::CompareCells(int col, int row1, int row2) const {
    QString keptA, keptB;
    return CompareCells(col, row1, row2, keptA, keptB);
}

// Compares two cells from their current contents. The caller supplies two buffers because each
// text may have to be decoded, and one shared buffer would overwrite the first view while reading
// the second.
int TAdvStringGrid::CompareCells(int col, int row1, int row2, QString &keptA,
                                 QString &keptB) const {
    const QStringView a = CellView(col, row1, keptA);
    const QStringView b = CellView(col, row2, keptB);
    long double x = 0, y = 0;
    const bool okA = SortKeyNumber(col, row1, a, x);
    const bool okB = SortKeyNumber(col, row2, b, y);
    return CompareSortKeys(col, row1, row2, a, b, okA, x, okB, y);
}

// Tells whether the cell has a number to sort by under its column's style, and gives it. A blank
// time answers true without writing value, so callers set value to 0 beforehand and blank times
// sort as 0.
bool TAdvStringGrid::SortKeyNumber(int col, int row, QStringView text, long double &value) const {
    switch (m_model->Columns[col]->Style) {
    case ssTime:
        return text.trimmed().isEmpty() || ReadTime(text.toString(), value);
    case ssDate:
        return ReadDate(text.toString(), value);
    case ssNumeric:
    case ssFinancial:
    case ssAutomatic:
        return SortNumber(col, row, text, value);
    default:
        return false;
    }
}

// Decides the order of two cells from keys already read, so that SortRange and CompareCells follow
// the same rules. The raw and check box styles still look up the cells themselves, by the row
// numbers passed in.
int TAdvStringGrid::CompareSortKeys(int col, int row1, int row2, QStringView a, QStringView b,
                                    bool okA, long double x, bool okB, long double y) const {
    const TGridColumn &c = *m_model->Columns[col];
    switch (c.Style) {
    case ssAlphaCase:
        return Sign(a.compare(b, Qt::CaseSensitive), 0);
    case ssAlphabetic:
        return Sign(a.compare(b, Qt::CaseInsensitive), 0);
    case ssCustom:
        if (c.Custom)
            return c.Custom(a.toString(), b.toString());
        return Sign(a.compare(b, Qt::CaseInsensitive), 0);
    case ssRaw:
        if (c.Raw)
            return c.Raw(TCellRef{a.toString(), Objects(col, row1)},
                         TCellRef{b.toString(), Objects(col, row2)});
        return Sign(a.compare(b, Qt::CaseInsensitive), 0);
    case ssCheckBox:
        return Sign(int(GetCheckBoxState(col, row1)), int(GetCheckBoxState(col, row2)));
    case ssTime:
        // Unless both cells hold a readable time, the two are compared as texts.
        if (okA && okB)
            return Sign(x, y);
        return Sign(a.compare(b, Qt::CaseInsensitive), 0);
    case ssDate:
        if (okA && okB)
            return Sign(x, y);
        if (okA != okB)
            return okA ? 1 : -1;
        return Sign(a.compare(b, Qt::CaseInsensitive), 0);
    case ssNumeric:
    case ssFinancial:
    case ssAutomatic:
        return CompareSortNumbers(c.Style, okA, x, okB, y,
                                  [&] { return Sign(a.compare(b, Qt::CaseInsensitive), 0); });
    }
    return 0;
}

// An attached object that can give a sort value comes before the text, so a cell may show one
// thing and sort by another. A blank cell counts as 0 in the numeric and financial styles, but has
// no number in the automatic one.
bool TAdvStringGrid::SortNumber(int col, int row, QStringView text, long double &value) const {
    if (const TCellObject *o = Objects(col, row); o && o->SortValue(value))
        return true;
    if (text.trimmed().isEmpty()) {
        value = 0;
        return m_model->Columns[col]->Style != ssAutomatic;
    }
    return TGridCondition::ReadNumber(text, value);
}

// Sorts the data rows by the given keys in turn; fixed rows and footers stay where they are. A
// later key is looked at only when the earlier ones tie, and rows equal in all of them keep their
// present order.
void TAdvStringGrid::SortRange(const QList<TSortIndex> &keys) {
    const int first = FixedRows();
    const int last = RowCount() - FixedFooters(); // exclusive
    if (last - first < 2 || keys.isEmpty())
        return;
    // Sort logical row numbers by their current content, then apply the permutation.
    QVector<int> order(last - first);
    std::iota(order.begin(), order.end(), first);
    const size_t rows = size_t(last - first);
    // What a key's cells sort by, read once a row rather than at every comparison: their
    // texts one after another, whether each is blank, and the numbers of the styles that
    // sort by one.
    struct TKey {
        int Column = -1;
        TSortStyle Style = ssAutomatic;
        bool Descending = false;
        std::vector<char16_t> Chars;
        // Holds one entry more than there are rows. The texts "ab", "" and "cde" give the
        // characters "abcde" and the starts 0, 2, 2, 5, so the length of each is the difference to
        // the next entry.
        std::vector<qsizetype> Start; // of each row's text in Chars, and the end
        std::vector<char> Blank;
        std::vector<long double> Value;
        std::vector<char> Ok;
        QStringView Text(size_t i) const {
            return QStringView(Chars.data() + Start[i], Start[i + 1] - Start[i]);
        }
    };
    std::vector<TKey> read;
    read.reserve(size_t(keys.size()));
    QString kept;
    for (const TSortIndex &k : keys) {
        // A key for a column that does not exist is dropped. If none is left, every comparison is
        // a tie and the order stays as it was.
        if (k.Column < 0 || k.Column >= ColCount())
            continue;
        TKey &key = read.emplace_back();
        key.Column = k.Column;
        key.Style = m_model->Columns[k.Column]->Style;
        key.Descending = k.Direction == TSortDirection::sdDescending;
        // Check boxes are not sorted by text. Leaving Start empty marks the key as not read ahead,
        // and the comparison below then goes to the cells themselves.
        if (key.Style == ssCheckBox)
            continue;
        key.Start.resize(rows + 1);
        key.Blank.resize(rows);
        key.Value.assign(rows, 0);
        key.Ok.assign(rows, 0);
        for (size_t i = 0; i < rows; ++i) {
            const int r = first + int(i);
            // The view may point into kept, which the next row overwrites, so the characters are
            // copied out before going on.
            const QStringView text = CellView(k.Column, r, kept);
            key.Start[i] = qsizetype(key.Chars.size());
            key.Chars.insert(key.Chars.end(), text.utf16(), text.utf16() + text.size());
            key.Blank[i] = text.trimmed().isEmpty();
            key.Ok[i] = SortKeyNumber(k.Column, r, text, key.Value[i]);
        }
        key.Start[rows] = qsizetype(key.Chars.size());
    }
    // The rows are sorted as items that carry the first key's text, so that a comparison
    // finds it beside the row as a sort of the texts themselves does.
    struct TItem {
        const char16_t *Chars = nullptr;
        qint32 Size = 0;
        qint32 Index = 0;
        char Ok = 0;
        char Blank = 0;
    };
    // False when the first key is a check box column or when no key is left. The items then carry
    // just their row index.
    const bool firstHeld = !read.empty() && !read.front().Start.empty();
    std::vector<TItem> items(rows);
    for (size_t i = 0; i < rows; ++i) {
        TItem &item = items[i];
        item.Index = qint32(i);
        if (firstHeld) {
            const TKey &k = read.front();
            // These pointers lead into the key's own characters. They are taken after all keys
            // have been read, and nothing is added afterwards that could move them.
            item.Chars = k.Chars.data() + k.Start[i];
            item.Size = qint32(k.Start[i + 1] - k.Start[i]);
            item.Ok = k.Ok[i];
            item.Blank = k.Blank[i];
        }
    }
    QString kept1, kept2;
    std::stable_sort(items.begin(), items.end(), [&](const TItem &x, const TItem &y) {
        const size_t a = size_t(x.Index), b = size_t(y.Index);
        const int r1 = first + x.Index, r2 = first + y.Index;
        for (size_t j = 0; j < read.size(); ++j) {
            const TKey &k = read[j];
            const bool held = !k.Start.empty();
            const bool inItem = j == 0 && held;
            // Handled before the direction is applied, so blank cells end up last in descending
            // order too. Two blank cells tie on this key and the next one decides.
            if (m_blanksLast) {
                const bool e1 = inItem ? x.Blank != 0
                                : held ? k.Blank[a] != 0
                                       : CellView(k.Column, r1, kept1).trimmed().isEmpty();
                const bool e2 = inItem ? y.Blank != 0
                                : held ? k.Blank[b] != 0
                                       : CellView(k.Column, r2, kept2).trimmed().isEmpty();
                if (e1 != e2)
                    return e2;
                if (e1)
                    continue;
            }
            int c;
            if (!held) {
                c = CompareCells(k.Column, r1, r2, kept1, kept2);
            } else if (inItem) {
                const bool okA = x.Ok != 0, okB = y.Ok != 0;
                c = CompareSortKeys(k.Column, r1, r2, QStringView(x.Chars, x.Size),
                                    QStringView(y.Chars, y.Size), okA, okA ? k.Value[a] : 0, okB,
                                    okB ? k.Value[b] : 0);
            } else {
                c = CompareSortKeys(k.Column, r1, r2, k.Text(a), k.Text(b), k.Ok[a] != 0,
                                    k.Value[a], k.Ok[b] != 0, k.Value[b]);
            }
            // Turning the sign round instead of reversing the sorted rows keeps equal rows in
            // their original order in both directions.
            if (k.Descending)
                c = -c;
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    for (size_t i = 0; i < rows; ++i)
        order[qsizetype(i)] = first + items[i].Index;
    QVector<int> phys(order.size());
    // The physical rows are collected in full before the map is written, as writing in place would
    // overwrite entries still to be read. If rows 1, 2, 3 stand on 7, 4, 9 and the order is 3, 1,
    // 2, the result is 9, 7, 4.
    for (int i = 0; i < order.size(); ++i)
        phys[i] = m_model->RowMap[order[i]];
    BeginUpdate();
    // Written behind the fixed rows, whose entries are not touched. This is the whole of the move:
    // no cell is copied, and attributes follow their physical row.
    std::copy(phys.begin(), phys.end(), m_model->RowMap.begin() + first);
    AfterReorder();
    EndUpdate();
}

void TAdvStringGrid::AfterReorder() {
    if (m_autoNumberCol >= 0) {
        // AutoNumberCol skips hidden rows, and the list of those still describes the order before
        // the change, so it is rebuilt first. Otherwise numbers could land on rows that are now
        // hidden.
        RebuildView();
        AutoNumberCol(m_autoNumberCol);
    }
}

void TAdvStringGrid::QSort() {
    SortRange({TSortIndex{m_sortColumn, m_sortDirection}});
}

// Turns the direction of a column already among the keys, without changing its rank. A new column
// joins at the end, ascending, so it decides only between rows that tie on the earlier ones.
void TAdvStringGrid::ToggleSortIndex(int Col) {
    bool found = false;
    for (TSortIndex &k : m_sortIndexes)
        if (k.Column == Col) {
            k.Direction = k.Direction == TSortDirection::sdAscending ? TSortDirection::sdDescending
                                                                     : TSortDirection::sdAscending;
            found = true;
        }
    if (!found)
        m_sortIndexes.append({Col, TSortDirection::sdAscending});
    QSortIndexed();
}

void TAdvStringGrid::QSortIndexed() {
    SortRange(m_sortIndexes);
}

void TAdvStringGrid::SortByColumn(int col, TSortDirection dir) {
    SetSortColumn(col, dir);
    QSort();
}

void TAdvStringGrid::SetFilterActive(bool on) {
    m_filterActive = on;
    ApplyFilter();
}

void TAdvStringGrid::ApplyFilter() {
    BeginUpdate();
    // The shown rows follow at once, also inside an update of the caller.
    RebuildView();
    // The numbering column counts shown rows, so a changed filter renumbers it just as a sort
    // does.
    AfterReorder();
    EndUpdate();
}

// True for a row taken out by hand or by the filter, and also for one outside the grid.
bool TAdvStringGrid::IsHiddenRow(int row) const {
    if (row < 0 || row >= RowCount())
        return true;
    if (m_model->Identity)
        return false;
    return m_model->DisplOf.value(row, -1) < 0;
}

void TAdvStringGrid::HideRow(int row) {
    // Fixed rows and footers cannot be hidden.
    if (!IsDataRow(row))
        return;
    BeginUpdate();
    m_model->RowAttrRef(row).Hidden = true;
    EndUpdate();
}

void TAdvStringGrid::UnHideRow(int row) {
    // A row without a record was not hidden by hand, so there is nothing to undo. A row released
    // here still has to pass the filter to be seen.
    if (!m_model->RowAttr(row))
        return;
    BeginUpdate();
    m_model->RowAttrRef(row).Hidden = false;
    EndUpdate();
}

int TAdvStringGrid::VisibleRowCount() const {
    return m_model->rowCount();
}

// Logical row to view row; -1 when the row is hidden or outside the grid. RealRowIndex goes the
// other way, and its -1 means that no such row is shown.
int TAdvStringGrid::DisplRowIndex(int realRow) const {
    if (realRow < 0 || realRow >= RowCount())
        return -1;
    return m_model->Identity ? realRow : m_model->DisplOf.value(realRow, -1);
}

int TAdvStringGrid::RealRowIndex(int displRow) const {
    if (displRow < 0 || displRow >= VisibleRowCount())
        return -1;
    return m_model->Identity ? displRow : m_model->View[displRow];
}

QPoint TAdvStringGrid::FindFirst(const QString &text, const TFindParams &params) {
    m_findText = text;
    m_findParams = params;
    // Forgets the last hit, so the search starts at the first cell and does not wrap round.
    m_findPos = QPoint(-1, -1);
    return FindNext();
}

// Searches the shown rows from left to right and top to bottom, starting after the last hit, and
// returns column and logical row. It compares the cells' texts, not what the display hook makes of
// them.
QPoint TAdvStringGrid::FindNext() {
    if (m_findText.isEmpty())
        return {-1, -1};
    const Qt::CaseSensitivity cs = m_findParams.MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int shown = VisibleRowCount();
    const int firstCol = m_findParams.IncludeFixed ? 0 : FixedCols();
    const int cols = ColCount();
    if (shown == 0 || firstCol >= cols)
        return {-1, -1};
    const int startV = m_findPos.y() >= 0 ? DisplRowIndex(m_findPos.y()) : -1;
    // Linear position over (view row, col) after the last hit.
    const qint64 total = qint64(shown) * (cols - firstCol);
    // With 10 columns, the first one fixed, a row has 9 places. After a hit at column 4 of view
    // row 2 the search resumes at 2 * 9 + 3 + 1 = 22, which is column 5 of the same row. If the
    // row of the last hit is hidden by now, it starts from the top.
    qint64 start =
        startV >= 0 ? qint64(startV) * (cols - firstCol) + (m_findPos.x() - firstCol) + 1 : 0;
    for (qint64 i = 0; i < total; ++i) {
        qint64 pos = start + i;
        if (pos >= total) {
            // Wrapping needs an earlier hit; a fresh search has covered the whole grid already.
            // The last place tried after wrapping is the earlier hit itself, so a single match is
            // found again.
            if (!m_findParams.Wrap || m_findPos.y() < 0)
                break;
            pos -= total;
        }
        const int v = int(pos / (cols - firstCol));
        const int c = firstCol + int(pos % (cols - firstCol));
        const int r = RealRowIndex(v);
        if (!m_findParams.IncludeFixed && !IsDataRow(r))
            continue;
        const QString t = Cells(c, r);
        const bool hit =
            m_findParams.WholeCell ? t.compare(m_findText, cs) == 0 : t.contains(m_findText, cs);
        if (hit) {
            m_findPos = QPoint(c, r);
            if (m_findParams.AutoGoto)
                SetCurrentCell(c, r);
            return m_findPos;
        }
    }
    // The last hit is kept, so another call looks again from there.
    return {-1, -1};
}

int TAdvStringGrid::Row() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? RealRowIndex(i.row()) : -1;
}

int TAdvStringGrid::Col() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

QModelIndex TAdvStringGrid::ViewIndex(int col, int row) const {
    const int v = DisplRowIndex(row);
    return v >= 0 ? m_model->index(v, col) : QModelIndex();
}

// Does nothing for a hidden row, since it has no index in the view.
void TAdvStringGrid::SetCurrentCell(int col, int row) {
    const QModelIndex i = ViewIndex(col, row);
    if (!i.isValid())
        return;
    setCurrentIndex(i);
    scrollTo(i);
}

QRect TAdvStringGrid::CellRect(int col, int row) const {
    const QModelIndex i = ViewIndex(col, row);
    return i.isValid() ? visualRect(i) : QRect();
}

// Fits the button into the given rectangle, which may be in the viewport's or an overlay's
// coordinates. A size of 0 or less fills the cell, and a larger one is cut to it. A button 18
// wide, right-aligned in a cell of 100 at 0, starts at 99 + 1 - 18 = 82.
QRect TAdvStringGrid::ButtonRect(int col, int row, const QRect &cell) const {
    const TCellAdornment *a = m_model->Adornment(col, row);
    if (!a || !a->Button)
        return {};
    const TCellAdornment &e = *a;
    const int w =
        qMin(e.ButtonSize.width() > 0 ? e.ButtonSize.width() : cell.width(), cell.width());
    const int h =
        qMin(e.ButtonSize.height() > 0 ? e.ButtonSize.height() : cell.height(), cell.height());
    int x = cell.left();
    if (e.ButtonAlign & Qt::AlignRight)
        x = cell.right() + 1 - w;
    else if (e.ButtonAlign & Qt::AlignHCenter)
        x = cell.left() + (cell.width() - w) / 2;
    return QRect(x, cell.top() + (cell.height() - h) / 2, w, h);
}

QRect TAdvStringGrid::CheckBoxRect(int col, int row, const QRect &cell) const {
    (void)col;
    (void)row;
    // At most 13 pixels square, and smaller where the row leaves no pixel above and below: a row
    // of 10 gets a box of 8.
    const int s = qMin(13, cell.height() - 2);
    return QRect(cell.left() + 3, cell.top() + (cell.height() - s) / 2, s, s);
}

// Shared by the grid and its overlays: i is a view index, and cell lies in the coordinates of the
// event. The tests run from the most specific target to the cell as a whole, and the first that
// fits ends the handling. True means that the press is dealt with and must not be passed on.
bool TAdvStringGrid::HandleMousePress(QWidget *view, QMouseEvent *event, const QModelIndex &i,
                                      const QRect &cell) {
    const QPoint pos = event->position().toPoint();
    if (!i.isValid())
        return false;
    const int col = i.column();
    const int row = RealRowIndex(i.row());
    if (event->button() == Qt::RightButton) {
        Q_EMIT RightClickCell(col, row);
        return true;
    }
    if (event->button() != Qt::LeftButton)
        return false;
    // A button close to a column border keeps its clicks; elsewhere the border comes before check
    // box and cell.
    if (!(HasButton(col, row) && ButtonRect(col, row, cell).contains(pos)) &&
        HandleResizeMouse(view, event))
        return true;
    // The box reacts 2 pixels beyond its edge on each side, which makes it easier to hit.
    if (HasCheckBox(col, row) &&
        CheckBoxRect(col, row, cell).adjusted(-2, -2, 2, 2).contains(pos)) {
        const bool st = !GetCheckBoxState(col, row);
        // The new state is stored before the signal, so a receiver that asks the grid finds it
        // already changed.
        SetCheckBoxState(col, row, st);
        Q_EMIT CheckBoxClick(col, row, st);
        return true;
    }
    if (HasButton(col, row) && ButtonRect(col, row, cell).contains(pos)) {
        Q_EMIT ButtonClick(col, row);
        return true;
    }
    // A caption or a footer is clicked, never chosen.
    if (!IsDataRow(row)) {
        Q_EMIT ClickCell(col, row);
        return true;
    }
    // An overlay's event is in the overlay's coordinates, in which the table view would find the
    // wrong cell, so the current cell is set by index instead.
    if (view != this)
        setCurrentIndex(i);
    else
        QTableView::mousePressEvent(event);
    Q_EMIT ClickCell(col, row);
    return true;
}

// Gives the column whose right border can be dragged at this point, or -1. The headers are hidden,
// so the fixed rows on top take their part. The view has to be the grid itself or one of its
// overlays, as the cast relies on it.
int TAdvStringGrid::ResizeBorderAt(QWidget *view, const QPoint &pos) const {
    auto *frozen = view == this ? nullptr : static_cast<TFrozenView *>(view);
    const int viewRow = frozen ? frozen->ViewRowAt(pos.y()) : rowAt(pos.y());
    if (viewRow < 0 || viewRow >= qMin(FixedRows(), m_model->rowCount()))
        return -1;
    const int end = frozen ? frozen->EndCol() : ColCount();
    for (int c = 0; c < end; ++c) {
        if (isColumnHidden(c))
            continue;
        const int left = frozen ? frozen->ColumnLeft(c) : columnViewportPosition(c);
        const int right = left + columnWidth(c);
        // The border of a column from 0 to 99 is at 100, and 97 to 102 count as on it. The first
        // column that fits is taken.
        if (pos.x() < right - 3 || pos.x() > right + 2)
            continue;
        // A border inside a merged caption is not there to drag.
        bool inside = false;
        for (const QRect &s : m_viewSpans)
            inside = inside || (s.contains(c, viewRow) && s.right() > c);
        if (!inside)
            return c;
    }
    return -1;
}

// Keeps the state of a column drag from press to release; m_resizeCol is 0 or more while one is
// under way. True means that the event belongs to the drag and should go no further.
bool TAdvStringGrid::HandleResizeMouse(QWidget *view, QMouseEvent *event) {
    QWidget *surface = view == this ? viewport() : view;
    // Global, so the distance dragged does not depend on which widget receives the event or on an
    // overlay being laid out anew while the column changes.
    const int x = qRound(event->globalPosition().x());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Of two quick presses Qt delivers the second as a double click, which must be able to start a
    // drag as well.
    case QEvent::MouseButtonDblClick: {
        const int col = ResizeBorderAt(view, event->position().toPoint());
        if (col < 0 || event->button() != Qt::LeftButton)
            return false;
        m_resizeCol = col;
        m_resizeFrom = x;
        m_resizeWidth = columnWidth(col);
        return true;
    }
    case QEvent::MouseMove:
        if (m_resizeCol >= 0) {
            // Reckoned from the width at the press, so rounding does not add up over many moves.
            // From 80 pixels, a drag of 30 to the right gives 110; far to the left it stops at 4,
            // since 0 would hide the column.
            SetColWidths(m_resizeCol, qMax(4, m_resizeWidth + x - m_resizeFrom));
            return true;
        }
        // With no drag under way a move changes just the cursor and returns false, so the ordinary
        // handling still takes place.
        if (ResizeBorderAt(view, event->position().toPoint()) >= 0)
            surface->setCursor(Qt::SplitHCursor);
        else
            surface->unsetCursor();
        return false;
    case QEvent::MouseButtonRelease:
        if (m_resizeCol < 0)
            return false;
        m_resizeCol = -1;
        return true;
    default:
        return false;
    }
}

// Lets the table view choose the target and steps in when that is a fixed row or a footer.
QModelIndex TAdvStringGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex i = QTableView::moveCursor(action, modifiers);
    if (!i.isValid() || IsDataRow(RealRowIndex(i.row())))
        return i;
    // Keys stop at the first and the last data row.
    const int shown = m_model->rowCount();
    int first = 0;
    while (first < shown && !IsDataRow(RealRowIndex(first)))
        ++first;
    int last = shown - 1;
    while (last >= first && !IsDataRow(RealRowIndex(last)))
        --last;
    // No data row is shown, so the current cell stays.
    if (first > last)
        return currentIndex();
    // A move that ended above the data goes to the first data row, and one that ended below it to
    // the last; the column is kept.
    return m_model->index(i.row() < first ? first : last, i.column());
}

void TAdvStringGrid::HandleDoubleClick(QMouseEvent *event, const QModelIndex &i) {
    if (i.isValid() && event->button() == Qt::LeftButton)
        Q_EMIT DblClickCell(i.column(), RealRowIndex(i.row()));
}

void TAdvStringGrid::mousePressEvent(QMouseEvent *event) {
    const QModelIndex i = indexAt(event->position().toPoint());
    // For a data cell HandleMousePress has already called the table view's handler and returns
    // true; calling it here again would handle one press twice.
    if (!HandleMousePress(this, event, i, visualRect(i)))
        QTableView::mousePressEvent(event);
}

void TAdvStringGrid::mouseDoubleClickEvent(QMouseEvent *event) {
    if (HandleResizeMouse(this, event))
        return;
    const QModelIndex i = indexAt(event->position().toPoint());
    // The table view's own handling is kept to data rows, while the grid's signal is also sent for
    // captions and footers.
    if (i.isValid() && IsDataRow(RealRowIndex(i.row())))
        QTableView::mouseDoubleClickEvent(event);
    HandleDoubleClick(event, i);
}

void TAdvStringGrid::mouseMoveEvent(QMouseEvent *event) {
    if (!HandleResizeMouse(this, event))
        QTableView::mouseMoveEvent(event);
}

void TAdvStringGrid::mouseReleaseEvent(QMouseEvent *event) {
    if (!HandleResizeMouse(this, event))
        QTableView::mouseReleaseEvent(event);
}

} // namespace Platform
