/*
 * Fills, reads, draws and exports the cells of string grids. The setters store a value as display
 * text, as cell data and as a typed object; FillPercentValues turns those objects into percents of
 * the column's largest value, and the drawing methods show the percents as bars. So the values
 * come first, then the percents, then the painting. The column methods work on the text, and the
 * rest covers CSV export, loading of layouts, and sorting and alignment.
 */
#include "forms/gridcells.h"

#include "core/commonmethods.h"
#include "core/globals.h"
#include "core/txexception.h"
#include "platform/codepage/codepage.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>

#include <cmath>
#include <utility>
#include <vector>

namespace Korimo::Classes::Common {

using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::TCommonCellValue;
using Korimo::Types::TDrawCellMethod;
using Korimo::Types::TFloatCellValue;
using Korimo::Types::TIntCellValue;

namespace {

// One colour is shared by the bars of all grids, so changing it affects each grid at its next
// painting.
QColor g_graphColor(0xFF, 0x80, 0x00); // TColor 33023

int FirstDataRow(const GridCells::TGrid &g) {
    return g.FixedRows();
}
// The end is exclusive: with 10 rows, 1 fixed row and 1 footer, the data rows are 1 to 8 and this
// answers 9.
int EndDataRow(const GridCells::TGrid &g) {
    return g.RowCount() - g.FixedFooters();
}

} // namespace

quint32 GridCells::CellToSec(const QString &cell) {
    try {
        QString s = cell;
        // Shorter forms are brought to hours, minutes and seconds: "12:34" becomes "00:12:34", or
        // 754 seconds, and "5:07:09" becomes "05:07:09", or 18429.
        if (s.size() == 5)
            s = QStringLiteral("00:") + s;
        else if (s.size() == 7 && s.count(QLatin1Char(':')) == 2)
            s = QLatin1Char('0') + s;
        if (s.count(QLatin1Char(':')) != 2)
            throw TxException(QStringLiteral("нераспознанное значение времени"),
                              {QStringLiteral("{B9D1FDD7-B13E-4E0C-B1F9-3608A6CB8459}")});
        const qsizetype first = s.indexOf(QLatin1Char(':'));
        const qsizetype second = s.indexOf(QLatin1Char(':'), first + 1);
        const qint64 hours = Rtl::StrToInt(s.left(first));
        // Minutes are the two characters before the second colon and seconds the last two, so both
        // need two digits. Hours may have any number of them, as in "120:00:00".
        const qint64 minutes = Rtl::StrToInt(s.mid(second - 2, 2));
        const qint64 seconds = Rtl::StrToInt(s.right(2));
        return quint32(hours * 3600 + minutes * 60 + seconds);
    } catch (const std::exception &e) {
        // Failures from above, including a part that is not a number, come out as one exception
        // type that quotes the cell and carries the cause.
        throw TxException(Rtl::Fmt(QStringLiteral("\"%s\": "), cell) + Rtl::ExceptionMessage(e),
                          {QStringLiteral("{C1CD6F19-4B66-46C9-B5AF-BA9074023200}")}, &e);
    }
}

int GridCells::IntCustomCompare(int value1, int value2) {
    return value1 > value2 ? 1 : (value1 < value2 ? -1 : 0);
}

int GridCells::TimeCustomCompare(const QString &str1, const QString &str2) {
    auto pad = [](QString s) {
        if (s.size() == 5)
            s = QStringLiteral("00:") + s;
        // Equal lengths make text order the same as time order: "99:00:00" becomes "099:00:00" and
        // sorts before "100:00:00", which a plain comparison would get wrong. Hours are thus
        // ordered correctly up to three digits.
        while (s.size() < 9)
            s.prepend(QLatin1Char('0'));
        return s;
    };
    const int c = QString::compare(pad(str1), pad(str2), Qt::CaseSensitive);
    return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

void GridCells::SetStrValue(TGrid &ASG, int ACol, int ARow, const QString &Value) {
    ASG.SetCells(ACol, ARow, Value);
}

void GridCells::SetIntValue(TGrid &ASG, int ACol, int ARow, qint64 Value) {
    ASG.SetCells(ACol, ARow, IntToCell(Value), IntToData(Value));
    // The typed value is kept beside the text because FillPercentValues and the bars work from the
    // object, not from what the cell shows.
    ASG.IntValueAt(ACol, ARow).Value = Value;
}

void GridCells::SetSecValue(TGrid &ASG, int ACol, int ARow, qint64 Seconds) {
    // The text stops at zero for a negative duration, while the data and the typed value keep the
    // sign.
    ASG.SetCells(ACol, ARow, SecToCell(quint64(qMax<qint64>(0, Seconds))), SecToData(Seconds));
    ASG.IntValueAt(ACol, ARow).Value = Seconds;
}

void GridCells::SetFloatValue(TGrid &ASG, int ACol, int ARow, Rtl::Currency Value, int Digits) {
    ASG.SetCells(ACol, ARow, FloatToCell(Value, Digits), FloatToData(Value, Digits));
    ASG.FloatValueAt(ACol, ARow).Value = Value;
}

void GridCells::FillPercentValues(TGrid &ASG, int ACol) {
    // Answers the cell's value object, or null for a cell that was never given a number; such
    // cells take no part in the percents.
    auto valueOf = [&](int row, Rtl::Currency &v) -> TCommonCellValue * {
        Platform::TCellObject *o = ASG.Objects(ACol, row);
        if (auto *i = dynamic_cast<TIntCellValue *>(o)) {
            v = Rtl::Currency::FromUnits(i->Value);
            return i;
        }
        if (auto *f = dynamic_cast<TFloatCellValue *>(o)) {
            v = f->Value;
            return f;
        }
        return nullptr;
    };
    // The column read once: the bars are set from the values found.
    std::vector<std::pair<TCommonCellValue *, Rtl::Currency>> cells;
    Rtl::Currency max;
    // Footer rows are left out, or a total would become the largest value and shorten the other
    // bars.
    for (int r = FirstDataRow(ASG); r < EndDataRow(ASG); ++r) {
        Rtl::Currency v;
        if (TCommonCellValue *o = valueOf(r, v)) {
            cells.emplace_back(o, v);
            if (v > max)
                max = v;
        }
    }
    // The maximum starts at zero, so this also covers a column of negative values only: with
    // nothing above zero there is no scale, and the percents are left untouched.
    if (max == Rtl::Currency())
        return;
    for (const auto &[o, v] : cells) {
        // A negative value has no share of the maximum and gets no bar.
        if (v < Rtl::Currency()) {
            o->GraphPercent = 0;
            continue;
        }
        o->GraphPercent = quint8(GraphPercentOf(v, max));
    }
}

QColor GridCells::GraphColor() {
    return g_graphColor;
}

void GridCells::SetGraphColor(const QColor &color) {
    g_graphColor = color;
}

QRect GridCells::GraphBarRect(const QRect &R, int P, TDrawCellMethod Method) {
    if (P <= 0 || Method == TDrawCellMethod::dcmOnlyDigits)
        return {};
    // Edges as the grid reports them: Right and Bottom are exclusive.
    const int left = R.left(), top = R.top();
    const int right = R.left() + R.width(), bottom = R.top() + R.height();
    const int barLeft = left + 2;
    const int w = right - left - 4;
    // The bar is scaled to the cell less 4 pixels. In a cell 104 wide at 0, 50 percent ends at 50
    // and, starting at 2, is 48 pixels wide.
    int barRight = left + int(std::nearbyint(double(w) * P / 100.0));
    // A tiny share still shows as a bar of 3 pixels: 1 percent of the same cell would end at 1,
    // before the bar's start at 2.
    if (barRight <= barLeft)
        barRight = barLeft + 3;
    int barTop = top + 3, barBottom = bottom - 3;
    // The tight form is a strip 3 pixels high along the cell's bottom, which leaves the text
    // clear.
    if (Method == TDrawCellMethod::dcmTightGraph) {
        barTop = bottom - 4;
        barBottom = bottom - 1;
    }
    // QRect built from two points includes both, hence the 1 taken off the exclusive edges.
    return QRect(QPoint(barLeft, barTop), QPoint(barRight - 1, barBottom - 1));
}

void GridCells::DrawCellWithGraph(TGrid &Sender, QPainter &Canvas, int ACol, int ARow,
                                  const QRect &Rect, const Platform::TGridDrawState &State,
                                  TDrawCellMethod Method) {
    // Returning here leaves the cell as the grid painted it, as does a cell without a value
    // object.
    if (Method == TDrawCellMethod::dcmOnlyDigits || State.Fixed || Sender.IsFixedCell(ACol, ARow))
        return;
    auto *value = dynamic_cast<TCommonCellValue *>(Sender.Objects(ACol, ARow));
    if (!value)
        return;
    DrawGraphBar(Sender, Canvas, ACol, ARow, Rect, value->GraphPercent, Method);
}

void GridCells::DrawGraphBar(TGrid &Sender, QPainter &Canvas, int ACol, int ARow, const QRect &Rect,
                             int P, TDrawCellMethod Method) {
    if (Method == TDrawCellMethod::dcmOnlyDigits || Sender.IsFixedCell(ACol, ARow))
        return;
    // The font and background mode are changed below, so the painter's state is saved for the
    // cells drawn after this one.
    Canvas.save();
    // The inside is cleared with the painter's current brush, which the caller must have set to
    // the cell's background. This also wipes text drawn earlier, so the text is drawn again over
    // the bar.
    Canvas.fillRect(Rect.adjusted(1, 1, -1, -1), Canvas.brush());
    const QRect bar = GraphBarRect(Rect, P, Method);
    if (!bar.isEmpty())
        Canvas.fillRect(bar, g_graphColor);
    if (Method == TDrawCellMethod::dcmWideGraph || Method == TDrawCellMethod::dcmTightGraph) {
        const QRect textRect(Rect.left(), Rect.top() + 3, Rect.width() - 3, Rect.height() - 3);
        const QString text = Sender.DisplayText(ACol, ARow);
        QFont f = Canvas.font();
        // The largest value is bold where the bold text fits its cell.
        f.setBold(P == 100);
        if (P == 100 && QFontMetrics(f).horizontalAdvance(text) > textRect.width())
            f.setBold(false);
        Canvas.setFont(f);
        Canvas.setBackgroundMode(Qt::TransparentMode);
        Platform::DrawCellText(Canvas, textRect, Qt::AlignRight | Qt::AlignTop, text);
    }
    Canvas.restore();
}

void GridCells::SetNullIfMinusToAsgColumn(TGrid &ASG, int ACol) {
    for (int r = FirstDataRow(ASG); r < EndDataRow(ASG); ++r) {
        // Text that is not a number counts as zero, so an empty cell is also rewritten as a
        // formatted zero.
        Rtl::Currency v = CommonMethods::MyStrToCurrDef(ASG.Cells(ACol, r), Rtl::Currency());
        if (v < Rtl::Currency())
            v = Rtl::Currency();
        ASG.SetCells(ACol, r, FloatToCell(v, -1), FloatToData(v, -1));
    }
}

void GridCells::SetSummToAsgColumn(TGrid &ASG, int ACol) {
    Rtl::Currency sum;
    for (int r = FirstDataRow(ASG); r < EndDataRow(ASG); ++r)
        sum += CommonMethods::MyStrToCurrDef(ASG.Cells(ACol, r), Rtl::Currency());
    // The total goes into the last row. The grid needs at least one footer row, otherwise that row
    // is data, counted in the sum and then overwritten.
    if (ASG.RowCount() > 0)
        ASG.SetCells(ACol, ASG.RowCount() - 1, FloatToCell(sum, -1), FloatToData(sum, -1));
}

void GridCells::AppendTextBefore(TGrid &ASG, int ACol, const QString &Text) {
    ASG.BeginUpdate();
    // Footer rows are included here, unlike in the sums and percents. The update bracket keeps the
    // grid from reacting to each cell.
    for (int r = ASG.FixedRows(); r < ASG.RowCount(); ++r)
        ASG.SetCells(ACol, r, Text + ASG.Cells(ACol, r));
    ASG.EndUpdate();
}

void GridCells::DeleteTextBefore(TGrid &ASG, int ACol, int Count) {
    ASG.BeginUpdate();
    for (int r = ASG.FixedRows(); r < ASG.RowCount(); ++r)
        ASG.SetCells(ACol, r, ASG.Cells(ACol, r).mid(qMax(0, Count)));
    ASG.EndUpdate();
}

int GridCells::CheckedCount(const TGrid &ASG, int ACol) {
    int n = 0;
    for (int r = ASG.FixedRows(); r < ASG.RowCount(); ++r)
        if (ASG.HasCheckBox(ACol, r) && ASG.GetCheckBoxState(ACol, r))
            ++n;
    return n;
}

void GridCells::FillASGCell(TGrid &ASG, const QString &CellName, const QString &CellValue) {
    FillASGCell(ASG, CellName, CellValue, Platform::TCellData());
}

void GridCells::FillASGCell(TGrid &ASG, const QString &CellName, const QString &CellValue,
                            const Platform::TCellData &Data) {
    for (int r = 0; r < ASG.RowCount(); ++r) {
        for (int c = 0; c < ASG.ColCount(); ++c) {
            // The whole cell text must equal the name; a placeholder inside a longer text is not
            // found. The break ends only the current row, so one cell per row is filled, in as
            // many rows as hold the name.
            if (ASG.Cells(c, r) == CellName) {
                ASG.SetCells(c, r, CellValue, Data);
                break;
            }
        }
    }
}

QByteArray GridCells::AsgToCsv(const TGrid &ASG) {
    // Matches only digits, one point and digits, so "12.50" is written as "12,50" while a date
    // such as "01.02.2000" keeps its points.
    static const QRegularExpression decimal(QStringLiteral("^\\d+?\\.\\d+?$"));
    QString out;
    for (int r = 0; r < ASG.RowCount(); ++r) {
        for (int c = 0; c < ASG.ColCount(); ++c) {
            if (c > 0)
                out += QLatin1Char(';');
            QString cell = ASG.Cells(c, r);
            if (cell.contains(QLatin1Char('.')) && decimal.match(cell).hasMatch())
                cell.replace(QLatin1Char('.'), QLatin1Char(','));
            // Line breaks are quoted too, so that a cell never splits its record.
            if (cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char(';')) ||
                cell.contains(QLatin1Char('\r')) || cell.contains(QLatin1Char('\n'))) {
                // Inner quotes are doubled before the outer ones are added; the other order would
                // double those too. The cell a;"b" becomes "a;""b""".
                cell.replace(QStringLiteral("\""), QStringLiteral("\"\""));
                cell = QLatin1Char('"') + cell + QLatin1Char('"');
            }
            out += cell;
        }
        out += QStringLiteral("\r\n");
    }
    return Platform::CodePage::EncodeAnsi(out);
}

void GridCells::ExportAsgToCsv(const TGrid &ASG, const QString &FileName) {
    QSaveFile f(FileName);
    const QByteArray bytes = AsgToCsv(ASG);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure at
    // any of the three steps leaves an earlier file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw TxException(Rtl::Fmt(QStringLiteral("Не удалось записать файл \"%s\": %s"), FileName,
                                   f.errorString()),
                          {QStringLiteral("{5BDDB0CB-87F4-4F78-B730-B7600C8B7DDD}")});
}

void GridCells::LoadAsgFromStream(TGrid &ASG, QIODevice &Stream) {
    ASG.LoadFromStream(Stream);
}

void GridCells::LoadASGFromResource(TGrid &ASG, const QString &ResName) {
    ASG.LoadFromJson(CommonMethods::ResourceToBytes(ResName));
}

void GridCells::SetSortsAndAlignment(TGrid &ASG, const QMap<int, Platform::TSortStyle> &Styles,
                                     Platform::TSortStyle Rest, bool Weekday, int RightFrom,
                                     int RightTo) {
    for (int c = 0; c < ASG.ColCount(); ++c) {
        const Platform::TSortStyle style = Styles.value(c, Rest);
        ASG.SetSortStyle(c, style);
        // Custom sorting always means comparison as times here, so a column holding anything else
        // needs another style.
        if (style == Platform::ssCustom)
            ASG.SetCustomCompare(
                c, [](const QString &a, const QString &b) { return TimeCustomCompare(a, b); });
    }
    // This comes after the loop because it overrides the style given for column 2. Weekday names
    // are compared by their number, as their alphabetical order means nothing.
    if (Weekday) {
        ASG.SetSortStyle(2, Platform::ssRaw);
        ASG.SetRawCompare(2, [](const Platform::TCellRef &a, const Platform::TCellRef &b) {
            return IntCustomCompare(CommonMethods::StrDayOfWeekToInt(a.Text),
                                    CommonMethods::StrDayOfWeekToInt(b.Text));
        });
    }
    TGrid *g = &ASG;
    // The handler keeps a pointer to the grid, which must not move or go before it, and reads the
    // fixed rows at each call. A negative RightFrom aligns no column to the right, and a negative
    // RightTo leaves the range open: 3 and -1 cover column 3 and those after it.
    ASG.SetOnGetAlignment([g, RightFrom, RightTo](int col, int row, Qt::Alignment &align) {
        if (row < g->FixedRows())
            align = Qt::AlignCenter;
        else if (col >= RightFrom && RightFrom >= 0 && (RightTo < 0 || col <= RightTo))
            align = Qt::AlignRight | Qt::AlignVCenter;
    });
}

} // namespace Korimo::Classes::Common
