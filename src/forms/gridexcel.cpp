#include "forms/gridexcel.h"

#include "core/txexception.h"
#include "platform/rtl/formatsettings.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

namespace Korimo::Classes::Common {

using Korimo::Classes::Exceptions::TxException;
using Platform::TCellFormat;
using Platform::TExcelValue;

namespace {

// Grid column widths are pixels; Excel counts characters of the default font (about 7 px).
constexpr double PixelsPerChar = 7.0;

QString StripTags(const QString &text) {
    if (!text.contains(QLatin1Char('<')))
        return text;
    static const QRegularExpression tag(QStringLiteral("<[^<>]*>"));
    QString s = text;
    s.remove(tag);
    s.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

bool IsHiddenCol(const Platform::TAdvStringGrid &g, int col) {
    return g.ColWidths(col) <= 0;
}

} // namespace

Platform::TAdvStringGrid &TAdvGridExcelIO::Grid() const {
    if (!AdvStringGrid)
        throw TxException(QStringLiteral("Таблица для обмена с Excel не задана"),
                          {QStringLiteral("{BE30DA29-1CA6-4266-B90E-6F431293FFCA}")});
    return *AdvStringGrid;
}

TExcelValue TAdvGridExcelIO::CellValue(const QString &text, QString *numFormat) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() != text.size())
        return text.isEmpty() ? TExcelValue() : TExcelValue::FromText(text);
    // Numbers, times and dates begin with a digit or a minus; most texts do not.
    const QChar first = t.at(0);
    if (!first.isDigit() && first != QLatin1Char('-'))
        return TExcelValue::FromText(text);
    // A number: no leading zeros (codes and numbers keep them as text), at most 15 digits;
    // thousands may be grouped by blanks (a no-break space in the grids' own texts).
    static const QRegularExpression number(QStringLiteral("^-?(0|[1-9][0-9]*)([.,][0-9]+)?$"));
    static const QRegularExpression grouped(
        QStringLiteral("^-?[1-9][0-9]{0,2}([ \\x{00A0}][0-9]{3})+([.,][0-9]+)?$"));
    const bool isGrouped = grouped.match(t).hasMatch();
    if (isGrouped || number.match(t).hasMatch()) {
        QString n = t;
        n.remove(QLatin1Char(' '));
        n.remove(QChar(0x00A0));
        const QChar sep = Rtl::FormatSettings().DecimalSeparator;
        if (n.contains(QLatin1Char(',')) && sep != QLatin1Char(','))
            return TExcelValue::FromText(text);
        n.replace(QLatin1Char(','), QLatin1Char('.'));
        int digits = 0;
        for (QChar c : n)
            digits += c.isDigit() ? 1 : 0;
        bool ok = false;
        const double d = n.toDouble(&ok);
        if (!ok || digits > 15)
            return TExcelValue::FromText(text);
        // The format shows the number as the grid does: its decimals and its grouping.
        const qsizetype point = n.indexOf(QLatin1Char('.'));
        const int decimals = point < 0 ? 0 : int(n.size() - point - 1);
        if (numFormat && (isGrouped || decimals > 0))
            *numFormat =
                QLatin1String(isGrouped ? "#,##0" : "0") +
                (decimals > 0 ? QLatin1Char('.') + QString(decimals, QLatin1Char('0')) : QString());
        return TExcelValue::FromNumber(d);
    }
    static const QRegularExpression time(
        QStringLiteral("^([0-9]{1,6}):([0-5][0-9])(:([0-5][0-9]))?$"));
    QRegularExpressionMatch m = time.match(t);
    if (m.hasMatch()) {
        const double secs = m.captured(1).toDouble() * 3600 + m.captured(2).toInt() * 60 +
                            (m.captured(4).isEmpty() ? 0 : m.captured(4).toInt());
        if (numFormat)
            *numFormat =
                m.captured(4).isEmpty() ? QStringLiteral("h:mm") : QStringLiteral("h:mm:ss");
        return TExcelValue::FromDateTime(secs / 86400.0);
    }
    static const QRegularExpression date(QStringLiteral(
        "^([0-9]{2})\\.([0-9]{2})\\.([0-9]{4})( ([0-9]{1,2}):([0-5][0-9])(:([0-5][0-9]))?)?$"));
    m = date.match(t);
    if (m.hasMatch()) {
        const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        const int h = m.captured(5).toInt();
        if (d.isValid() && h < 24) {
            double serial = double(QDate(1899, 12, 30).daysTo(d));
            serial += (h * 3600.0 + m.captured(6).toInt() * 60 + m.captured(8).toInt()) / 86400.0;
            if (numFormat)
                *numFormat =
                    m.captured(4).isEmpty()
                        ? QStringLiteral("dd.mm.yyyy")
                        : (m.captured(7).isEmpty() ? QStringLiteral("dd.mm.yyyy hh:mm")
                                                   : QStringLiteral("dd.mm.yyyy hh:mm:ss"));
            return TExcelValue::FromDateTime(serial);
        }
    }
    return TExcelValue::FromText(text);
}

void TAdvGridExcelIO::XLSExport(const QString &FileName, const QString &SheetName, int SheetPos,
                                int SelectSheet, TInsertInSheet InsertInSheet) {
    XLSExport(Platform::TWorkbook::Open(FileName), SheetName, SheetPos, SelectSheet, InsertInSheet);
}

void TAdvGridExcelIO::XLSExport(Platform::TWorkbook &Workbook, const QString &SheetName,
                                int SheetPos, int SelectSheet, TInsertInSheet InsertInSheet) {
    Platform::TAdvStringGrid &g = Grid();
    const QString name = SheetName.isEmpty() ? QStringLiteral("Лист1") : SheetName;
    Platform::TWorksheet *sheet = Workbook.SheetByName(name);
    if (sheet) {
        if (InsertInSheet == TInsertInSheet::InsertInSheet_Clear)
            sheet->Clear();
    } else {
        sheet = &Workbook.AddSheet(name, SheetPos < 0 ? 0 : SheetPos + 1);
    }

    // The grid rows and columns written, in order.
    QVector<int> rows;
    const int endRow = GridEndRow < 0 ? g.RowCount() - 1 : qMin(GridEndRow, g.RowCount() - 1);
    for (int r = qMax(0, GridStartRow); r <= endRow; ++r)
        if (Options.ExportHiddenRows || !g.IsHiddenRow(r))
            rows.append(r);
    QVector<int> cols;
    for (int c = qMax(0, GridStartCol); c < g.ColCount(); ++c)
        if (Options.ExportHiddenColumns || !IsHiddenCol(g, c))
            cols.append(c);
    if (XlsStartRow < 1 || XlsStartCol < 1 ||
        XlsStartRow - 1 + rows.size() > Platform::ExcelMaxRows ||
        XlsStartCol - 1 + cols.size() > Platform::ExcelMaxCols)
        throw TxException(QStringLiteral("Таблица не помещается на лист Excel"),
                          {QStringLiteral("{517C69FE-7296-4487-973C-5DAD09964131}")});
    QHash<int, int> sheetColOf;
    for (int i = 0; i < cols.size(); ++i) {
        sheetColOf.insert(cols[i], XlsStartCol + i);
        if (Options.ExportCellSizes && g.ColWidths(cols[i]) > 0)
            sheet->SetColumnWidth(XlsStartCol + i, g.ColWidths(cols[i]) / PixelsPerChar);
    }

    const int total = int(rows.size());
    for (int i = 0; i < total; ++i) {
        const int r = rows[i];
        const int xr = XlsStartRow + i;
        for (int j = 0; j < cols.size(); ++j) {
            const int c = cols[j];
            const int xc = XlsStartCol + j;
            QString text = g.Cells(c, r);
            if (!Options.ExportHTMLTags)
                text = StripTags(text);
            if (OnGetCellText)
                OnGetCellText(c, r, text);
            bool asString = false;
            if (OnExportColumnFormat)
                OnExportColumnFormat(c, r, text, asString);
            QString numFormat;
            TExcelValue value = asString
                                    ? (text.isEmpty() ? TExcelValue() : TExcelValue::FromText(text))
                                    : CellValue(text, &numFormat);
            TCellFormat f;
            if (value.Kind == TExcelValue::vtDateTime) {
                if (OnDateTimeFormat)
                    OnDateTimeFormat(c, r, text, numFormat);
                f.NumFormat = numFormat;
            } else if (value.Kind == TExcelValue::vtNumber) {
                f.NumFormat = numFormat;
            } else if (asString && !text.isEmpty()) {
                f.NumFormat = QStringLiteral("@");
            }
            if (Options.ExportCellFormats) {
                QColor bg = g.CellColor(c, r);
                if (!bg.isValid())
                    bg = g.RowColor(r);
                if (!bg.isValid() && g.IsFixedCell(c, r))
                    bg = g.FixedColor();
                QColor fg = g.FontColor(c, r);
                bool bold = g.IsBold(c, r);
                if (g.OnGetCellColor)
                    g.OnGetCellColor(c, r, bg, fg, bold);
                if (bg.isValid() && bg != QColor(Qt::white))
                    f.FillColor = bg;
                if (fg.isValid() && fg != QColor(Qt::black))
                    f.FontColor = fg;
                f.Bold = bold;
                f.Italic = g.IsItalic(c, r);
            }
            if (Options.ExportCellProperties) {
                Qt::Alignment a = g.Alignment(c, r);
                if (g.OnGetAlignment)
                    g.OnGetAlignment(c, r, a);
                a &= Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask;
                // The grid's default (left, centred) is left to Excel's own.
                if (a != (Qt::AlignLeft | Qt::AlignVCenter) && a != Qt::AlignLeft)
                    f.Align = a;
            }
            if (Options.ExportWordWrapped && text.contains(QLatin1Char('\n')))
                f.Wrap = true;
            if (Options.ExportHardBorders)
                f.Border = true;
            if (OnCellFormat)
                OnCellFormat(c, r, xc, xr, text, f);
            if (value.IsEmpty() && f.IsDefault()) {
                if (InsertInSheet == TInsertInSheet::InsertInSheet_OverwriteCells)
                    sheet->SetValue(xr, xc, value);
                continue;
            }
            sheet->SetCell(xr, xc, value, f);
            if (Options.ExportCellProperties) {
                const QPoint span = g.CellSpan(c, r);
                if (span != QPoint(1, 1)) {
                    // Clipped to the rows and columns written.
                    int spanCols = 0;
                    while (j + spanCols < cols.size() && cols[j + spanCols] < c + span.x())
                        ++spanCols;
                    int spanRows = 0;
                    while (i + spanRows < total && rows[i + spanRows] < r + span.y())
                        ++spanRows;
                    sheet->Merge(xr, xc, spanRows, spanCols);
                }
            }
        }
        if (OnProgress)
            OnProgress(i + 1, total);
    }
    if (SelectSheet >= 1 && SelectSheet <= Workbook.SheetCount())
        Workbook.SetActiveSheet(SelectSheet);
}

void TAdvGridExcelIO::XLSImport(const QString &FileName, int Sheet) {
    Grid();
    Platform::TExcelReader reader(FileName);
    ImportSheet(reader.ReadSheet(Sheet));
}

void TAdvGridExcelIO::XLSImport(const QString &FileName, const QString &SheetName) {
    Grid();
    Platform::TExcelReader reader(FileName);
    ImportSheet(reader.ReadSheet(SheetName));
}

void TAdvGridExcelIO::ImportSheet(const Platform::TSheetData &sheet) {
    Platform::TAdvStringGrid &g = Grid();
    const int gridRow0 = qMax(0, GridStartRow);
    const int gridCol0 = qMax(0, GridStartCol);
    const int xr0 = qMax(1, XlsStartRow);
    const int xc0 = qMax(1, XlsStartCol);
    const int rows = qMax(0, sheet.LastRow - xr0 + 1);
    const int cols = qMax(0, sheet.LastCol - xc0 + 1);
    g.BeginUpdate();
    try {
        g.SetRowCount(qMax(1, gridRow0 + rows));
        g.SetColCount(qMax(1, gridCol0 + cols));
        int done = 0;
        for (const Platform::TSheetCell &cell : sheet.Cells) {
            if (cell.Row < xr0 || cell.Col < xc0)
                continue;
            g.SetCells(gridCol0 + cell.Col - xc0, gridRow0 + cell.Row - xr0, cell.Value.ToString());
            if (OnProgress && (++done % 1000 == 0))
                OnProgress(cell.Row - xr0 + 1, rows);
        }
    } catch (...) {
        g.EndUpdate();
        throw;
    }
    g.EndUpdate();
    if (OnProgress && rows > 0)
        OnProgress(rows, rows);
}

} // namespace Korimo::Classes::Common
