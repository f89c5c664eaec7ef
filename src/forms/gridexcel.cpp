/*
 * Moves text and values between a string grid and Excel sheets, in both directions. On export, the
 * selected grid rows and columns are gathered first. Then a value is built for each cell from its
 * typed data, or failing that by parsing its text strictly as a number, time or date; what does
 * not fit a pattern stays text. The same step picks the number format that makes Excel show what
 * the grid shows, and colours, alignment, borders and merges follow from the options and event
 * handlers. Import goes the other way and fills the grid with plain strings. Both need the grid to
 * be assigned beforehand, and sheet rows and columns count from 1 while grid ones count from 0.
 */
#include "forms/gridexcel.h"

#include "core/txexception.h"
#include "platform/rtl/formatsettings.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

#include <array>
#include <charconv>
#include <optional>
#include <vector>

namespace Korimo::Classes::Common {

using Korimo::Classes::Exceptions::TxException;
using Platform::TCellFormat;
using Platform::TExcelValue;

namespace {

// Grid column widths are pixels; Excel counts characters of the default font (about 7 px).
constexpr double PixelsPerChar = 7.0;

// Tags are removed before the entities are decoded, so an escaped "&lt;b&gt;" ends up as the
// visible text "<b>" and is not taken for a tag. A text without "<" is returned as it is, entities
// included.
QString StripTags(const QString &text) {
    if (!text.contains(QLatin1Char('<')))
        return text;
    // The pattern needs a closing ">", so the lone "<" of "a < b" stays in the text.
    static const QRegularExpression tag(QStringLiteral("<[^<>]*>"));
    QString s = text;
    s.remove(tag);
    s.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    // This has to be the last replacement: "&amp;lt;" must become "&lt;", and decoding the
    // ampersand earlier would turn it into "<".
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

bool IsHiddenCol(const Platform::TAdvStringGrid &g, int col) {
    return g.ColWidths(col) <= 0;
}

// Unlike QChar::isDigit, this accepts ASCII digits alone, which the subtraction of '0' in Number
// relies on.
bool IsDigit(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// The end of the run of ASCII digits from i.
qsizetype DigitsFrom(QStringView t, qsizetype i) {
    while (i < t.size() && IsDigit(t[i]))
        ++i;
    return i;
}

// ":" and two digits of 00..59 at i.
bool Sixty(QStringView t, qsizetype i) {
    // The size test comes first so that the three characters read from i all lie inside the text.
    return i + 2 < t.size() && t[i] == QLatin1Char(':') && t[i + 1].unicode() >= '0' &&
           t[i + 1].unicode() <= '5' && IsDigit(t[i + 2]);
}

// The value of len ASCII digits from i.
int Number(QStringView t, qsizetype i, qsizetype len) {
    // There is no overflow check; the callers pass runs of at most six digits, already checked to
    // be digits, which fit an int.
    int v = 0;
    for (qsizetype k = i; k < i + len; ++k)
        v = v * 10 + (t[k].unicode() - '0');
    return v;
}

// The Julian day of the serial day 0 (1899-12-30).
const qint64 SerialDayZero = QDate(1899, 12, 30).toJulianDay();

// A number as the grids write it: an optional minus, the integer part without leading zeros,
// either plain or in groups of three after a blank or a no-break space, and an optional
// fraction after a point or a comma.
struct TNumberShape {
    // Stays false on each early return, and the other fields may then be half filled, so they mean
    // something only when this is true.
    bool Ok = false;
    bool Grouped = false;
    bool Comma = false;
    // Counts integer and fraction digits together, a single leading zero included: "0,05" gives 3.
    int Digits = 0;
    int Decimals = 0;
};

// The text must not be empty, since its first character is read at once. "1 234,50" gives Grouped,
// Comma, Digits 6 and Decimals 2.
TNumberShape NumberShape(QStringView t) {
    TNumberShape shape;
    const qsizetype n = t.size();
    qsizetype i = t.front() == QLatin1Char('-') ? 1 : 0;
    const qsizetype start = i;
    i = DigitsFrom(t, i);
    const qsizetype lead = i - start;
    if (lead == 0)
        return shape;
    const bool zero = t[start] == QLatin1Char('0');
    auto isBlank = [&](qsizetype k) {
        return k < n && (t[k] == QLatin1Char(' ') || t[k].unicode() == 0x00A0);
    };
    if (isBlank(i)) {
        // A grouped number starts with one to three digits and no zero, so "0 123" and "1234 567"
        // are not numbers.
        if (zero || lead > 3)
            return shape;
        while (isBlank(i)) {
            const qsizetype e = DigitsFrom(t, i + 1);
            // Each blank must be followed by exactly three digits, so "12 34" and a trailing blank
            // are both refused.
            if (e - (i + 1) != 3)
                return shape;
            shape.Digits += 3;
            i = e;
        }
        shape.Grouped = true;
    } else if (zero && lead > 1) {
        // Codes such as "007" are refused here, while a single zero as in "0,5" passes.
        return shape;
    }
    shape.Digits += int(lead);
    if (i < n && (t[i] == QLatin1Char('.') || t[i] == QLatin1Char(','))) {
        shape.Comma = t[i] == QLatin1Char(',');
        const qsizetype e = DigitsFrom(t, i + 1);
        if (e == i + 1)
            return shape;
        shape.Decimals = int(e - i - 1);
        shape.Digits += shape.Decimals;
        i = e;
    }
    // Anything left over spoils the match. "12.02.2024" stops after "12.02" and so remains
    // available for the date check in CellValue.
    shape.Ok = i == n;
    return shape;
}

// "0.00", "#,##0" and the like: the number formats of up to 15 decimals, made once.
const QString &NumberFormat(bool grouped, int decimals) {
    static const auto table = [] {
        std::array<std::array<QString, 16>, 2> t;
        for (int g = 0; g < 2; ++g)
            for (int d = 0; d < 16; ++d)
                t[g][d] = QLatin1String(g ? "#,##0" : "0") +
                          (d > 0 ? QLatin1Char('.') + QString(d, QLatin1Char('0')) : QString());
        return t;
    }();
    // The reference points into the static table and stays valid for later use; decimals outside
    // 0..15 are clamped, not refused.
    return table[grouped ? 1 : 0][qBound(0, decimals, 15)];
}

// Units of 10^-Decimals as the nearest double: one correctly rounded division while the units
// are exact in a double, else from their decimal digits, so that large amounts keep theirs.
double UnitsToDouble(qint64 units, int decimals) {
    // Decimals indexes this table and is also written as a single digit below, so it must lie in
    // 0..4.
    static constexpr qint64 Pow10[] = {1, 10, 100, 1000, 10000};
    constexpr qint64 Exact = qint64(1) << 53;
    if (units > -Exact && units < Exact)
        return double(units) / double(Pow10[decimals]);
    // For 12345 units of two decimals the buffer reads "12345e-2". A qint64 takes at most 20
    // characters with its sign, so 32 leave room for the exponent.
    char buf[32];
    char *end = std::to_chars(buf, buf + sizeof buf, units).ptr;
    // The exponent places the point: units of 10^-d are the digits times 10^-d.
    *end++ = 'e';
    *end++ = '-';
    *end++ = char('0' + decimals);
    double d = 0;
    std::from_chars(buf, end, d);
    return d;
}

// The value of a cell that has a typed value beside its non-empty text, with the
// number format that shows it as the grid does.
TExcelValue DataValue(const Platform::TCellData &data, const QString &text, QString &numFormat) {
    using TKind = Platform::TCellData::TKind;
    // A kind of Text leaves the switch and is returned as text even if it looks like a number, so
    // "00123" or "12345" keeps its form.
    switch (data.Kind) {
    case TKind::None:
    case TKind::Text:
        break;
    case TKind::Count:
        // Grouping starts at four digits: 999 keeps the general format, 1000 gets "#,##0".
        if (data.Int <= -1000 || data.Int >= 1000)
            numFormat = NumberFormat(true, 0);
        return TExcelValue::FromNumber(double(data.Int));
    case TKind::Integer:
        return TExcelValue::FromNumber(double(data.Int));
    case TKind::Money: {
        // Rounded half away from zero to the decimals shown, as the text is.
        static constexpr qint64 Pow10[] = {1, 10, 100, 1000, 10000};
        // Raw() is handled as units of 1/10000, so a cell cannot keep more than four decimals; a
        // larger Decimals only widens the format.
        const int kept = qMin<int>(data.Decimals, 4);
        const qint64 drop = Pow10[4 - kept];
        const qint64 raw = data.Money.Raw();
        qint64 units = raw / drop;
        // With two decimals drop is 100. Raw 12345 leaves 45, doubled 90, and stays 123 units
        // (1.23); raw 12350 leaves 50, doubled 100, and becomes 124 (1.24). The remainder has the
        // sign of raw, hence the separate branch for negative amounts.
        if ((raw % drop) * 2 >= drop)
            ++units;
        else if ((raw % drop) * 2 <= -drop)
            --units;
        if (data.Decimals > 0)
            numFormat = NumberFormat(false, data.Decimals);
        return TExcelValue::FromNumber(UnitsToDouble(units, kept));
    }
    case TKind::Seconds:
        numFormat = QStringLiteral("h:mm:ss");
        // Excel counts time in days, so 5400 seconds become 0.0625.
        return TExcelValue::FromDateTime(double(data.Int) / 86400.0);
    case TKind::DateTime:
        numFormat = QStringLiteral("dd.mm.yyyy hh:mm:ss");
        return TExcelValue::FromDateTime(data.Serial);
    case TKind::Date:
        numFormat = QStringLiteral("dd.mm.yyyy");
        return TExcelValue::FromDateTime(data.Serial);
    }
    return TExcelValue::FromText(text);
}

} // namespace

// Every access to the grid in this code goes through here, so an unassigned grid ends in an
// exception and not in a null dereference.
Platform::TAdvStringGrid &TAdvGridExcelIO::Grid() const {
    if (!AdvStringGrid)
        throw TxException(QStringLiteral("Таблица для обмена с Excel не задана"),
                          {QStringLiteral("{BE30DA29-1CA6-4266-B90E-6F431293FFCA}")});
    return *AdvStringGrid;
}

// The patterns are tried in the order number, time, date, and the first full match wins. numFormat
// may be null, and it is left untouched for texts and for plain integers, so the caller should
// pass in an empty string.
TExcelValue TAdvGridExcelIO::CellValue(const QString &text, QString *numFormat) {
    if (text.isEmpty())
        return TExcelValue();
    // Leading or trailing blanks keep a text as it is.
    if (text.front().isSpace() || text.back().isSpace())
        return TExcelValue::FromText(text);
    // Numbers, times and dates begin with a digit or a minus; most texts do not.
    const QChar first = text.front();
    // isDigit also lets digits of other scripts through; the ASCII checks further on reject those,
    // and they end as text.
    if (!first.isDigit() && first != QLatin1Char('-'))
        return TExcelValue::FromText(text);
    const QStringView t(text);
    const qsizetype n = t.size();
    // A number: no leading zeros (codes and numbers keep them as text), at most 15 digits;
    // thousands may be grouped by blanks (a no-break space in the grids' own texts).
    if (const TNumberShape shape = NumberShape(t); shape.Ok) {
        // A comma counts as the decimal sign only where the format settings say so; a point is
        // accepted under any setting.
        if (shape.Comma && Rtl::FormatSettings().DecimalSeparator != QLatin1Char(','))
            return TExcelValue::FromText(text);
        // A double holds 15 significant decimal digits, so longer numbers would change on the way
        // and are kept as text. The limit also bounds buf: 15 digits, a sign and a point need 17
        // characters.
        if (shape.Digits > 15)
            return TExcelValue::FromText(text);
        // The digits, the sign and a point, for the conversion.
        char buf[40];
        int len = 0;
        // Group blanks are dropped, and the comma becomes a point because from_chars reads no
        // other decimal sign, whatever the locale. "-1 234,5" becomes "-1234.5".
        for (QChar c : t)
            if (IsDigit(c) || c == QLatin1Char('-'))
                buf[len++] = char(c.unicode());
            else if (c == QLatin1Char('.') || c == QLatin1Char(','))
                buf[len++] = '.';
        double d = 0;
        if (std::from_chars(buf, buf + len, d).ec != std::errc())
            return TExcelValue::FromText(text);
        // The format shows the number as the grid does: its decimals and its grouping.
        if (numFormat && (shape.Grouped || shape.Decimals > 0))
            *numFormat = NumberFormat(shape.Grouped, shape.Decimals);
        return TExcelValue::FromNumber(d);
    }
    // A time: h:mm or h:mm:ss, hours up to six digits.
    {
        const qsizetype h = DigitsFrom(t, 0);
        // The length must match exactly, so trailing characters make it text. "1:02:03" has h = 1
        // and n = 7 = h + 6.
        if (h >= 1 && h <= 6 && Sixty(t, h) && (n == h + 3 || (n == h + 6 && Sixty(t, h + 3)))) {
            // Multiplying by 3600.0 keeps the sum in double; 999999 hours in seconds would
            // overflow an int. Hours are not limited to a day: "36:00" gives 1.5.
            const double secs = Number(t, 0, h) * 3600.0 + Number(t, h + 1, 2) * 60 +
                                (n == h + 6 ? Number(t, h + 4, 2) : 0);
            if (numFormat)
                *numFormat = n == h + 3 ? QStringLiteral("h:mm") : QStringLiteral("h:mm:ss");
            return TExcelValue::FromDateTime(secs / 86400.0);
        }
    }
    // A date: dd.mm.yyyy, then optionally " h:mm" or " h:mm:ss" (hours of one or two digits).
    if (n >= 10 && DigitsFrom(t, 0) == 2 && t[2] == QLatin1Char('.') && DigitsFrom(t, 3) == 5 &&
        t[5] == QLatin1Char('.') && DigitsFrom(t, 6) == 10) {
        int h = 0, m = 0, s = 0;
        // True at once for a bare date; with anything after the date it needs a complete time, or
        // the whole cell stays text.
        bool timeOk = n == 10;
        bool seconds = false;
        if (n > 10 && t[10] == QLatin1Char(' ')) {
            const qsizetype he = DigitsFrom(t, 11);
            if (he >= 12 && he <= 13 && Sixty(t, he) &&
                (n == he + 3 || (n == he + 6 && Sixty(t, he + 3)))) {
                timeOk = true;
                seconds = n == he + 6;
                h = Number(t, 11, he - 11);
                m = Number(t, he + 1, 2);
                s = seconds ? Number(t, he + 4, 2) : 0;
            }
        }
        const QDate d(Number(t, 6, 4), Number(t, 3, 2), Number(t, 0, 2));
        // QDate rejects days that do not exist, so "31.02.2024" stays text, as does a time of
        // "24:00" beside a date.
        if (timeOk && d.isValid() && h < 24) {
            // Whole days since 1899-12-30 plus the fraction of the day: 01.01.2000 18:00 gives
            // 36526.75.
            double serial = double(d.toJulianDay() - SerialDayZero);
            serial += (h * 3600.0 + m * 60 + s) / 86400.0;
            if (numFormat)
                *numFormat = n == 10 ? QStringLiteral("dd.mm.yyyy")
                                     : (seconds ? QStringLiteral("dd.mm.yyyy hh:mm:ss")
                                                : QStringLiteral("dd.mm.yyyy hh:mm"));
            return TExcelValue::FromDateTime(serial);
        }
    }
    return TExcelValue::FromText(text);
}

TExcelValue TAdvGridExcelIO::CellValue(const QString &text, const Platform::TCellData &data,
                                       QString *numFormat) {
    // The text decides when there is no typed value, and an empty text gives an empty cell even if
    // there is one.
    if (data.IsNone() || text.isEmpty())
        return CellValue(text, numFormat);
    if (numFormat)
        return DataValue(data, text, *numFormat);
    QString unused;
    return DataValue(data, text, unused);
}

void TAdvGridExcelIO::XLSExport(const QString &FileName, const QString &SheetName, int SheetPos,
                                int SelectSheet, TInsertInSheet InsertInSheet) {
    XLSExport(Platform::TWorkbook::Open(FileName), SheetName, SheetPos, SelectSheet, InsertInSheet);
}

// An existing sheet is reused and emptied only in the Clear mode; in the other modes its cells
// remain until they are written over.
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
    // A negative GridEndRow means the last row, and one past the end is clipped: with 10 rows both
    // -1 and 50 give 9.
    const int endRow = GridEndRow < 0 ? g.RowCount() - 1 : qMin(GridEndRow, g.RowCount() - 1);
    for (int r = qMax(0, GridStartRow); r <= endRow; ++r)
        if (Options.ExportHiddenRows || !g.IsHiddenRow(r))
            rows.append(r);
    QVector<int> cols;
    for (int c = qMax(0, GridStartCol); c < g.ColCount(); ++c)
        if (Options.ExportHiddenColumns || !IsHiddenCol(g, c))
            cols.append(c);
    // Start row and column count from 1, so the last row used is XlsStartRow - 1 + rows: 10 rows
    // from row 3 end at row 12.
    if (XlsStartRow < 1 || XlsStartCol < 1 ||
        XlsStartRow - 1 + rows.size() > Platform::ExcelMaxRows ||
        XlsStartCol - 1 + cols.size() > Platform::ExcelMaxCols)
        throw TxException(QStringLiteral("Таблица не помещается на лист Excel"),
                          {QStringLiteral("{517C69FE-7296-4487-973C-5DAD09964131}")});
    sheet->Reserve(int(rows.size()), int(cols.size()));
    for (int i = 0; i < cols.size(); ++i)
        if (Options.ExportCellSizes && g.ColWidths(cols[i]) > 0)
            sheet->SetColumnWidth(XlsStartCol + i, g.ColWidths(cols[i]) / PixelsPerChar);

    const QColor white(Qt::white);
    const QColor black(Qt::black);
    const QColor fixedColor = g.FixedColor();
    const QString textFormat = QStringLiteral("@");
    const Qt::Alignment defaultAlign = Qt::AlignLeft | Qt::AlignVCenter;

    const int total = int(rows.size());
    for (int i = 0; i < total; ++i) {
        const int r = rows[i];
        // Sheet rows follow the position in the list, not the grid row, so skipped hidden rows
        // leave no gaps.
        const int xr = XlsStartRow + i;
        // The colour of the row, for its cells without one of their own.
        std::optional<QColor> rowColor;
        for (int j = 0; j < cols.size(); ++j) {
            const int c = cols[j];
            const int xc = XlsStartCol + j;
            QString text = g.Cells(c, r);
            Platform::TCellData data = g.CellData(c, r);
            if (!Options.ExportHTMLTags && text.contains(QLatin1Char('<')))
                text = StripTags(text);
            if (OnGetCellText) {
                // Taken after the tags are stripped, so that their removal does not count as a
                // change by the hook and drop the typed value.
                const QString before = text;
                OnGetCellText(c, r, text);
                // A number changed by the hook is read from its new text.
                if (text != before && data.Kind != Platform::TCellData::TKind::Text)
                    data = Platform::TCellData();
            }
            bool asString = false;
            if (OnExportColumnFormat)
                OnExportColumnFormat(c, r, text, asString);
            QString numFormat;
            TExcelValue value;
            // A column exported as strings overrides both the typed value and the parsing, so
            // "12345" stays text and gets the "@" format below.
            if (asString)
                value = text.isEmpty() ? TExcelValue() : TExcelValue::FromText(text);
            else if (!data.IsNone() && !text.isEmpty())
                value = DataValue(data, text, numFormat);
            else
                value = CellValue(text, &numFormat);
            TCellFormat f;
            if (value.Kind == TExcelValue::vtDateTime) {
                if (OnDateTimeFormat)
                    OnDateTimeFormat(c, r, text, numFormat);
                f.NumFormat = std::move(numFormat);
            } else if (value.Kind == TExcelValue::vtNumber) {
                f.NumFormat = std::move(numFormat);
            } else if (asString && !text.isEmpty()) {
                f.NumFormat = textFormat;
            }
            if (Options.ExportCellFormats) {
                // The background is looked up in the order cell, row, fixed colour; the grid's
                // colour handler is called last. White fill and black font are then left unset as
                // Excel's defaults, which lets an otherwise plain cell count as default further
                // down.
                QColor bg = g.CellColor(c, r);
                if (!bg.isValid()) {
                    // Asked at most once per row, and only when a cell has no colour of its own.
                    if (!rowColor)
                        rowColor = g.RowColor(r);
                    bg = *rowColor;
                }
                if (!bg.isValid() && g.IsFixedCell(c, r))
                    bg = fixedColor;
                QColor fg = g.FontColor(c, r);
                bool bold = g.IsBold(c, r);
                if (g.OnGetCellColor())
                    g.OnGetCellColor()(c, r, bg, fg, bold);
                if (bg.isValid() && bg != white)
                    f.FillColor = bg;
                if (fg.isValid() && fg != black)
                    f.FontColor = fg;
                f.Bold = bold;
                f.Italic = g.IsItalic(c, r);
            }
            if (Options.ExportCellProperties) {
                Qt::Alignment a = g.Alignment(c, r);
                if (g.OnGetAlignment())
                    g.OnGetAlignment()(c, r, a);
                // Keeps just the horizontal and vertical bits so that the comparisons below are
                // not upset by others.
                a &= Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask;
                // The grid's default (left, centred) is left to Excel's own.
                if (a != defaultAlign && a != Qt::AlignLeft)
                    f.Align = a;
            }
            if (Options.ExportWordWrapped && text.contains(QLatin1Char('\n')))
                f.Wrap = true;
            if (Options.ExportHardBorders)
                f.Border = true;
            // Runs after all other formatting and before the test for a default format, with both
            // the grid and the sheet position of the cell.
            if (OnCellFormat)
                OnCellFormat(c, r, xc, xr, text, f);
            // Nothing is written for an empty cell without formatting, so whatever the sheet holds
            // there stays, except in the OverwriteCells mode, which puts the empty value in its
            // place.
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
                    // Counts the exported columns inside the span, which relies on cols being in
                    // ascending order. A span of 3 from column 2 with column 3 skipped finds
                    // columns 2 and 4 and merges two.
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
    // SelectSheet counts from 1; a value outside the workbook's sheets leaves the active sheet
    // alone.
    if (SelectSheet >= 1 && SelectSheet <= Workbook.SheetCount())
        Workbook.SetActiveSheet(SelectSheet);
}

void TAdvGridExcelIO::XLSImport(const QString &FileName, int Sheet) {
    // Called for its check alone, so that a missing grid is reported before the file is opened.
    Grid();
    Platform::TExcelReader reader(FileName);
    ImportSheet(reader.ReadSheet(Sheet));
}

void TAdvGridExcelIO::XLSImport(const QString &FileName, const QString &SheetName) {
    Grid();
    Platform::TExcelReader reader(FileName);
    ImportSheet(reader.ReadSheet(SheetName));
}

// The grid is resized to fit the sheet area from the start cell on. With LastRow 10, XlsStartRow 3
// and GridStartRow 1, 8 rows are read and the grid gets 9.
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
        // At least one row and column remain, even when the sheet has nothing past the start cell.
        g.SetRowCount(qMax(1, gridRow0 + rows));
        g.SetColCount(qMax(1, gridCol0 + cols));
        int done = 0;
        for (const Platform::TSheetCell &cell : sheet.Cells) {
            // Cells above or left of the start would give positions before the grid's start cell.
            if (cell.Row < xr0 || cell.Col < xc0)
                continue;
            // SetCells takes the column first, while the sheet's SetCell in the export takes the
            // row first.
            g.SetCells(gridCol0 + cell.Col - xc0, gridRow0 + cell.Row - xr0, cell.Value.ToString());
            // Reports every thousandth cell placed to keep the handler cheap; the call after the
            // loop reports the end.
            if (OnProgress && (++done % 1000 == 0))
                OnProgress(cell.Row - xr0 + 1, rows);
        }
    } catch (...) {
        // Balances BeginUpdate when reading a cell or the progress handler throws; otherwise the
        // grid would stay in its update state. The exception still reaches the caller.
        g.EndUpdate();
        throw;
    }
    g.EndUpdate();
    if (OnProgress && rows > 0)
        OnProgress(rows, rows);
}

} // namespace Korimo::Classes::Common
